// The event script player, as the application starts, draws and releases
// it, and the result notices (events/flowmanager.h).
// Placeholder: the event manager holds the least behaviour start-up and the
// game core need until the event scripts are built.
#pragma once

#include <utility>
#include <vector>

#include "common/currentcontext.h"
#include "engine3d/device/device.h"
#include "events/flowmanager.h"
#include "game/affairs/affairoutlets.h"
#include "win32/windef.h"

class CGameScene;

class CEventManager {
public:
    // Non-zero while an event script runs.
    int IsEventRunning() const { return m_bRunning; }
    // Non-zero when the running event keeps the current music.
    int HoldsMusic() const { return m_bRunning && m_bHoldsMusic; }
    // Starts the event of an id from the event index; 0 when it cannot. No
    // event script can start until the scripts are built.
    int StartEvent(LONG /*eventId*/) { return 0; }
    // Stops the running event.
    void Stop() { m_bRunning = 0; }
    // The field scene's frame work, its Enter and Esc keys (the running
    // script's shown message window, else the shown pop-up window, moves on)
    // and the end of its field. Until the scripts are built nothing is shown
    // and these are only counted.
    void Update(float /*elapsed*/) { ++m_nUpdates; }
    void AdvanceMessageWindow() { ++m_nMessageAdvances; }
    void AdvancePopupWindow() { ++m_nPopupAdvances; }
    void OnFieldEnd() { ++m_nFieldEnds; }
    int GetUpdateCount() const { return m_nUpdates; }
    int GetMessageAdvanceCount() const { return m_nMessageAdvances; }
    int GetPopupAdvanceCount() const { return m_nPopupAdvances; }
    int GetFieldEndCount() const { return m_nFieldEnds; }
    // An answer of the server to the running script ({kind, value}); kept in
    // arrival order until the scripts take them.
    void OnServerAnswer(SHORT kind, SHORT value) { m_answers.push_back({kind, value}); }
    const std::vector<std::pair<SHORT, SHORT>>& GetServerAnswers() const { return m_answers; }

private:
    int m_bRunning = 0;
    int m_bHoldsMusic = 0;
    int m_nUpdates = 0;
    int m_nMessageAdvances = 0;
    int m_nPopupAdvances = 0;
    int m_nFieldEnds = 0;
    std::vector<std::pair<SHORT, SHORT>> m_answers;
};
