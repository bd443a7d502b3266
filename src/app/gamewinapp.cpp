/*
 * Runs the application's message loop and fits the game's frames and the asynchronous file reader
 * into its idle time. PumpMessage sleeps briefly when no message waits, which starts a new idle
 * round; the later idle counts pump the reader and step one frame. StepFrame measures the time
 * since the last frame and updates and renders through the main window once the period has passed.
 * The rest sets up the device and resources in a fixed order, forwards file reads to the data-file
 * service and keeps the window setting.
 */
#include "app/gamewinapp.h"

#include "app/appaccess.h"
#include "app/mainframe.h"
#include "scenes/endscenes.h"
#include "scenes/fieldscenes.h"
#include "engine3d/core/gametables.h"

#include "mfc/resource.h"
#include "win32/timeapi.h"

IMPLEMENT_DYNAMIC(CGameWinApp, CWinApp)

CGameWinApp::CGameWinApp() = default;

CGameWinApp::~CGameWinApp()
{
    // No read may end on a manager that is gone.
    StopFileReader();
}

DWORD CGameWinApp::GetClockTime() const { return timeGetTime(); }

// ---------------------------------------------------------------------------
// The loop

BOOL CGameWinApp::PumpMessage()
{
    MSG peek;
    // Peeking without removing keeps GetMessageA below from blocking on an empty queue, which
    // would stop the frames until the next input.
    if (!PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
        WaitIdle();
        return TRUE;
    }
    // GetMessageA answers zero for WM_QUIT, and the FALSE returned here ends the run loop.
    if (!GetMessageA(&m_msgCur, nullptr, 0, 0)) return FALSE;
    if (m_msgCur.message != WM_KICKIDLE && !PreTranslateMessage(&m_msgCur)) {
        TranslateMessage(&m_msgCur);
        DispatchMessageA(&m_msgCur);
    }
    return TRUE;
}

void CGameWinApp::WaitIdle()
{
    // An idle pass counts as a message for the run loop: idling restarts.
    m_msgCur.message = 0;
    // The wait is alertable, so an asynchronous procedure call queued to this thread runs here and
    // ends the sleep early.
    SleepEx(m_dwIdleSleep, TRUE);
}

BOOL CGameWinApp::OnIdle(LONG lCount)
{
    // Counts 0 and 1 belong to MFC's own idle work. Its answer is dropped and TRUE returned, since
    // a FALSE would end the round before the frame is reached at count 3.
    if (lCount <= 1) {
        CWinApp::OnIdle(lCount);
        return TRUE;
    }
    return DoIdleWork(lCount);
}

// Count 2 pumps the reader and asks for more; count 3 pumps again, steps the frame and answers
// FALSE, which ends the round. One idle round thus steps at most one frame.
BOOL CGameWinApp::DoIdleWork(LONG count)
{
    if (CFileReadRequest* reader = GetFileReader()) reader->Pump();
    if (count == 3) StepFrame();
    return count < 3;
}

BOOL CGameWinApp::OnIdleModal(LONG count)
{
    if (count <= 1) {
        CWinApp::OnIdle(count);
        return TRUE;
    }
    return DoIdleWorkModal(count);
}

// The modal round ends at count 2, after one pump of the reader and without stepping a frame.
BOOL CGameWinApp::DoIdleWorkModal(LONG count)
{
    if (CFileReadRequest* reader = GetFileReader()) reader->Pump();
    return count < 2;
}

BOOL CGameWinApp::ProcessMessageFilter(int code, LPMSG lpMsg)
{
    if (lpMsg && lpMsg->message == WM_TIMER && lpMsg->wParam == MODAL_LOOP_TIMER_ID) {
        // A modal loop does not come back to PumpMessage, so its timer plays one whole idle round
        // here: counts 0 to 3, with the frame step at the last. TRUE marks the timer message as
        // handled.
        for (LONG count = 0; OnIdle(count); ++count) {}
        return TRUE;
    }
    return CWinApp::ProcessMessageFilter(code, lpMsg);
}

int CGameWinApp::ExitInstance()
{
    // The reader stops while the application is still whole, before MFC's own clean-up. The
    // destructor stops it once more, so StopFileReader has to bear a second call.
    StopFileReader();
    return CWinApp::ExitInstance();
}

// ---------------------------------------------------------------------------
// Frame step

void CGameWinApp::GetAppTitle(CStringA& title)
{
    // The buffer starts zeroed, so a string resource that cannot be loaded gives an empty title.
    char text[256] = {};
    LoadStringA(AfxGetResourceHandle(), 57344, text, sizeof(text));
    title = text;
}

int CGameWinApp::StepFrame()
{
    // A period of 0 switches frames off, and only then is the answer 0; a frame that is merely not
    // due yet still answers 1.
    if (m_dwFramePeriod == 0) return 0;
    const DWORD now = GetClockTime();
    // The span holds across the wrap of the millisecond clock: from 0xFFFFFFF0 to 0x10 it gives
    // 31, not a huge or negative value.
    const DWORD elapsed = GetTickSpan(m_dwLastFrameTime, now);
    if (elapsed >= m_dwFramePeriod) {
        // The clock restarts at now, so time beyond the period is not saved up for extra frames.
        // With a period of 16 and 20 ms elapsed, one update of 0.02 seconds runs and the next
        // frame waits 16 ms more.
        m_dwLastFrameTime = now;
        UpdateFrame(static_cast<float>(elapsed) * 0.001f);
        RenderFrame();
    }
    return 1;
}

int CGameWinApp::UpdateFrame(float seconds)
{
    // With no main window, or one of another class, the cast gives null and the step does nothing.
    auto* frame = dynamic_cast<CGameMainFrame*>(m_pMainWnd);
    return frame ? frame->UpdateFrame(seconds) : 0;
}

int CGameWinApp::RenderFrame()
{
    auto* frame = dynamic_cast<CGameMainFrame*>(m_pMainWnd);
    return frame ? frame->RenderFrame() : 0;
}

// Starts the new period from the present moment, so the next update does not take in the time
// before the change. One frame is drawn at once, without an update.
void CGameWinApp::SetFramePeriod(DWORD period)
{
    m_dwFramePeriod = period;
    m_dwLastFrameTime = timeGetTime();
    RenderFrame();
}

void CGameWinApp::ResetFrameTime() { m_dwLastFrameTime = timeGetTime(); }

CRuntimeClass* CGameWinApp::GetSceneClass(int) { return nullptr; }

// ---------------------------------------------------------------------------
// Data files

BOOL CGameWinApp::ReadFileAt(const char* name, LONG position, DWORD id, IFileLoader* owner)
{
    // A std::string must not be built from a null pointer, so a null name is passed on as an empty
    // one.
    return CDataFileService::ReadFileAt(name ? name : "", position, id, owner);
}

BOOL CGameWinApp::ReadFile(const char* name, DWORD id, IFileLoader* owner)
{
    return CDataFileService::ReadFile(name ? name : "", id, owner);
}

// The class name in front picks the data-file service's method; without it these forwarders would
// call themselves.
BOOL CGameWinApp::ReadFileById(DWORD id, IFileLoader* owner) { return CDataFileService::ReadFileById(id, owner); }
BOOL CGameWinApp::CancelReads(DWORD id) { return CDataFileService::CancelReads(id); }
BOOL CGameWinApp::CancelReadsOf(IFileLoader* owner) { return CDataFileService::CancelReadsOf(owner); }
BOOL CGameWinApp::CancelAllReads() { return CDataFileService::CancelAllReads(); }

BOOL CGameWinApp::CompleteRead(SFileReadSlot* request, int code)
{
    return CDataFileService::CompleteRead(request, code);
}

BOOL CGameWinApp::StartFileReader(HWND window) { return CDataFileService::StartFileReader(window); }
void CGameWinApp::StopFileReader() { CDataFileService::StopFileReader(); }

BOOL CGameWinApp::ResolveFileId(DWORD, std::string&, LONG&) { return FALSE; }
BOOL CGameWinApp::ResolveFileName(DWORD, std::string&) { return FALSE; }

// ---------------------------------------------------------------------------
// Device and resources

int CGameWinApp::InitGameDevice(HWND window, CDX3DDeviceRequirement* requirement, DWORD* code)
{
    DWORD deviceCode = 0;
    if (!m_device.Create(window, window, requirement, &deviceCode)) {
        if (code) *code = deviceCode;
        return 0;
    }
    if (!StartFileReader(window)) {
        if (code) *code = 1;
        return 0;
    }
    if (GetResourceTypeCount() != 0 && !m_resources.Init(this, GetResourceTypeCount())) {
        if (code) *code = 2;
        return 0;
    }
    if (!RegisterResourceCreators()) {
        if (code) *code = 3;
        return 0;
    }
    return 1;
}

namespace {

C3DResource* GetOfType(CResourceManager& manager, int type, DWORD id)
{
    // A negative type means there is none. It is caught before the cast, which would turn -1 into
    // 4294967295.
    return type < 0 ? nullptr : manager.GetResource(static_cast<DWORD>(type), id);
}

}  // namespace

C3DResource* CGameWinApp::GetTextureResource(DWORD id) { return GetOfType(m_resources, GetTextureType(), id); }
C3DResource* CGameWinApp::GetModelResource(DWORD id) { return GetOfType(m_resources, GetModelType(), id); }
C3DResource* CGameWinApp::GetMotionResource(DWORD id) { return GetOfType(m_resources, GetMotionType(), id); }
C3DResource* CGameWinApp::GetClothResource(DWORD id) { return GetOfType(m_resources, GetClothType(), id); }
C3DResource* CGameWinApp::GetEffectDataResource(DWORD id) { return GetOfType(m_resources, GetEffectType(), id); }

CEffectManager* CGameWinApp::GetMainEffectManager()
{
    CMainFrame* frame = GetMainFrame();
    CMainScene* scene = frame ? frame->GetMainScene() : nullptr;
    return scene ? &scene->GetEffectManager(0) : nullptr;
}

BOOL CGameWinApp::GetEffectTableRow(DWORD index, SHORT row[kEffectTableColumns])
{
    SGraphicTableEntry entry;
    // The index is compared unsigned before it is narrowed to int, so a huge value cannot turn
    // negative. On FALSE the caller's row is left unwritten.
    if (!row || index >= static_cast<DWORD>(kEffectTableRows) || !GetGraphicTableEntry(static_cast<int>(index), &entry))
        return FALSE;
    for (int c = 0; c < kEffectTableColumns; ++c) row[c] = entry.values[c];
    return TRUE;
}

// ---------------------------------------------------------------------------
// Settings

void CGameWinApp::InitRegistry()
{
    // Has to come before LoadSettings and SaveSettings: once a registry key is set, MFC's profile
    // calls use the registry instead of an INI file.
    SetRegistryKey("VESK");
    m_strProfileName = GetProfileName();
}

void CGameWinApp::LoadSettings()
{
    // Any stored value but 0 counts as full screen, and a missing one means windowed. The other
    // values are fixed here, which is why SaveSettings writes the one choice only.
    CGameMainFrame::SetWindowSettings(GetProfileInt("Window", "FullScreen", 0) ? 1 : 0, 800, 600, -1, -1);
}

void CGameWinApp::SaveSettings()
{
    WriteProfileInt("Window", "FullScreen", CGameMainFrame::IsFullScreenSetting() ? 1 : 0);
}
