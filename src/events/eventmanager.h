// The event script player and the result notices, as the application starts,
// draws and releases them.
// Placeholder: it holds the least behaviour start-up and the game core need
// until the event scripts are built.
#pragma once

#include <deque>
#include <utility>
#include <vector>

#include "common/currentcontext.h"
#include "engine3d/device/device.h"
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

// The result notices, front first. The application owns the flow manager;
// GetFlowManager answers the current one (common/currentcontext.h).
class CFlowManager : public CCurrentContext<CFlowManager> {
public:
    void Draw(C3DDevice&) {}
    // Queues a notice that can be skipped during its first skippableMs.
    void AddNotice(DWORD skippableMs);
    // When the front notice has run no longer than its skippable time,
    // removes and ends it and answers 1; otherwise 0.
    int Skip();
    int GetCount() const { return static_cast<int>(m_notices.size()); }
    // The field scene the notices show over (from its world to its end);
    // detaching another scene changes nothing.
    void Attach(CGameScene* scene) { m_pScene = scene; }
    void Detach(CGameScene* scene)
    {
        if (m_pScene == scene) m_pScene = nullptr;
    }
    CGameScene* GetScene() const { return m_pScene; }
    // The field scene's frame work; until the notices are drawn it is only
    // counted.
    void Update(float /*elapsed*/) { ++m_nUpdates; }
    int GetUpdateCount() const { return m_nUpdates; }
    void Clear()
    {
        m_notices.clear();
        m_results.clear();
    }
    // Queues a result notice of the affairs (kind, text, sounds, numbers);
    // 1 when it was queued. Until the notices are drawn they are kept in
    // arrival order.
    int AddResultNotice(const SAffairNotice& notice);
    const std::vector<SAffairNotice>& GetResultNotices() const { return m_results; }

private:
    struct SNotice {
        DWORD start;
        DWORD skippable;
    };
    std::deque<SNotice> m_notices;
    std::vector<SAffairNotice> m_results;
    CGameScene* m_pScene = nullptr;
    int m_nUpdates = 0;
};
CFlowManager& GetFlowManager();
