// The class library's strings: CString holds UTF-16 code units (WCHAR is
// char16_t, so records with 2-byte units keep their sizes); CStringA holds
// 8-bit text in the ANSI code page for system boundaries (file names, profile
// keys, sockets).
//
// Format follows the original run-time's rules. In a wide format %s and %c
// take wide text, %S and %C 8-bit text (converted from the ANSI code page);
// %hs/%hc always mean 8-bit, %ls/%ws/%lc always wide. In an 8-bit format it is
// the other way round, as in printf. The 'l' size prefix is 32 bits as on
// Windows; 'll', 'I64' and 'q' are 64 bits; 'I', 'z' and 't' pointer-sized.
// Floating-point values are taken to 17 significant digits and rounded half
// away from zero (2.25 with "%.1f" is "2.3"); exponents carry at least three
// digits ("1.5e+000"). %p prints the address in upper-case hex padded to the
// pointer's width. Widths and precisions are capped at 65536. Arguments are captured with
// their types, so a conversion never reads memory it was not given: a missing
// or mismatched argument prints as 0 or "(null)".
#pragma once

#include <algorithm>
#include <compare>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "win32/windef.h"

[[noreturn]] void AfxThrowInvalidArgException();

template <class Ch>
class CStringT;

namespace mfc_detail {

// Text conversion between the ANSI code page and UTF-16.
std::u16string AnsiToWide(const char* s, std::size_t n);
std::string WideToAnsi(const char16_t* s, std::size_t n);

// Loads a string-table entry of the resource module; false when absent.
bool LoadResourceString(UINT nID, std::u16string& out);

struct FormatArg {
    enum Kind : std::uint8_t { Int, UInt, Double, WStr, NStr, Ptr };
    Kind kind;
    union {
        long long i;
        unsigned long long u;
        double d;
        const char16_t* ws;
        const char* ns;
        const void* p;
    };
};

inline FormatArg MakeArg(const char16_t* s)
{
    FormatArg a{FormatArg::WStr, {}};
    a.ws = s;
    return a;
}
inline FormatArg MakeArg(const char* s)
{
    FormatArg a{FormatArg::NStr, {}};
    a.ns = s;
    return a;
}
inline FormatArg MakeArg(const unsigned char* s) { return MakeArg(reinterpret_cast<const char*>(s)); }
inline FormatArg MakeArg(const signed char* s) { return MakeArg(reinterpret_cast<const char*>(s)); }
inline FormatArg MakeArg(std::nullptr_t)
{
    FormatArg a{FormatArg::Ptr, {}};
    a.p = nullptr;
    return a;
}
template <class T>
FormatArg MakeArg(const T* p)
{
    FormatArg a{FormatArg::Ptr, {}};
    a.p = static_cast<const void*>(p);
    return a;
}
template <class T>
requires(std::is_arithmetic_v<T> || std::is_enum_v<T>) FormatArg MakeArg(T v)
{
    FormatArg a{FormatArg::Int, {}};
    if constexpr (std::is_enum_v<T>) {
        return MakeArg(static_cast<std::underlying_type_t<T>>(v));
    } else if constexpr (std::is_floating_point_v<T>) {
        a.kind = FormatArg::Double;
        a.d = static_cast<double>(v);
    } else if constexpr (std::is_signed_v<T> && !std::is_same_v<T, bool>) {
        a.i = static_cast<long long>(v);
    } else {
        a.kind = FormatArg::UInt;
        a.u = static_cast<unsigned long long>(v);
    }
    return a;
}
template <class Ch>
FormatArg MakeArg(const CStringT<Ch>& s);

void FormatInto(std::u16string& out, const char16_t* fmt, const FormatArg* args, std::size_t count);
void FormatInto(std::string& out, const char* fmt, const FormatArg* args, std::size_t count);

template <class Ch>
struct OtherChar;
template <>
struct OtherChar<char16_t> {
    using type = char;
};
template <>
struct OtherChar<char> {
    using type = char16_t;
};

inline std::u16string Convert(const char* s, std::size_t n, char16_t*) { return AnsiToWide(s, n); }
inline std::string Convert(const char16_t* s, std::size_t n, char*) { return WideToAnsi(s, n); }

bool IsSpace(char16_t c);
// A lead byte of a double-byte character in the ANSI code page.
bool IsLeadByte(char c);
bool IsSpace(char c);
template <class Ch>
Ch ToLowerAscii(Ch c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<Ch>(c + ('a' - 'A')) : c;
}
template <class Ch>
Ch ToUpperAscii(Ch c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<Ch>(c - ('a' - 'A')) : c;
}

}  // namespace mfc_detail

template <class Ch>
class CStringT {
public:
    using XCHAR = Ch;
    using PXSTR = Ch*;
    using PCXSTR = const Ch*;
    using YCHAR = typename mfc_detail::OtherChar<Ch>::type;
    using PCYSTR = const YCHAR*;
    using StringType = std::basic_string<Ch>;
    using Traits = std::char_traits<Ch>;

    CStringT() = default;
    CStringT(const CStringT&) = default;
    CStringT(CStringT&&) noexcept = default;
    CStringT(PCXSTR psz)
    {
        if (psz) m_str.assign(psz);
    }
    CStringT(PCXSTR pch, int nLength)
    {
        if (pch && nLength > 0) m_str.assign(pch, static_cast<std::size_t>(nLength));
    }
    CStringT(PCYSTR psz)
    {
        if (psz) m_str = Convert(psz, std::char_traits<YCHAR>::length(psz));
    }
    CStringT(PCYSTR pch, int nLength)
    {
        if (pch && nLength > 0) m_str = Convert(pch, static_cast<std::size_t>(nLength));
    }
    CStringT(const CStringT<YCHAR>& other) : CStringT(other.GetString(), other.GetLength()) {}
    explicit CStringT(Ch ch, int nRepeat = 1)
    {
        if (nRepeat > 0) m_str.assign(static_cast<std::size_t>(nRepeat), ch);
    }
    explicit CStringT(std::basic_string_view<Ch> sv) : m_str(sv) {}

    CStringT& operator=(const CStringT&) = default;
    CStringT& operator=(CStringT&&) noexcept = default;
    CStringT& operator=(PCXSTR psz)
    {
        SetString(psz);
        return *this;
    }
    CStringT& operator=(PCYSTR psz)
    {
        m_str = psz ? Convert(psz, std::char_traits<YCHAR>::length(psz)) : StringType();
        return *this;
    }
    CStringT& operator=(const CStringT<YCHAR>& other)
    {
        m_str = Convert(other.GetString(), static_cast<std::size_t>(other.GetLength()));
        return *this;
    }
    CStringT& operator=(Ch ch)
    {
        m_str.assign(1, ch);
        return *this;
    }

    // Size and access
    int GetLength() const { return static_cast<int>(m_str.size()); }
    BOOL IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    PCXSTR GetString() const { return m_str.c_str(); }
    operator PCXSTR() const { return m_str.c_str(); }
    const StringType& str() const { return m_str; }

    Ch GetAt(int iChar) const
    {
        Check(iChar);
        return m_str[static_cast<std::size_t>(iChar)];
    }
    void SetAt(int iChar, Ch ch)
    {
        Check(iChar);
        m_str[static_cast<std::size_t>(iChar)] = ch;
    }
    Ch operator[](int iChar) const { return GetAt(iChar); }

    void SetString(PCXSTR psz)
    {
        if (psz)
            m_str.assign(psz);
        else
            m_str.clear();
    }
    void SetString(PCXSTR psz, int nLength)
    {
        if (psz && nLength > 0)
            m_str.assign(psz, static_cast<std::size_t>(nLength));
        else
            m_str.clear();
    }
    void Append(PCXSTR psz)
    {
        if (psz) m_str.append(psz);
    }
    void Append(PCXSTR psz, int nLength)
    {
        if (psz && nLength > 0) m_str.append(psz, static_cast<std::size_t>(nLength));
    }
    void Append(const CStringT& s) { m_str.append(s.m_str); }
    void AppendChar(Ch ch) { m_str.push_back(ch); }
    void Truncate(int nNewLength)
    {
        if (nNewLength < 0) AfxThrowInvalidArgException();
        if (nNewLength < GetLength()) m_str.resize(static_cast<std::size_t>(nNewLength));
    }

    CStringT& operator+=(const CStringT& s)
    {
        m_str.append(s.m_str);
        return *this;
    }
    CStringT& operator+=(PCXSTR psz)
    {
        Append(psz);
        return *this;
    }
    CStringT& operator+=(PCYSTR psz)
    {
        if (psz) m_str.append(Convert(psz, std::char_traits<YCHAR>::length(psz)));
        return *this;
    }
    CStringT& operator+=(Ch ch)
    {
        m_str.push_back(ch);
        return *this;
    }

    friend CStringT operator+(const CStringT& a, const CStringT& b)
    {
        CStringT r(a);
        r += b;
        return r;
    }
    friend CStringT operator+(const CStringT& a, PCXSTR b)
    {
        CStringT r(a);
        r += b;
        return r;
    }
    friend CStringT operator+(PCXSTR a, const CStringT& b)
    {
        CStringT r(a);
        r += b;
        return r;
    }
    friend CStringT operator+(const CStringT& a, Ch b)
    {
        CStringT r(a);
        r += b;
        return r;
    }
    friend CStringT operator+(Ch a, const CStringT& b)
    {
        CStringT r(a);
        r += b;
        return r;
    }

    // Comparison: ordinal by code unit; the no-case forms fold A-Z only, as
    // the run-time does in its default locale.
    int Compare(PCXSTR psz) const { return Cmp(m_str.c_str(), psz ? psz : Empty0()); }
    int CompareNoCase(PCXSTR psz) const
    {
        CStringT a(*this), b(psz);
        a.MakeLower();
        b.MakeLower();
        return Cmp(a.GetString(), b.GetString());
    }
    int Collate(PCXSTR psz) const { return Compare(psz); }
    int CollateNoCase(PCXSTR psz) const { return CompareNoCase(psz); }

    friend bool operator==(const CStringT& a, const CStringT& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CStringT& a, PCXSTR b) { return a.Compare(b) == 0; }
    friend std::strong_ordering operator<=>(const CStringT& a, const CStringT& b)
    {
        return a.Compare(b.GetString()) <=> 0;
    }
    friend std::strong_ordering operator<=>(const CStringT& a, PCXSTR b) { return a.Compare(b) <=> 0; }

    // Search; -1 when not found.
    int Find(Ch ch, int iStart = 0) const
    {
        if (iStart < 0) iStart = 0;
        if (iStart >= GetLength()) return -1;
        return ToInt(FindChar(ch, static_cast<std::size_t>(iStart)));
    }
    int Find(PCXSTR pszSub, int iStart = 0) const
    {
        if (!pszSub) return -1;
        if (iStart < 0) iStart = 0;
        if (iStart > GetLength()) return -1;
        return ToInt(FindSub(pszSub, static_cast<std::size_t>(iStart)));
    }
    int ReverseFind(Ch ch) const
    {
        std::size_t last = StringType::npos;
        for (std::size_t i = 0; i < m_str.size(); i += CharLen(m_str, i))
            if (m_str[i] == ch && CharLen(m_str, i) == 1) last = i;
        return ToInt(last);
    }
    int FindOneOf(PCXSTR pszCharSet) const
    {
        if (!pszCharSet) return -1;
        return ToInt(FindFirstOf(pszCharSet, 0, true));
    }

    // Extraction; counts and positions outside the string are clamped.
    CStringT Mid(int iFirst) const { return Mid(iFirst, GetLength() - (iFirst < 0 ? 0 : iFirst)); }
    CStringT Mid(int iFirst, int nCount) const
    {
        if (iFirst < 0) iFirst = 0;
        if (nCount < 0) nCount = 0;
        int len = GetLength();
        if (iFirst > len) return CStringT();
        if (nCount > len - iFirst) nCount = len - iFirst;
        return CStringT(m_str.c_str() + iFirst, nCount);
    }
    CStringT Left(int nCount) const { return Mid(0, nCount < 0 ? 0 : nCount); }
    CStringT Right(int nCount) const
    {
        if (nCount < 0) nCount = 0;
        int len = GetLength();
        if (nCount > len) nCount = len;
        return CStringT(m_str.c_str() + (len - nCount), nCount);
    }
    CStringT SpanIncluding(PCXSTR pszCharSet) const
    {
        if (!pszCharSet) return CStringT();
        auto p = FindFirstOf(pszCharSet, 0, false);
        return Left(p == StringType::npos ? GetLength() : static_cast<int>(p));
    }
    CStringT SpanExcluding(PCXSTR pszCharSet) const
    {
        if (!pszCharSet) return *this;
        auto p = FindFirstOf(pszCharSet, 0, true);
        return Left(p == StringType::npos ? GetLength() : static_cast<int>(p));
    }
    // The next token after iStart, skipping leading delimiters; iStart becomes
    // the position after the token, or -1 when no token is left.
    CStringT Tokenize(PCXSTR pszTokens, int& iStart) const
    {
        if (iStart < 0) return CStringT();
        if (!pszTokens || !*pszTokens) {
            if (iStart < GetLength()) {
                CStringT r = Mid(iStart);
                iStart = GetLength();
                return r;
            }
            iStart = -1;
            return CStringT();
        }
        if (iStart > GetLength()) {
            iStart = -1;
            return CStringT();
        }
        auto from = FindFirstOf(pszTokens, static_cast<std::size_t>(iStart), false);
        if (from == StringType::npos) {
            iStart = -1;
            return CStringT();
        }
        auto to = FindFirstOf(pszTokens, from, true);
        if (to == StringType::npos) to = m_str.size();
        iStart = static_cast<int>(to) + 1;
        return CStringT(m_str.c_str() + from, static_cast<int>(to - from));
    }

    // Changing the string
    CStringT& MakeUpper()
    {
        for (std::size_t i = 0; i < m_str.size(); i += CharLen(m_str, i)) m_str[i] = mfc_detail::ToUpperAscii(m_str[i]);
        return *this;
    }
    CStringT& MakeLower()
    {
        for (std::size_t i = 0; i < m_str.size(); i += CharLen(m_str, i)) m_str[i] = mfc_detail::ToLowerAscii(m_str[i]);
        return *this;
    }
    CStringT& MakeReverse()
    {
        std::reverse(m_str.begin(), m_str.end());
        return *this;
    }

    CStringT& TrimLeft()
    {
        std::size_t i = 0;
        while (i < m_str.size() && mfc_detail::IsSpace(m_str[i])) ++i;
        m_str.erase(0, i);
        return *this;
    }
    CStringT& TrimRight()
    {
        std::size_t n = m_str.size();
        while (n > 0 && mfc_detail::IsSpace(m_str[n - 1])) --n;
        m_str.resize(n);
        return *this;
    }
    CStringT& Trim() { return TrimRight().TrimLeft(); }
    CStringT& TrimLeft(Ch ch)
    {
        const Ch set[2] = {ch, Ch(0)};
        return TrimLeft(set);
    }
    CStringT& TrimRight(Ch ch)
    {
        const Ch set[2] = {ch, Ch(0)};
        return TrimRight(set);
    }
    CStringT& Trim(Ch ch) { return TrimRight(ch).TrimLeft(ch); }
    CStringT& TrimLeft(PCXSTR set)
    {
        if (set) {
            auto p = FindFirstOf(set, 0, false);
            m_str.erase(0, p == StringType::npos ? m_str.size() : p);
        }
        return *this;
    }
    CStringT& TrimRight(PCXSTR set)
    {
        if (!set) return *this;
        std::size_t keep = 0;  // end of the last character not in the set
        for (std::size_t i = 0; i < m_str.size(); i += CharLen(m_str, i))
            if (!InSet(set, i)) keep = i + CharLen(m_str, i);
        m_str.resize(keep);
        return *this;
    }
    CStringT& Trim(PCXSTR set) { return TrimRight(set).TrimLeft(set); }

    // Replacements return the number made.
    int Replace(Ch chOld, Ch chNew)
    {
        int n = 0;
        for (std::size_t i = 0; i < m_str.size(); i += CharLen(m_str, i))
            if (m_str[i] == chOld && CharLen(m_str, i) == 1) {
                m_str[i] = chNew;
                ++n;
            }
        return n;
    }
    int Replace(PCXSTR pszOld, PCXSTR pszNew)
    {
        if (!pszOld || !*pszOld) return 0;
        StringType oldS(pszOld), newS(pszNew ? pszNew : Empty0());
        int n = 0;
        std::size_t p = 0;
        while ((p = m_str.find(oldS, p)) != StringType::npos) {
            m_str.replace(p, oldS.size(), newS);
            p += newS.size();
            ++n;
        }
        return n;
    }
    int Remove(Ch chRemove)
    {
        StringType kept;
        kept.reserve(m_str.size());
        int n = 0;
        for (std::size_t i = 0; i < m_str.size();) {
            std::size_t len = CharLen(m_str, i);
            if (len == 1 && m_str[i] == chRemove)
                ++n;
            else
                kept.append(m_str, i, len);
            i += len;
        }
        m_str.swap(kept);
        return n;
    }
    // Insert and Delete return the new length.
    int Insert(int iIndex, Ch ch) { return Insert(iIndex, CStringT(ch).GetString()); }
    int Insert(int iIndex, PCXSTR psz)
    {
        if (iIndex < 0) iIndex = 0;
        if (iIndex > GetLength()) iIndex = GetLength();
        if (psz) m_str.insert(static_cast<std::size_t>(iIndex), psz);
        return GetLength();
    }
    int Delete(int iIndex, int nCount = 1)
    {
        if (iIndex < 0) iIndex = 0;
        if (nCount < 0) nCount = 0;
        int len = GetLength();
        if (iIndex < len && nCount > 0) {
            if (nCount > len - iIndex) nCount = len - iIndex;
            m_str.erase(static_cast<std::size_t>(iIndex), static_cast<std::size_t>(nCount));
        }
        return GetLength();
    }

    // Direct buffer access. The buffer holds at least nMinBufferLength units
    // plus a terminator; ReleaseBuffer(-1) takes the length up to the first
    // terminator written.
    PXSTR GetBuffer() { return m_str.data(); }
    PXSTR GetBuffer(int nMinBufferLength)
    {
        if (nMinBufferLength < 0) AfxThrowInvalidArgException();
        if (static_cast<std::size_t>(nMinBufferLength) > m_str.size())
            m_str.resize(static_cast<std::size_t>(nMinBufferLength));
        return m_str.data();
    }
    PXSTR GetBufferSetLength(int nLength)
    {
        if (nLength < 0) AfxThrowInvalidArgException();
        m_str.resize(static_cast<std::size_t>(nLength));
        return m_str.data();
    }
    void ReleaseBuffer(int nNewLength = -1)
    {
        if (nNewLength < 0) {
            std::size_t n = 0;
            while (n < m_str.size() && m_str[n] != Ch(0)) ++n;
            m_str.resize(n);
        } else if (static_cast<std::size_t>(nNewLength) <= m_str.size()) {
            m_str.resize(static_cast<std::size_t>(nNewLength));
        } else {
            AfxThrowInvalidArgException();
        }
    }
    void ReleaseBufferSetLength(int nNewLength) { ReleaseBuffer(nNewLength); }
    PXSTR LockBuffer() { return m_str.data(); }
    void UnlockBuffer() {}
    void Preallocate(int nLength)
    {
        if (nLength > 0) m_str.reserve(static_cast<std::size_t>(nLength));
    }
    void FreeExtra() { m_str.shrink_to_fit(); }
    int GetAllocLength() const { return static_cast<int>(m_str.capacity()); }

    // Formatting (see the head of this file).
    template <class... Args>
    void Format(PCXSTR pszFormat, const Args&... args)
    {
        m_str.clear();
        AppendFormat(pszFormat, args...);
    }
    template <class... Args>
    void AppendFormat(PCXSTR pszFormat, const Args&... args)
    {
        if (!pszFormat) AfxThrowInvalidArgException();
        const mfc_detail::FormatArg list[sizeof...(Args) + 1] = {mfc_detail::MakeArg(args)..., mfc_detail::MakeArg(0)};
        mfc_detail::FormatInto(m_str, pszFormat, list, sizeof...(Args));
    }
    // Formats with the string-table entry nFormatID as the format; the string
    // becomes empty when the entry does not exist.
    template <class... Args>
    void Format(UINT nFormatID, const Args&... args)
    {
        CStringT fmt;
        if (!fmt.LoadString(nFormatID)) {
            m_str.clear();
            return;
        }
        Format(fmt.GetString(), args...);
    }

    // Loads a string-table entry of the resource module; FALSE (string
    // unchanged) when there is no such entry.
    BOOL LoadString(UINT nID)
    {
        std::u16string text;
        if (!mfc_detail::LoadResourceString(nID, text)) return FALSE;
        if constexpr (std::is_same_v<Ch, char16_t>)
            m_str = std::move(text);
        else
            m_str = mfc_detail::WideToAnsi(text.data(), text.size());
        return TRUE;
    }

private:
    static PCXSTR Empty0()
    {
        static const Ch z[1] = {Ch(0)};
        return z;
    }
    static StringType Convert(PCYSTR p, std::size_t n) { return mfc_detail::Convert(p, n, static_cast<Ch*>(nullptr)); }
    void Check(int i) const
    {
        if (i < 0 || i >= GetLength()) AfxThrowInvalidArgException();
    }
    static int Cmp(PCXSTR a, PCXSTR b)
    {
        using U = std::make_unsigned_t<Ch>;
        for (;; ++a, ++b) {
            U ca = static_cast<U>(*a);
            U cb = static_cast<U>(*b);
            if (ca != cb) return ca < cb ? -1 : 1;
            if (ca == 0) return 0;
        }
    }
    static int ToInt(std::size_t p) { return p == StringType::npos ? -1 : static_cast<int>(p); }

    // 8-bit text is walked character by character: a lead byte of the ANSI
    // code page and the byte after it are one character, and searches never
    // match inside one (a trail byte may look like '\\' or a letter).
    static std::size_t CharLen(const StringType& s, std::size_t i)
    {
        if constexpr (std::is_same_v<Ch, char>) {
            if (i + 1 < s.size() && mfc_detail::IsLeadByte(s[i])) return 2;
        }
        (void)s;
        (void)i;
        return 1;
    }
    std::size_t FindChar(Ch ch, std::size_t from) const
    {
        if constexpr (std::is_same_v<Ch, char>) {
            for (std::size_t i = 0; i < m_str.size(); i += CharLen(m_str, i))
                if (i >= from && CharLen(m_str, i) == 1 && m_str[i] == ch) return i;
            return StringType::npos;
        } else {
            return m_str.find(ch, from);
        }
    }
    std::size_t FindSub(PCXSTR sub, std::size_t from) const
    {
        if constexpr (std::is_same_v<Ch, char>) {
            std::size_t n = Traits::length(sub);
            for (std::size_t i = 0; i <= m_str.size(); i += (i < m_str.size() ? CharLen(m_str, i) : 1))
                if (i >= from && m_str.compare(i, n, sub, n) == 0 && i + n <= m_str.size()) return i;
            return StringType::npos;
        } else {
            return m_str.find(sub, from);
        }
    }
    // Whether the character at i is one of the set's characters.
    bool InSet(PCXSTR set, std::size_t i) const
    {
        std::size_t len = CharLen(m_str, i);
        StringType setStr(set);
        for (std::size_t k = 0; k < setStr.size(); k += CharLen(setStr, k))
            if (CharLen(setStr, k) == len && setStr.compare(k, len, m_str, i, len) == 0) return true;
        return false;
    }
    // The first character at or after `from` that is (wanted) or is not in the set.
    std::size_t FindFirstOf(PCXSTR set, std::size_t from, bool wanted) const
    {
        if constexpr (std::is_same_v<Ch, char>) {
            for (std::size_t i = 0; i < m_str.size(); i += CharLen(m_str, i))
                if (i >= from && InSet(set, i) == wanted) return i;
            return StringType::npos;
        } else {
            return wanted ? m_str.find_first_of(set, from) : m_str.find_first_not_of(set, from);
        }
    }

    StringType m_str;
};

using CStringW = CStringT<WCHAR>;
using CStringA = CStringT<char>;
using CString = CStringW;

namespace mfc_detail {
template <class Ch>
FormatArg MakeArg(const CStringT<Ch>& s)
{
    return MakeArg(s.GetString());
}
}  // namespace mfc_detail

template <class Ch>
struct std::hash<CStringT<Ch>> {
    std::size_t operator()(const CStringT<Ch>& s) const noexcept { return std::hash<std::basic_string<Ch>>()(s.str()); }
};
