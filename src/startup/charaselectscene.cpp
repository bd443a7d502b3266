/*
 * Drives character selection as a state machine in which each Update runs the step of the current
 * state and then the base scene's update. A server exchange takes two states: one marks the
 * request as pending in the character manager, stamps the time and sends it, the other polls the
 * manager until the answer is in or the time is up. Dialogs are polled in the same way, and their
 * result values choose the next state. Messages go through Confirm, which parks the scene until
 * the message's callback sets the state to go on from.
 */
#include "startup/charaselectscene.h"

#include "data/formatmsg.h"
#include "draw2d/screenfade.h"
#include "startup/startuphost.h"
#include "startup/startupservices.h"
#include "startup/startupsession.h"

IMPLEMENT_DYNCREATE(CCharaSelectScene, CPrepareScene)

CCharaSelectScene::CCharaSelectScene() : m_newDialog(m_makeParam) {}

CCharaSelectScene::~CCharaSelectScene() = default;

void CCharaSelectScene::Start(int parameter)
{
    CPrepareScene::Start(parameter);
    SetBackground(BACKGROUND_PLAIN);
}

void CCharaSelectScene::End()
{
    CPrepareScene::End();
    CloseSelectDialog();
    CloseNewDialog();
    if (m_newLogin.HasParentOrChild()) m_newLogin.Destroy();
}

int CCharaSelectScene::Destroy()
{
    CloseSelectDialog();
    CloseNewDialog();
    if (m_newLogin.HasParentOrChild()) m_newLogin.Destroy();
    return CPrepareScene::Destroy();
}

// ---- reactions -----------------------------------------------------------------------

void CCharaSelectScene::ReloadList(void* user)
{
    // Goes back to STATE_BEGIN, so the list is requested from the server again, whereas ShowList
    // reuses the list that the manager holds.
    auto* scene = static_cast<CCharaSelectScene*>(user);
    scene->SetWaitText(-1);
    scene->m_nState = STATE_BEGIN;
}

void CCharaSelectScene::ShowList(void* user)
{
    auto* scene = static_cast<CCharaSelectScene*>(user);
    scene->SetWaitText(-1);
    scene->m_nState = STATE_SHOW_LIST;
}

void CCharaSelectScene::ReopenNamePage(void* user)
{
    // STATE_NAME_PAGE opens the dialog without the reset of m_makeParam that STATE_NEW_CHARACTER
    // does, so the parameters of the refused attempt are kept.
    auto* scene = static_cast<CCharaSelectScene*>(user);
    scene->SetWaitText(-1);
    scene->m_nState = STATE_NAME_PAGE;
}

void CCharaSelectScene::Leave(void* user)
{
    auto* scene = static_cast<CCharaSelectScene*>(user);
    scene->SetWaitText(-1);
    scene->LeaveTo(4);
}

void CCharaSelectScene::Confirm(int message, const WCHAR* text, CMessageSceneWindow::Callback reaction)
{
    // Update has no case for STATE_WAITING, so the steps rest until the reaction sets a new state.
    // The state is set before ShowFailure, so it cannot overwrite the reaction's choice. The
    // success message of a deletion passes through here too and leaves 2013 in m_nLastFailure.
    m_nLastFailure = message;
    m_nState = STATE_WAITING;
    ShowFailure(text, reaction);
}

BOOL CCharaSelectScene::AnswerTimedOut(BOOL waiting, int state, int question)
{
    // TRUE means that the answer is still pending and the caller must stop, not that the time is
    // up. A real timeout shows in m_nLastFailure.
    if (!waiting) return FALSE;
    if (CheckWaitTimeout(state, STATE_WAITING, FormatGameMessage(static_cast<DWORD>(question))))
        m_nLastFailure = question;
    return TRUE;
}

// ---- the select dialog ---------------------------------------------------------------

BOOL CCharaSelectScene::OpenSelectDialog()
{
    CloseSelectDialog();
    if (!m_selectDialog.Create()) return FALSE;
    m_selectDialog.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    m_selectDialog.GetListPanel().GetList().SetFocus();
    return TRUE;
}

void CCharaSelectScene::CloseSelectDialog()
{
    // The result is reset even if the window is already gone, so that an old enter or delete is
    // not acted on again.
    if (m_selectDialog.HasParentOrChild()) m_selectDialog.Destroy();
    m_selectDialog.SetResult(CCharaSelectDialog::RESULT_NONE);
}

void CCharaSelectScene::SelectDialogStep()
{
    // A window that went away without a result leads to a fresh dialog.
    if (!m_selectDialog.HasParentOrChild()) {
        m_nState = STATE_SHOW_LIST;
        return;
    }
    IStartupServices* services = GetStartupServices();
    CCharaMakeManager& manager = GetCharaMakeManager();
    const DWORD last = services ? services->GetLastCharacterId() : 0;
    // Enter and delete copy the id to m_dwSelectedId, which the request steps send. An id that the
    // manager does not know sends nothing and shows the list again.
    const BOOL listed = manager.FindCharacter(last) != nullptr;
    switch (m_selectDialog.GetResult()) {
    case CCharaSelectDialog::RESULT_BACK:
        CloseSelectDialog();
        LeaveTo(4);
        break;
    case CCharaSelectDialog::RESULT_ENTER:
        CloseSelectDialog();
        if (listed) m_dwSelectedId = last;
        m_nState = listed ? STATE_ENTER_REQUEST : STATE_SHOW_LIST;
        break;
    case CCharaSelectDialog::RESULT_NEW: {
        CloseSelectDialog();
        const int limit = GetStartupSession().GetCharacterLimit();
        // The limit is checked here as well as by the button: with a limit of 3, two characters go
        // on to the making data and three go back to the list.
        m_nState = manager.GetCharacterList().GetSize() < limit ? STATE_MAKING_REQUEST : STATE_SHOW_LIST;
        break;
    }
    case CCharaSelectDialog::RESULT_DELETE:
        CloseSelectDialog();
        if (listed) m_dwSelectedId = last;
        m_nState = listed ? STATE_DELETE_REQUEST : STATE_SHOW_LIST;
        break;
    default: break;
    }
}

// ---- the new-character dialogs ---------------------------------------------------------

BOOL CCharaSelectScene::OpenNewDialog(int page)
{
    CloseNewDialog();
    if (!m_newDialog.Create()) return FALSE;
    m_newDialog.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    if (page != CNewCharaDialog::PAGE_NATION) m_newDialog.SetPage(page);
    SetBackground(BACKGROUND_DIMMED);
    return TRUE;
}

void CCharaSelectScene::CloseNewDialog()
{
    // The plain background returns when a window was open, while the result is reset in either
    // case.
    if (m_newDialog.HasParentOrChild()) {
        m_newDialog.Destroy();
        SetBackground(BACKGROUND_PLAIN);
    }
    m_newDialog.SetResult(CNewCharaDialog::RESULT_MAKING);
}

void CCharaSelectScene::NewDialogStep()
{
    if (!m_newDialog.HasParentOrChild()) {
        m_nState = STATE_MAKING_REQUEST;
        return;
    }
    switch (m_newDialog.GetResult()) {
    case CNewCharaDialog::RESULT_CREATE:
        CloseNewDialog();
        m_nState = STATE_CREATE_REQUEST;
        break;
    case CNewCharaDialog::RESULT_CANCEL:
        CloseNewDialog();
        m_nState = STATE_SHOW_LIST;
        break;
    default: break;
    }
}

void CCharaSelectScene::NewLoginDialogStep()
{
    if (!m_newLogin.HasParentOrChild()) {
        m_nState = STATE_BEGIN;
        return;
    }
    switch (m_newLogin.GetResult()) {
    case CNewCharaLoginDialog::RESULT_ENTER: {
        m_newLogin.Destroy();
        // The create answer's result value serves as the new character's id, both as the last id
        // and as the one to enter. With 0 there is nobody to enter, and the list is loaded again.
        const DWORD id = static_cast<DWORD>(GetCharaMakeManager().GetResultValue());
        if (IStartupServices* services = GetStartupServices()) services->SetLastCharacterId(id);
        if (id != 0) {
            m_dwSelectedId = id;
            m_nState = STATE_ENTER_REQUEST;
        } else {
            m_nState = STATE_BEGIN;
        }
        break;
    }
    case CNewCharaLoginDialog::RESULT_LIST:
        m_newLogin.Destroy();
        m_nState = STATE_BEGIN;
        break;
    default: break;
    }
}

// ---- request and answer steps --------------------------------------------------------

BOOL CCharaSelectScene::ListRequestStep()
{
    CCharaMakeManager& manager = GetCharaMakeManager();
    // The request is marked as pending before it is sent. If sending fails, SetListResult settles
    // it, and the FALSE keeps Update from replacing Confirm's STATE_WAITING with
    // STATE_LIST_ANSWER.
    manager.BeginListRequest();
    StampTime();
    if (GetStartupSession().SendCharaListRequest()) return TRUE;
    manager.SetListResult(TRUE, 0);
    Confirm(1133, FormatGameMessage(1133), &CCharaSelectScene::Leave);
    return FALSE;
}

BOOL CCharaSelectScene::ListAnswerStep()
{
    CCharaMakeManager& manager = GetCharaMakeManager();
    // A pending answer returns FALSE and is polled again on the next update. An answer that is
    // neither pending nor done is a failure, and without a list the scene can only be left.
    if (AnswerTimedOut(manager.IsListWaiting(), STATE_LIST_ANSWER, 1171)) return FALSE;
    if (manager.IsListDone()) return TRUE;
    Confirm(1134, FormatGameMessage(1134), &CCharaSelectScene::Leave);
    return FALSE;
}

BOOL CCharaSelectScene::MakingRequestStep()
{
    CCharaMakeManager& manager = GetCharaMakeManager();
    // Data that the manager already holds needs no request. The step then sets the state itself
    // and returns FALSE, because TRUE would make Update wait for an answer nobody asked for.
    if (manager.HasMakingData()) {
        m_nState = STATE_NEW_CHARACTER;
        return FALSE;
    }
    manager.BeginMakingDataRequest();
    StampTime();
    if (GetStartupSession().SendCharaMakingRequest()) return TRUE;
    // Tried again on the next update.
    manager.SetMakingDataResult(TRUE, 0);
    return FALSE;
}

BOOL CCharaSelectScene::MakingAnswerStep()
{
    CCharaMakeManager& manager = GetCharaMakeManager();
    if (AnswerTimedOut(manager.IsMakingDataWaiting(), STATE_MAKING_ANSWER, 1175)) return FALSE;
    if (manager.IsMakingDataDone()) {
        SetWaitText(-1);
        return TRUE;
    }
    Confirm(1138, FormatGameMessage(1138), &CCharaSelectScene::ShowList);
    return FALSE;
}

BOOL CCharaSelectScene::CreateRequestStep()
{
    CCharaMakeManager& manager = GetCharaMakeManager();
    SCharaCreateRecord record;
    manager.BuildMakeRecord(record, m_makeParam);
    manager.BeginCreateRequest();
    StampTime();
    if (GetStartupSession().SendCharaCreate(record)) return TRUE;
    manager.SetCreateResult(TRUE, 0);
    Confirm(1135, FormatGameMessage(1135), &CCharaSelectScene::ShowList);
    return FALSE;
}

BOOL CCharaSelectScene::CreateAnswerStep()
{
    CCharaMakeManager& manager = GetCharaMakeManager();
    if (AnswerTimedOut(manager.IsCreateWaiting(), STATE_CREATE_ANSWER, 1172)) return FALSE;
    if (manager.IsCreateDone()) {
        SetWaitText(-1);
        return TRUE;
    }
    // The code decides where the player goes on: -1027 and -1017 reopen the name page, the others
    // show the list. A code without a case, such as -5, is put into message 2110 as a number.
    const LONG code = manager.GetResultCode();
    switch (code) {
    case -1027: Confirm(2109, FormatGameMessage(2109), &CCharaSelectScene::ReopenNamePage); break;
    case -1018: Confirm(871, FormatGameMessage(871), &CCharaSelectScene::ShowList); break;
    case -1017: Confirm(2107, FormatGameMessage(2107), &CCharaSelectScene::ReopenNamePage); break;
    case -1003: Confirm(1172, FormatGameMessage(1172), &CCharaSelectScene::ShowList); break;
    default: {
        const CParamDigit value(code);
        Confirm(2110, FormatGameMessage(2110, &value), &CCharaSelectScene::ShowList);
        break;
    }
    }
    return FALSE;
}

BOOL CCharaSelectScene::DeleteRequestStep()
{
    CCharaMakeManager& manager = GetCharaMakeManager();
    manager.BeginDeleteRequest();
    StampTime();
    // A failed send leaves STATE_DELETE_REQUEST in place, so the next update tries again without a
    // message.
    if (GetStartupSession().SendCharaDelete(m_dwSelectedId)) return TRUE;
    manager.SetDeleteResult(TRUE, 0);
    return FALSE;
}

void CCharaSelectScene::DeleteAnswerStep()
{
    CCharaMakeManager& manager = GetCharaMakeManager();
    if (AnswerTimedOut(manager.IsDeleteWaiting(), STATE_DELETE_ANSWER, 1173)) return;
    // From here each outcome goes through Confirm to ReloadList, so the step sets the state itself
    // and has nothing to return to Update.
    SetWaitText(-1);
    if (manager.IsDeleteDone()) {
        // Drops the character from the held list at once; the reload after the message then asks
        // for the server's list.
        manager.RemoveCharacter(m_dwSelectedId);
        Confirm(2013, FormatGameMessage(2013), &CCharaSelectScene::ReloadList);
    } else if (manager.GetResultCode() == -1039) {
        Confirm(2022, FormatGameMessage(2022), &CCharaSelectScene::ReloadList);
    } else {
        Confirm(1136, FormatGameMessage(1136), &CCharaSelectScene::ReloadList);
    }
}

BOOL CCharaSelectScene::EnterRequestStep()
{
    CCharaMakeManager& manager = GetCharaMakeManager();
    manager.BeginSelectRequest();
    StampTime();
    // A failed send is tried again on the next update, as with a deletion.
    if (GetStartupSession().SendCharaSelect(m_dwSelectedId)) return TRUE;
    manager.SetSelectResult(TRUE, 0);
    return FALSE;
}

BOOL CCharaSelectScene::EnterAnswerStep()
{
    CCharaMakeManager& manager = GetCharaMakeManager();
    if (AnswerTimedOut(manager.IsSelectWaiting(), STATE_ENTER_ANSWER, 1174)) return FALSE;
    if (manager.IsSelectDone()) return TRUE;
    // This code has its own message; other failures share 1137. Both reload the list.
    if (manager.GetResultCode() == -7090)
        Confirm(28002, FormatGameMessage(28002), &CCharaSelectScene::ReloadList);
    else
        Confirm(1137, FormatGameMessage(1137), &CCharaSelectScene::ReloadList);
    return FALSE;
}

// ---- the frame step --------------------------------------------------------------------

int CCharaSelectScene::Update(float elapsed)
{
    // The wait text is set before a step runs, because a step that ends may clear it with -1. TRUE
    // moves the scene on; after FALSE the state is the one the step left, either unchanged for
    // another try or already set by the step or by Confirm.
    switch (m_nState) {
    case STATE_BEGIN: m_nState = STATE_LIST_REQUEST; [[fallthrough]];
    case STATE_LIST_REQUEST:
        SetWaitText(2030);
        if (ListRequestStep()) m_nState = STATE_LIST_ANSWER;
        break;
    case STATE_LIST_ANSWER:
        SetWaitText(2030);
        if (ListAnswerStep()) ShowList(this);
        break;
    case STATE_SHOW_LIST: m_nState = OpenSelectDialog() ? STATE_SELECT_DIALOG : STATE_BEGIN; break;
    case STATE_MAKING_REQUEST:
        SetWaitText(2028);
        if (MakingRequestStep()) m_nState = STATE_MAKING_ANSWER;
        break;
    case STATE_MAKING_ANSWER:
        SetWaitText(2028);
        if (MakingAnswerStep()) m_nState = STATE_NEW_CHARACTER;
        break;
    case STATE_NEW_CHARACTER:
        SetWaitText(-1);
        // Clears what an earlier attempt left before InitParam prepares the parameters.
        m_makeParam = CCharaMakeParam();
        GetCharaMakeManager().InitParam(m_makeParam);
        m_nState = OpenNewDialog(CNewCharaDialog::PAGE_NATION) ? STATE_NEW_DIALOG : STATE_SHOW_LIST;
        break;
    case STATE_NAME_PAGE:
        m_nState = OpenNewDialog(CNewCharaDialog::PAGE_NAME) ? STATE_NEW_DIALOG : STATE_SHOW_LIST;
        break;
    case STATE_NEW_DIALOG: NewDialogStep(); break;
    case STATE_SELECT_DIALOG: SelectDialogStep(); break;
    case STATE_CREATE_REQUEST:
        SetWaitText(2113);
        if (CreateRequestStep()) m_nState = STATE_CREATE_ANSWER;
        break;
    case STATE_CREATE_ANSWER:
        SetWaitText(2113);
        if (CreateAnswerStep()) {
            if (m_newLogin.HasParentOrChild()) m_newLogin.Destroy();
            if (m_newLogin.Create()) {
                m_newLogin.ShowWindow(CDxWindow::SHOW_ACTIVATE);
                m_nState = STATE_NEW_LOGIN_DIALOG;
            } else {
                // The character exists by now even though the dialog could not be opened, so the
                // list is loaded again to include it.
                m_nState = STATE_BEGIN;
            }
        }
        break;
    case STATE_NEW_LOGIN_DIALOG: NewLoginDialogStep(); break;
    case STATE_DELETE_REQUEST:
        SetWaitText(2028);
        if (DeleteRequestStep()) m_nState = STATE_DELETE_ANSWER;
        break;
    case STATE_DELETE_ANSWER:
        SetWaitText(2028);
        DeleteAnswerStep();
        break;
    case STATE_ENTER_REQUEST:
        SetWaitText(2032);
        if (EnterRequestStep()) m_nState = STATE_ENTER_ANSWER;
        break;
    case STATE_ENTER_ANSWER:
        SetWaitText(2032);
        if (EnterAnswerStep()) {
            // The server has accepted the entry, so the login profile is saved before the scene
            // waits for the dark screen.
            CCharaMakeManager::OnEnterGame(m_dwSelectedId);
            if (IStartupServices* services = GetStartupServices()) services->SaveLoginProfile();
            m_nState = STATE_WAIT_DARK;
        }
        break;
    case STATE_WAIT_DARK:
        // The server's field entry starts the fade-out.
        if (GetScreenFade().IsDark()) m_nState = STATE_ENTER_FIELD;
        break;
    case STATE_ENTER_FIELD:
        if (IStartupHost* host = GetStartupHost()) {
            // Leaves this state first, so that the scene change is requested once. Without a host
            // the state stays, and the next update looks again.
            m_nState = STATE_WAITING;
            RequestSceneChange(host->EnterCharacterField(), 0);
        }
        break;
    default: break;
    }
    return CPrepareScene::Update(elapsed);
}
