/*
 * Fetches missing entry details in batches, with one request out at a time. Tick sends a batch
 * through the caller's function and marks it asked; the window marks what arrives and calls
 * EndAnswer, which ends the request and turns whatever is still asked back to be asked. One asked
 * entry, or a pending request of the owner, holds back the next batch.
 */
#include "windows/common/detailfetch.h"

#include <algorithm>

#include "data/formatmsg.h"
#include "ui/commandwindow.h"

CDetailFetch::CDetailFetch(ICommandWindow& owner, int batchSize) : m_owner(owner), m_nBatch(std::max(1, batchSize)) {}

void CDetailFetch::Reset(int count, BOOL announced)
{
    m_states.assign(std::size_t(std::max(0, count)), announced ? STATE_ASKED : STATE_ASK);
    m_owner.EndRequest(FALSE);
}

int CDetailFetch::GetState(int index) const
{
    return index >= 0 && index < GetCount() ? m_states[std::size_t(index)] : -1;
}

BOOL CDetailFetch::IsComplete() const
{
    // True for an empty list too, so a window with nothing to fetch gets Complete as soon as no
    // request is pending.
    return std::all_of(m_states.begin(), m_states.end(), [](int s) { return s == STATE_RECEIVED; });
}

BOOL CDetailFetch::IsAwaiting() const
{
    return m_owner.IsRequestPending() ||
           std::any_of(m_states.begin(), m_states.end(), [](int s) { return s == STATE_ASKED; });
}

CDetailFetch::EStep CDetailFetch::Tick(const Send& send)
{
    // Tested before completeness: with the last entry received, the step stays Waiting until
    // EndAnswer has ended the request.
    if (IsAwaiting()) return EStep::Waiting;
    if (IsComplete()) return EStep::Complete;
    std::vector<int> toAsk;
    for (int i = 0; i < GetCount(); ++i)
        if (m_states[std::size_t(i)] == STATE_ASK) toAsk.push_back(i);
    std::vector<int> batch;
    if (m_pick) {
        // Only entries still to be asked are taken.
        for (int i : m_pick(toAsk))
            if (GetState(i) == STATE_ASK) batch.push_back(i);
    } else {
        batch.assign(toAsk.begin(), toAsk.begin() + std::min<std::ptrdiff_t>(m_nBatch, std::ptrdiff_t(toAsk.size())));
    }
    const int serial = send(batch);
    if (serial <= 0) return EStep::Refused;
    // Marked after the send went out, so a refused batch is still there to be asked again.
    for (int i : batch) m_states[std::size_t(i)] = STATE_ASKED;
    m_owner.BeginRequest(serial);
    return EStep::Sent;
}

BOOL CDetailFetch::Accepts(int serial) const
{
    return !m_owner.IsRequestPending() || m_owner.GetRequestSerial() == serial;
}

void CDetailFetch::MarkReceived(int index)
{
    if (index >= 0 && index < GetCount()) m_states[std::size_t(index)] = STATE_RECEIVED;
}

void CDetailFetch::MarkAnnounced(int index)
{
    if (index >= 0 && index < GetCount()) m_states[std::size_t(index)] = STATE_ASKED;
}

void CDetailFetch::EndAnswer()
{
    // If 0, 1 and 2 were asked and 0 and 2 came, 1 goes into a later batch.
    for (int& s : m_states)
        if (s == STATE_ASKED) s = STATE_ASK;
    m_owner.EndRequest(TRUE);
}

CDetailFetch::EStep TickDetailFetch(CCommandBaseWindow& window, CDetailFetch& fetch, const CDetailFetch::Send& send,
                                    BOOL showWait)
{
    // Returns early so that the waiting text is not shown again on the ticks between a send and
    // its answer.
    if (fetch.IsAwaiting()) return CDetailFetch::EStep::Waiting;
    if (showWait && !fetch.IsComplete()) window.ShowNetWait(16, 16);
    const CDetailFetch::EStep step = fetch.Tick(send);
    if (step == CDetailFetch::EStep::Refused) {
        window.HideNetWait();
        window.ShowError(FormatGameMessage(1139));
    }
    return step;
}

BOOL BeginDetailsRequest(CCommandBaseWindow& window, int serial)
{
    if (serial == 0 || serial == -1) {
        window.HideNetWait();
        window.ShowError(FormatGameMessage(1139));
        return FALSE;
    }
    window.BeginRequest(serial);
    return TRUE;
}
