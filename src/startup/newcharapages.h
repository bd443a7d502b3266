// The six pages of the new-character dialog. Each is a child of the dialog
// that exists while it is the current page, writes the player's choices into
// the character being made at once and tells the dialog through codes:
// 0 quit, 1 next, 2 back, 4 nation shown, 5 preview changed, 6 play a
// motion on the preview.
#pragma once

#include <memory>
#include <vector>

#include "startup/charamake.h"
#include "ui/messagebox.h"
#include "ui/rybasewindow.h"
#include "ui/rybutton.h"
#include "ui/rytextbox.h"
#include "ui/selectlist.h"
#include "ui/selectors.h"

class CCamera;
class CRyCharacterModel;
class CTextureCacheButton;

// The base of the pages: the character being made, the page's error box and
// the navigation buttons.
class CNewCharaChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CNewCharaChild)
public:
    enum { ID_QUIT = 12000, ID_NEXT = 12001, ID_BACK = 12002, ID_ERROR_BOX = 10048 };
    enum { CODE_QUIT = 0, CODE_NEXT = 1, CODE_BACK = 2, CODE_NATION = 4, CODE_PREVIEW = 5, CODE_MOTION = 6 };
    enum { FACE_QUIT = 13, FACE_NEXT = 10, FACE_BACK = 7, FACE_FINISH = 34 };

    ~CNewCharaChild() override;
    using CRyBaseWindow::Create;
    // A child page over the dialog at the rectangle.
    BOOL Create(const RECT& rect, int id, CDxWindow* parent, CCharaMakeParam* param);
    void OnDestroy() override;
    void BuildFrame() override { SetFrameBrush(8, 0xFFFFFFFF); }
    void OnCommand(int id, int code, int value) override;

    // Quit, then 8 pixels apart, next (or the given face) and back,
    // leftwards from the right edge less 16, 40 pixels above the bottom.
    void CreateNavButtons(DWORD nextFace = FACE_NEXT);
    static int GetNavButtonsWidth(DWORD nextFace = FACE_NEXT);
    // The page's error box with the message; the page is disabled until
    // its OK.
    void ShowPageError(int message);
    int GetLastError() const { return m_nLastError; }
    CConfirmWindow& GetErrorBox() { return m_error; }
    CTextureCacheButton* GetNavButton(int id) const;
    CCharaMakeParam& Param() const { return *m_pParam; }

protected:
    void Notify(int code, int value = 0);

    CCharaMakeParam* m_pParam = nullptr;
    CConfirmWindow m_error;
    int m_nLastError = 0;
    CTextureCacheButton* m_pNav[3] = {nullptr, nullptr, nullptr};
};

// ---- nation and job ----------------------------------------------------------------

class CListCharaMekeNationItem : public CSelectListItem {
public:
    explicit CListCharaMekeNationItem(int nation);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;
};

class CListCharaMekeNation : public CListBaseChild {
    DECLARE_DYNAMIC(CListCharaMekeNation)
public:
    CListCharaMekeNation() : CListBaseChild(16) {}
    ~CListCharaMekeNation() override { EndFromDestructor(); }
    std::vector<BYTE> m_ids;
};

class CListCharaMekeJobItem : public CSelectListItem {
public:
    explicit CListCharaMekeJobItem(int job);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;
    void OnHover() override;
};

class CListCharaMekeJob : public CListBaseChild {
    DECLARE_DYNAMIC(CListCharaMekeJob)
public:
    CListCharaMekeJob() : CListBaseChild(48) {}
    ~CListCharaMekeJob() override { EndFromDestructor(); }
    int OnMouseMove(UINT flags, POINT point) override;
    int OnMouseLeave() override;
    // The parameter (0 to 2) whose icon or value is under the point in a
    // row, -1 for none.
    static int ParamAt(POINT inRow);
    std::vector<BYTE> m_ids;
    DWORD m_dwTipKey = 1;
    int m_nTooltip = -1;
};

class CNewCharaNationChild : public CNewCharaChild {
    DECLARE_DYNAMIC(CNewCharaNationChild)
public:
    enum { ID_PAGE = 10066, ID_LIST = 14000, ID_TEXT = 17011 };
    ~CNewCharaNationChild() override { EndFromDestructor(); }
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void ShowNationDetails();
    CListCharaMekeNation& GetList() { return m_list; }
    CRyTextBox& GetText() { return m_text; }

private:
    CListCharaMekeNation m_list;
    CRyTextBox m_text;
    CStillSprite* m_pPicture = nullptr;
};

class CNewCharaJobChild : public CNewCharaChild {
    DECLARE_DYNAMIC(CNewCharaJobChild)
public:
    enum { ID_PAGE = 10067, ID_LIST = 14000, LEFT = 34, TOP = 144 };
    enum : DWORD { SKILL_GROUP = 0x01000000 };
    ~CNewCharaJobChild() override { EndFromDestructor(); }
    // The page's rectangle in the dialog from the making data's largest
    // skill count.
    static RECT PageRect();
    static int LargestSkillCount();
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    int OnMouseMove(UINT flags, POINT point) override;
    int OnMouseLeave() override;
    void ShowJobDetails();
    CListCharaMekeJob& GetList() { return m_list; }
    // The skill ids listed, in order.
    const std::vector<LONG>& GetListedSkills() const { return m_skills; }

private:
    CListCharaMekeJob m_list;
    std::vector<LONG> m_skills;
    DWORD m_dwTipKey = 1;
};

// ---- appearance ----------------------------------------------------------------------

// The bodies of the making data's styles as 3D figures; a click on one
// picks it.
class CCharaBody : public CRyBaseWindow {
    DECLARE_DYNAMIC(CCharaBody)
public:
    enum { ID_BODY = 10060, HOVER_MOTION = 75, CURSOR_PICK = 8 };
    static constexpr float kRadius = 20.0f, kDefaultHeight = 160.0f;
    struct CInfo {
        CRyCharacterModel* model = nullptr;
        CCharaMakeParam* param = nullptr;
    };
    CCharaBody();
    ~CCharaBody() override;
    using CRyBaseWindow::Create;
    BOOL Create(const RECT& rect, CDxWindow* parent, std::vector<CCharaMakeParam>& params, int selection);
    void OnCreate() override;
    void OnDestroy() override;
    void BuildFrame() override {}
    void OnUpdate(DWORD ms) override;
    void OnDraw() override;
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnMouseMove(UINT flags, POINT point) override;
    int OnMouseLeave() override;
    // The body under the client point, -1 for none (or while the selector
    // is not in the active window).
    int PickBody(POINT client) const;
    // The same whatever window is active.
    int PickAt(POINT client) const;
    // The pick cylinder's height: the model data's, 160 without.
    float BodyHeight(int i) const;
    void SetDirty() { m_bDirty = TRUE; }
    int GetSelection() const { return m_nSelection; }
    int GetHovered() const { return m_nHovered; }
    int GetBodyCount() const { return static_cast<int>(m_bodies.size()); }
    CRyCharacterModel* GetModel(int i) const;
    CCamera* GetCamera() const { return m_pCamera.get(); }
    // Where body i stands and faces.
    void GetPlacement(int i, float pos[4], float dir[4]) const;
    // The client point where body i's figure stands, half its height up.
    POINT GetBodyPoint(int i) const;

private:
    void Dress();
    void DeleteModels();

    std::vector<CInfo> m_bodies;
    std::vector<CCharaMakePos> m_places;
    std::unique_ptr<CCamera> m_pCamera;
    int m_nSelection = 0;
    int m_nHovered = -1;
    BOOL m_bDirty = TRUE;
    POINT m_ptMouse{0, 0};
    BOOL m_bMouseIn = FALSE;
};

class CAppearSelect : public CNewCharaChild {
    DECLARE_DYNAMIC(CAppearSelect)
public:
    enum { ID_SELECT = 10061, ID_FIRST = 14000, ROWS = 5 };
    CAppearSelect();
    ~CAppearSelect() override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    CStyleSelectChild& GetSelector(int row) { return *m_pSelectors[row]; }
    // The param's selection slot row r writes.
    static int SlotOf(int row);

private:
    std::unique_ptr<CStyleSelectChild> m_pSelectors[ROWS];
    std::vector<CCharaMakeColor> m_colors[2];
};

class CNewCharaAppearChild : public CNewCharaChild {
    DECLARE_DYNAMIC(CNewCharaAppearChild)
public:
    enum { ID_PAGE = 10068 };
    ~CNewCharaAppearChild() override { EndFromDestructor(); }
    // The page's rectangle in a dialog of the given size.
    static RECT PageRect(int width, int height);
    void OnCreate() override;
    void OnDestroy() override;
    void BuildFrame() override {}
    void OnCommand(int id, int code, int value) override;
    CCharaBody& GetBody() { return m_body; }
    CAppearSelect& GetSelect() { return m_select; }
    const std::vector<CCharaMakeParam>& GetBodyParams() const { return m_bodyParams; }
    const CCharaMakeParam& GetReference() const { return m_reference; }

private:
    void CopySelectionsToBodies();
    void OnBodyPicked();

    CCharaBody m_body;
    CAppearSelect m_select;
    std::vector<CCharaMakeParam> m_bodyParams;
    CCharaMakeParam m_reference;
};

// ---- equipment -------------------------------------------------------------------------

struct SNewEquip {
    int equipped = 0;
    LONG itemId = 0;
};

class CNewCharaEquipGridChild : public CSelectGridChild {
    DECLARE_DYNAMIC(CNewCharaEquipGridChild)
public:
    enum { ID_GRID = 10060 };
    CNewCharaEquipGridChild() : CSelectGridChild(48, 48, 50, 50) {}
    ~CNewCharaEquipGridChild() override { EndFromDestructor(); }
    void Fill(const std::vector<SNewEquip>& list);
    DWORD m_dwTipKey = 1;

protected:
    void OnHoverItem(CSelectGridItem* item) override;
};

class CNewCharaEquipSetChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CNewCharaEquipSetChild)
public:
    enum { ID_SET = 10061, ID_FIRST_SLOT = 12000, ID_GIVEN = 12009, SLOTS = 4 };
    CNewCharaEquipSetChild();
    ~CNewCharaEquipSetChild() override;
    void BuildFrame() override {}
    void OnCommand(int id, int code, int value) override;
    int OnMouseMove(UINT flags, POINT point) override;
    // The slot items (kind 1, 0, 3, 2) and the given item; buttons rebuilt.
    void SetItems(const LONG slots[SLOTS], LONG given);
    // The spacing of the slot buttons: 56 with a given item, else 62.
    int GetSpacing() const { return m_nGiven != 0 ? 56 : 62; }
    CStillShadowLampButton& GetSlotButton(int i) { return *m_pSlots[i]; }
    LONG GetSlotItem(int i) const { return m_nSlots[i]; }

private:
    std::unique_ptr<CStillShadowLampButton> m_pSlots[SLOTS];
    std::unique_ptr<CStillShadowLampButton> m_pGiven;
    LONG m_nSlots[SLOTS] = {0, 0, 0, 0};
    LONG m_nGiven = 0;
};

class CNewCharaEquipChild : public CNewCharaChild {
    DECLARE_DYNAMIC(CNewCharaEquipChild)
public:
    enum { ID_PAGE = 10069 };
    ~CNewCharaEquipChild() override { EndFromDestructor(); }
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void BuildCandidates();
    void RefreshEquipment();
    void EquipCandidate(int index);
    void UnequipSlot(int slot);
    const std::vector<SNewEquip>& GetCandidates() const { return m_candidates; }
    CNewCharaEquipGridChild& GetGrid() { return m_grid; }
    CNewCharaEquipSetChild& GetSet() { return m_set; }

private:
    CNewCharaEquipGridChild m_grid;
    CNewCharaEquipSetChild m_set;
    std::vector<SNewEquip> m_candidates;
};

// ---- name and end --------------------------------------------------------------------

class CNewCharaNameChild : public CNewCharaChild {
    DECLARE_DYNAMIC(CNewCharaNameChild)
public:
    enum { ID_PAGE = 10065, ID_EDIT = 15000, MAX_BYTES = 60, MAX_WIDTH = 160, MAX_HEIGHT = 16 };
    CNewCharaNameChild() : m_edit(128) {}
    ~CNewCharaNameChild() override { EndFromDestructor(); }
    static RECT PageRect();
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    // TRUE when the name is taken into the param; a refusal shows its
    // error box.
    BOOL CheckCharaName(const WCHAR* text);
    CRyFrameEdit& GetEdit() { return m_edit; }

private:
    CRyFrameEdit m_edit;
};

class CNewCharaEndChild : public CNewCharaChild {
    DECLARE_DYNAMIC(CNewCharaEndChild)
public:
    enum { ID_PAGE = 10071, FAREWELL_MOTION = 72, FAREWELL_MS = 2000 };
    ~CNewCharaEndChild() override { EndFromDestructor(); }
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;
    int OnMouseMove(UINT flags, POINT point) override;
    int OnMouseLeave() override;
    int GetFarewellTime() const { return m_nFarewell; }

private:
    int m_nFarewell = -1;
    DWORD m_dwTipKey = 1;
    std::vector<std::pair<RECT, LONG>> m_skillIcons;
};
