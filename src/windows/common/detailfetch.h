// The details of the entries a command window was opened with by key or id
// only, fetched while the window is open: each entry is still to be asked
// (0), asked or announced (1) or received (2). One request at a time asks
// for the next batch of entries still to be asked, in list order; its
// serial becomes the window's pending request. While a request is pending,
// an answer with another serial is not the window's; while none is, any
// answer is taken (the details the server sends unasked). Once an answer is
// merged the request ends, and the entries asked but not received are asked
// again. A batch the socket refuses leaves nothing marked.
//
// A window keeps one fetch beside its list, ticks it from OnTimer through
// TickDetailFetch with the send of its batch, and marks what each answer
// brings:
//
//     if (TickDetailFetch(*this, m_fetch, [&](const std::vector<int>& b) { return SendKeys(b); }, TRUE) ==
//         CDetailFetch::EStep::Complete)
//         BuildContent();
#pragma once

#include <functional>
#include <vector>

#include "game/commands/commandwindow.h"

class CCommandBaseWindow;

class CDetailFetch {
public:
    enum : int { STATE_ASK = 0, STATE_ASKED = 1, STATE_RECEIVED = 2 };
    // What a tick did: nothing while an answer is awaited (Waiting), sent
    // the next batch (Sent), found the send refused (Refused), or found
    // every entry received (Complete).
    enum class EStep { Waiting, Sent, Refused, Complete };
    // Sends a batch (the entries' indices in list order); the request's
    // serial, or 0 or -1 when it could not be packed or sent.
    using Send = std::function<int(const std::vector<int>& batch)>;
    // Chooses the next batch among the entries still to be asked (their
    // indices in list order), for a window whose batches follow their own
    // rule; without one a batch is the first batchSize of them.
    using Pick = std::function<std::vector<int>(const std::vector<int>& toAsk)>;

    // The window whose request the fetch keeps; at most batchSize entries
    // per request.
    CDetailFetch(ICommandWindow& owner, int batchSize);

    // count entries, all still to be asked, or all announced when the
    // server sends their details unasked.
    void Reset(int count, BOOL announced = FALSE);
    int GetCount() const { return int(m_states.size()); }
    // The entry's state; -1 outside the list.
    int GetState(int index) const;
    // The entry an answered record belongs to, marked received: the first
    // in [begin, end) that is asked and that matches (index) accepts; -1
    // when none is.
    template <class Match>
    int ReceiveAsked(int begin, int end, Match matches)
    {
        for (int i = begin; i < end; ++i)
            if (GetState(i) == STATE_ASKED && matches(i)) {
                MarkReceived(i);
                return i;
            }
        return -1;
    }
    BOOL IsComplete() const;
    BOOL IsAwaiting() const;

    EStep Tick(const Send& send);
    void SetPicker(Pick pick) { m_pick = std::move(pick); }
    // The answer of that serial is the window's.
    BOOL Accepts(int serial) const;
    void MarkReceived(int index);
    // The server sends the entry's details unasked: it is awaited, never
    // asked for.
    void MarkAnnounced(int index);
    // The answer is merged: the request ends, the entries asked but not
    // received are to be asked again.
    void EndAnswer();

private:
    ICommandWindow& m_owner;
    int m_nBatch;
    std::vector<int> m_states;
    Pick m_pick;
};

// Begins the window's details request with the serial its send answered;
// a send that did not go out (0 or -1) is waited for by nothing: the
// waiting text is hidden and the error box of message 1139 shows, whose
// dismissal ends the command. FALSE then.
BOOL BeginDetailsRequest(CCommandBaseWindow& window, int serial);

// One timer tick of a window's fetch: while entries are still outstanding the
// waiting text shows (when showWait), and a refused send hides it and ends
// the window with the error box of message 1139. Returns what the tick did.
CDetailFetch::EStep TickDetailFetch(CCommandBaseWindow& window, CDetailFetch& fetch, const CDetailFetch::Send& send,
                                    BOOL showWait);
