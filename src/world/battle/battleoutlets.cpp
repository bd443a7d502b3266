#include "world/battle/battleoutlets.h"

#include "common/overloaded.h"
#include "data/gamecore.h"
#include "game/commands/commandlists.h"
#include "game/model/party.h"
#include "net/protocol/notify_seabattle.h"
#include "world/battle/battlelog.h"
#include "world/battle/beffect.h"
#include "world/characters/rycharacter.h"
#include "world/ships/shipmodel.h"

namespace {

constexpr DWORD kBattleLineColour = 0xFFFFFFFFu;

// The hit a notice gives a ship: kind as its side, effect 89, five light
// hits.
constexpr int kNoticeHitEffect = 89;
constexpr int kNoticeHitCount = 5;

CRyShipModel* ShipOf(CRyCharacter* character)
{
    return character ? dynamic_cast<CRyShipModel*>(character->GetShipModel()) : nullptr;
}

void Schedule(std::unique_ptr<CBEffectPrim> primitive, float delay) { GetBEffectScheduler().Add(primitive, delay); }

}  // namespace

CRyCharacter* CWorldBattleOutlets::FindCharacter(LONG id) const
{
    return m_pCore ? dynamic_cast<CRyCharacter*>(m_pCore->FindCharacter(int(id))) : nullptr;
}

void CWorldBattleOutlets::AddBattleLine(DWORD, const CString& text, BOOL systemCopy)
{
    if (systemCopy)
        GetBattleLog().AddLogAndChat(text, kBattleLineColour);
    else
        GetBattleLog().AddLog(text, kBattleLineColour);
}

void CWorldBattleOutlets::Cue(const SBattleCue& cue)
{
    using namespace battlecue;
    const BOOL taken = std::visit(SOverloaded{
                                      // A party member in the battle takes the gauge (current,
                                      // maximum) and the first and third battle values as its two
                                      // values.
                                      [this](const SPartyValues& values) {
                                          if (CRyPartyMember* member = m_party.FindMember(DWORD(values.id))) {
                                              member->m_wValue[0] = WORD(values.value1);
                                              member->m_wValue[1] = WORD(values.value3);
                                              member->m_wValue[2] = WORD(values.current);
                                              member->m_wValue[3] = WORD(values.maximum);
                                          }
                                          return TRUE;
                                      },
                                      [this](const SShipEffect& effect) {
                                          if (CRyShipModel* ship = ShipOf(FindCharacter(effect.id)))
                                              ship->PlayShotEffect(effect.effect);
                                          return TRUE;
                                      },
                                      [this](const SShipSound& sound) {
                                          if (CRyShipModel* ship = ShipOf(FindCharacter(sound.id)))
                                              ship->PlaySoundAtShip(sound.sound);
                                          return TRUE;
                                      },
                                      [this](const SShipHit& hit) {
                                          if (CRyShipModel* ship = ShipOf(FindCharacter(hit.id)))
                                              ship->AddHitEffect(hit.kind, kNoticeHitEffect, kNoShipEffect,
                                                                 kNoShipEffect, kNoticeHitCount, 0, 0, 0);
                                          return TRUE;
                                      },
                                      // The buttons are rebuilt here and the cue goes on as well.
                                      [](const SButtonsRebuild&) {
                                          if (ICommandLists* controller = &CommandLists()) controller->Refresh();
                                          return FALSE;
                                      },
                                      [](const auto&) { return FALSE; },
                                  },
                                  cue);
    if (!taken && m_pCues) m_pCues->Cue(cue);
}

// The attack record: A shoots at B with C shells, D and E of them hit
// (first and second kind), the rest miss; F's high half is the shell and
// hit row, its low half the shell step; G's bits 0-3 the firing sector,
// 4-7 the muzzle value, 8-11 the hit direction, 12 the alternate shell
// column, 13 the low arc and 14 the first-hit variant.
void CWorldBattleOutlets::Broadside(const CBFAttackDataNotifyObj& attack)
{
    auto shot = std::make_unique<CBEffectShoot>();
    float flight = 1.0f;
    if (shot->Init(attack.GetA(), attack.GetB(), attack.GetC(), attack.GetGBits0to3(), BYTE(attack.GetFHigh()),
                   int(attack.GetFLow()), int(attack.GetGBits4to7()), attack.GetGBit12(), attack.GetGBit13())) {
        flight = shot->GetFlightTime();
        Schedule(std::move(shot), 0.0f);
    }
    auto impact = std::make_unique<CBEffectImpact>();
    if (impact->Init(attack.GetB(), BYTE(attack.GetRemaining()), attack.GetD(), attack.GetE(),
                     int(attack.GetGBits8to11()), attack.GetGBit14(), BYTE(attack.GetFHigh())))
        Schedule(std::move(impact), flight);
}

void CWorldBattleOutlets::Ram(LONG first, LONG second)
{
    auto crash = std::make_unique<CBEffectCrash>();
    if (crash->Init(first, second)) Schedule(std::move(crash), 0.0f);
}
