/*
 * Queues land battle steps and runs each one when its delay is up. Add appends an entry with its
 * own serial, Update walks the queue once a frame and Run turns a due command into a call on the
 * members or the fighters. Running a command can change the queue itself, because an action camera
 * schedules the camera's return, so Update keeps no reference or index across Run.
 */
#include "game/battle/landbattledelay.h"

#include <algorithm>

#include "data/gamecore.h"
#include "game/battle/battlenotices.h"
#include "game/model/landbattlefighters.h"
#include "game/model/landbattlemembers.h"

void CLandBattleDelayCmdManager::Add(LONG id, int kind, float delay, LONG first, LONG second)
{
    SEntry entry;
    entry.command.nId = id;
    entry.command.nKind = kind;
    entry.command.nFirst = first;
    entry.command.nSecond = second;
    entry.command.fDelay = delay;
    entry.serial = m_nNextSerial++;
    m_entries.push_back(entry);
}

LONG CLandBattleDelayCmdManager::OwnId() const
{
    const CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr;
    return own ? LONG(own->GetId()) : 0;
}

void CLandBattleDelayCmdManager::AddCameraReturn(float delay) { Add(OwnId(), CAMERA_RETURN, delay); }

void CLandBattleDelayCmdManager::ScheduleCameraReturn(float delay)
{
    // Dropping the pending return first keeps an earlier shot's return from cutting a newer shot
    // short.
    RemoveKind(OwnId(), CAMERA_RETURN);
    AddCameraReturn(delay);
}

void CLandBattleDelayCmdManager::RemoveKind(LONG id, int kind)
{
    std::erase_if(m_entries, [&](const SEntry& e) { return e.command.nId == id && e.command.nKind == kind; });
}

void CLandBattleDelayCmdManager::RemoveAllFor(LONG id)
{
    std::erase_if(m_entries, [&](const SEntry& e) { return e.command.nId == id; });
}

void CLandBattleDelayCmdManager::Update(float dt)
{
    for (size_t i = 0; i < m_entries.size();) {
        CLandBattleDelayCmd& command = m_entries[i].command;
        if (command.nKind == 0) {
            ++i;
            continue;
        }
        // The window is half open. With a delay of 1.0 and frames of 0.25, the fourth frame starts
        // at 0.75 and ends at 1.0, which is not yet due; the fifth starts at 1.0 and runs the
        // command.
        if (!(command.fElapsed <= command.fDelay && command.fDelay < command.fElapsed + dt)) {
            command.fElapsed += dt;
            ++i;
            continue;
        }
        const unsigned serial = m_entries[i].serial;
        // Run gets a copy, since a push_back inside it may move the entries. On FALSE fElapsed is
        // not advanced, so the entry does not slip past its window.
        if (!Run(CLandBattleDelayCmd(command))) {
            ++i;
            continue;
        }
        // The run may have queued or dropped entries: the emptied one is
        // found again by its serial and the walk goes on in its place.
        const auto it =
            std::find_if(m_entries.begin(), m_entries.end(), [serial](const SEntry& e) { return e.serial == serial; });
        if (it != m_entries.end()) {
            i = size_t(it - m_entries.begin());
            m_entries.erase(it);
        }
    }
}

BOOL CLandBattleDelayCmdManager::Run(const CLandBattleDelayCmd& command)
{
    CCoreCharacter* character = m_pCore ? m_pCore->FindCharacterOrOwn(int(command.nId)) : nullptr;
    if (!character || command.nId == 0) return FALSE;
    // Handled before the fighters test, because it needs the members alone.
    if (command.nKind == DOWN_FLAG) {
        if (m_pMembers) m_pMembers->SetDownFlag(command.nId, command.nFirst);
        return TRUE;
    }
    ILandBattleFighters* out = m_pFighters;
    // TRUE without fighters lets the entry leave the queue instead of being retried.
    if (!out) return TRUE;
    switch (command.nKind) {
    case DAMAGE_POP:
        if (command.nFirst > 0) out->ShowDamagePop(command.nId, command.nFirst);
        break;
    case HEAL_POP:
        if (command.nFirst > 0) out->ShowHealPop(command.nId, command.nFirst);
        break;
    case LIFE_UPDATE: out->SetLifeAndRefresh(command.nId, command.nFirst, command.nSecond); break;
    case PLATE: out->ShowPlate(command.nId, kPlate); break;
    case DEATH_WINDOW:
        if (command.nId == OwnId() && character->IsActive()) out->ShowDeathWindow();
        break;
    case LOOK_UP: break;
    case STATE_EFFECT: out->StartLandStateEffect(command.nId, int(command.nFirst)); break;
    case ACTION_CAMERA: {
        // Milliseconds to seconds: 8000 gives 8.0, also the delay of the camera's return.
        const float seconds = float(command.nSecond) * 0.001f;
        if (out->PlayActionCameraKind4(command.nFirst, command.nId, seconds)) ScheduleCameraReturn(seconds);
        break;
    }
    case CAMERA_RETURN: out->ResetLandCamera(); break;
    default: break;
    }
    return TRUE;
}
