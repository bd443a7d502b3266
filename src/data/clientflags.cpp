/*
 * Turns the option record into its 92-byte block and back, picks the colour of a chat line and
 * passes requests to the registered sender. Outgoing values run from the members through
 * BuildBlock into an SOptionRecordValues, and BuildOptionBlock lays that out as bytes; values from
 * the server reach the members through ApplyServerValues. A stored colour of 0 means unset in all
 * of these steps, and the default replaces it only when a colour is looked up. The range values
 * belong to neither direction and stay on the client.
 */
#include "data/clientflags.h"

#include <cstring>

#include "data/datacontext.h"

namespace {

// Indexed by colour slot; GetDefaultChatColour does no range check, so callers must keep the slot
// within 0 to 12.
const DWORD kDefaultColours[CLIENTFLAGS_COLOUR_COUNT] = {
    0xFFFFFFFF, 0xFFD480FF, 0xFFDCB4FF, 0xFF10C870, 0xFF80FFFF, 0xFFFFC080, 0xFFAEF40A,
    0xFFFF9AD5, 0xFFF2F279, 0xFF80AAFF, 0xFFD4D4D4, 0xFF80AAFF, 0xFFD4D4D4,
};

void PutLe32(BYTE* p, DWORD v)
{
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
    p[2] = BYTE(v >> 16);
    p[3] = BYTE(v >> 24);
}

DWORD GetLe32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

// Stores byte by byte because the colours start at offset 21, which is not 32-bit aligned.
// 0xFFD480FF becomes FF D4 80 FF.
void PutBe32(BYTE* p, DWORD v)
{
    p[0] = BYTE(v >> 24);
    p[1] = BYTE(v >> 16);
    p[2] = BYTE(v >> 8);
    p[3] = BYTE(v);
}

DWORD GetBe32(const BYTE* p) { return DWORD(p[0]) << 24 | DWORD(p[1]) << 16 | DWORD(p[2]) << 8 | DWORD(p[3]); }

}  // namespace

void BuildOptionBlock(const SOptionRecordValues& values, BYTE block[OPTION_BLOCK_SIZE])
{
    // Clearing first supplies the zero byte at 20, the three from 73 (21 + 13 * 4) and the four
    // zero bytes of each unset colour.
    std::memset(block, 0, OPTION_BLOCK_SIZE);
    PutLe32(block + OPTION_BLOCK_FLAGS, values.dwFlags);
    for (int i = 0; i < CLIENTFLAGS_SUPPLY_COUNT; ++i)
        PutLe32(block + OPTION_BLOCK_SUPPLY + sizeof(DWORD) * i, static_cast<DWORD>(values.lSupply[i]));
    for (int i = 0; i < CLIENTFLAGS_COLOUR_COUNT; ++i)
        if (values.dwColour[i] != 0) PutBe32(block + OPTION_BLOCK_COLOURS + sizeof(DWORD) * i, values.dwColour[i]);
    for (int i = 0; i < CLIENTFLAGS_EXTRA_COUNT; ++i)
        PutLe32(block + OPTION_BLOCK_EXTRA + sizeof(DWORD) * i, values.dwExtra[i]);
}

void ParseOptionBlock(const BYTE block[OPTION_BLOCK_SIZE], SOptionRecordValues& values)
{
    values.dwFlags = GetLe32(block + OPTION_BLOCK_FLAGS);
    for (int i = 0; i < CLIENTFLAGS_SUPPLY_COUNT; ++i)
        values.lSupply[i] = static_cast<LONG>(GetLe32(block + OPTION_BLOCK_SUPPLY + sizeof(DWORD) * i));
    for (int i = 0; i < CLIENTFLAGS_COLOUR_COUNT; ++i)
        values.dwColour[i] = GetBe32(block + OPTION_BLOCK_COLOURS + sizeof(DWORD) * i);
    for (int i = 0; i < CLIENTFLAGS_EXTRA_COUNT; ++i)
        values.dwExtra[i] = GetLe32(block + OPTION_BLOCK_EXTRA + sizeof(DWORD) * i);
}

// Leaves m_pSender alone, so a registered sender survives a reset.
void CClientFlags::Reset()
{
    m_dwFlags = CLIENTFLAGS_DEFAULT_FLAGS;
    std::memset(m_lSupply, 0, sizeof m_lSupply);
    std::memset(m_dwExtra, 0, sizeof m_dwExtra);
    std::memset(m_dwColour, 0, sizeof m_dwColour);
    std::memset(m_dwRange, 0, sizeof m_dwRange);
    m_dwRange[16] = 180;
}

DWORD CClientFlags::GetDefaultChatColour(int slot) { return kDefaultColours[slot]; }

// Type 5 spreads over slots 5 to 7 by kind, so later types no longer match their slot number: type
// 6 uses slot 8, and type 9 uses slot 10. Type 8 has no slot, which is why types 9 to 11 shift by
// only one.
DWORD CClientFlags::GetChatColourFor(int chatType, int chatKind) const
{
    switch (chatType) {
    case 1:
    case 2:
    case 3:
    case 4: return GetChatColour(chatType);
    case 5:
        if (chatKind == 5) return GetChatColour(5);
        if (chatKind == 9) return GetChatColour(6);
        if (chatKind == 17) return GetChatColour(7);
        return GetChatColour(0);
    case 6: return GetChatColour(8);
    case 7: return GetChatColour(9);
    case 8: return CLIENTFLAGS_FIXED_COLOUR;
    case 9:
    case 10:
    case 11: return GetChatColour(chatType + 1);
    default: return GetChatColour(0);
    }
}

void CClientFlags::BuildBlock(BYTE block[OPTION_BLOCK_SIZE], BOOL coloursOnly) const
{
    // The fields start at 0, so a colours-only block needs no clearing of flags, supplies or
    // extras.
    SOptionRecordValues values;
    std::memcpy(values.dwColour, m_dwColour, sizeof m_dwColour);
    if (!coloursOnly) {
        values.dwFlags = m_dwFlags;
        std::memcpy(values.lSupply, m_lSupply, sizeof m_lSupply);
        std::memcpy(values.dwExtra, m_dwExtra, sizeof m_dwExtra);
    }
    BuildOptionBlock(values, block);
}

void CClientFlags::ApplyServerValues(const SOptionRecordValues& values)
{
    m_dwFlags = values.dwFlags;
    std::memcpy(m_lSupply, values.lSupply, sizeof m_lSupply);
    // Flags, supplies and extras are overwritten even with 0; only a colour of 0 keeps the local
    // choice.
    for (int i = 0; i < CLIENTFLAGS_COLOUR_COUNT; ++i)
        if (values.dwColour[i] != 0) m_dwColour[i] = values.dwColour[i];
    std::memcpy(m_dwExtra, values.dwExtra, sizeof m_dwExtra);
}

int CClientFlags::SendAllToServer() const
{
    if (!m_pSender) return 0;
    BYTE block[OPTION_BLOCK_SIZE];
    BuildBlock(block, FALSE);
    return m_pSender->SendOptionBlock(81, block);
}

int CClientFlags::SendFlagsToServer() const { return m_pSender ? m_pSender->SendOptionFlags(m_dwFlags) : 0; }

int CClientFlags::SendColoursToServer() const
{
    if (!m_pSender) return 0;
    BYTE block[OPTION_BLOCK_SIZE];
    BuildBlock(block, TRUE);
    return m_pSender->SendOptionBlock(83, block);
}

// The reference belongs to whichever context is current at the call, so it should not be kept
// across a change of context.
CClientFlags& GetClientFlags() { return CDataContext::Current().GetClientFlags(); }
