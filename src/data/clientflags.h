// The player's option record that the server keeps for the character:
// display switches, chat filters, chat colours, display ranges and supply
// amounts. One record, built on first use with its defaults; the server's
// option notice fills it at login, the settings dialog and a few windows
// change it, and it goes back to the server as a 92-byte block.
#pragma once

#include "win32/windef.h"

// Option bits of the flags word.
enum : DWORD {
    CLIENTFLAG_SEA_BATTLE = 0x1,
    CLIENTFLAG_SEA_SCENE = 0x2,
    CLIENTFLAG_CHARA_DISPLAY = 0x4,
    CLIENTFLAG_GOODS_SELL = 0x8,
    CLIENTFLAG_CARGO_TRANSFER = 0x10,
    CLIENTFLAG_BALLOONS = 0x20,
    CLIENTFLAG_OVERLAYS = 0x40,
    CLIENTFLAG_BATTLE_EFFECTS = 0x80,
    CLIENTFLAG_NAME_PLATES_A = 0x100,
    CLIENTFLAG_NAME_PLATES_B = 0x200,
    CLIENTFLAG_COMMANDS = 0x400,
    CLIENTFLAG_MAIN_SCENE_A = 0x1000,
    CLIENTFLAG_MAIN_SCENE_B = 0x2000,
    CLIENTFLAG_LAND_CAMERA = 0x4000,
    CLIENTFLAG_CHAT_FILTERS = 0xF0000,
    CLIENTFLAG_GRAPHICS = 0x1000000,
    CLIENTFLAG_MAIN_SCENE_C = 0x2000000,
};

inline constexpr int CLIENTFLAGS_SUPPLY_COUNT = 4;
inline constexpr int CLIENTFLAGS_EXTRA_COUNT = 4;
inline constexpr int CLIENTFLAGS_COLOUR_COUNT = 13;
inline constexpr int CLIENTFLAGS_RANGE_COUNT = 19;
inline constexpr DWORD CLIENTFLAGS_DEFAULT_FLAGS = 3;
// The chat colour of chat type 8, which the player cannot change.
inline constexpr DWORD CLIENTFLAGS_FIXED_COLOUR = 0xFFFF8080;

// The option block as it goes to the server (requests 10/81 and 10/83):
//   0  flags                     (32-bit, little-endian)
//   4  four supply amounts       (32-bit each)
//  20  a zero byte
//  21  thirteen chat colours     (four bytes each, most significant first;
//                                 an unset colour stays four zero bytes)
//  73  three zero bytes
//  76  four extra values         (32-bit each)
inline constexpr int OPTION_BLOCK_SIZE = 92;
enum : int {
    OPTION_BLOCK_FLAGS = 0,
    OPTION_BLOCK_SUPPLY = 4,
    OPTION_BLOCK_COLOURS = 21,
    OPTION_BLOCK_EXTRA = 76,
};

// The values of the block.
struct SOptionRecordValues {
    DWORD dwFlags = 0;
    LONG lSupply[CLIENTFLAGS_SUPPLY_COUNT] = {};
    DWORD dwColour[CLIENTFLAGS_COLOUR_COUNT] = {};
    DWORD dwExtra[CLIENTFLAGS_EXTRA_COUNT] = {};
};
void BuildOptionBlock(const SOptionRecordValues& values, BYTE block[OPTION_BLOCK_SIZE]);
void ParseOptionBlock(const BYTE block[OPTION_BLOCK_SIZE], SOptionRecordValues& values);

// Sends the record to the server; the game socket implements it and
// registers it on the record (CClientFlags::SetRecordSender). Each answers
// the socket's result (0 when nothing was sent).
class IOptionRecordSender {
public:
    // subtype 81: the whole block; 83: the colours alone.
    virtual int SendOptionBlock(BYTE subtype, const BYTE block[OPTION_BLOCK_SIZE]) = 0;
    // Request 10/82 with the flags word.
    virtual int SendOptionFlags(DWORD flags) = 0;

protected:
    ~IOptionRecordSender() = default;
};

class CClientFlags {
public:
    CClientFlags() { Reset(); }

    // Flags 3, every other value 0 except range value 16, which is 180.
    void Reset();

    // Clears the mask bits, then sets them when on is nonzero.
    void Set(DWORD mask, BOOL on)
    {
        m_dwFlags &= ~mask;
        if (on) m_dwFlags |= mask;
    }
    BOOL IsSet(DWORD mask) const { return (m_dwFlags & mask) != 0; }
    DWORD GetFlags() const { return m_dwFlags; }
    void SetFlags(DWORD flags) { m_dwFlags = flags; }

    LONG GetSupplyAmount(int type) const { return m_lSupply[type]; }
    void SetSupplyAmount0(LONG value) { m_lSupply[0] = value; }
    void SetSupplyAmount1(LONG value) { m_lSupply[1] = value; }
    void SetSupplyAmount2(LONG value) { m_lSupply[2] = value; }
    void SetSupplyAmount3(LONG value) { m_lSupply[3] = value; }

    DWORD GetExtraValue(int index) const { return m_dwExtra[index]; }
    void SetExtraValue(int index, DWORD value) { m_dwExtra[index] = value; }

    // The stored colour, or the slot's default when the stored one is 0.
    DWORD GetChatColour(int slot) const
    {
        return m_dwColour[slot] != 0 ? m_dwColour[slot] : GetDefaultChatColour(slot);
    }
    DWORD GetStoredChatColour(int slot) const { return m_dwColour[slot]; }
    static DWORD GetDefaultChatColour(int slot);
    void SetChatColour(int slot, DWORD colour) { m_dwColour[slot] = colour; }
    // The colour of a chat line of a chat type and kind.
    DWORD GetChatColourFor(int chatType, int chatKind) const;

    DWORD GetRangeValue(int index) const { return m_dwRange[index]; }
    // Stored when index is below 19, else ignored.
    void SetRangeValue(int index, DWORD value)
    {
        if (index >= 0 && index < CLIENTFLAGS_RANGE_COUNT) m_dwRange[static_cast<unsigned>(index)] = value;
    }

    // The record's block: everything (the whole record) or the colours alone
    // with every other field 0.
    void BuildBlock(BYTE block[OPTION_BLOCK_SIZE], BOOL coloursOnly) const;
    // Stores what the server's option notice carries: the flags, the supply
    // amounts, every colour that is not 0 (0 leaves the slot as it is) and
    // the extra values.
    void ApplyServerValues(const SOptionRecordValues& values);

    // The sender of the requests below (null: none).
    void SetRecordSender(IOptionRecordSender* sender) { m_pSender = sender; }
    IOptionRecordSender* GetRecordSender() const { return m_pSender; }
    // Requests 10/81, 10/82 and 10/83 through the registered sender; 0 when
    // none is registered.
    int SendAllToServer() const;
    int SendFlagsToServer() const;
    int SendColoursToServer() const;

private:
    DWORD m_dwFlags = CLIENTFLAGS_DEFAULT_FLAGS;
    LONG m_lSupply[CLIENTFLAGS_SUPPLY_COUNT] = {};
    DWORD m_dwExtra[CLIENTFLAGS_EXTRA_COUNT] = {};
    DWORD m_dwColour[CLIENTFLAGS_COLOUR_COUNT] = {};
    DWORD m_dwRange[CLIENTFLAGS_RANGE_COUNT] = {};
    IOptionRecordSender* m_pSender = nullptr;
};

// The record of the current data context.
CClientFlags& GetClientFlags();
