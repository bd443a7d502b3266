/*
 * Packs the login-phase requests and decodes the login server's messages for the owner. A request
 * is built in a fixed buffer on the stack, starting with its number, and handed to Send as one
 * message. An incoming record goes to OnLoginMessage, which picks the layout by the first byte,
 * reads the fields in wire order through the Pop helpers and raises one event with the decoded
 * object. Both directions thread a position through each step; a negative position means failure
 * and ends the work, so no half-built request is sent and no half-read message is raised.
 */
#include "net/tern/loginphase.h"

#include <cstdint>
#include <cstdio>

#include "common/utf8.h"
#include "common/textconv.h"
#include "mfc/archive.h"
#include "net/tern/gamebasesocket.h"
#include "net/tern/tern_marshal.h"
#include "win32/codepage.h"

IMPLEMENT_DYNAMIC(CWorldNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CVersionNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CWorldSiteListNotifyObj, CObject)

CWorldInfo CWorldInfo::FromServerEntry(LPCSTR address, int port, DWORD value)
{
    CWorldInfo info;
    info.m_nPresent = 1;
    info.m_strAddress = address ? address : "";
    info.m_nPort = port;
    info.m_dwGroup = value;
    info.m_nKind = 8;

    char label[160];
    // The display name is made from address and port, such as "host:80"; a label longer than 159
    // characters is cut.
    std::snprintf(label, sizeof label, "%s:%u", info.m_strAddress.GetString(), static_cast<unsigned>(port));
    CodePageToWide(label, -1, CP_ACP, info.m_strName);
    return info;
}

template <>
void SerializeElements<CWorldSiteInfo>(CArchive& ar, CWorldSiteInfo* pElements, INT_PTR nCount)
{
    for (INT_PTR i = 0; i < nCount; ++i) {
        CWorldSiteInfo& e = pElements[i];
        // The archive holds bare values without field names, so both branches must list the same
        // fields in the same order; changing only one would load stored data into the wrong
        // fields.
        if (ar.IsStoring()) {
            ar << e.m_nReserved1 << e.m_nFirst << e.m_nSecond << e.m_strName << e.m_strText << e.m_nSmall << e.m_nThird
               << e.m_nReserved2;
        } else {
            ar >> e.m_nReserved1 >> e.m_nFirst >> e.m_nSecond >> e.m_strName >> e.m_strText >> e.m_nSmall >>
                e.m_nThird >> e.m_nReserved2;
        }
    }
}

// ---- requests ---------------------------------------------------------------

int CVESKOnlineGameBaseSocket::SendWorldRequest(DWORD first, DWORD second)
{
    BYTE message[LOGIN_WORLD_REQUEST_SIZE];
    int pos = tern_push_u8(message, 0, sizeof message, LOGIN_REQ_WORLD);
    if (pos >= 0) pos = tern_push_u32(message, pos, sizeof message, first);
    // A second value of 0 is left off, not sent as zero: the message is then 5 bytes long instead
    // of 9.
    if (pos >= 0 && second != 0) pos = tern_push_u32(message, pos, sizeof message, second);
    if (pos < 0) return 0;
    return Send(message, pos) ? 1 : 0;
}

int CVESKOnlineGameBaseSocket::SendVersionCheck(DWORD value, const CCheckVerInfoArray& list)
{
    const INT_PTR count = list.GetSize();
    if (count <= 0) return 0;
    BYTE message[LOGIN_VERSION_REQUEST_SIZE];
    int pos = tern_push_u8(message, 0, sizeof message, LOGIN_REQ_VERSION_CHECK);
    if (pos >= 0) pos = tern_push_u32(message, pos, sizeof message, static_cast<std::uint32_t>(count));
    // The value is repeated in each 12-byte entry. After the 5-byte head, 42 entries end at byte
    // 509 of 512; a 43rd would need 521, so its push fails and nothing is sent.
    for (INT_PTR i = 0; i < count && pos >= 0; ++i) {
        const CCheckVerInfo& entry = list[i];
        pos = tern_push_u32(message, pos, sizeof message, value);
        if (pos >= 0) pos = tern_push_u32(message, pos, sizeof message, entry.m_dwFirst);
        if (pos >= 0) pos = tern_push_u32(message, pos, sizeof message, entry.m_dwSecond);
    }
    if (pos < 0) return 0;
    return Send(message, pos) ? 1 : 0;
}

int CVESKOnlineGameBaseSocket::SendVersionCheck(DWORD value, DWORD first, DWORD second)
{
    CCheckVerInfoArray list;
    // Going through the list form keeps a single layout for the request: one entry makes 17 bytes.
    list.Add(CCheckVerInfo{first, second});
    return SendVersionCheck(value, list);
}

// ---- server messages ----------------------------------------------------------

namespace {

// A signed 16-bit field, sign-extended.
int PopShort(const BYTE* d, int n, int& pos, int& out)
{
    std::int16_t v = 0;
    pos = tern_pop_u16(d, n, pos, &v);
    // On a failed read the output keeps its value and pos turns negative, which the caller returns
    // as the error.
    if (pos >= 0) out = v;  // NOLINT(bugprone-signed-char-misuse): a signed byte on the wire
    return pos;
}

// A signed byte, sign-extended.
int PopByte(const BYTE* d, int n, int& pos, int& out)
{
    std::int8_t v = 0;
    pos = tern_pop_u8(d, n, pos, &v);
    if (pos >= 0) out = v;  // NOLINT(bugprone-signed-char-misuse): a signed byte on the wire
    return pos;
}

int PopLong(const BYTE* d, int n, int& pos, DWORD& out)
{
    std::uint32_t v = 0;
    pos = tern_pop_u32(d, n, pos, &v);
    if (pos >= 0) out = v;  // NOLINT(bugprone-signed-char-misuse): a signed byte on the wire
    return pos;
}

// A counted text of at most `capacity` bytes (a longer one fails with -2).
int PopText(const BYTE* d, int n, int& pos, int capacity, CStringA& out)
{
    // The buffer has one byte more than the longest text for the terminator, so capacity must not
    // exceed LOGIN_VERSION_TEXT_MAX.
    char buffer[LOGIN_VERSION_TEXT_MAX + 1];
    // Goes in as the capacity and comes back as the number of bytes read.
    int size = capacity;
    pos = tern_pop_bytes(d, n, pos, buffer, &size);
    if (pos >= 0) {
        buffer[size] = 0;
        out.SetString(buffer, size);
    }
    return pos;
}

// A counted UTF-8 name of at most `capacity` bytes, as a wide string.
int PopName(const BYTE* d, int n, int& pos, int capacity, CString& out)
{
    CStringA bytes;
    pos = PopText(d, n, pos, capacity, bytes);
    if (pos >= 0) DecodeUtf8(bytes.GetString(), out, bytes.GetLength());
    return pos;
}

// Counted bytes of at most `capacity`, kept in `out` when given.
int PopBlock(const BYTE* d, int n, int& pos, int capacity, CByteArray* out)
{
    // One buffer per thread, overwritten by the next call, so bytes worth keeping are copied out.
    // The capacity passed in must not exceed LOGIN_VERSION_DATA_MAX.
    static thread_local BYTE scratch[LOGIN_VERSION_DATA_MAX];
    int size = capacity;
    pos = tern_pop_bytes(d, n, pos, scratch, &size);
    // Without an output array the block is only skipped, but pos still moves past it.
    if (pos >= 0 && out) {
        out->SetSize(size);
        for (int i = 0; i < size; ++i) (*out)[i] = scratch[i];
    }
    return pos;
}

}  // namespace

// Returns 0 once the event is raised, the negative read error when a field is cut short or too
// long, and -1 for an empty record or an unknown category. The decoded objects are locals of their
// case, so they end when Notify returns and a receiver must copy what it keeps.
int CVESKOnlineGameBaseSocket::OnLoginMessage(const BYTE* record, int length)
{
    if (!record || length <= 0) return -1;
    const int category = record[0];
    int pos = 1;
    switch (category) {
    case LOGIN_MSG_WORLD_ENTRY: {
        CWorldNotifyObj obj;
        CWorldInfo& w = obj.m_info;
        DWORD ignored = 0;
        int ignoredByte = 0;
        int kind = 0;
        int group = 0;
        if (PopShort(record, length, pos, w.m_nWorldId) < 0) return pos;
        if (PopShort(record, length, pos, w.m_nValueB) < 0) return pos;
        // Fields that are not kept must still be read, since each read moves pos to the start of
        // the next one.
        if (PopLong(record, length, pos, ignored) < 0) return pos;
        if (PopName(record, length, pos, LOGIN_WORLD_NAME_MAX, w.m_strName) < 0) return pos;
        if (PopByte(record, length, pos, ignoredByte) < 0) return pos;
        if (PopText(record, length, pos, LOGIN_WORLD_ADDRESS_MAX, w.m_strAddress) < 0) return pos;
        // The read sign-extends: port 40000 arrives as -25536, and the mask below restores 40000.
        if (PopShort(record, length, pos, w.m_nPort) < 0) return pos;
        // Ports above 32767 are ports, not negative numbers.
        w.m_nPort &= 0xFFFF;
        if (PopByte(record, length, pos, kind) < 0) return pos;
        if (PopShort(record, length, pos, w.m_nLastValue) < 0) return pos;
        if (PopBlock(record, length, pos, LOGIN_WORLD_EXTRA_MAX, nullptr) < 0) return pos;
        // The group byte is optional; without it the group is the complement
        // of the world id.
        if (pos < length) {
            // The byte is sign-extended before it becomes a DWORD: 0xFE gives 0xFFFFFFFE, the same
            // group as the complement of world id 1.
            if (PopByte(record, length, pos, group) < 0) return pos;
            w.m_dwGroup = static_cast<DWORD>(group);
        } else {
            // World id 5 gives group 0xFFFFFFFA.
            w.m_dwGroup = ~static_cast<DWORD>(w.m_nWorldId);
        }
        w.m_nKind = kind;
        w.m_nPresent = 1;
        Notify(EVENT_LOGIN_MESSAGE, category, 0, 0, &obj);
        return 0;
    }
    case LOGIN_MSG_WORLD_COUNT: {
        CWorldNotifyObj obj;
        if (PopShort(record, length, pos, obj.m_nValue) < 0) return pos;
        // This message uses the same class as a world entry but fills only m_nValue, so a receiver
        // must tell the two apart by the category.
        Notify(EVENT_LOGIN_MESSAGE, category, 0, 0, &obj);
        return 0;
    }
    // No body is read, and the event carries an empty object.
    case LOGIN_MSG_WORLD_END: Notify(EVENT_LOGIN_MESSAGE, category, 0, 0, nullptr); return 0;
    case LOGIN_MSG_VERSION: {
        CVersionNotifyObj obj;
        DWORD status = 0;
        if (PopLong(record, length, pos, obj.m_dwKey1) < 0) return pos;
        if (PopLong(record, length, pos, obj.m_dwKey2) < 0) return pos;
        if (PopLong(record, length, pos, status) < 0) return pos;
        if (PopByte(record, length, pos, obj.m_nChunkCount) < 0) return pos;
        if (PopByte(record, length, pos, obj.m_nChunkNumber) < 0) return pos;
        if (PopBlock(record, length, pos, LOGIN_VERSION_DATA_MAX, &obj.m_data) < 0) return pos;
        if (PopText(record, length, pos, LOGIN_VERSION_TEXT_MAX, obj.m_strText) < 0) return pos;
        // The status travels as the event's result, not in the object. Each chunk raises its own
        // event; joining chunks by number and count is left to the receiver.
        Notify(EVENT_LOGIN_MESSAGE, category, 0, static_cast<int>(status), &obj);
        return 0;
    }
    case LOGIN_MSG_WORLD_SITES: {
        CWorldSiteListNotifyObj obj;
        DWORD count = 0;
        if (PopLong(record, length, pos, count) < 0) return pos;
        obj.m_nCount = static_cast<int>(count);
        // Entries are appended as they are read: a large count cannot make
        // the list grow past what the record holds.
        for (int i = 0; i < obj.m_nCount; ++i) {
            CWorldSiteInfo site;
            DWORD value = 0;
            // A failed read in the middle of the list returns at once, so the entries read so far
            // are dropped with obj and no event is raised.
            if (PopLong(record, length, pos, value) < 0) return pos;
            site.m_nFirst = static_cast<int>(value);
            if (PopLong(record, length, pos, value) < 0) return pos;
            site.m_nSecond = static_cast<int>(value);
            if (PopName(record, length, pos, LOGIN_SITE_TEXT_MAX, site.m_strName) < 0) return pos;
            if (PopText(record, length, pos, LOGIN_SITE_TEXT_MAX, site.m_strText) < 0) return pos;
            if (PopByte(record, length, pos, site.m_nSmall) < 0) return pos;
            if (PopLong(record, length, pos, value) < 0) return pos;
            site.m_nThird = static_cast<int>(value);
            // The last field of an entry is read and dropped; without this read the next entry
            // would start four bytes too early.
            if (PopLong(record, length, pos, value) < 0) return pos;
            obj.m_sites.Add(site);
        }
        // A count of 0 still raises the event, with an empty list.
        Notify(EVENT_LOGIN_MESSAGE, category, 0, 0, &obj);
        return 0;
    }
    default: return -1;
    }
}
