/*
 * Connects the battle code to the HUD, the sound system, the battle log and the character socket
 * through three sets of hooks: cannon fire, sea battle and land battle. Most calls are passed
 * straight on. The range overlay of a sea battle goes through the cannon fire object, and the
 * battle panels are opened and closed by bit mask in the part manager.
 */
#include "hud/hudbattlehooks.h"

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "game/commands/commandrun.h"
#include "hud/hudmanagers.h"
#include "hud/overlays/accessorymanager.h"
#include "hud/overlays/shootrange.h"
#include "net/protocol/rysocket.h"
#include "settings/sound/soundsystem.h"
#include "world/battle/battlelog.h"
#include "world/battle/beffect.h"
#include "world/battle/landbattleactions.h"
#include "world/battle/landbattledeath.h"
#include "world/battle/mines.h"
#include "world/characters/characore.h"
#include "world/characters/rycharacter.h"

// ---- The own cannon fire ------------------------------------------------------------

int CHudCannonFireOutlet::SendCannonFire(LONG target, const BYTE* slots, int count)
{
    CRySocket* socket = GetCharaSocket();
    // Returns the socket's own result, or -1 when there is no socket and nothing was sent.
    return socket ? socket->SendSeaBattleFire(DWORD(target), slots, count) : -1;
}

void CHudCannonFireOutlet::MarkFireTarget(LONG target) { HighlightNamePlate(DWORD(target)); }

void CHudCannonFireOutlet::AddFireNotice(int sector, LONG target)
{
    if (!m_pCore) return;
    const CCoreCharacter* own = m_pCore->GetMyCharacter();
    const CCoreCharacter* aimed = m_pCore->FindCharacter(int(target));
    // The notice needs both ships' characters known and active; otherwise no line is added.
    if (!aimed || !aimed->IsActive() || !own || !own->IsActive()) return;
    CParamString name(*aimed);
    // Each sector has its own message, numbered on from the base: sector 2 uses kFireNoticeBase +
    // 2, with the target's name filled in.
    GetBattleLog().AddLog(FormatGameMessage(CCannonFire::kFireNoticeBase + DWORD(sector), &name), 0xFFFFFFFFu);
}

void CHudCannonFireOutlet::PlayRefusalSound() { GetSoundSystem().PlayEffect(CCannonFire::kRefusalSound, 0); }

void CHudCannonFireOutlet::SetRangeOverlay(const CRangeParamList& list)
{
    // The overlay is shown from the member's copy, which outlives the caller's list.
    m_overlay = list;
    ShowShootRange(m_overlay);
}

void CHudCannonFireOutlet::ClearRangeOverlay()
{
    m_overlay.clear();
    HideShootRange();
}

// ---- The sea battle ---------------------------------------------------------------

namespace {
// Bit 4, since the part manager tests 1 << kind: this mask selects kind 4.
constexpr DWORD kBattlePanelMask = 16;
}  // namespace

void CHudSeaBattleHooks::SetBattlePanel(BOOL open)
{
    if (open)
        GetOperationManager().OpenParts(kBattlePanelMask);
    else
        GetOperationManager().ClosePart(kBattlePanelMask);
}

void CHudSeaBattleHooks::ResetCommandController()
{
    if (ICommandRun* controller = &CommandRun()) controller->Reset();
}

void CHudSeaBattleHooks::LoadMineModel() { m_mines.LoadModel(); }

void CHudSeaBattleHooks::DeleteMines()
{
    m_mines.DeleteAll();
    m_mines.RemoveModel();
}

void CHudSeaBattleHooks::SetLogEnabled(BOOL enabled) { GetBattleLog().SetEnabled(enabled); }

void CHudSeaBattleHooks::ClearRangeOverlay() { m_fire.ClearRangeOverlay(); }

void CHudSeaBattleHooks::OnFrame(float dt)
{
    // This runs each frame, so it may only fill an empty slot; OpenParts here would close and
    // recreate the panel every time.
    GetOperationManager().OpenMissingParts(kBattlePanelMask);
    m_mines.Update(GetBEffectScheduler().GetScene(), dt);
    m_fire.UpdateRangeOverlay();
}

BOOL CHudSeaBattleHooks::CharacterExists(LONG id)
{
    // A character in the core that is not a CRyCharacter counts as missing, as does any id when
    // there is no core.
    return m_pCore && dynamic_cast<CRyCharacter*>(m_pCore->FindCharacter(int(id))) != nullptr;
}

// ---- The land battle ----------------------------------------------------------------

namespace {
// Opening and closing take this mask, while SendPartCommand takes the kind number below. They must
// name the same part: 1 << 5 is 32.
constexpr DWORD kLandPanelMask = 32;
constexpr int kHudLandPanel = 5;
}  // namespace

void CHudLandBattleHooks::StopMusic(DWORD fadeMs) { GetSoundSystem().StopBgm(fadeMs); }
void CHudLandBattleHooks::CloseLandPanel() { GetOperationManager().ClosePart(kLandPanelMask); }
void CHudLandBattleHooks::OpenLandPanel() { GetOperationManager().OpenParts(kLandPanelMask); }
void CHudLandBattleHooks::OpenMissingLandPanel() { GetOperationManager().OpenMissingParts(kLandPanelMask); }
void CHudLandBattleHooks::SendPanelCommand(int command, int value)
{
    GetOperationManager().SendPartCommand(kHudLandPanel, unsigned(command), value);
}
void CHudLandBattleHooks::ResetCommandController()
{
    if (ICommandRun* controller = &CommandRun()) controller->Reset();
}
void CHudLandBattleHooks::CloseDeathWindow() { GetLandBattleWindowHolder().Close(); }
void CHudLandBattleHooks::SendSelectTarget(LONG id)
{
    // Without a socket the selection is dropped, and the caller is not told.
    if (CRySocket* socket = GetCharaSocket()) socket->SendLandBattleSelectTarget(DWORD(id));
}
LONG CHudLandBattleHooks::GetOwnCharacterId()
{
    const CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr;
    // 0 stands for no own character, so callers must not take it for a real id.
    return own ? LONG(own->GetId()) : 0;
}
BOOL CHudLandBattleHooks::IsMemberDrawable(LONG id) { return m_actions.IsCharacterDrawable(id); }
void CHudLandBattleHooks::ClearLandCameraShot() { m_actions.ClearLandCameraShot(); }
