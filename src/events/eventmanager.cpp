// The event manager: starting an event, the event screen, the frame update,
// the effect list and the player's hooks.

#include "events/eventmanager.h"

#include <string>

#include "data/datacontext.h"
#include "data/datapath.h"
#include "data/gamecore.h"
#include "draw2d/stillcache.h"
#include "events/eventindex.h"
#include "game/commands/commandrun.h"
#include "mfc/exceptions.h"
#include "mfc/file.h"
#include "settings/options.h"
#include "ui/windowmanager.h"

namespace {

// The folder of the event index and the scripts.
constexpr const char* kEventFolder = "0004\\";
constexpr const char* kEventIndex = "00000000.bin";
// The music the script started fades out over this time when the event ends.
constexpr DWORD kMusicFadeMs = 1500;

// One row of the event screen: place and size (-1 size: the desktop's; -1
// place: centred), mode, style, id, parent index (-1 none), show code.
struct SWindowRow {
    LONG x, y, width, height;
    int mode;
    DWORD style;
    int id;
    int parent;
    int show;
};
// Parents stand before their children, because CreateWindows walks the rows in order and passes
// the parent's window to Create. The rows must keep the order of the indexes GetWindow takes.
constexpr SWindowRow kWindowRows[CEventManager::WINDOW_COUNT] = {
    {0, 0, -1, -1, 0, 0x208, 10019, -1, 1},     {0, 0, -1, -1, 1, 0x28, 10020, 0, 1},
    {0, 0, -1, -1, 1, 0x28, 10021, 0, 1},       {0, 0, 800, 432, 1, 0x28, 10022, 2, 0},
    {0, 0, 512, 256, 1, 0x28, 10023, 2, 1},     {0, 0, 512, 256, 1, 0x28, 10024, 2, 1},
    {0, 0, 256, 384, 1, 0x28, 10025, 2, 1},     {0, 0, 256, 384, 1, 0x28, 10026, 2, 1},
    {0, 0, 256, 384, 1, 0x28, 10027, 2, 1},     {0, 0, 256, 384, 1, 0x28, 10028, 2, 1},
    {0, 0, 256, 384, 1, 0x28, 10029, 2, 1},     {0, 0, 256, 384, 1, 0x28, 10030, 2, 1},
    {0, 0, -1, -1, 1, 0x28, 10031, 0, 1},       {-100, 336, 1000, 96, 1, 0x28, 10032, 0, 1},
    {240, 212, 320, 108, 1, 0x28, 10033, 0, 1}, {272, 144, 256, 176, 1, 0x28, 10034, 0, 1},
    {0, -112, 464, 112, 1, 0x28, 10035, 0, 1},
};

// The windows that sit in the 800 x 600 area centred on the desktop.
bool InEventArea(int id) { return id == 10022 || (id >= 10032 && id <= 10034); }

// The index's file names are ASCII; anything else cannot name a file here.
std::string NarrowFileName(const CString& name)
{
    std::string out;
    for (int i = 0; i < name.GetLength(); ++i) {
        const WCHAR c = name[i];
        // Windows allows no '?' in a file name, so a name with such a character fails to open
        // instead of reaching another file.
        out.push_back(c > 0 && c < 0x80 ? static_cast<char>(c) : '?');
    }
    return out;
}

}  // namespace

// A null host is replaced by the built-in one, so the calls through m_pHost need no null check.
CEventManager::CEventManager(IEventHost* host) : m_pHost(host ? host : &m_nullHost) {}

CEventManager::~CEventManager()
{
    // The windows and effects go while every window is still whole.
    Clear();
}

// ---------------------------------------------------------------------------
// Starting and ending

BOOL CEventManager::StartEvent(LONG eventId)
{
    const std::string folder = MakeProgramPath(kEventFolder);
    CFile file;
    if (!file.Open((folder + kEventIndex).c_str(), CFile::modeRead | CFile::shareDenyNone)) return FALSE;
    SEventIndexRecord record;
    BOOL found = FALSE;
    try {
        CArchive ar(&file, CArchive::load, 4096);
        found = FindEventIndexRecord(ar, eventId, &record);
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    }
    if (!found) return FALSE;
    const std::string script = folder + NarrowFileName(record.file);
    if (FAILED(LoadRange(script.c_str(), record.offset, record.length))) {
        Clear();
        return FALSE;
    }
    return TRUE;
}

void CEventManager::Stop() { OnFinish(); }

void CEventManager::ResumeWithValue(const VARIANT& value) { CEsPlayer::Resume(&value); }

// Rebuilds the server's answer as a VARIANT and resumes the script with it. The value is narrowed
// to the type: 70000 sent as VT_I2 arrives as 4464. A type other than the three handled resumes
// the script with an empty value.
void CEventManager::OnServerAnswer(SHORT type, LONG value)
{
    VARIANT answer;
    VariantInit(&answer);
    answer.vt = static_cast<VARTYPE>(type);
    switch (type) {
    case VT_I2: answer.iVal = static_cast<SHORT>(value); break;
    case VT_I4: answer.lVal = value; break;
    case VT_BOOL: answer.boolVal = static_cast<VARIANT_BOOL>(value); break;
    default: answer.vt = VT_EMPTY; break;
    }
    ResumeWithValue(answer);
}

// Puts the manager back to its idle state. The end report and the event music are forgotten here
// without being sent or stopped, so OnFinish has to deal with both before it calls this. Looping
// sounds are left alone.
HRESULT CEventManager::Clear()
{
    const HRESULT hr = CEsPlayer::Clear();
    // The main window's destruction takes every window below it.
    m_main.Destroy();
    m_nLock = 0;
    m_bResumeOnIdle = 0;
    ReleaseEffects();
    m_nSpeaker = -1;
    m_nEndReport = -1;
    m_nEventMusic = -1;
    m_nWaitKind = WAIT_NONE;
    m_nWaitCharacter = 0;
    SetHideFlags(FALSE, FALSE);
    return hr;
}

void CEventManager::ReleaseEffects()
{
    // The list is emptied before the first Release, so a call back into the manager from there
    // finds no effect that is already going.
    std::vector<IEvEffect*> effects = std::move(m_effects);
    m_effects.clear();
    for (IEvEffect* effect : effects) effect->Release();
}

void CEventManager::StopLoopingSounds()
{
    std::vector<SLoopSe> sounds = std::move(m_loopSounds);
    m_loopSounds.clear();
    // Each stops before its slot goes back.
    for (const SLoopSe& s : sounds) {
        if (!s.slot) continue;
        s.slot->RequestStop();
        ReleaseSoundSlot(s.slot);
    }
}

// ---------------------------------------------------------------------------
// The player's hooks

void CEventManager::CreateWindows()
{
    RECT desktop{};
    CDxWindowManager::GetInstance().GetDesktopRect(&desktop);
    const LONG dw = desktop.right - desktop.left, dh = desktop.bottom - desktop.top;
    for (int i = 0; i < WINDOW_COUNT; ++i) {
        const SWindowRow& row = kWindowRows[i];
        const LONG w = row.width == -1 ? dw : row.width;
        const LONG h = row.height == -1 ? dh : row.height;
        // Only exactly -1 means centred; the table's -100 and -112 are real coordinates that start
        // a window outside its parent's edge.
        LONG x = row.x == -1 ? (dw - w) / 2 : row.x;
        LONG y = row.y == -1 ? (dh - h) / 2 : row.y;
        if (InEventArea(row.id)) {
            x += (dw - 800) / 2;
            y += (dh - 600) / 2;
        }
        CEvWindow* window = GetWindow(i);
        CEvWindow* parent = row.parent >= 0 ? GetWindow(row.parent) : nullptr;
        window->Create(RECT{x, y, x + w, y + h}, row.mode, row.style, row.id, parent);
        window->ClipToParent();
        // Code 0 is the one that shows the window; the table's 1 leaves it hidden until something
        // shows it.
        window->ShowWindow(row.show == 0 ? CDxWindow::SHOW_ACTIVATE : CDxWindow::SHOW_HIDE);
        window->Attach(this);
    }
}

// Runs before OnBegin shows the main window. When the still caches do not open, the whole ending
// is run at once, so windows just created are destroyed again.
HRESULT CEventManager::OnPrepare()
{
    CreateWindows();
    if (!OpenStillCaches9To12()) {
        // The event cannot run; the server still hears that it ended.
        OnFinish();
        return E_FAIL;
    }
    StopLoopingSounds();
    m_pHost->PlayAreaBgm(TRUE);
    return S_OK;
}

HRESULT CEventManager::OnBegin()
{
    AddClass(this);
    SetTracer(&m_tracer);
    m_main.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    return S_OK;
}

HRESULT CEventManager::OnEnd()
{
    m_main.ShowWindow(CDxWindow::SHOW_HIDE);
    return S_OK;
}

// Ends the event, whether the script finished, Stop was called or the preparation failed. The
// order matters: the report value and the music number are read first, because Clear resets both
// to -1.
HRESULT CEventManager::OnFinish()
{
    // Asked before Clear, while the player still knows whether an event runs; without one the
    // server is told nothing.
    if (IsEventRunning()) m_pHost->SendEventEnd(m_nEndReport);
    if (m_nEventMusic != -1) {
        m_nEventMusic = -1;
        GetSoundSystem().StopBgm(kMusicFadeMs);
    }
    StopLoopingSounds();
    Clear();
    CloseStillCaches9To12();
    m_pHost->PlayAreaBgm(FALSE);
    if (ICommandRun* commands = &CommandRun()) commands->ClearRequest(TRUE);
    return S_OK;
}

// ---------------------------------------------------------------------------
// The frame

void CEventManager::SetWorldWait(int kind, LONG characterKey)
{
    m_nWaitKind = kind;
    m_nWaitCharacter = characterKey;
}

void CEventManager::SetHideFlags(BOOL own, BOOL others)
{
    m_bHideOwn = own ? 1 : 0;
    m_bHideOthers = others ? 1 : 0;
}

// Tells whether the thing the script waits for in the world has finished. The range test relies on
// the kinds from WAIT_MOTION to WAIT_AFFAIR being consecutive; a kind outside it, or a missing
// game core, counts as over so the script cannot hang.
BOOL CEventManager::IsWorldWaitOver()
{
    if (m_nWaitKind == WAIT_CAMERA) return !m_pHost->IsEventCameraMoving();
    if (m_nWaitKind < WAIT_MOTION || m_nWaitKind > WAIT_AFFAIR) return TRUE;
    // The character is looked up by its key every frame: one the script or
    // the server removed ends the wait.
    CGameCore* core = CDataContext::Current().GetGameCore();
    const CCoreCharacter* c = core ? core->FindCharacter(m_nWaitCharacter) : nullptr;
    if (!c) return TRUE;
    switch (m_nWaitKind) {
    case WAIT_MOTION: return c->GetMotionReadyFlag();
    case WAIT_ACTION: return !c->IsModelActionReady();
    case WAIT_TURN: return !c->IsTurnTimerRunning();
    case WAIT_WALK: return c->GetWalkFlag() == 0;
    // The remaining kind needs both: the character's action over and no flow left in the flow
    // manager.
    default: return !c->IsModelActionReady() && GetFlowManager().GetCount() == 0;
    }
}

// Runs once per frame. An open world wait holds everything back, effects included; when it ends,
// the script resumes and the effects still advance in the same frame.
void CEventManager::Update(float elapsed)
{
    if (m_nWaitKind != WAIT_NONE) {
        if (!IsWorldWaitOver()) return;
        // Cleared before Resume, because the resumed script may set its next wait, which a later
        // reset would wipe out.
        m_nWaitKind = WAIT_NONE;
        m_nWaitCharacter = 0;
        VARIANT empty;
        VariantInit(&empty);
        CEsPlayer::Resume(&empty);
    }
    // Effects started inside a parallel block wait for it to close.
    if (m_nLock > 0 || m_effects.empty()) return;
    // Seconds become whole milliseconds with the fraction cut off: 0.0169 gives 16.
    const LONG ms = static_cast<LONG>(elapsed * 1000.0f);
    // Effects a sink starts during the pass run from the next frame.
    const std::size_t count = m_effects.size();
    // The size is checked again on each step, since an effect's update may shrink the list, for
    // example by ending the event.
    for (std::size_t i = 0; i < count && i < m_effects.size(); ++i) m_effects[i]->Update(ms);
    std::vector<IEvEffect*> running;
    std::vector<IEvEffect*> ended;
    for (IEvEffect* effect : m_effects) (effect->IsRunning() ? running : ended).push_back(effect);
    // The running effects are put back before the ended ones are released, so the list holds no
    // released pointer at any time.
    m_effects = std::move(running);
    for (IEvEffect* effect : ended) effect->Release();
    // Checked after the releases, so an effect added during them keeps the script waiting.
    if (m_effects.empty()) ResumeIfRequested();
}

// ---------------------------------------------------------------------------
// Windows and input

CEvWindow* CEventManager::GetWindow(int index)
{
    switch (index) {
    case WINDOW_MAIN: return &m_main;
    case WINDOW_FILTER: return &m_filter;
    case WINDOW_STAGE: return &m_stage;
    case WINDOW_ZONE: return &m_zone;
    case WINDOW_BACKGROUND_1:
    case WINDOW_BACKGROUND_2: return &m_backgrounds[index - WINDOW_BACKGROUND_1];
    case WINDOW_CHARACTER_1:
    case WINDOW_CHARACTER_2:
    case WINDOW_CHARACTER_3:
    case WINDOW_CHARACTER_4: return &m_characters[index - WINDOW_CHARACTER_1];
    case WINDOW_EFFECT_1:
    case WINDOW_EFFECT_2: return &m_effectWindows[index - WINDOW_EFFECT_1];
    case WINDOW_CURTAIN: return &m_curtain;
    case WINDOW_MESSAGE: return &m_message;
    case WINDOW_POPUP: return &m_popup;
    case WINDOW_CHOICE: return &m_choice;
    case WINDOW_CUTIN: return &m_cutIn;
    default: return nullptr;
    }
}

// Gives one advance input to the first open window in the order message, popup, cut-in. TRUE means
// it was used up; the windows behind it do not see it.
BOOL CEventManager::Advance()
{
    if (m_message.IsShownAndEnabled()) {
        m_message.Advance();
        return TRUE;
    }
    if (m_popup.IsShownAndEnabled()) {
        m_popup.Advance();
        return TRUE;
    }
    if (m_cutIn.IsShownAndEnabled()) {
        m_cutIn.Advance();
        return TRUE;
    }
    return FALSE;
}

// The popup and the cut-in are not asked, so FALSE does not mean that the event screen is empty.
BOOL CEventManager::IsPanelShown()
{
    for (const CEvWindow* w :
         {static_cast<CEvWindow*>(&m_filter), static_cast<CEvWindow*>(&m_stage), static_cast<CEvWindow*>(&m_curtain),
          static_cast<CEvWindow*>(&m_choice), static_cast<CEvWindow*>(&m_message)})
        if (w->IsShownAndEnabled()) return TRUE;
    return FALSE;
}

// ---------------------------------------------------------------------------
// IEvEffectManager

HRESULT CEventManager::AddEffect(IEvEffect* effect)
{
    if (!effect) return E_INVALIDARG;
    m_effects.push_back(effect);
    return m_nLock <= 0 ? 1 : 0;
}

HRESULT CEventManager::Lock()
{
    ++m_nLock;
    return S_OK;
}

// Closes one parallel block. With two blocks open, the first call only lowers the count to 1 and
// returns S_OK; the second reaches 0 and lets Update run the collected effects together. A call
// without an open block fails and keeps the count at 0.
HRESULT CEventManager::Unlock()
{
    if (m_nLock <= 0) {
        m_nLock = 0;
        return E_FAIL;
    }
    if (--m_nLock > 0) return S_OK;
    // The last block closed: the script waits for its effects, unless none is
    // left to end the wait.
    return m_effects.empty() ? S_OK : 1;
}

HRESULT CEventManager::SetResumeOnIdle(BOOL on)
{
    m_bResumeOnIdle = on ? 1 : 0;
    return S_OK;
}

// Resumes the script with an empty value if SetResumeOnIdle asked for it; otherwise it returns
// E_FAIL and leaves the player as it is. Update calls it when the last effect has gone.
HRESULT CEventManager::ResumeIfRequested()
{
    if (!m_bResumeOnIdle) return E_FAIL;
    VARIANT empty;
    VariantInit(&empty);
    CEsPlayer::Resume(&empty);
    m_bResumeOnIdle = 0;
    return S_OK;
}
