// The card poker state of the application: the poker commands 2 to 8 of the
// game socket record themselves here before they are sent, so that the
// table waits for their answer.
// Placeholder: holds the command awaiting an answer, the wait value, the
// command count and the waiting mark until the card poker table is built.
#pragma once

#include "net/protocol/cardpokerstate.h"

class CCardPokerState : public ICardPokerState {
public:
    // The subtype now awaits its answer: wait value 10.0, one more command,
    // waiting.
    void RecordPokerCommand(int subtype) override
    {
        m_nAwaited = subtype;
        m_fWait = 10.0f;
        ++m_nCommands;
        m_bWaiting = true;
    }
    int GetAwaitedCommand() const { return m_nAwaited; }
    float GetWaitValue() const { return m_fWait; }
    int GetCommandCount() const { return m_nCommands; }
    bool IsWaiting() const { return m_bWaiting; }

private:
    int m_nAwaited = 0;
    float m_fWait = 0.0f;
    int m_nCommands = 0;
    bool m_bWaiting = false;
};
