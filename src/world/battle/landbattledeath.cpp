/*
 * Runs the screen fade of the own character's fall as a timeline in milliseconds and does the
 * game's work at its phases. The window's OnTimer advances the time and sets the phase; the
 * holder's Update, called separately, compares that phase with the last one it handled and acts
 * once on each change. Show must come first, since Update drops the active state when there is no
 * window. The move to the respawn point hangs on the dark phase, when the veil is opaque. A
 * separate holder loads and releases the land battle textures.
 */
#include "world/battle/landbattledeath.h"

#include <algorithm>
#include <cmath>

#include "data/charalist.h"
#include "data/datacontext.h"
#include "data/gamecore.h"
#include "engine3d/core/gametables.h"
#include "engine3d/effects/effectmanager.h"
#include "engine3d/resources/resources.h"
#include "game/model/landbattlemembers.h"
#include "ui/windowmanager.h"
#include "world/characters/charaworld.h"
#include "world/characters/rycharacter.h"

IMPLEMENT_DYNAMIC(CLandBattlePCDeathWindow, CScreenMessageWindow)

namespace {

// A rise and fall of the text over the 3000 ms of the black.
constexpr double kTextSwell = 0.0010471976;
constexpr int kPanelDown = 4;
constexpr DWORD kRespawnMark = 0x400;
constexpr DWORD kRespawnClear = 0x4;
constexpr DWORD kRefreshMark = 0x200;
constexpr DWORD kRefreshClear = 0x2;

CGameCore* Core() { return CDataContext::Current().GetGameCore(); }

CRyCharacter* OwnCharacter()
{
    CGameCore* core = Core();
    // Null without a core, without an own character, or if that is of another class; callers have
    // to check.
    return core ? dynamic_cast<CRyCharacter*>(core->GetMyCharacter()) : nullptr;
}

}  // namespace

// ---- The window ---------------------------------------------------------------------

BOOL CLandBattlePCDeathWindow::Open(CDxWindow* parent, const WCHAR* text)
{
    // Null and an empty string both count as no text. The holder uses one window object for every
    // fall, so the phase of the previous run must be reset here.
    m_bText = text && *text;
    m_nPhase = PHASE_NONE;
    return CreateOver(parent, text ? text : u"", WINDOW_ID);
}

void CLandBattlePCDeathWindow::OnCreate()
{
    CScreenMessageWindow::OnCreate();
    m_fFadeMarker = 1.0f;
}

int CLandBattlePCDeathWindow::PhaseAt(DWORD t)
{
    if (t < DARK_AT) return PHASE_DARKENING;
    if (t < BRIGHTEN_AT) return PHASE_DARK;
    // The last brightening millisecond is 3999; from 4000 on the phase is finished.
    if (t <= FINISH_AFTER) return PHASE_BRIGHTENING;
    return PHASE_FINISHED;
}

int CLandBattlePCDeathWindow::VeilAlphaAt(DWORD t)
{
    // Rises linearly from 0: at 250 ms it is 250 * 255 / 500 = 127.
    if (t < DARK_AT) return static_cast<int>(t * 255 / DARK_AT);
    if (t < BRIGHTEN_AT) return 255;
    // 892500 is 3500 * 255, so the fall starts at BRIGHTEN_AT. At 3750 ms the quotient is 63750 /
    // 500 = 127 and the alpha 128; at 3999 ms it is 1.
    if (t < CLEAR_AT) return static_cast<int>(255 - (t * 255 - 892500) / 500);
    return 0;
}

int CLandBattlePCDeathWindow::TextAlphaAt(DWORD t)
{
    if (PhaseAt(t) != PHASE_DARK) return 0;
    // The factor is pi / 3000, so the sine makes one half wave over the dark phase. Scaling by 400
    // and clamping at 255 gives a plateau: about 200 at 1000 ms, full from roughly 1160 to 2840
    // ms, then down again.
    const int swell = static_cast<int>(std::sin(static_cast<double>(t - DARK_AT) * kTextSwell) * 400.0);
    return std::clamp(swell, 0, 255);
}

void CLandBattlePCDeathWindow::OnTimer(DWORD elapsed)
{
    const DWORD t = m_dwElapsed;
    m_nPhase = PhaseAt(t);
    // The marker has only two values: 0 from the first darkening step until brightening begins,
    // and 1 otherwise.
    if (m_nPhase == PHASE_DARKENING && m_fFadeMarker >= 1.0f) m_fFadeMarker = 0.0f;
    if (m_nPhase == PHASE_BRIGHTENING && m_fFadeMarker <= 0.0f) m_fFadeMarker = 1.0f;
    DrawScreen(VeilAlphaAt(t), m_bText && m_nPhase == PHASE_DARK, TextAlphaAt(t));
    m_dwElapsed += elapsed;
    CRyBaseWindow::OnTimer(elapsed);
}

// ---- The holder ---------------------------------------------------------------------

CLandBattleWindowHolder& GetLandBattleWindowHolder() { return CLandBattleWindowHolder::Current(); }

void CLandBattleWindowHolder::Show(const WCHAR* text)
{
    // Set even if no window can open; the next Update during a battle then finds no window and
    // clears it again.
    m_bActive = TRUE;
    if (CRyCharacter* own = OwnCharacter()) own->m_llDeathTime = static_cast<LONGLONG>(own->StampActivityTime());
    ICharaWorld* world = GetCharaWorld();
    // A second call while the window is up stamps the death time again but does not restart the
    // fade.
    if (world && world->HasMainScene() && !m_window.HasParentOrChild()) {
        if (m_window.Open(CDxWindowManager::GetInstance().GetRootWindow(), text))
            m_window.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    }
}

void CLandBattleWindowHolder::Close()
{
    if (m_window.HasParentOrChild()) m_window.Destroy();
    m_bActive = FALSE;
    m_nLastPhase = CLandBattlePCDeathWindow::PHASE_NONE;
}

void CLandBattleWindowHolder::Update()
{
    // Without an active battle the window goes at once, and no further phase is handled.
    if (!m_bActive || !GetLandBattleMembers().IsActive()) {
        if (m_window.HasParentOrChild()) m_window.Destroy();
        return;
    }
    if (!m_window.HasParentOrChild()) {
        m_bActive = FALSE;
        return;
    }
    // IsFinished looks at the time with the last step already added, while the phase belongs to
    // the time before it. The window can therefore go while its phase still reads brightening. It
    // is a member of the holder, so GetPhase can still be read after Destroy.
    if (m_window.IsFinished()) m_window.Destroy();
    const int phase = m_window.GetPhase();
    if (phase == m_nLastPhase) return;
    // Recorded before handling, so a phase that lasts many frames is handled once.
    m_nLastPhase = phase;
    HandlePhase(phase);
}

void CLandBattleWindowHolder::HandlePhase(int phase)
{
    CLandBattleMembers& members = GetLandBattleMembers();
    CRyCharacter* own = OwnCharacter();
    const LONG ownId = own ? LONG(own->GetId()) : 0;
    if (phase == CLandBattlePCDeathWindow::PHASE_DARKENING) {
        members.SetDownFlag(ownId, 0);
        members.Hooks().SendPanelCommand(kPanelDown, 0);
        return;
    }
    // Without an own character nothing below happens, including the end of participation.
    if (phase != CLandBattlePCDeathWindow::PHASE_DARK || !own) return;
    // The member clean-up: the character is looked up, nothing changes.
    (void)members.Hooks().IsMemberDrawable(ownId);
    if (members.GetRespawnFlag()) own->SetStateFlags(kRespawnMark, kRespawnClear);
    members.Hooks().ClearLandCameraShot();
    ICharaWorld* world = GetCharaWorld();
    if (world && world->HasMainScene()) {
        const float* respawn = members.GetRespawnPosition();
        // The stored height is not used: y comes from the ground at the respawn point, or stays 0
        // if no ground height is found.
        float position[4] = {respawn[0], 0.0f, respawn[2], respawn[3]};
        float height = 0.0f;
        if (world->GetGroundHeight(respawn[0], respawn[2], &height)) position[1] = height;
        own->SetPlacement(position, members.GetRespawnDirection());
        own->SetPose(0);
        own->SetStateFlags(kRefreshMark, kRefreshClear);
        own->SumActiveBonuses();
    }
    // Done even without a main scene, when the placement above was skipped.
    members.SetParticipation(0);
}

// ---- The textures -------------------------------------------------------------------

namespace {

constexpr int kFirstTextureRow = 245;

}  // namespace

CLandBattleTextures& GetLandBattleTextures() { return CLandBattleTextures::Current(); }

BOOL CLandBattleTextures::Load()
{
    // Gives back the earlier set first, so loading twice does not overwrite pointers that are
    // still held.
    Release();
    IEffectHost* host = GetEffectHost();
    for (int i = 0; i < COUNT; ++i) {
        SGraphicTableEntry row{};
        GetGraphicTableEntry(kFirstTextureRow + i, &row);
        C3DResource* texture =
            host ? host->GetTextureResource(kEffectTextureSetIdBase | static_cast<WORD>(row.values[1])) : nullptr;
        // No effect host counts as a missing texture too. Textures are stored in row order, so
        // after a failure the held ones are the first entries, and they stay until the next Load,
        // Release or the destructor.
        if (!texture) return FALSE;
        m_held[static_cast<size_t>(i)] = texture;
    }
    return TRUE;
}

void CLandBattleTextures::Release()
{
    for (C3DResource*& texture : m_held) {
        // Each pointer is nulled after its release, so calling this again, as Load and the
        // destructor do, releases nothing twice.
        if (texture) texture->Release();
        texture = nullptr;
    }
}

int CLandBattleTextures::Count() const
{
    return static_cast<int>(
        std::count_if(m_held.begin(), m_held.end(), [](const C3DResource* t) { return t != nullptr; }));
}
