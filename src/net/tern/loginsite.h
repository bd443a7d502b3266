// Three small services beside the socket base: the saved login site (the
// login server's host and port in the application profile), the 8-character
// id code of a 32-bit id, and the version update records that the login
// phase fills from message 34.
#pragma once

#include "mfc/collections.h"
#include "mfc/string.h"
#include "net/tern/loginphase.h"
#include "win32/windef.h"

// ---- login site -------------------------------------------------------------

// Profile "Login" / "Site": the Base64 text of "host:port" in UTF-8.
class CLoginSite {
public:
    // Reads the saved site. The decoded text (at most 1024 bytes) is split at
    // its last ':' into host (before) and port text (after, from UTF-8).
    // 1 when both parts are non-empty, else 0; without a ':' both stay as
    // they were.
    int Load();
    // The whole saved text ("host:port", UTF-8 bytes); 1 when there is one,
    // 0 (text empty) when the entry is missing or does not decode.
    static int ReadText(CStringA& text);

    CString m_strPort;
    CStringA m_strHost;
};

inline constexpr int LOGIN_SITE_DECODED_MAX = 1024;

// ---- id codes ---------------------------------------------------------------

// Eight characters for an id:
//   0x04000000..0x53FFFFFF  four letters of the 21-consonant alphabet
//                           "BCDFGHKLMNPRTVWJQSXYZ" for id / 10000 - 6710,
//                           then the four digits of id mod 10000;
//   0x54000000..0x7BFFFFFF  one letter for id >> 26 (21 J, 22 Q, 23 X, 24 Y,
//                           25 Z, 26 A, 27 E, 28 I, 29 O, 30 U), three
//                           alphabet letters for (id & 0x3FFFFFF) / 10000 and
//                           four digits of the remainder;
//   0x80000000..0xE7FFFFFF  "S", 'A' + (id >> 26) - 32, two letters 'A'..'Z'
//                           for (id >> 16) & 0x3FF (below 676), four digits
//                           of id & 0xFFFF (below 10000).
// Writes the code and a terminator into out (9 characters); 0, or -1 for an
// id outside these forms (out is then empty).
int EncodeIdCode(DWORD id, char out[9]);
// id = 0 first; 0 and the id, or -1 for a text that is not 8 characters of
// the forms above (letters in either case). Ranges are not checked: a
// decoded id need not encode back to the same text.
int DecodeIdCode(const char* text, DWORD* id);

// ---- version update records --------------------------------------------------

// The largest update block a notice can ask for: its chunk count is a signed
// byte.
inline constexpr int VERSION_UPDATE_MAX_KILOBYTES = 127;

class CVersionUpdateInfo {
public:
    CVersionUpdateInfo() = default;
    CVersionUpdateInfo(DWORD key1, DWORD key2) : m_dwKey1(key1), m_dwKey2(key2) {}
    virtual ~CVersionUpdateInfo();
    CVersionUpdateInfo(const CVersionUpdateInfo&) = delete;
    CVersionUpdateInfo& operator=(const CVersionUpdateInfo&) = delete;

    // Stored when 1 to 7, else ignored.
    void SetState(int state);
    // Frees the old block, bytes stored 0, a zeroed block of kilobytes x 1024
    // bytes from the process heap; 1, or 0 when it cannot be allocated or the
    // size is outside 0 to VERSION_UPDATE_MAX_KILOBYTES.
    int AllocateBuffer(int kilobytes);
    void FreeBuffer();
    // Copies the data after the bytes stored; 1, or 0 (nothing stored) without
    // block or data, or when the block is smaller than stored + length.
    int Append(const void* data, int length);

    int GetState() const { return m_nState; }
    DWORD GetKey1() const { return m_dwKey1; }
    DWORD GetKey2() const { return m_dwKey2; }
    const BYTE* GetData() const { return m_pData; }
    int GetStored() const { return m_nStored; }

private:
    int m_nState = 0;
    DWORD m_dwKey1 = 0;
    DWORD m_dwKey2 = 0;
    BYTE* m_pData = nullptr;
    int m_nStored = 0;
};

// Owns its records.
class CVersionUpdateInfoList : public CTypedPtrList<CPtrList, CVersionUpdateInfo*> {
public:
    CVersionUpdateInfoList() : CTypedPtrList<CPtrList, CVersionUpdateInfo*>(10) {}
    ~CVersionUpdateInfoList() override { RemoveAll(); }

    // Frees every record's block, deletes the records, empties the list.
    void RemoveAll();
    // Empties the list, then one record per entry (first key, the entry's
    // first value); 1 when the list is not empty, 0 when an allocation fails
    // or the array is empty.
    int Build(DWORD key1, const CCheckVerInfoArray& entries);
    // Empties the list and adds one record; 1, or 0 on allocation failure.
    int BuildOne(DWORD key1, DWORD key2);
    // The first record with both keys, or null.
    CVersionUpdateInfo* Find(DWORD key1, DWORD key2) const;
    // The highest state of all records (0 for none); pending = 1 when any
    // record still has state 0, else 0.
    int GetMaxState(int& pending) const;
};
