/*
 * Reads the saved login host and port, converts 32-bit ids to and from eight-character codes, and
 * keeps records that collect blocks of update data. The three parts share no state. An id's range
 * picks one of three code forms, and on the way back the first letter tells them apart. Update
 * records are created in a list by their two keys, found again by them and filled piece by piece;
 * AllocateBuffer has to come before Append.
 */
#include "net/tern/loginsite.h"

#include <cstring>
#include <new>
#include <string>

#include "common/base64.h"
#include "common/utf8.h"
#include "win32/heapapi.h"
#include "win32/profile.h"

// ---- login site -------------------------------------------------------------

int CLoginSite::ReadText(CStringA& text)
{
    text.Empty();
    const std::string stored = GetProfileStringA("Login", "Site", "");
    if (stored.empty()) return 0;
    unsigned char decoded[LOGIN_SITE_DECODED_MAX + 1];
    const int n = Base64Decode(stored.c_str(), static_cast<int>(stored.size()), decoded, LOGIN_SITE_DECODED_MAX);
    if (n < 0) return 0;
    decoded[n] = 0;
    text = reinterpret_cast<const char*>(decoded);
    return text.IsEmpty() ? 0 : 1;
}

int CLoginSite::Load()
{
    CStringA text;
    if (!ReadText(text)) return 0;
    // The last colon splits, so the host may hold colons itself: "::1:8000" gives host "::1" and
    // port "8000".
    const int colon = text.ReverseFind(':');
    if (colon < 0) return 0;
    // Assigned before the final test: a text of "host:" returns 0 but has already replaced
    // m_strHost.
    m_strHost = text.Left(colon);
    const CStringA port = text.Mid(colon + 1);
    DecodeUtf8(port.GetString(), m_strPort, port.GetLength());
    return !m_strHost.IsEmpty() && !m_strPort.IsEmpty() ? 1 : 0;
}

// ---- id codes ---------------------------------------------------------------

namespace {

constexpr char kAlphabet[] = "BCDFGHKLMNPRTVWJQSXYZ";
constexpr int kBase = 21;
// Letters of the second form for k = id >> 26, from 21 to 30.
constexpr char kHighLetters[] = "JQXYZAEIOU";
// 6710 * 10000, the amount EncodeIdCode takes off. 0x04000000 is 67108864, which gives 6710 - 6710
// = 0 and remainder 8864, so "BBBB8864"; decoding adds 0 + 8864 + 67100000.
constexpr DWORD kFirstBase = 67100000;

int AlphabetValue(char c)
{
    for (int i = 0; i < kBase; ++i)
        if (kAlphabet[i] == c) return i;
    return -1;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }

// Four decimal digits into d; false on another character.
bool Digits(const char* text, DWORD& d)
{
    d = 0;
    for (int i = 0; i < 4; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        d = d * 10 + DWORD(text[i] - '0');
    }
    return true;
}

// `count` alphabet letters as a base-21 number; false on another character.
bool Letters21(const char* text, int count, DWORD& n)
{
    n = 0;
    for (int i = 0; i < count; ++i) {
        const int v = AlphabetValue(text[i]);
        if (v < 0) return false;
        n = n * kBase + DWORD(v);
    }
    return true;
}

// Fills from the right, so 42 becomes "0042". Callers pass values below 10000, since higher digits
// would be dropped.
void WriteDigits(char* out, DWORD value)
{
    for (int i = 3; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

void WriteLetters21(char* out, int count, DWORD value)
{
    for (int i = count - 1; i >= 0; --i) {
        out[i] = kAlphabet[value % kBase];
        value /= kBase;
    }
}

}  // namespace

int EncodeIdCode(DWORD id, char out[9])
{
    out[0] = 0;
    char code[9] = {};
    if (id >= 0x04000000u && id <= 0x53FFFFFFu) {
        // The number ends at 140928 - 6710 = 134218, below 21^4 = 194481. Its first letter
        // therefore stops at W (value 14), which leaves J, Q, S, X, Y and Z free to mark the other
        // two forms.
        WriteLetters21(code, 4, id / 10000 - 6710);
        WriteDigits(code + 4, id % 10000);
    } else if (id >= 0x54000000u && id <= 0x7BFFFFFFu) {
        const DWORD k = id >> 26;
        const DWORD m = id & 0x3FFFFFFu;
        code[0] = kHighLetters[k - 21];
        WriteLetters21(code + 1, 3, m / 10000);
        WriteDigits(code + 4, m % 10000);
    } else if (id >= 0x80000000u && id <= 0xE7FFFFFFu) {
        const DWORD v = (id >> 16) & 0x3FFu;
        const DWORD d = id & 0xFFFFu;
        // Some ids in this range have no code: v can reach 1023 but two letters cover 676 values,
        // and d can reach 65535 but four digits cover 10000.
        if (v >= 676 || d >= 10000) return -1;
        code[0] = 'S';
        code[1] = static_cast<char>('A' + (id >> 26) - 32);
        code[2] = static_cast<char>('A' + v / 26);
        code[3] = static_cast<char>('A' + v % 26);
        WriteDigits(code + 4, d);
    } else {
        return -1;
    }
    std::memcpy(out, code, 9);
    return 0;
}

int DecodeIdCode(const char* text, DWORD* id)
{
    if (id) *id = 0;
    if (!text || !id) return -1;
    char c[9];
    // Stops at the first zero byte, so a short text is not read past its end; the ninth character
    // has to be the terminator.
    for (int i = 0; i < 9; ++i) {
        c[i] = Upper(text[i]);
        if (text[i] == 0) {
            if (i != 8) return -1;
            break;
        }
        if (i == 8) return -1;  // longer than 8
    }
    if (!IsLetter(c[0])) return -1;
    DWORD d = 0;
    if (!Digits(c + 4, d)) return -1;

    if (c[0] == 'S') {
        if (!IsLetter(c[1]) || !IsLetter(c[2]) || !IsLetter(c[3])) return -1;
        const DWORD v = DWORD(c[2] - 'A') * 26 + DWORD(c[3] - 'A');
        *id = (DWORD(c[1] - 'A' + 32) << 26) | (v << 16) | d;
        return 0;
    }
    // The letter test above matters here, because strchr would match the list's own terminator for
    // a zero character. Letters not in the list go on to the first form.
    const char* high = std::strchr(kHighLetters, c[0]);
    if (high) {
        const DWORD k = DWORD(high - kHighLetters) + 21;
        DWORD m = 0;
        if (!Letters21(c + 1, 3, m)) return -1;
        *id = (k << 26) | (m * 10000 + d);
        return 0;
    }
    DWORD n = 0;
    if (!Letters21(c, 4, n)) return -1;
    *id = n * 10000 + d + kFirstBase;
    return 0;
}

// ---- version update records --------------------------------------------------

CVersionUpdateInfo::~CVersionUpdateInfo() { FreeBuffer(); }

void CVersionUpdateInfo::SetState(int state)
{
    // State 0 cannot be set again, so it marks a record that has had no state yet, which
    // GetMaxState reports as pending.
    if (state >= 1 && state <= 7) m_nState = state;
}

int CVersionUpdateInfo::AllocateBuffer(int kilobytes)
{
    // The old block goes first, so a refused size leaves the record without one and Append then
    // returns 0.
    FreeBuffer();
    m_nStored = 0;
    // The size comes from the server: anything a notice cannot announce is
    // refused rather than allocated.
    if (kilobytes < 0 || kilobytes > VERSION_UPDATE_MAX_KILOBYTES) return 0;
    m_pData = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, SIZE_T(kilobytes) * 1024));
    return m_pData ? 1 : 0;
}

void CVersionUpdateInfo::FreeBuffer()
{
    if (m_pData) HeapFree(GetProcessHeap(), 0, m_pData);
    // Makes a second call harmless: RemoveAll frees the buffer and the destructor then calls this
    // again.
    m_pData = nullptr;
}

int CVersionUpdateInfo::Append(const void* data, int length)
{
    if (!m_pData || !data || length < 0) return 0;
    // The heap supplies the block's size. With a 2 KB block and 1500 bytes stored, 548 more fit
    // and 549 are refused whole.
    const SIZE_T size = HeapSize(GetProcessHeap(), 0, m_pData);
    if (size < SIZE_T(m_nStored) + SIZE_T(length)) return 0;
    std::memcpy(m_pData + m_nStored, data, SIZE_T(length));
    m_nStored += length;
    return 1;
}

void CVersionUpdateInfoList::RemoveAll()
{
    while (!IsEmpty()) {
        CVersionUpdateInfo* info = RemoveHead();
        if (info) info->FreeBuffer();
        delete info;
    }
}

int CVersionUpdateInfoList::Build(DWORD key1, const CCheckVerInfoArray& entries)
{
    // The old records are deleted here, so pointers obtained from Find do not survive a rebuild.
    RemoveAll();
    try {
        for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
            auto* info = new CVersionUpdateInfo(key1, entries[i].m_dwFirst);
            try {
                // AddTail may throw before the list owns the record, so the handler deletes it.
                AddTail(info);
            } catch (...) {
                delete info;
                throw;
            }
        }
    } catch (const std::bad_alloc&) {
        // Records added before the failure stay in the list until the next RemoveAll or Build.
        return 0;
    } catch (CMemoryException*) {
        return 0;
    }
    return IsEmpty() ? 0 : 1;
}

int CVersionUpdateInfoList::BuildOne(DWORD key1, DWORD key2)
{
    try {
        CCheckVerInfoArray one;
        one.Add(CCheckVerInfo{key2, 0});
        return Build(key1, one);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

CVersionUpdateInfo* CVersionUpdateInfoList::Find(DWORD key1, DWORD key2) const
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        CVersionUpdateInfo* info = GetNext(pos);
        if (info && info->GetKey1() == key1 && info->GetKey2() == key2) return info;
    }
    return nullptr;
}

// States 0, 3 and 5 give 5 with pending 1; an empty list gives 0 with pending 0.
int CVersionUpdateInfoList::GetMaxState(int& pending) const
{
    int highest = 0;
    pending = 0;
    for (POSITION pos = GetHeadPosition(); pos;) {
        const CVersionUpdateInfo* info = GetNext(pos);
        if (!info) continue;
        if (info->GetState() == 0) pending = 1;
        if (info->GetState() > highest) highest = info->GetState();
    }
    return highest;
}
