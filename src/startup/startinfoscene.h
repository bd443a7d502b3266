// The start information (scene 5), the first step of the login road: it
// connects to the login server, sends the version check (login message 21)
// with the client's version, waits for the verdict, closes the connection
// and then either refuses to go on (an update is needed, the service is
// closed, or the server sent a notice) or pages through the information the
// server sent, beside a figure chosen at random, before the authentication
// (scene 6).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine3d/core/camera.h"
#include "net/tern/loginphase.h"
#include "startup/preparescene.h"
#include "startup/startupmodels.h"
#include "ui/rytextbox.h"

class CRyCharacterModel;

// One page of the information and the button that closes it.
class CStartupInformationChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CStartupInformationChild)
public:
    enum { ID_TEXT = 17011, ID_CLOSE = 12000 };
    enum : DWORD { CLOSE_FACE = 145 };

    ~CStartupInformationChild() override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void SetPage(const std::u16string& page);
    const std::u16string& GetPage() const { return m_page; }
    CRyTextBox& GetTextBox() { return m_textBox; }

private:
    std::u16string m_page;
    CRyTextBox m_textBox;
};

// The figure beside the pages: a character model in a window of its own,
// drawn with its own camera into the part of the window on screen.
class CStatupInfoModelChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CStatupInfoModelChild)
public:
    enum { WIDTH = 342, HEIGHT = 552 };

    ~CStatupInfoModelChild() override;
    using CRyBaseWindow::Create;
    BOOL Create(POINT at, int id, CDxWindow* parent);
    void OnCreate() override;
    void OnDestroy() override;
    void OnTimer(DWORD ms) override;
    void OnDraw() override;
    // No frame of its own: the figure stands on the dialog's background.
    void BuildFrame() override {}

    const SStartupFigure& GetFigure() const { return m_figure; }
    const CStartupModelFile& GetModelFile() const { return m_models; }
    CRyCharacterModel* GetModel() const { return m_pModel; }
    CCamera* GetCamera() const { return m_pCamera.get(); }
    BOOL IsBuildPending() const { return m_bBuildPending; }

private:
    void BuildModel();
    void DrawModel();
    void FreeModel();

    BOOL m_bBuildPending = FALSE;
    CRyCharacterModel* m_pModel = nullptr;
    std::unique_ptr<CCamera> m_pCamera;
    SStartupFigure m_figure;
    CStartupModelFile m_models;
};

// The full-screen dialog that pages through the information.
class CStartupInformationDialog : public CRyBaseWindow {
    DECLARE_DYNAMIC(CStartupInformationDialog)
public:
    enum { ID_DIALOG = 10003, ID_TEXT_CHILD = 10060, ID_MODEL_CHILD = 10061, WIDTH = 800, HEIGHT = 600 };

    ~CStartupInformationDialog() override;
    using CRyBaseWindow::Create;
    BOOL Create(const std::vector<std::u16string>& pages);
    void OnCreate() override;
    int Close(int byUser) override;
    void OnCommand(int id, int code, int value) override;
    // The next page into the text child; FALSE when none is left.
    BOOL ShowNextPage();

    BOOL IsOpen() const { return m_bOpen; }
    void SetOpen(BOOL open) { m_bOpen = open; }
    std::size_t GetPagesLeft() const { return m_pages.size(); }
    CStartupInformationChild& GetTextChild() { return m_text; }
    CStatupInfoModelChild& GetModelChild() { return m_model; }

private:
    std::vector<std::u16string> m_pages;
    CStartupInformationChild m_text;
    CStatupInfoModelChild m_model;
    BOOL m_bOpen = FALSE;
};

class CStartInfoScene : public CPrepareScene {
    DECLARE_DYNCREATE(CStartInfoScene)
public:
    enum {
        STATE_BEGIN = 4,
        STATE_CONNECT = 5,
        STATE_REQUEST = 6,
        STATE_WAIT_VERDICT = 7,
        STATE_CLOSE = 8,
        STATE_VERDICT = 9,
        STATE_PAGES = 10,
        STATE_SHOW_PAGES = 11,
        STATE_IDLE_WAIT = 14,
    };
    enum : DWORD { COMPONENT_CLIENT = 10000 };

    ~CStartInfoScene() override;
    void Start(int parameter) override;
    int Update(float elapsed) override;
    void End() override;
    int Destroy() override;

    const std::vector<std::u16string>& GetPages() const { return m_pages; }
    CStartupInformationDialog& GetDialog() { return m_dialog; }
    // The pages of the information text (the first visit adds page 2012).
    void BuildPages();

protected:
    void OnRetryRefused() override { LeaveTo(3); }

private:
    BOOL ConnectStep();
    BOOL RequestStep();
    BOOL VerdictWaitStep();
    BOOL VerdictStep();
    void CloseDialog();
    // A failure notice: the scene idles until it is closed, then leaves for
    // the title or ends the program.
    void FailToTitle(const WCHAR* text);
    void FailToEnd(const WCHAR* text);
    static void ExitToTitle(void* user);
    static void ExitToEnd(void* user);

    std::vector<std::u16string> m_pages;
    CStartupInformationDialog m_dialog;
    CCheckVerInfoArray m_checks;
};
