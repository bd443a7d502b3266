// The login server's own small protocol, spoken while the socket is in mode 1
// (plain records, each message sent at once as its own record): three
// requests and five server messages carrying the world list, the world sites
// and the version information.
//
// A message is its category byte followed directly by its fields (no subtype,
// no request serial). Integers are big-endian; texts are counted byte strings
// without terminator. Names are UTF-8 and become wide strings; the other
// texts stay 8-bit.
//
// The decoders live in CVESKOnlineGameBaseSocket::OnLoginMessage; each decoded
// message reaches the owner as event 6 with a notification object that lives
// on the decoder's stack for the duration of the call.
#pragma once

#include "mfc/collections.h"
#include "mfc/object.h"
#include "mfc/string.h"
#include "win32/windef.h"

// Categories of the login phase.
enum : int {
    LOGIN_REQ_WORLD = 20,
    LOGIN_REQ_VERSION_CHECK = 21,
    LOGIN_REQ_KEEPALIVE = 29,
    LOGIN_MSG_WORLD_ENTRY = 30,
    LOGIN_MSG_WORLD_COUNT = 31,
    LOGIN_MSG_WORLD_END = 32,
    LOGIN_MSG_VERSION = 34,
    LOGIN_MSG_WORLD_SITES = 37,
};

// Receiving capacities of the texts and blocks, in bytes.
enum : int {
    LOGIN_WORLD_NAME_MAX = 63,
    LOGIN_WORLD_ADDRESS_MAX = 63,
    LOGIN_WORLD_EXTRA_MAX = 1024,
    LOGIN_VERSION_DATA_MAX = 8192,
    LOGIN_VERSION_TEXT_MAX = 255,
    LOGIN_SITE_TEXT_MAX = 127,
};

// Sizes of the request buffers; request 21 holds at most 42 entries.
enum : int {
    LOGIN_WORLD_REQUEST_SIZE = 20,
    LOGIN_VERSION_REQUEST_SIZE = 512,
    LOGIN_VERSION_CHECK_MAX = 42,
};

// One world (game server) of the world list. The first field marks a used
// entry, the second is the key by which entries are matched.
struct CWorldInfo {
    int m_nPresent = 0;  // 1 filled, 0 free
    int m_nWorldId = 0;
    int m_nValueB = 0;
    CString m_strName;      // wide
    CStringA m_strAddress;  // host name or address
    int m_nPort = 0;
    DWORD m_dwGroup = 0;   // value H: the group the world belongs to
    int m_nKind = 0;       // value F
    int m_nLastValue = 0;  // value G

    // What the fields mean to the world selection: a filled entry, its
    // list order (largest first, unsigned), its state (9 open, 8 locked,
    // any other closed) and its population (negative: not reported).
    BOOL IsValid() const { return m_nPresent != 0; }
    DWORD GetOrder() const { return m_dwGroup; }
    int GetState() const { return m_nKind; }
    int GetPopulation() const { return m_nLastValue; }
    enum { STATE_LOCKED = 8, STATE_OPEN = 9 };

    // Clears every field (present 0, empty strings).
    void Clear() { *this = CWorldInfo(); }
    // An entry made from a configured server (address, port and one value):
    // present 1, id 0, value B 0, name "%s:%u" of address and port in the
    // ANSI code page, group = value, kind 8, last value 0.
    static CWorldInfo FromServerEntry(LPCSTR address, int port, DWORD value);
};

using CWorldInfoArray = CArray<CWorldInfo, const CWorldInfo&>;

// Notification of messages 30 (one world) and 31 (the world count).
class CWorldNotifyObj : public CObject {
    DECLARE_DYNAMIC(CWorldNotifyObj)
public:
    CWorldNotifyObj() = default;
    ~CWorldNotifyObj() override = default;

    int m_nValue = 0;   // message 31: the world count
    CWorldInfo m_info;  // message 30
};

// Notification of message 34: a chunk of version information.
class CVersionNotifyObj : public CObject {
    DECLARE_DYNAMIC(CVersionNotifyObj)
public:
    CVersionNotifyObj() = default;
    ~CVersionNotifyObj() override = default;

    DWORD m_dwKey1 = 0;
    DWORD m_dwKey2 = 0;
    int m_nChunkCount = 0;
    int m_nChunkNumber = 0;
    CByteArray m_data;
    CStringA m_strText;
};

// One world site of message 37.
struct CWorldSiteInfo {
    int m_nReserved1 = 0;
    int m_nFirst = 0;
    int m_nSecond = 0;
    CString m_strName;  // wide
    CStringA m_strText;
    int m_nSmall = 0;  // from a signed byte
    int m_nThird = 0;
    int m_nReserved2 = 0;
};

// Stores and loads the sites field by field (count first, by the array).
template <>
void SerializeElements<CWorldSiteInfo>(CArchive& ar, CWorldSiteInfo* pElements, INT_PTR nCount);

using CWorldSiteArray = CArray<CWorldSiteInfo, const CWorldSiteInfo&>;

// Notification of message 37: the world sites.
class CWorldSiteListNotifyObj : public CObject {
    DECLARE_DYNAMIC(CWorldSiteListNotifyObj)
public:
    CWorldSiteListNotifyObj() = default;
    ~CWorldSiteListNotifyObj() override = default;

    int m_nCount = 0;
    CWorldSiteArray m_sites;
};

// One entry of the version check: two 32-bit numbers (the version record id
// and the version).
struct CCheckVerInfo {
    DWORD m_dwFirst = 0;
    DWORD m_dwSecond = 0;
};
using CCheckVerInfoArray = CArray<CCheckVerInfo, const CCheckVerInfo&>;
