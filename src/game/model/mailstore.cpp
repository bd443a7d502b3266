#include "game/model/mailstore.h"

#include <algorithm>

#include "net/protocol/notify_mail.h"

void CMailStore::Keep(std::vector<LONG>& ids, LONG id, size_t cap)
{
    Drop(ids, id);
    ids.insert(ids.begin(), id);
    if (ids.size() > cap) ids.resize(cap);
}

void CMailStore::Drop(std::vector<LONG>& ids, LONG id)
{
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

void CMailStore::Reset()
{
    m_received.clear();
    m_sent.clear();
    m_subjects.clear();
    m_bodies.clear();
    m_bNewMail = FALSE;
}

void CMailStore::OnSent(BOOL failed, LONG mailId)
{
    if (!failed) Keep(m_sent, mailId, MAX_SENT);
}

void CMailStore::OnInboxIds(BOOL failed, const CMailListNotifyObj& list)
{
    if (failed) return;
    m_received.clear();
    for (INT_PTR i = 0; i < list.GetMailIDArray().GetSize() && m_received.size() < MAX_RECEIVED; ++i)
        m_received.push_back(list.GetMailIDArray()[i].m_nMailID);
}

void CMailStore::OnInboxMove(BOOL failed, LONG mailId)
{
    if (failed) return;
    Drop(m_received, mailId);
    m_bodies.erase(mailId);
}

void CMailStore::OnInboxMails(BOOL failed, const CMailHeaderNotifyObj& mails)
{
    if (failed) return;
    for (INT_PTR i = 0; i < mails.GetHeaders().GetSize(); ++i)
        m_subjects[mails.GetHeaders()[i].m_nMailID] = mails.GetHeaders()[i].m_strSubject;
}

void CMailStore::OnInboxBody(int result, const CString& text, LONG mailId)
{
    if (result == 1) m_bodies[mailId] = text;
}

void CMailStore::OnSentIds(BOOL failed, const CMailListNotifyObj& list)
{
    if (failed) return;
    m_sent.clear();
    for (INT_PTR i = 0; i < list.GetMailIDArray().GetSize() && m_sent.size() < MAX_SENT; ++i)
        m_sent.push_back(list.GetMailIDArray()[i].m_nMailID);
}

void CMailStore::OnSentMails(BOOL failed, const CMailHeaderNotifyObj& mails) { OnInboxMails(failed, mails); }

void CMailStore::OnSentBody(int result, const CString& text, LONG mailId) { OnInboxBody(result, text, mailId); }

void CMailStore::OnSentMove(BOOL failed, LONG mailId)
{
    if (failed) return;
    Drop(m_sent, mailId);
    m_bodies.erase(mailId);
}

CString CMailStore::GetSubject(LONG mailId) const
{
    const auto found = m_subjects.find(mailId);
    return found == m_subjects.end() ? CString() : found->second;
}

CString CMailStore::GetBody(LONG mailId) const
{
    const auto found = m_bodies.find(mailId);
    return found == m_bodies.end() ? CString() : found->second;
}
