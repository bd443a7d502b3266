// The mail manager as the mail answers reach it, and the least one the
// application keeps until the mail windows exist: the ids of the received
// mails (at most 50) and the sent ones (at most 20), the headers and bodies
// fetched, and the new-mail flag that the command controller's state shows.
#pragma once

#include <map>
#include <vector>

#include "mfc/string.h"
#include "win32/windef.h"

class CMailListNotifyObj;
class CMailHeaderNotifyObj;

class IMailManager {
public:
    // Failed answers are ignored.
    virtual void OnSent(BOOL failed, LONG mailId) = 0;
    virtual void OnInboxIds(BOOL failed, const CMailListNotifyObj& list) = 0;
    virtual void OnInboxMove(BOOL failed, LONG mailId) = 0;
    virtual void OnInboxMails(BOOL failed, const CMailHeaderNotifyObj& mails) = 0;
    virtual void OnInboxBody(int result, const CString& text, LONG mailId) = 0;
    virtual void OnSentIds(BOOL failed, const CMailListNotifyObj& list) = 0;
    virtual void OnSentMails(BOOL failed, const CMailHeaderNotifyObj& mails) = 0;
    virtual void OnSentBody(int result, const CString& text, LONG mailId) = 0;
    virtual void OnSentMove(BOOL failed, LONG mailId) = 0;
    virtual void SetNewMail(BOOL on) = 0;
    virtual BOOL HasNewMail() const = 0;

protected:
    ~IMailManager() = default;
};

class CMailStore : public IMailManager {
public:
    enum { MAX_RECEIVED = 50, MAX_SENT = 20 };

    void OnSent(BOOL failed, LONG mailId) override;
    void OnInboxIds(BOOL failed, const CMailListNotifyObj& list) override;
    void OnInboxMove(BOOL failed, LONG mailId) override;
    void OnInboxMails(BOOL failed, const CMailHeaderNotifyObj& mails) override;
    void OnInboxBody(int result, const CString& text, LONG mailId) override;
    void OnSentIds(BOOL failed, const CMailListNotifyObj& list) override;
    void OnSentMails(BOOL failed, const CMailHeaderNotifyObj& mails) override;
    void OnSentBody(int result, const CString& text, LONG mailId) override;
    void OnSentMove(BOOL failed, LONG mailId) override;
    void SetNewMail(BOOL on) override { m_bNewMail = on; }
    BOOL HasNewMail() const override { return m_bNewMail; }

    void Reset();
    const std::vector<LONG>& GetReceived() const { return m_received; }
    const std::vector<LONG>& GetSent() const { return m_sent; }
    // The subject of a fetched mail and a body (empty when not fetched).
    CString GetSubject(LONG mailId) const;
    CString GetBody(LONG mailId) const;

private:
    static void Keep(std::vector<LONG>& ids, LONG id, size_t cap);
    static void Drop(std::vector<LONG>& ids, LONG id);

    std::vector<LONG> m_received;
    std::vector<LONG> m_sent;
    std::map<LONG, CString> m_subjects;
    std::map<LONG, CString> m_bodies;
    BOOL m_bNewMail = FALSE;
};
