// The hired assistants' information: up to two assistants behind two tabs,
// each with its flag, name, position, three level tracks, skills, six
// aptitudes with their grades, job and counter. For the player's own
// assistants four buttons rename one, divide its free points, change its
// equipment and dismiss it; the window sends those requests itself and
// hears their answers through the command controller.
#pragma once

#include <vector>

#include "game/model/tavern.h"
#include "ui/commandwindow.h"
#include "ui/ryeditbox.h"
#include "ui/ryscroll.h"
#include "windows/common/preview3d.h"
#include "windows/service/assistantcells.h"
#include "windows/service/assistantequip.h"

class CGameCore;

// The naming popup: one edit box, the name checked before the parent hears
// of it as (30063, 0); cancel is (30063, 1).
class CAssistantNameWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CAssistantNameWindow)
public:
    enum { WINDOW_ID = 30063, ID_OK = 12000, ID_CANCEL = 12001, ID_EDIT = 15000, ID_ERROR = 10048 };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    enum { MAX_NAME_BYTES = 60, MAX_NAME_WIDTH = 160, MAX_NAME_HEIGHT = 16 };
    enum { MESSAGE_TOO_LONG = 2108, MESSAGE_REFUSED = 2107, REFUSED_SOUND = 1539 };

    ~CAssistantNameWindow() override;
    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CAssistantNameWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;

    CString GetName() const;
    CRyFrameEdit& GetEdit() { return m_edit; }
    CConfirmWindow& GetErrorBox() { return m_error; }
    // Nothing for an empty text; a refused name shows its message; one that
    // passes is posted to the parent.
    void Validate();

private:
    void UpdateOk();
    void Message(DWORD text);

    CRyFrameEdit m_edit{128};
    CConfirmWindow m_error;
};

// The point division: six spins, one per aptitude, sharing the free points
// and keeping every aptitude at most 100; OK asks first, then the parent
// hears (30065, 0); cancel is (30065, 1).
class CAssistantDividePointDialog : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CAssistantDividePointDialog)
public:
    enum { WINDOW_ID = 30065, ID_OK = 12000, ID_CANCEL = 12001, ID_SPIN = 13000, ID_QUESTION = 10036 };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    enum : DWORD { ID_CELLS = 0x10000000u, ID_FIGURES = 0x80000000u };

    ~CAssistantDividePointDialog() override;
    // The free points and the six current aptitudes (null: none); nothing
    // spent.
    void Prepare(int freePoints, const signed char* points);
    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CAssistantDividePointDialog"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnVScroll(int id) override;
    void OnTimer(DWORD ms) override;

    int GetSpent() const { return m_nSpent; }
    const signed char* GetAddedPoints() const { return m_added; }
    CRySpin& GetSpin(int k) { return m_spins[k]; }
    CYesNoWindow& GetQuestion() { return m_question; }

private:
    void Draw();
    void UpdateOk();
    int Maximum(int k) const;

    int m_nSpent = 0;
    int m_nFree = -1;
    signed char m_current[6] = {-1, -1, -1, -1, -1, -1};
    signed char m_added[6] = {0, 0, 0, 0, 0, 0};
    CYesNoWindow m_question;
    BOOL m_bOk = FALSE;
    CRySpin m_spins[6];
};

// The shown assistant of one slot, read from its record.
struct SAssistantView {
    const CAssistantDetail* detail = nullptr;
    // The part bits the record carries (none for an empty slot).
    BYTE Parts() const { return detail && detail->m_entry.m_nId >= 0 ? detail->GetMask() : BYTE(0); }
    BOOL Has(BYTE part) const { return (Parts() & part) != 0; }
};

// The flag, name, position, levels and skills of the shown assistant.
class CAssistantInfoSetChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CAssistantInfoSetChild)
public:
    enum : DWORD { ID_ROWS = 0x20000000u, ID_NAME = 0x40000000u, ID_SKILLS = 0x10000000u };
    ~CAssistantInfoSetChild() override;
    using CRyBaseWindow::Create;
    BOOL CreateWith(const CGameCore* core, const CAssistantDetail& record, CDxWindow* parent);
    void SetRecord(const CAssistantDetail& record);
    void OnCreate() override;
    void OnTimer(DWORD ms) override;
    void BuildFrame() override {}
    const std::vector<assistantcells::SSkill>& GetSkills() const { return m_skills; }
    // The hover text of a row's user value (empty for none).
    CString RowHelp(DWORD user) const;

private:
    void Draw();

    const CGameCore* m_pCore = nullptr;
    CAssistantDetail m_record;
    std::vector<assistantcells::SSkill> m_skills;
    const CDrawPrimitive* m_pHovered = nullptr;
};

// The counter, job and aptitudes of the shown assistant.
class CAssistantInfoStateChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CAssistantInfoStateChild)
public:
    enum : DWORD { ID_ROWS = 0x20000000u, ID_OTHER = 0x40000000u };
    ~CAssistantInfoStateChild() override;
    using CRyBaseWindow::Create;
    BOOL CreateWith(const CGameCore* core, const CAssistantDetail& record, CDxWindow* parent);
    void SetRecord(const CAssistantDetail& record);
    void OnCreate() override;
    void OnTimer(DWORD ms) override;
    void BuildFrame() override {}
    static CString RowHelp(DWORD user);

private:
    void Draw();

    const CGameCore* m_pCore = nullptr;
    CAssistantDetail m_record;
};

class CAssistantInfoWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CAssistantInfoWindow)
public:
    enum { WINDOW_ID = 30116, ID_CLOSE = 12000, ID_TAB = 12001, ID_SET = 20054, ID_STATE = 20055 };
    enum { ID_DISMISS_FIRST = 10036, ID_DISMISS_SECOND = 10037, ID_ERROR = 10048 };
    enum : int {
        ID_DISMISS = int(0x80000000u),
        ID_RENAME = int(0x80000001u),
        ID_POINTS = int(0x80000002u),
        ID_EQUIP = int(0x80000003u),
    };
    enum : DWORD { ID_BLUE_LINE = 0x10000000u, ID_LINE = 0x20000000u };
    enum : BYTE {
        PART_ENTRY = 0x01,
        PART_POSITION = 0x02,
        PART_LEVELS = 0x08,
        PART_SKILLS = 0x10,
        PART_POINTS = 0x20,
        PART_FREE = 0x40,
        PART_COUNTER = 0x80,
    };
    static constexpr D3DCOLOR kLine = 0xFFFFFFFF;
    static constexpr D3DCOLOR kLineDisabled = 0xFFA6A6A6;

    // looks gives the item table's look id of an item id (-1: none) to the
    // previews.
    CAssistantInfoWindow(const CGameCore* core, const CAssistantInfoData& data,
                         CRy3DAssistantWindow::LookIdOf looks = {});
    ~CAssistantInfoWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CAssistantInfoWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnEnable(int enabled) override;
    void OnSize(int moved, int resized) override;
    void OnCommand(int id, int code, int value) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    // The assistant id as the requests carry it: the record id's low byte
    // sign-extended; FALSE for an id that byte does not reproduce.
    static BOOL WireId(LONG id, DWORD* out);

    BOOL IsOwn() const;
    int GetSelected() const { return m_nSelected; }
    int GetWidth() const { return m_nWidth; }
    const CAssistantInfoData& GetData() const { return m_data; }
    CAssistantInfoSetChild& GetSetChild() { return m_set; }
    CAssistantInfoStateChild& GetStateChild() { return m_stateChild; }
    CAssistantNameWindow& GetNameWindow() { return m_name; }
    CAssistantDividePointDialog& GetPointDialog() { return m_points; }
    CYesNoWindow& GetFirstQuestion() { return m_first; }
    CYesNoWindow& GetSecondQuestion() { return m_second; }
    CConfirmWindow& GetInfoErrorBox() { return m_error; }
    CRy3DAssistantWindow& GetPreview() { return m_preview; }
    CChangeAssistantEquipWindow& GetEquipWindow() { return m_equip; }

private:
    const CAssistantDetail* Selected() const;
    CAssistantDetail* Selected();
    void Refresh();
    void SetTabs();
    void SelectTab(int slot);
    void ShowInfoError(DWORD text);
    void Ask(CYesNoWindow& box, int id, const WCHAR* text);
    void Reopen();
    void OpenEquipment();
    void RenameAnswered();
    void PointsAnswered();
    BOOL OnRenameAnswer(int serial, LONG status, LONG assistantId, const CString& name);
    BOOL OnPointsAnswer(LONG assistantId, LONG freePoints, const BYTE* points, const SAssistantSkillPair* pairs);

    const CGameCore* m_pCore;
    BOOL m_bRefreshed = FALSE;
    int m_nWidth = 0;
    CAssistantInfoData m_data;
    CRy3DAssistantWindow m_preview;
    CYesNoWindow m_first;
    CYesNoWindow m_second;
    CAssistantNameWindow m_name;
    CAssistantDividePointDialog m_points;
    CAssistantInfoSetChild m_set;
    CAssistantInfoStateChild m_stateChild;
    CConfirmWindow m_error;
    CChangeAssistantEquipWindow m_equip;
    CDxWindow* m_pTabs[2] = {nullptr, nullptr};
    int m_nSelected = -1;
};
