// The player's mail on the client: the received and sent mail fetched from
// the server, the kept received and sent mail saved as text files per world
// and character, the mail requests and their replies, and the new-mail flag
// the command controller's state shows.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "common/currentcontext.h"
#include "data/gamecoresteps.h"
#include "mfc/file.h"
#include "mfc/string.h"
#include "net/protocol/notify_mail.h"
#include "win32/windef.h"

class CRySocket;
class CGameCore;
class CFriendData;
class CCompanyMemberData;

// The names a message is addressed to (received mail: the sender).
class CMailAddressList : public std::vector<CString> {
public:
    void Copy(const CMailAddressList& other) { assign(other.begin(), other.end()); }
    // Same count, and every name of this list occurs in the other.
    BOOL IsEqual(const CMailAddressList& other) const;
    BOOL Contains(const CString& name) const;
    // The names joined by ", ".
    CString Joined() const;
};

// The counter of local ids that a client's messages share: from 0 up, and
// from 1 again when it would no longer be positive. The mail manager owns
// one; a new message takes its id from the current one.
class CMailLocalIds : public CCurrentContext<CMailLocalIds> {
public:
    CMailLocalIds() = default;
    LONG Next();

private:
    std::atomic<LONG> m_next{0};
};

class CMailMessage {
public:
    enum {
        STATUS_NONE = -1,
        STATUS_READ = 0,
        STATUS_UNREAD = 1,
        STATUS_UNSENT = 2,
    };
    enum {
        PENDING_NONE = 0,
        PENDING_BODY = 1,
        PENDING_DELETE = 2,
        PENDING_DELETE_KEEP = 3,
    };
    enum {
        MARK_NONE = 0,
        MARK_DELETE = 1,
        MARK_KEEP = 2,
    };
    enum { SUBJECT_CHARS = 12, BODY_CHARS = 128 };

    // A fresh message with a new local id.
    CMailMessage() { Reset(); }
    CMailMessage(const CMailMessage&) = default;
    CMailMessage& operator=(const CMailMessage&) = default;

    // A new local id and every other field empty.
    void Reset();
    void Copy(const CMailMessage& other) { *this = other; }
    BOOL IsEqual(const CMailMessage& other) const;
    // Every field but the local id as after Reset.
    BOOL IsEmpty() const;
    bool operator==(const CMailMessage& other) const { return IsEqual(other) != FALSE; }

    // The next id of the current counter (CMailLocalIds).
    static LONG NewLocalId();

    LONG m_nLocalId = 0;
    DWORD m_dwServerId = 0;
    int m_nStatus = STATUS_NONE;
    int m_nPending = PENDING_NONE;
    LONG m_nTime = -1;  // seconds since 1970, -1 none
    CMailAddressList m_addressees;
    CString m_strSubject;
    CString m_strBody;
    int m_nListMark = MARK_NONE;
};

// A box of messages; a saved box keeps the path of its text file from Load
// to Clear, and Save replaces that file whole.
class CMailBox {
public:
    CMailBox() = default;
    CMailBox(const CMailBox&) = delete;
    CMailBox& operator=(const CMailBox&) = delete;
    ~CMailBox() { Clear(); }

    // Deletes every message and forgets the file.
    void Clear();
    // Reads the file (created when missing); FALSE with the box empty when
    // it cannot be opened.
    BOOL Load(const CString& path);
    // Writes the box's messages to "<file>.tmp", flushes that to the disk
    // and renames it over the file, so that the file always holds a whole
    // box, the old one or the new one. FALSE when that failed (a full disk,
    // a folder gone): the file keeps the old box. TRUE without a file.
    BOOL Save();
    // Whether the box has a file (Load opened it).
    BOOL IsFileOpen() const { return m_bOpen; }
    // The next message of a box file; it stays empty at the end.
    static void ReadMessage(CStdioFile& file, CMailMessage& message);
    static void WriteMessage(CStdioFile& file, const CMailMessage& message);

    // Takes a copy; its local id, or 0 when the box holds that id already.
    LONG Add(const CMailMessage& message);
    void RemoveByLocalId(LONG localId);
    void RemoveByServerId(DWORD serverId);
    void RemoveAt(int index);
    CMailMessage* FindByLocalId(LONG localId) const;
    CMailMessage* FindByServerId(DWORD serverId) const;
    BOOL ContainsServerId(DWORD serverId) const { return FindByServerId(serverId) != nullptr; }
    int GetCount() const { return static_cast<int>(m_messages.size()); }
    CMailMessage* GetAt(int index) const;
    // Messages with status 0 (read, or settled on the server).
    int CountSettled() const;
    // 0 outside the range.
    LONG GetLocalIdAt(int index) const;
    int IndexOfLocalId(LONG localId) const;
    // Oldest first; a message without a time first of all.
    void SortByTime();
    void ClearMarks();
    BOOL HasMarks() const;
    // The box's file, and what the player reads a box is called when its
    // file cannot be written.
    const CString& GetPath() const { return m_strPath; }
    static constexpr const char* kMailBoxNotSaved = "The mail box";

private:
    std::vector<std::unique_ptr<CMailMessage>> m_messages;
    CString m_strPath;
    BOOL m_bOpen = FALSE;
};

// The escaping of the box files: backslash doubled, line breaks as
// backslash n; and back, where a CR LF, lone CR or LF all become LF.
CString EscapeMailText(const CString& text);
CString UnescapeMailText(const CString& text);

// One name of the address book.
struct CMailAddressData {
    DWORD id = 0;
    CString name;
    BOOL isFriend = FALSE;
    BOOL isCompanyMember = FALSE;
};

// The player's friends, then the company members that are not friends
// (the player's own character left out).
class CMailAddressArray : public std::vector<CMailAddressData> {
public:
    void Build(const CFriendData* friends, const CCompanyMemberData* members, DWORD ownId);
    const CMailAddressData* FindById(DWORD id) const;
    // The first record with exactly this name.
    const CMailAddressData* FindByName(const CString& name) const;
};

// What the mail replies reach.
class IMailManager {
public:
    // failed: the reply's result was not 1.
    virtual void OnSendResult(BOOL failed, DWORD serverId) = 0;
    virtual void OnReceivedList(BOOL failed, const CMailIDArray& list) = 0;
    virtual void OnSentList(BOOL failed, const CMailIDArray& list) = 0;
    virtual void OnReceivedHeaders(BOOL failed, const CArray<CMailHeader, const CMailHeader&>& headers) = 0;
    virtual void OnSentHeaders(BOOL failed, const CArray<CMailHeader, const CMailHeader&>& headers) = 0;
    virtual void OnReceivedBody(int result, DWORD serverId, const CString& body) = 0;
    virtual void OnSentBody(int result, DWORD serverId, const CString& body) = 0;
    // FALSE when the copy the deletion keeps could not be saved.
    virtual BOOL OnReceivedDeleted(BOOL failed, DWORD serverId) = 0;
    virtual BOOL OnSentDeleted(BOOL failed, DWORD serverId) = 0;
    // The file of the saved received (or sent) box, that those two write.
    virtual const CString& GetSavedBoxPath(BOOL received) = 0;
    virtual void SetNewMail(BOOL on) = 0;
    virtual BOOL HasNewMail() const = 0;

protected:
    ~IMailManager() = default;
};

// Where the mail manager finds the socket, the names and the lists.
struct SMailSources {
    CRySocket* socket = nullptr;
    // The world and character names and the own character.
    const CGameCore* core = nullptr;
    const CFriendData* friends = nullptr;
    const CCompanyMemberData* members = nullptr;
    // The user's mail folder, created when missing; FALSE without one.
    std::function<BOOL(CStringA& folder)> mailFolder;
};

class CMailManager : public IMailManager {
public:
    CMailManager() = default;
    // Leaves the character in the game core's reset and unload.
    explicit CMailManager(CGameCoreSteps& steps);
    enum { RECEIVED_KEEP = 50, SENT_SETTLED_KEEP = 20, RECEIVED_HEADER_BATCH = 13, SENT_HEADER_BATCH = 2 };
    // A body reply's result when the mail is gone on the server.
    enum { RESULT_MAIL_GONE = -2451 };
    enum { MSG_COMPANY_ADDRESSEE = 734 };

    void Attach(SMailSources sources) { m_sources = std::move(sources); }
    const SMailSources& GetSources() const { return m_sources; }

    // Leaving the character: flags cleared, pending lists emptied, saved
    // boxes closed; the server boxes wait for the next load.
    void Clear();
    // Once per world and character: empties the server boxes and reads the
    // two saved boxes.
    void LoadLocalBoxes();
    BOOL IsLoaded() const { return m_bLoaded; }

    CMailBox& GetReceivedBox();
    CMailBox& GetSentBox();
    CMailBox& GetSavedReceivedBox();
    CMailBox& GetSavedSentBox();
    const CString& GetSavedBoxPath(BOOL received) override
    {
        return (received ? GetSavedReceivedBox() : GetSavedSentBox()).GetPath();
    }
    // The box of a mail window tab: 0 received, 1 sent, 2 saved received, 3
    // saved sent; null otherwise.
    CMailBox* GetBox(int tab);

    // The mail window opens: new-mail flag and pending lists cleared.
    void Reset();
    void RequestMailLists();
    // Puts an unsent copy into the sent box and asks the server to send it;
    // the request's result (above 0 when it went out).
    int SendMail(const DWORD* ids, int count, const CMailMessage& message);
    int SendCompanyMail(const CMailMessage& message);
    // Marks the message as being deleted and asks the server; the request's
    // result, or 0 when the box has no such message.
    int DeleteReceived(DWORD serverId, BOOL keep);
    int DeleteSent(DWORD serverId, BOOL keep);
    // Asks for a body (tab 0 received, 1 sent) and marks it pending; the
    // request's result (the mark is taken back when it did not go out).
    int RequestBody(int tab, CMailMessage& message);

    BOOL HasNewMail() const override { return m_bNewMail; }
    void SetNewMail(BOOL on) override { m_bNewMail = on ? TRUE : FALSE; }

    void OnSendResult(BOOL failed, DWORD serverId) override;
    void OnReceivedList(BOOL failed, const CMailIDArray& list) override;
    void OnSentList(BOOL failed, const CMailIDArray& list) override;
    void OnReceivedHeaders(BOOL failed, const CArray<CMailHeader, const CMailHeader&>& headers) override;
    void OnSentHeaders(BOOL failed, const CArray<CMailHeader, const CMailHeader&>& headers) override;
    void OnReceivedBody(int result, DWORD serverId, const CString& body) override;
    void OnSentBody(int result, DWORD serverId, const CString& body) override;
    BOOL OnReceivedDeleted(BOOL failed, DWORD serverId) override;
    BOOL OnSentDeleted(BOOL failed, DWORD serverId) override;

    const std::vector<CMailID>& GetPendingReceived() const { return m_pendingReceived; }
    const std::vector<CMailID>& GetPendingSent() const { return m_pendingSent; }
    const std::vector<LONG>& GetOutgoing() const { return m_outgoing; }
    // The saved boxes' folder of the last load (empty without one).
    const CString& GetBoxFolder() const { return m_strFolder; }

private:
    void RequestReceivedHeaders();
    void RequestSentHeaders();
    void TrimSent();
    int Delete(CMailBox& box, DWORD serverId, BOOL keep, BOOL received);
    BOOL OnDeleted(CMailBox& box, CMailBox& saved, BOOL failed, DWORD serverId);
    void OnBody(CMailBox& box, int result, DWORD serverId, const CString& body, BOOL received);
    DWORD OwnId() const;

    // First: the messages of the boxes below take their ids from it.
    CMailLocalIds m_localIds;
    SMailSources m_sources;
    BOOL m_bLoaded = FALSE;
    BOOL m_bNewMail = FALSE;
    CMailBox m_received;
    CMailBox m_sent;
    CMailBox m_savedReceived;
    CMailBox m_savedSent;
    std::vector<CMailID> m_pendingReceived;
    std::vector<CMailID> m_pendingSent;
    std::vector<LONG> m_outgoing;
    CString m_strFolder;
    // Its steps in the game core's reset and unload, withdrawn when it ends.
    CGameCoreStepHold m_resetHold;
};
