// The fields a facility request (category 17) carries after its header, as
// the caller lists them; the request builder packs them into its buffer and
// answers 0 when one does not fit.
#pragma once

#include <functional>
#include <vector>

#include "data/itemid.h"
#include "mfc/string.h"
#include "win32/windef.h"

class CMsgWriter;

class CUIFields {
public:
    CUIFields& Byte(int value);
    CUIFields& Word(int value);
    CUIFields& Dword(DWORD value);
    CUIFields& Key(const CItemID& key);
    // count keys one after the other, without a count.
    CUIFields& Keys(const CItemID* keys, int count);
    // A one-byte count; a count outside 0..255 fails the packing.
    CUIFields& ByteCount(int count);
    // A counted array of 32-bit or 16-bit values.
    CUIFields& DwordArray(const DWORD* values, int count);
    CUIFields& WordArray(const WORD* values, int count);
    // A counted byte block.
    CUIFields& Block(const void* data, int length);
    // Wide text as a counted UTF-8 block.
    CUIFields& Text(const CString& text);
    // The same for the requests whose server reads the count as a signed
    // byte: a text of more than 127 UTF-8 bytes fails the packing.
    CUIFields& ShortText(const CString& text);

    // Writes every field in order; false when one failed.
    bool Write(CMsgWriter& out) const;

private:
    std::vector<std::function<bool(CMsgWriter&)>> m_fields;
};

// The lists of SendUICommandItems: which ones a code packs, and how, follows
// the command code.
struct SUICommandItems {
    const DWORD* pIds = nullptr;  // the first list when it holds 32-bit values
    int nIds = 0;
    WORD wValue = 0;  // passed in place of the first list (code 53)
    const CItemID* pKeys[3] = {nullptr, nullptr, nullptr};
    int nKeys[3] = {0, 0, 0};
    const BYTE* pBytes = nullptr;  // the second list when it holds bytes (code 68)
    int nBytes = 0;

    // Item ids as the first list and item keys as the second (the shops'
    // details requests); the vectors outlive the send.
    static SUICommandItems IdsAndKeys(const std::vector<DWORD>& ids, const std::vector<CItemID>& keys)
    {
        SUICommandItems lists;
        lists.pIds = ids.data();
        lists.nIds = int(ids.size());
        lists.pKeys[1] = keys.data();
        lists.nKeys[1] = int(keys.size());
        return lists;
    }
};
