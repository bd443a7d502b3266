// The event manager: the script player of the running client (the main
// scene runs it every frame after its own update), and the result notices
// (events/flowmanager.h).
// Placeholder: the manager's own operations (starting an event from the
// event index, its windows, effects, commands and flags) hold the least
// behaviour start-up and the game core need until they are built.
#pragma once

#include <utility>
#include <vector>

#include "common/currentcontext.h"
#include "engine3d/device/device.h"
#include "events/esplayer.h"
#include "events/evtracer.h"
#include "events/flowmanager.h"
#include "game/affairs/affairoutlets.h"
#include "win32/windef.h"

class CGameScene;

class CEventManager : public CEsPlayer {
public:
    // Non-zero while the player is not idle.
    int IsEventRunning() const { return GetPlayerState() != -1; }
    // Non-zero when the running event keeps the current music.
    int HoldsMusic() const { return IsEventRunning() && m_bHoldsMusic; }
    // Starts the event of an id from the event index; 0 when it cannot. No
    // event script can start until the event index is read.
    int StartEvent(LONG /*eventId*/) { return 0; }
    // Stops the running event: the player goes idle.
    void Stop() { Clear(); }
    // The player hands the trace sink to every run once an event begins.
    HRESULT OnBegin() override { return SetTracer(&m_tracer); }
    // The field scene's frame work (before the player's run), its Enter and
    // Esc keys (the running script's shown message window, else the shown
    // pop-up window, moves on) and the end of its field. Until the event
    // windows are built nothing is shown and these are only counted.
    void Update(float /*elapsed*/) { ++m_nUpdates; }
    void AdvanceMessageWindow() { ++m_nMessageAdvances; }
    void AdvancePopupWindow() { ++m_nPopupAdvances; }
    void OnFieldEnd() { ++m_nFieldEnds; }
    int GetUpdateCount() const { return m_nUpdates; }
    int GetMessageAdvanceCount() const { return m_nMessageAdvances; }
    int GetPopupAdvanceCount() const { return m_nPopupAdvances; }
    int GetFieldEndCount() const { return m_nFieldEnds; }
    // An answer of the server to the running script ({kind, value}); kept in
    // arrival order until the commands take them.
    void OnServerAnswer(SHORT kind, SHORT value) { m_answers.push_back({kind, value}); }
    const std::vector<std::pair<SHORT, SHORT>>& GetServerAnswers() const { return m_answers; }
    const CEvTracer& GetTracer() const { return m_tracer; }

private:
    CEvTracer m_tracer;
    int m_bHoldsMusic = 0;
    int m_nUpdates = 0;
    int m_nMessageAdvances = 0;
    int m_nPopupAdvances = 0;
    int m_nFieldEnds = 0;
    std::vector<std::pair<SHORT, SHORT>> m_answers;
};
