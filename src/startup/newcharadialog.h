// The new-character dialog: six pages (nation, appearance, job, equipment,
// name, end) that all edit the character selection scene's character being
// made, the 3D preview on the right and the chosen nation's picture behind
// everything, cross-faded for half a second whenever the nation changes.
// Quitting asks first; the result tells the scene to send the create request
// (0) or to go back to the list (1). After a successful create the scene asks
// with CNewCharaLoginDialog whether to enter the game at once.
#pragma once

#include "startup/charapreview.h"
#include "startup/newcharapages.h"
#include "ui/messagebox.h"
#include "ui/rybasewindow.h"

class CNewCharaDialog : public CRyBaseWindow {
    DECLARE_DYNAMIC(CNewCharaDialog)
public:
    enum { ID_DIALOG = 10017, ID_PREVIEW = 10060, ID_ENLARGE = 10072, ID_QUIT_BOX = 10036, WIDTH = 864, HEIGHT = 664 };
    enum { PAGE_NATION = 0, PAGE_APPEAR, PAGE_JOB, PAGE_EQUIP, PAGE_NAME, PAGE_END, PAGE_NONE };
    enum { RESULT_CREATE = 0, RESULT_CANCEL = 1, RESULT_MAKING = 2 };
    enum { QUIT_QUESTION = 2112, FADE_DONE_MS = 500 };

    explicit CNewCharaDialog(CCharaMakeParam& param) : m_pParam(&param) {}
    ~CNewCharaDialog() override;
    using CRyBaseWindow::Create;
    // Centred on the screen over the root window.
    BOOL Create();
    void OnCreate() override;
    void OnDestroy() override;
    void BuildFrame() override {}
    void OnTimer(DWORD ms) override;
    int Close(int byUser) override;
    void OnCommand(int id, int code, int value) override;

    void ShowPage();
    // Opens the given page (the name page after a refused name).
    void SetPage(int page);
    void NextPage();
    void PrevPage();
    void FinishMaking();
    void CancelMaking();
    void OnNationChanged();
    void UpdateMakePreview();

    int GetResult() const { return m_nResult; }
    void SetResult(int result) { m_nResult = result; }
    int GetPageIndex() const { return m_nPage; }
    CNewCharaChild* GetPage() const { return m_pPage; }
    CCharaMakeParam& GetParam() const { return *m_pParam; }
    CCharaMakeModelChild& GetPreview() { return m_preview; }
    CCharaEnlargeFace& GetEnlargeFace() { return m_enlarge; }
    CYesNoWindow& GetQuitBox() { return m_quit; }
    float GetFadeProgress() const { return m_fFade; }
    int GetCurrentNation() const { return m_nNation; }
    int GetPreviousNation() const { return m_nPrevNation; }
    // The still number of the first of a nation's twelve background tiles.
    static DWORD BackgroundBase(int nation);

private:
    void DrawBackground();
    void DestroyPage();

    CCharaMakeParam* m_pParam;
    CNewCharaNationChild m_nation;
    CNewCharaAppearChild m_appear;
    CNewCharaJobChild m_job;
    CNewCharaEquipChild m_equip;
    CNewCharaNameChild m_name;
    CNewCharaEndChild m_end;
    CCharaMakeModelChild m_preview;
    CCharaEnlargeFace m_enlarge;
    CYesNoWindow m_quit;
    CNewCharaChild* m_pPage = nullptr;
    int m_nPage = PAGE_NATION;
    int m_nResult = RESULT_MAKING;
    float m_fFade = 2.0f;
    int m_nNation = 0;
    int m_nPrevNation = 0;
};

// The question after a successful create: enter the game with the new
// character (result 0) or go back to the list (1); 2 while open.
class CNewCharaLoginDialog : public CRyBaseWindow {
    DECLARE_DYNAMIC(CNewCharaLoginDialog)
public:
    enum { ID_DIALOG = 10015, ID_LIST = 12000, ID_ENTER = 12001 };
    enum { RESULT_ENTER = 0, RESULT_LIST = 1, RESULT_OPEN = 2 };
    ~CNewCharaLoginDialog() override;
    using CRyBaseWindow::Create;
    BOOL Create();
    void OnCreate() override;
    void BuildFrame() override;
    void OnCommand(int id, int code, int value) override;
    int GetResult() const { return m_nResult; }

private:
    int m_nResult = RESULT_OPEN;
};
