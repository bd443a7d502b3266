// Format messages: every text the game shows is a numbered template of a
// localized message table, filled with typed parameters.
//
// Message-table file (the localized section, little-endian): header length h
// (LONG) and h bytes; message count n; the byte position of the text block;
// n index entries {message id, template offset}; at the text block position
// its size s and s scrambled bytes. A template in the text block: an unused
// 16-bit value, the segment count c, then c descriptors {kind, signed data
// offset from the template start, unused}, all 16-bit. Kind 0 is a literal
// (zero-terminated UTF-16); any other kind a parameter: formatter kind,
// signed parameter number from 1, the conversion spec (its last character d
// or s gives the type) and an extra text, both zero-terminated UTF-16.
#pragma once

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "mfc/object.h"
#include "mfc/string.h"

class CCoreCharacter;

// A typed parameter of a format message.
class CParam : public CObject {
    DECLARE_DYNAMIC(CParam)
public:
    enum { TYPE_DIGIT = 0, TYPE_STRING = 1 };
    ~CParam() override = default;
    void Serialize(CArchive&) override {}
    virtual int GetType() const = 0;
};

class CParamDigit : public CParam {
    DECLARE_DYNAMIC(CParamDigit)
public:
    explicit CParamDigit(LONG value = 0) : m_lValue(value) {}
    int GetType() const override { return TYPE_DIGIT; }
    LONG m_lValue;
};

class CParamString : public CParam {
    DECLARE_DYNAMIC(CParamString)
public:
    CParamString() = default;
    // The text (none gives an empty text) with flag 0.
    explicit CParamString(LPCWSTR text) : m_strText(text) {}
    // A name with the flag byte of the game object that carries it.
    CParamString(LPCWSTR text, BYTE flag) : m_strText(text), m_bFlag(flag) {}
    // A character's name with its form flag.
    explicit CParamString(const CCoreCharacter& character);
    int GetType() const override { return TYPE_STRING; }
    CString m_strText;
    BYTE m_bFlag = 0;
};

struct CFormatMessage {
    DWORD m_dwId = 0;
    // Byte offset of the template in the text block.
    DWORD m_dwOffset = 0;
};

class CFormatMessageMap {
public:
    CFormatMessageMap() = default;
    CFormatMessageMap(const CFormatMessageMap&) = delete;
    CFormatMessageMap& operator=(const CFormatMessageMap&) = delete;

    // Loads a message table from a localized data file; false when the file
    // does not open or its contents run past the data. A failed load leaves
    // the map as far as it was filled.
    bool Load(const std::string& path);
    // The same from an unpacked message-table image.
    bool LoadFromMemory(const BYTE* data, DWORD size);
    void RemoveAll();

    const CFormatMessage* Find(DWORD id) const;
    int GetCount() const { return static_cast<int>(m_map.size()); }
    // The ids of the map, in no particular order.
    std::vector<DWORD> GetIds() const;

    // Fills the text of message id into out with the parameters (count of
    // them at params; null entries count but fill nothing). An id missing
    // from the map gives the empty text. A parameter of a type whose slots
    // are all taken is ignored and logged.
    void Format(DWORD id, const CParam* const* params, int count, CString& out) const;

private:
    std::unordered_map<DWORD, CFormatMessage> m_map;
    std::vector<BYTE> m_text;
};

// The maps FormatGameMessage, FormatGameMessage2 and FormatGameMessage3 use
// (0, 1, 2), as the current data context holds them (the game core sets them
// when it builds its maps); an unset map formats every id as the empty text.
const CFormatMessageMap* GetGameMessageMap(int which);

// Formats with a given map into the next string of the ring of 128 results
// and returns its text, valid for the following 127 calls.
LPCWSTR FormatGameMessageFrom(const CFormatMessageMap* map, DWORD id, const CParam* const* params, int count);

// The same with game message map `which` (0 to 2); an id that a set map has
// no text for is reported to the data context's missing-text log.
LPCWSTR FormatGameMessageIn(int which, DWORD id, const CParam* const* params, int count);

namespace formatmsg_detail {
template <class... P>
LPCWSTR FormatWith(int which, DWORD id, P... params)
{
    const CParam* list[] = {static_cast<const CParam*>(params)..., nullptr};
    return FormatGameMessageIn(which, id, list, static_cast<int>(sizeof...(P)));
}
}  // namespace formatmsg_detail

// The text of message id of the first map, filled with the parameters
// (pointers to CParamDigit or CParamString, or null).
template <class... P>
LPCWSTR FormatGameMessage(DWORD id, P... params)
{
    return formatmsg_detail::FormatWith(0, id, params...);
}
template <class... P>
LPCWSTR FormatGameMessage2(DWORD id, P... params)
{
    return formatmsg_detail::FormatWith(1, id, params...);
}
template <class... P>
LPCWSTR FormatGameMessage3(DWORD id, P... params)
{
    return formatmsg_detail::FormatWith(2, id, params...);
}

// Number of strings in the result ring.
inline constexpr int FORMAT_RESULT_RING = 128;

// Messages for numbered conditions; each empties out first and leaves it
// empty for a number outside its table.
void GetErrorKindMessage(int kind, CString& out, LONG code);
void GetStepKindMessage(int kind, CString& out);
void GetScreenshotResultMessage(int result, CString& out);

// The message ids behind them (0 for none); exposed for the tests.
DWORD ErrorKindMessageId(int kind, LONG code, bool* withCode);
DWORD StepKindMessageId(int kind);
