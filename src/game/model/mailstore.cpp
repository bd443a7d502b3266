/*
 * Keeps a character's mail: two server boxes held in memory and two saved boxes in text files. The
 * manager loads the saved boxes at the first box access, which also empties the server boxes, so
 * that load has to come before any server reply is stored. A list reply queues unknown ids, the
 * queue is worked off in batches of header requests, and bodies are fetched one by one. Sending
 * and deleting happen in two halves: the request marks a message or queues its local id, and the
 * reply settles, saves or removes it.
 */
#include "game/model/mailstore.h"

#include <algorithm>
#include <climits>
#include <limits>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "game/model/mirroredlists.h"
#include "net/protocol/rysocket.h"
#include "net/tern/tern_log.h"
#include "win32/crt_time.h"
#include "win32/fileapi.h"

namespace {

using Headers = CArray<CMailHeader, const CMailHeader&>;

bool IsBlankOrComma(WCHAR c) { return c == u',' || c == u' '; }

// The next token of a date line, strtok-like: leading separators skipped,
// then up to the separator (consumed) or the end. False when none is left.
bool NextToken(const std::u16string& line, std::size_t& at, WCHAR separator, std::u16string& token)
{
    while (at < line.size() && line[at] == separator) ++at;
    // Only separators were left, so the token keeps its former value and the caller has to go by
    // the result.
    if (at >= line.size()) return false;
    const std::size_t end = line.find(separator, at);
    token = line.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at);
    // The position moves past the separator, or to the end after the last token. From "12/5" with
    // a slash the first call gives "12" and leaves the position at 3, the second gives "5" and
    // leaves it at 4.
    at = end == std::u16string::npos ? line.size() : end + 1;
    return true;
}

// A decimal number as the run-time reads it: blanks, a sign, digits; the
// value is held in range instead of overflowing.
int ReadNumber(const std::u16string& token)
{
    // Reading stops at the first character that is no digit, and no digits at all give 0: "-12x"
    // is -12, while "----" takes one minus sign, meets another and gives 0.
    std::size_t i = 0;
    while (i < token.size() && (token[i] == u' ' || token[i] == u'\t')) ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == u'-' || token[i] == u'+')) negative = token[i++] == u'-';
    long long value = 0;
    // Holding the value to INT_MAX after each digit keeps the next multiplication by 10 well
    // within long long. The sign comes afterwards, so the lowest result is -INT_MAX.
    for (; i < token.size() && token[i] >= u'0' && token[i] <= u'9'; ++i)
        value = std::min<long long>(value * 10 + (token[i] - u'0'), INT_MAX);
    return static_cast<int>(negative ? -value : value);
}

// Parses a date line into the message's time and status.
void ReadDateLine(const CString& text, CMailMessage& message)
{
    const std::u16string line = text.str();
    std::size_t at = 0;
    std::u16string token;
    // Each entry ends the field of the same index: year, month, day, hour, minute, second. The
    // last is a blank, so an optional status letter is left over as a seventh token.
    static const WCHAR kSeparators[] = {u'/', u'/', u' ', u':', u':', u' '};
    int fields[6] = {};
    for (int i = 0; i < 6; ++i) {
        if (!NextToken(line, at, kSeparators[i], token)) {
            // A line with too few fields still gets a status. Load takes a message with nothing
            // set for the end of the file, so this one must not look empty.
            message.m_nStatus = CMailMessage::STATUS_READ;
            message.m_nTime = -1;
            return;
        }
        fields[i] = ReadNumber(token);
    }
    SCrtTime local;
    local.year = fields[0];
    local.month = fields[1];
    local.day = fields[2];
    local.hour = fields[3];
    local.minute = fields[4];
    local.second = fields[5];
    // The fields are local time, as DateLine writes them, so a time goes through the file and back
    // by way of the same clock.
    message.m_nTime = crt_mktime32(local);
    message.m_nStatus = CMailMessage::STATUS_READ;
    // The letter after the time marks the exceptions: R is a message still unread and S one still
    // unsent. No letter, or any other token, leaves the message read.
    if (NextToken(line, at, u' ', token)) {
        if (token == u"R" || token == u"r") message.m_nStatus = CMailMessage::STATUS_UNREAD;
        if (token == u"S" || token == u"s") message.m_nStatus = CMailMessage::STATUS_UNSENT;
    }
}

// The next line of the file as text: it ends at a zero byte, as the
// writer's lines do.
bool ReadTextLine(CStdioFile& file, CString& line)
{
    if (!file.ReadString(line)) return false;
    // The length up to the first zero character is compared with the full length, and only a line
    // with a zero inside is cut. A line that begins with one becomes empty and so ends a block.
    if (std::char_traits<char16_t>::length(line.GetString()) != std::size_t(line.GetLength()))
        line = CString(line.GetString());
    return true;
}

// Skips lines up to and including the next empty one.
void SkipBlock(CStdioFile& file)
{
    // The end of the file ends the block as well, so a last block without its empty line is
    // accepted.
    CString line;
    while (ReadTextLine(file, line) && !line.IsEmpty()) {}
}

// Builds the first line of a block in the order ReadDateLine splits it: the date with slashes, a
// blank, the time with colons, then a letter for unread or unsent. Any other status gets no letter
// and reads back as read.
CString DateLine(const CMailMessage& message)
{
    CString line;
    SCrtTime local;
    if (crt_localtime32(message.m_nTime, local))
        line.Format(u"%4d/%02d/%02d %02d:%02d:%02d", local.year, local.month, local.day, local.hour, local.minute,
                    local.second);
    else
        // No local date: a line that reads back without a time.
        line = u"----/--/-- --:--:--";
    if (message.m_nStatus == CMailMessage::STATUS_UNREAD) line += u" R";
    if (message.m_nStatus == CMailMessage::STATUS_UNSENT) line += u" S";
    return line;
}

}  // namespace

// ---- Address lists and messages ----------------------------------------------------

BOOL CMailAddressList::IsEqual(const CMailAddressList& other) const
{
    // The order of the names plays no part: the sizes must agree and each name must occur
    // somewhere in the other list, so "A, B" equals "B, A".
    if (size() != other.size()) return FALSE;
    for (const CString& name : *this)
        if (!other.Contains(name)) return FALSE;
    return TRUE;
}

BOOL CMailAddressList::Contains(const CString& name) const
{
    return std::find(begin(), end(), name) != end() ? TRUE : FALSE;
}

CString CMailAddressList::Joined() const
{
    // ReadMessage splits names at commas and blanks, so it takes this form apart again. An empty
    // list gives an empty text, which ends the block in WriteMessage.
    CString out;
    for (std::size_t i = 0; i < size(); ++i) {
        if (i) out += u", ";
        out += (*this)[i];
    }
    return out;
}

LONG CMailLocalIds::Next()
{
    // The caller gets the value the counter held and the counter moves on by one. When another
    // thread was faster, the exchange fails, loads the current value into id and the loop works
    // out the successor again, so no two callers take the same step of the counter.
    LONG id = m_next.load();
    LONG next = 0;
    do {
        // After the largest LONG the count goes on at 1. That avoids the overflow and skips 0,
        // which Add and GetLocalIdAt return for no message.
        next = id == std::numeric_limits<LONG>::max() ? 1 : id + 1;
    } while (!m_next.compare_exchange_weak(id, next));
    return id;
}

LONG CMailMessage::NewLocalId() { return CMailLocalIds::Current().Next(); }

void CMailMessage::Reset()
{
    // Even an emptied message gets an id of its own. CMailBox::Add refuses an id the box already
    // holds, so messages read one after another need different ones.
    m_nLocalId = NewLocalId();
    m_dwServerId = 0;
    m_nStatus = STATUS_NONE;
    m_nPending = PENDING_NONE;
    m_nTime = -1;
    m_addressees.clear();
    m_strSubject.Empty();
    m_strBody.Empty();
    m_nListMark = MARK_NONE;
}

// The local id counts too, so two messages with the same contents but separate ids are not equal.
BOOL CMailMessage::IsEqual(const CMailMessage& other) const
{
    return m_nLocalId == other.m_nLocalId && m_dwServerId == other.m_dwServerId && m_nStatus == other.m_nStatus &&
                   m_nPending == other.m_nPending && m_nTime == other.m_nTime &&
                   m_addressees.IsEqual(other.m_addressees) && m_strSubject == other.m_strSubject &&
                   m_strBody == other.m_strBody && m_nListMark == other.m_nListMark
               ? TRUE
               : FALSE;
}

// The local id is left out, because Reset always assigns one. Load relies on this to recognise a
// message for which ReadMessage found no more lines.
BOOL CMailMessage::IsEmpty() const
{
    return m_dwServerId == 0 && m_nStatus == STATUS_NONE && m_nPending == PENDING_NONE && m_nTime == -1 &&
                   m_addressees.empty() && m_strSubject.IsEmpty() && m_strBody.IsEmpty() && m_nListMark == MARK_NONE
               ? TRUE
               : FALSE;
}

// ---- Escaping ----------------------------------------------------------------------

CString EscapeMailText(const CString& text)
{
    // A field has to fit on one line of the file, so line breaks become a backslash and an n, and
    // a backslash is doubled to stay distinct from them. The text a, CR, LF, b becomes the four
    // characters a\nb.
    const std::u16string& in = text.str();
    std::u16string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char16_t c = in[i];
        if (c == u'\\') {
            out += u"\\\\";
        } else if (c == u'\r') {
            // CR and LF together are one break, so the LF is skipped here and not written a second
            // time.
            if (i + 1 < in.size() && in[i + 1] == u'\n') ++i;
            out += u"\\n";
        } else if (c == u'\n') {
            out += u"\\n";
        } else {
            out += c;
        }
    }
    return CString(std::u16string_view(out));
}

CString UnescapeMailText(const CString& text)
{
    // Reverses EscapeMailText and also accepts an escaped \r or \r\n as a break. A backslash
    // before any other character, or at the end, stays as it is.
    const std::u16string& in = text.str();
    std::u16string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        if (in[i] == u'\r') {
            // A raw line break inside the line, as another editor may leave it.
            out += u'\n';
            // The comparison stops at the end of the text, so a CR as the last character counts as
            // a single one.
            i += in.compare(i, 2, u"\r\n") == 0 ? 2 : 1;
        } else if (in.compare(i, 4, u"\\r\\n") == 0) {
            // This four-character form has to be tested before the two-character ones, which would
            // turn it into two breaks.
            out += u'\n';
            i += 4;
        } else if (in[i] == u'\\' && i + 1 < in.size() && (in[i + 1] == u'r' || in[i + 1] == u'n')) {
            out += u'\n';
            i += 2;
        } else if (in[i] == u'\\' && i + 1 < in.size() && in[i + 1] == u'\\') {
            // Both backslashes are consumed together, so what follows is plain text: a\\nb gives
            // a, one backslash, n, b and no line break.
            out += u'\\';
            i += 2;
        } else {
            out += in[i++];
        }
    }
    return CString(std::u16string_view(out));
}

// ---- Boxes -------------------------------------------------------------------------

void CMailBox::Clear()
{
    // A cleared box has no file behind it. Save then writes nothing and reports success until Load
    // opens one again.
    m_messages.clear();
    m_strPath.Empty();
    m_bOpen = FALSE;
}

BOOL CMailBox::Load(const CString& path)
{
    Clear();
    CStdioFile file;
    // Create together with no-truncate opens an existing file with its contents and makes an empty
    // one when there is none. A failure leaves the box empty and closed.
    if (!file.Open(path.GetString(), CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate |
                                         CFile::typeText | CFile::shareDenyNone))
        return FALSE;
    m_strPath = path;
    m_bOpen = TRUE;
    try {
        for (;;) {
            CMailMessage message;
            ReadMessage(file, message);
            // At the end of the file ReadMessage leaves the message as Reset made it, which is the
            // only regular way out of this loop.
            if (message.IsEmpty()) break;
            Add(message);
        }
    } catch (CException* e) {
        // A read error ends the box where it stands.
        e->Delete();
    }
    // Abort closes the file without throwing, and the box keeps no handle. Later saves work by
    // path alone.
    file.Abort();
    // A replacement that a killed client left unfinished.
    const CString temp = m_strPath + u".tmp";
    CFileStatus status;
    // Save writes under this same name. The leftover is removed unread, since it may hold only
    // part of a box.
    if (CFile::GetStatus(temp.GetString(), status)) {
        try {
            CFile::Remove(temp.GetString());
        } catch (CException* e) {
            e->Delete();
        }
    }
    return TRUE;
}

BOOL CMailBox::Save()
{
    // A box without a file counts as saved, so callers see FALSE only when writing was tried and
    // failed.
    if (!m_bOpen) return TRUE;
    const CString temp = m_strPath + u".tmp";
    CStdioFile file;
    if (!file.Open(temp.GetString(), CFile::modeCreate | CFile::modeWrite | CFile::typeText)) return FALSE;
    try {
        for (const auto& message : m_messages) WriteMessage(file, *message);
        // The stream's buffer into the file, then the file onto the disk:
        // only a whole box is renamed over the old one.
        file.Flush();
        file.CFile::Flush();
        // The file is closed before the rename, and a failure in closing also leads to the
        // handler, so the old file is not replaced after an error.
        file.Close();
        CFile::Rename(temp.GetString(), m_strPath.GetString());
        return TRUE;
    } catch (CException* e) {
        e->Delete();
    }
    // The old file stays as it was; the box stays as it is in memory and
    // the next save tries again.
    file.Abort();
    try {
        CFile::Remove(temp.GetString());
    } catch (CException* e) {
        e->Delete();
    }
    return FALSE;
}

void CMailBox::ReadMessage(CStdioFile& file, CMailMessage& message)
{
    // A block is a date line, the names, the subject, the body and an empty line. Each early
    // return below leaves the remaining fields as Reset set them, with the file at the start of
    // the next block or at its end.
    message.Reset();
    if (!file.IsOpen()) return;
    CString line;
    // Extra empty lines between blocks are passed over, so only the end of the file yields an
    // empty message.
    do {
        if (!ReadTextLine(file, line)) return;
    } while (line.IsEmpty());
    ReadDateLine(line, message);

    if (!ReadTextLine(file, line) || line.IsEmpty()) return;
    // This refers to the text inside line, so the names have to be copied out before line is read
    // into again.
    const std::u16string& names = line.str();
    std::size_t at = 0;
    while (at < names.size()) {
        while (at < names.size() && IsBlankOrComma(names[at])) ++at;
        std::size_t end = at;
        while (end < names.size() && !IsBlankOrComma(names[end])) ++end;
        // Separators at the end of the line leave an empty range, which adds no name: "A, B, "
        // gives A and B.
        if (end > at) message.m_addressees.push_back(CString(std::u16string_view(names).substr(at, end - at)));
        at = end;
    }
    // A line of separators names nobody: such a block is written without
    // its later fields, so it is read that way too.
    if (message.m_addressees.empty()) {
        SkipBlock(file);
        return;
    }

    if (!ReadTextLine(file, line) || line.IsEmpty()) return;
    // Unescaping comes before the cut, so the limit counts real characters, as it does in
    // WriteMessage, and not the longer escaped form.
    message.m_strSubject = UnescapeMailText(line).Left(CMailMessage::SUBJECT_CHARS);

    if (!ReadTextLine(file, line) || line.IsEmpty()) return;
    message.m_strBody = UnescapeMailText(line).Left(CMailMessage::BODY_CHARS);
    // Whatever else the block holds, up to its empty line.
    SkipBlock(file);
}

// Writes one block in the form ReadMessage takes apart. The texts are cut to their limits before
// they are escaped, so a cut cannot fall between a backslash and the character that belongs to it.
void CMailBox::WriteMessage(CStdioFile& file, const CMailMessage& message)
{
    if (!file.IsOpen()) return;
    file.WriteString((DateLine(message) + u"\n").GetString());
    // The block ends at its first empty field.
    const CString fields[] = {
        message.m_addressees.Joined(),
        EscapeMailText(message.m_strSubject.Left(CMailMessage::SUBJECT_CHARS)),
        EscapeMailText(message.m_strBody.Left(CMailMessage::BODY_CHARS)),
    };
    for (const CString& field : fields) {
        // An empty line inside a block would end it for the reader, so an empty field is never
        // written as a line of its own.
        if (field.IsEmpty()) break;
        file.WriteString((field + u"\n").GetString());
    }
    file.WriteString(u"\n");
}

// Stores a copy and returns its local id, or 0 without a change when the box already holds that
// id. Replacing a message therefore takes a removal first.
LONG CMailBox::Add(const CMailMessage& message)
{
    if (FindByLocalId(message.m_nLocalId)) return 0;
    // Each message has its own allocation, so pointers from the Find methods survive sorting and
    // growth and end only when that message is removed or the box cleared.
    m_messages.push_back(std::make_unique<CMailMessage>(message));
    return message.m_nLocalId;
}

void CMailBox::RemoveByLocalId(LONG localId)
{
    const int index = IndexOfLocalId(localId);
    if (index >= 0) RemoveAt(index);
}

void CMailBox::RemoveByServerId(DWORD serverId)
{
    const auto found =
        std::find_if(m_messages.begin(), m_messages.end(), [&](const auto& m) { return m->m_dwServerId == serverId; });
    if (found != m_messages.end()) m_messages.erase(found);
}

void CMailBox::RemoveAt(int index)
{
    if (index >= 0 && index < GetCount()) m_messages.erase(m_messages.begin() + index);
}

CMailMessage* CMailBox::FindByLocalId(LONG localId) const
{
    const int index = IndexOfLocalId(localId);
    return index >= 0 ? m_messages[static_cast<std::size_t>(index)].get() : nullptr;
}

// Reset sets the server id to 0 and a message being sent gets its real one in OnSendResult, so 0
// is no usable key here: it matches the first message without an id.
CMailMessage* CMailBox::FindByServerId(DWORD serverId) const
{
    for (const auto& message : m_messages)
        if (message->m_dwServerId == serverId) return message.get();
    return nullptr;
}

CMailMessage* CMailBox::GetAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_messages[static_cast<std::size_t>(index)].get() : nullptr;
}

// Unsent messages are not counted, so those still waiting for a reply do not use up the limit in
// TrimSent.
int CMailBox::CountSettled() const
{
    return static_cast<int>(std::count_if(m_messages.begin(), m_messages.end(),
                                          [](const auto& m) { return m->m_nStatus == CMailMessage::STATUS_READ; }));
}

LONG CMailBox::GetLocalIdAt(int index) const
{
    const CMailMessage* message = GetAt(index);
    return message ? message->m_nLocalId : 0;
}

int CMailBox::IndexOfLocalId(LONG localId) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (m_messages[static_cast<std::size_t>(i)]->m_nLocalId == localId) return i;
    return -1;
}

// Oldest first, and messages with equal times keep their order. A message without a time has -1
// and moves to the front: 50, -1, 20 becomes -1, 20, 50. Trimming takes index 0 and depends on
// this order.
void CMailBox::SortByTime()
{
    if (m_messages.size() < 2) return;
    std::stable_sort(m_messages.begin(), m_messages.end(),
                     [](const auto& a, const auto& b) { return a->m_nTime < b->m_nTime; });
}

void CMailBox::ClearMarks()
{
    for (const auto& message : m_messages) message->m_nListMark = CMailMessage::MARK_NONE;
}

BOOL CMailBox::HasMarks() const
{
    return std::any_of(m_messages.begin(), m_messages.end(),
                       [](const auto& m) { return m->m_nListMark != CMailMessage::MARK_NONE; })
               ? TRUE
               : FALSE;
}

// ---- Address book ------------------------------------------------------------------

void CMailAddressArray::Build(const CFriendData* friends, const CCompanyMemberData* members, DWORD ownId)
{
    // Friends come first, then the company members who are not among them. With friend 7 and
    // members 7 and 9 the book has two entries: 7 with both flags and 9 as a member only.
    clear();
    if (friends)
        for (const CFriendElement& f : friends->GetElements()) push_back({f.id, f.name, TRUE, FALSE});
    if (!members) return;
    for (const CCompanyMemberElement& m : members->GetElements()) {
        // The player's own character is in the member list too and is left out of the book.
        if (m.id == ownId) continue;
        const auto found = std::find_if(begin(), end(), [&](const CMailAddressData& d) { return d.id == m.id; });
        if (found != end())
            found->isCompanyMember = TRUE;
        else
            push_back({m.id, m.name, FALSE, TRUE});
    }
}

// The pointer leads into the array itself, so it is good only until the next Build.
const CMailAddressData* CMailAddressArray::FindById(DWORD id) const
{
    const auto found = std::find_if(begin(), end(), [&](const CMailAddressData& d) { return d.id == id; });
    return found != end() ? &*found : nullptr;
}

// The match is exact and the first one wins, which puts a friend before a company member of the
// same name.
const CMailAddressData* CMailAddressArray::FindByName(const CString& name) const
{
    const auto found = std::find_if(begin(), end(), [&](const CMailAddressData& d) { return d.name == name; });
    return found != end() ? &*found : nullptr;
}

// ---- The manager -------------------------------------------------------------------

void CMailManager::Clear()
{
    // With this flag down the next box access loads anew under the names then current. The server
    // boxes are not emptied here but by that load.
    m_bLoaded = FALSE;
    m_bNewMail = FALSE;
    m_pendingReceived.clear();
    m_pendingSent.clear();
    m_outgoing.clear();
    m_savedReceived.Clear();
    m_savedSent.Clear();
}

void CMailManager::LoadLocalBoxes()
{
    if (m_bLoaded) return;
    // The server boxes start over together with the saved ones, so anything stored in them before
    // the first load is lost.
    m_received.Clear();
    m_sent.Clear();
    m_strFolder.Empty();
    // Without a mail folder the saved boxes stay empty and are never
    // written, but the boxes count as loaded: loading again would empty the
    // server boxes at every access.
    m_bLoaded = TRUE;
    CStringA folder;
    if (!m_sources.mailFolder || !m_sources.mailFolder(folder)) return;
    const CString world = m_sources.core ? m_sources.core->m_strWorldName : CString();
    const CString chara = m_sources.core ? m_sources.core->m_strCharacterName : CString();
    CStringA worldFolder;
    // The capital %S takes the wide world name into the narrow path. Folder "mail" and world "W"
    // give "mail\W".
    worldFolder.Format("%s\\%S", folder.GetString(), world.GetString());
    // Only this last folder is created; the mail folder above it has to exist already.
    if (GetFileAttributesA(worldFolder.GetString()) == INVALID_FILE_ATTRIBUTES)
        CreateDirectoryA(worldFolder.GetString(), nullptr);
    m_strFolder = CString(worldFolder);
    CString path;
    // The character's name leads the file name, so characters of one world share the folder:
    // "mail\W\C_ReceiveBox.txt" for a character "C".
    path.Format(u"%s\\%s_%s", m_strFolder.GetString(), chara.GetString(), u"ReceiveBox.txt");
    m_savedReceived.Load(path);
    m_savedReceived.SortByTime();
    path.Format(u"%s\\%s_%s", m_strFolder.GetString(), chara.GetString(), u"SendBox.txt");
    m_savedSent.Load(path);
    m_savedSent.SortByTime();
}

CMailBox& CMailManager::GetReceivedBox()
{
    LoadLocalBoxes();
    return m_received;
}

CMailBox& CMailManager::GetSentBox()
{
    LoadLocalBoxes();
    return m_sent;
}

CMailBox& CMailManager::GetSavedReceivedBox()
{
    LoadLocalBoxes();
    return m_savedReceived;
}

CMailBox& CMailManager::GetSavedSentBox()
{
    LoadLocalBoxes();
    return m_savedSent;
}

// Tabs 0 and 1 are the server boxes, the only ones RequestBody accepts; 2 and 3 are the saved
// ones. Any other number gives null.
CMailBox* CMailManager::GetBox(int tab)
{
    switch (tab) {
    case 0: return &GetReceivedBox();
    case 1: return &GetSentBox();
    case 2: return &GetSavedReceivedBox();
    case 3: return &GetSavedSentBox();
    default: return nullptr;
    }
}

// Drops the queues and the new mail flag but leaves the messages in the boxes, unlike Clear, after
// which everything is loaded again.
void CMailManager::Reset()
{
    LoadLocalBoxes();
    m_bNewMail = FALSE;
    m_pendingReceived.clear();
    m_pendingSent.clear();
    m_outgoing.clear();
}

void CMailManager::RequestMailLists()
{
    if (!m_sources.socket) return;
    m_sources.socket->SendMailListRequest(0, u"");
    m_sources.socket->SendSentMailListRequest();
}

int CMailManager::SendMail(const DWORD* ids, int count, const CMailMessage& message)
{
    LoadLocalBoxes();
    // An unsent message being sent again replaces its old copy.
    m_sent.RemoveByLocalId(message.m_nLocalId);
    // The copy is stored as unsent at once, before any reply. It stays that way when the request
    // cannot go out or the server refuses it.
    CMailMessage copy(message);
    copy.m_nStatus = CMailMessage::STATUS_UNSENT;
    copy.m_nTime = crt_time32();
    m_sent.Add(copy);
    const int sent = m_sources.socket ? m_sources.socket->SendMail(ids, count, message.m_strSubject.GetString(),
                                                                   message.m_strBody.GetString())
                                      : -1;
    // Only a request that went out waits for its reply; otherwise the next
    // reply would settle this message instead of its own.
    if (sent > 0) m_outgoing.push_back(message.m_nLocalId);
    return sent;
}

int CMailManager::SendCompanyMail(const CMailMessage& message)
{
    LoadLocalBoxes();
    CMailMessage copy(message);
    // A company mail has no list of ids, so a single text from the game's messages stands in the
    // addressee field.
    copy.m_addressees.clear();
    copy.m_addressees.push_back(CString(FormatGameMessage(DWORD(MSG_COMPANY_ADDRESSEE))));
    copy.m_nStatus = CMailMessage::STATUS_UNSENT;
    copy.m_nTime = crt_time32();
    m_sent.RemoveByLocalId(copy.m_nLocalId);
    m_sent.Add(copy);
    const int sent = m_sources.socket ? m_sources.socket->SendCompanyMail(message.m_strSubject.GetString(),
                                                                          message.m_strBody.GetString())
                                      : -1;
    if (sent > 0) m_outgoing.push_back(copy.m_nLocalId);
    return sent;
}

// Removes from the front, where the oldest messages are after sorting, until the number of settled
// ones is within the limit.
void CMailManager::TrimSent()
{
    while (m_sent.CountSettled() > SENT_SETTLED_KEEP) m_sent.RemoveAt(0);
}

void CMailManager::OnSendResult(BOOL failed, DWORD serverId)
{
    if (m_outgoing.empty()) return;
    // A reply does not name the message, so replies are matched by order: the oldest entry in the
    // queue belongs to this one.
    const LONG localId = m_outgoing.front();
    // The entry goes even when the send failed or the message has since been removed; otherwise
    // the next reply would be taken for this message.
    m_outgoing.erase(m_outgoing.begin());
    CMailMessage* message = m_sent.FindByLocalId(localId);
    if (!message || failed) return;
    // Only now does the message count as settled and get the server id by which its body can be
    // requested or the message deleted.
    message->m_nStatus = CMailMessage::STATUS_READ;
    message->m_dwServerId = serverId;
    TrimSent();
}

void CMailManager::OnReceivedList(BOOL failed, const CMailIDArray& list)
{
    if (failed) return;
    // A message already held only has its read state brought up to date. An unknown id waits in
    // the queue, because the list carries no subject or sender.
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        const CMailID& entry = list[i];
        if (CMailMessage* held = m_received.FindByServerId(DWORD(entry.m_nMailID)))
            held->m_nStatus = entry.m_bFlag ? CMailMessage::STATUS_UNREAD : CMailMessage::STATUS_READ;
        else
            m_pendingReceived.push_back(entry);
    }
    RequestReceivedHeaders();
}

void CMailManager::OnSentList(BOOL failed, const CMailIDArray& list)
{
    if (failed) return;
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        if (!m_sent.ContainsServerId(DWORD(list[i].m_nMailID))) m_pendingSent.push_back(list[i]);
    RequestSentHeaders();
}

namespace {

// Asks for the first entries of the queue without taking them out; they leave it through
// TakePending when their headers arrive. With 25 waiting and a batch of, say, 10, the requests
// carry 10, 10 and 5 ids.
void RequestHeaders(CRySocket* socket, const std::vector<CMailID>& pending, int batch, bool received)
{
    if (pending.empty() || !socket) return;
    // The array has the size of the received batch, so no caller may pass a larger batch than
    // that.
    DWORD ids[CMailManager::RECEIVED_HEADER_BATCH] = {};
    const int count = std::min<int>(static_cast<int>(pending.size()), batch);
    for (int i = 0; i < count; ++i) ids[i] = DWORD(pending[static_cast<std::size_t>(i)].m_nMailID);
    if (received)
        socket->SendMailHeaderRequest(ids, count);
    else
        socket->SendSentMailHeaderRequest(ids, count);
}

// Takes the pending entry of a server id out; false when there is none.
bool TakePending(std::vector<CMailID>& pending, DWORD serverId, CMailID& entry)
{
    const auto found =
        std::find_if(pending.begin(), pending.end(), [&](const CMailID& e) { return DWORD(e.m_nMailID) == serverId; });
    if (found == pending.end()) return false;
    entry = *found;
    pending.erase(found);
    return true;
}

}  // namespace

void CMailManager::RequestReceivedHeaders()
{
    RequestHeaders(m_sources.socket, m_pendingReceived, RECEIVED_HEADER_BATCH, true);
}

void CMailManager::RequestSentHeaders() { RequestHeaders(m_sources.socket, m_pendingSent, SENT_HEADER_BATCH, false); }

void CMailManager::OnReceivedHeaders(BOOL failed, const Headers& headers)
{
    if (failed) {
        // Dropping the queue ends the chain of requests. The ids come back with the next list,
        // since the box does not hold them.
        m_pendingReceived.clear();
        return;
    }
    for (INT_PTR i = 0; i < headers.GetSize(); ++i) {
        const CMailHeader& header = headers[i];
        CMailID entry;
        // A header nobody waits for is skipped, and so is a second one for the same id in one
        // reply, as the first has used up the entry.
        if (!TakePending(m_pendingReceived, DWORD(header.m_nMailID), entry)) continue;
        if (header.m_arrCharaID.GetSize() == 0 || header.m_arrCharaID[0] == 0) continue;
        CMailMessage message;
        message.m_dwServerId = DWORD(header.m_nMailID);
        message.m_strSubject = header.m_strSubject.Left(CMailMessage::SUBJECT_CHARS);
        // The time and the unread flag come from the list entry, the subject and the name from the
        // header, which is why the entry was kept until now.
        message.m_nTime = entry.m_nValue;
        message.m_nStatus = entry.m_bFlag ? CMailMessage::STATUS_UNREAD : CMailMessage::STATUS_READ;
        // In a received message this list holds the sender.
        message.m_addressees.push_back(header.m_strSender);
        m_received.Add(message);
        tern_log("Note: mail %lu from %s received\n", static_cast<unsigned long>(message.m_dwServerId),
                 CStringA(header.m_strSender).GetString());
        // Sorting has to come before trimming, so that index 0 is the oldest message and not just
        // the first to arrive.
        m_received.SortByTime();
        while (m_received.GetCount() > RECEIVED_KEEP) m_received.RemoveAt(0);
    }
    // Asks for the next batch; with an empty queue nothing is sent and the chain ends.
    RequestReceivedHeaders();
}

void CMailManager::OnSentHeaders(BOOL failed, const Headers& headers)
{
    if (failed) {
        m_pendingSent.clear();
        return;
    }
    // Sent headers name their recipients by id only, so the book is built once per reply to look
    // up names. An id that is neither a friend nor a company member adds no name.
    CMailAddressArray book;
    book.Build(m_sources.friends, m_sources.members, OwnId());
    for (INT_PTR i = 0; i < headers.GetSize(); ++i) {
        const CMailHeader& header = headers[i];
        CMailID entry;
        if (!TakePending(m_pendingSent, DWORD(header.m_nMailID), entry)) continue;
        if (header.m_arrCharaID.GetSize() == 0) continue;
        CMailMessage message;
        message.m_dwServerId = DWORD(header.m_nMailID);
        message.m_nTime = entry.m_nValue;
        message.m_strSubject = header.m_strSubject.Left(CMailMessage::SUBJECT_CHARS);
        message.m_nStatus = CMailMessage::STATUS_READ;
        for (INT_PTR k = 0; k < header.m_arrCharaID.GetSize(); ++k)
            if (const CMailAddressData* found = book.FindById(DWORD(header.m_arrCharaID[k])))
                message.m_addressees.push_back(found->name);
        m_sent.Add(message);
        m_sent.SortByTime();
        TrimSent();
    }
    RequestSentHeaders();
}

void CMailManager::OnBody(CMailBox& box, int result, DWORD serverId, const CString& body, BOOL received)
{
    if (result == RESULT_MAIL_GONE) {
        // The server no longer has this mail, so the local entry goes as well.
        box.RemoveByServerId(serverId);
        return;
    }
    if (result != 1) return;
    CMailMessage* message = box.FindByServerId(serverId);
    if (!message) return;
    message->m_strBody = body.Left(CMailMessage::BODY_CHARS);
    message->m_nPending = CMailMessage::PENDING_NONE;
    // The first body of an unread message turns it to read and reports its id to the server. As
    // the status changes here, a later body of the same message sends no second report.
    if (received && message->m_nStatus == CMailMessage::STATUS_UNREAD) {
        message->m_nStatus = CMailMessage::STATUS_READ;
        if (m_sources.socket) m_sources.socket->SendMailRequest4(serverId);
    }
}

void CMailManager::OnReceivedBody(int result, DWORD serverId, const CString& body)
{
    OnBody(m_received, result, serverId, body, TRUE);
}

void CMailManager::OnSentBody(int result, DWORD serverId, const CString& body)
{
    OnBody(m_sent, result, serverId, body, FALSE);
}

int CMailManager::RequestBody(int tab, CMailMessage& message)
{
    if (tab != 0 && tab != 1) return 0;
    // One request is enough: a body already there, or any request still waiting, returns 0 and
    // sends nothing.
    if (!message.m_strBody.IsEmpty() || message.m_nPending != CMailMessage::PENDING_NONE) return 0;
    int sent = -1;
    if (m_sources.socket)
        sent = tab == 0 ? m_sources.socket->SendMailBodyRequest(message.m_dwServerId)
                        : m_sources.socket->SendSentMailBodyRequest(message.m_dwServerId);
    if (sent > 0) message.m_nPending = CMailMessage::PENDING_BODY;
    return sent;
}

// Only asks the server and notes on the message whether a copy is to be kept; the message itself
// stays until OnDeleted. Returns 0 for an unknown id and -1 without a socket.
int CMailManager::Delete(CMailBox& box, DWORD serverId, BOOL keep, BOOL received)
{
    CMailMessage* message = box.FindByServerId(serverId);
    if (!message) return 0;
    int sent = -1;
    if (m_sources.socket)
        sent = received ? m_sources.socket->SendMailStateChange(serverId)
                        : m_sources.socket->SendSentMailStateChange(serverId);
    // A request that did not go out leaves nothing to wait for.
    if (sent > 0) message->m_nPending = keep ? CMailMessage::PENDING_DELETE_KEEP : CMailMessage::PENDING_DELETE;
    return sent;
}

int CMailManager::DeleteReceived(DWORD serverId, BOOL keep)
{
    LoadLocalBoxes();
    return Delete(m_received, serverId, keep, TRUE);
}

int CMailManager::DeleteSent(DWORD serverId, BOOL keep)
{
    LoadLocalBoxes();
    return Delete(m_sent, serverId, keep, FALSE);
}

BOOL CMailManager::OnDeleted(CMailBox& box, CMailBox& saved, BOOL failed, DWORD serverId)
{
    // The result speaks only of writing the saved box, so a refused deletion or an unknown
    // message, where nothing had to be saved, gives TRUE.
    if (failed) return TRUE;
    CMailMessage* message = box.FindByServerId(serverId);
    if (!message) return TRUE;
    BOOL kept = TRUE;
    if (message->m_nPending == CMailMessage::PENDING_DELETE_KEEP) {
        CMailMessage copy(*message);
        // The copy has no request of its own to wait for, so the mark must not go along into the
        // saved box.
        copy.m_nPending = CMailMessage::PENDING_NONE;
        saved.Add(copy);
        saved.SortByTime();
        kept = saved.Save();
    }
    // This frees the message, so it comes after the copy. It happens even when saving failed: the
    // copy is then in the saved box in memory, and the next save writes it.
    box.RemoveByServerId(serverId);
    return kept;
}

BOOL CMailManager::OnReceivedDeleted(BOOL failed, DWORD serverId)
{
    return OnDeleted(m_received, m_savedReceived, failed, serverId);
}

BOOL CMailManager::OnSentDeleted(BOOL failed, DWORD serverId)
{
    return OnDeleted(m_sent, m_savedSent, failed, serverId);
}

// Gives 0 while there is no core or no own character.
DWORD CMailManager::OwnId() const
{
    const CCoreCharacter* own = m_sources.core ? m_sources.core->GetMyCharacter() : nullptr;
    return own ? DWORD(own->GetId()) : 0;
}

CMailManager::CMailManager(CGameCoreSteps& steps)
{
    // The step holds a pointer to this manager, so the manager has to stay at its address while
    // the step is registered.
    m_resetHold.Add(steps, EGameCoreStep::MailStoreReset, [this] {
        Clear();
        return TRUE;
    });
}
