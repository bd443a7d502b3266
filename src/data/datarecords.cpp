/*
 * Reads the static data records field by field from a CMemPack. Each Read takes its fields in file
 * order, since nothing in the data marks where a field starts; one read too many or too few would
 * misplace all that follows. Most kinds begin with the shared id, name and text helpers and then
 * add their own numbers. A false result can leave a record partly filled, so the caller should not
 * use it.
 */
#include "data/datarecords.h"

#include <string>
#include <vector>

// Decodes into a temporary first, so out keeps its old text when decoding fails.
bool CDataBaseObject::ReadScrambled(CMemPack& pack, CString& out)
{
    std::u16string text;
    if (!pack.ReadDecodeString(text)) return false;
    out.SetString(text.c_str(), static_cast<int>(text.size()));
    return true;
}

bool CDataBaseObject::ReadIdName(CMemPack& pack)
{
    m_dwId = pack.ReadDWord();
    return !pack.IsFailed() && ReadScrambled(pack, m_strName);
}

bool CDataBaseObject::ReadIdNameText(CMemPack& pack) { return ReadIdName(pack) && ReadScrambled(pack, m_strText); }

// The smallest record sizes the tables check counts against.
static_assert(CDataTown::kMinFileSize == 18);
// 4 bytes of id, 2 for each of the two strings and ten LONGs: 4 + 2 + 2 + 40 = 48.
static_assert(CDataCannon::kMinFileSize == 48);
static_assert(CDataSpecialEquip::kMinFileSize == 20);
static_assert(CDataSail::kMinFileSize == 24);
static_assert(CDataFigureHead::kMinFileSize == 28);
static_assert(CDataWorldMap::kMinFileSize == 38);

bool CDataTextWordRecord::Read(CMemPack& pack, DWORD)
{
    if (!ReadIdNameText(pack)) return false;
    m_wValue = pack.ReadWord();
    // One check after the last field covers the reads before it, which relies on the pack
    // remembering a failure.
    return !pack.IsFailed();
}

bool CDataSkill::Read(CMemPack& pack, DWORD)
{
    if (!ReadIdNameText(pack)) return false;
    m_a = pack.ReadWord();
    m_b = pack.ReadWord();
    m_c = pack.ReadShort();
    m_d = pack.ReadShort();
    m_e = pack.ReadShort();
    m_f = pack.ReadShort();
    return !pack.IsFailed();
}

bool CDataEquipment::Read(CMemPack& pack, DWORD)
{
    if (!ReadIdNameText(pack)) return false;
    m_wKind = pack.ReadWord();
    ReadLongs(pack, m_values);
    return !pack.IsFailed();
}

bool CDataExtraArmor::Read(CMemPack& pack, DWORD)
{
    if (!ReadIdNameText(pack)) return false;
    m_a = pack.ReadShort();
    m_b = pack.ReadShort();
    m_c = pack.ReadLong();
    return !pack.IsFailed();
}

bool CDataShipKind::Read(CMemPack& pack, DWORD)
{
    if (!ReadIdNameText(pack)) return false;
    LONG file[7];
    ReadLongs(pack, file);
    // L5, L6, L7 first, then L1 … L4.
    static constexpr int kOrder[7] = {4, 5, 6, 0, 1, 2, 3};
    // m_values[0] takes file[4] (L5) and m_values[3] takes file[0] (L1). The separate array is
    // needed because the file order differs from the kept order.
    for (int i = 0; i < 7; ++i) m_values[i] = file[kOrder[i]];
    for (float& f : m_factors) f = pack.ReadFloat();
    return !pack.IsFailed();
}

bool CDataDiscovery::Read(CMemPack& pack, DWORD)
{
    if (!ReadIdNameText(pack)) return false;
    m_a = pack.ReadWord();
    m_b = pack.ReadWord();
    m_c = pack.ReadLong();
    m_d = pack.ReadLong();
    m_e = pack.ReadWord();
    return !pack.IsFailed();
}

bool CDataDrink::Read(CMemPack& pack, DWORD)
{
    if (!ReadIdNameText(pack)) return false;
    m_dwValue = pack.ReadWord();
    return !pack.IsFailed();
}

bool CDataEmotion::Read(CMemPack& pack, DWORD)
{
    if (!ReadIdName(pack)) return false;
    m_a = pack.ReadWord();
    m_b = pack.ReadWord();
    const SHORT n = pack.ReadShort();
    // n must be known to be good before it sizes anything.
    if (pack.IsFailed()) return false;
    // Clears codes left from an earlier read, as a count of 0 or less skips the block below.
    m_strCodes.Empty();
    if (n > 0) {
        // Checked before allocating: n = 3 needs 6 bytes left. The largest n, 32767, gives 65534,
        // so the product cannot overflow.
        if (static_cast<DWORD>(n) * 2 > pack.GetRemaining()) return false;
        std::vector<WCHAR> codes(static_cast<std::size_t>(n));
        for (WCHAR& c : codes) c = pack.ReadWord();
        m_strCodes.SetString(codes.data(), n);
    }
    return !pack.IsFailed();
}

bool CDataFieldObject::Read(CMemPack& pack, DWORD)
{
    if (!ReadIdName(pack)) return false;
    m_lValue = pack.ReadShort();
    return !pack.IsFailed();
}

bool CDataDiary::Read(CMemPack& pack, DWORD index)
{
    // The only Read here that uses index; the first entry, index 0, gets id 1.
    m_dwId = index + 1;
    m_dwTextId = pack.ReadDWord();
    m_b = pack.ReadDWord();
    m_c = pack.ReadWord();
    m_d = pack.ReadByte();
    m_e = pack.ReadByte();
    m_f = pack.ReadByte();
    m_g = pack.ReadByte();
    m_h = pack.ReadWord();
    return !pack.IsFailed();
}

bool CDataEquipWeapon::Read(CMemPack& pack, DWORD)
{
    m_dwId = pack.ReadDWord();
    m_a = pack.ReadWord();
    m_b = pack.ReadWord();
    m_c = pack.ReadLong();
    return !pack.IsFailed();
}

bool CDataMap::Read(CMemPack& pack, DWORD)
{
    m_dwId = pack.ReadDWord();
    m_a = pack.ReadWord();
    m_b = pack.ReadWord();
    // Widened to LONG so that the sums below cannot wrap: x = 32000 and w = 1000 give a right edge
    // of 33000, beyond a SHORT.
    const LONG x = pack.ReadShort();
    const LONG y = pack.ReadShort();
    const LONG w = pack.ReadShort();
    const LONG h = pack.ReadShort();
    m_left = x;
    m_top = y;
    m_right = x + w;
    m_bottom = y + h;
    return !pack.IsFailed();
}

bool CDataCommand::Read(CMemPack& pack, DWORD)
{
    if (!ReadIdName(pack)) return false;
    m_a = pack.ReadDWord();
    m_b = pack.ReadDWord();
    const DWORD length = pack.ReadDWord();
    // The length comes from the file, so it is held against the bytes left before it sizes the
    // string.
    if (pack.IsFailed() || length > pack.GetRemaining()) return false;
    std::string bytes(length, '\0');
    if (length && !pack.ReadBytes(bytes.data(), length)) return false;
    // The length is passed explicitly, so a zero byte within the text does not end it.
    m_strCommand.SetString(bytes.data(), static_cast<int>(length));
    return true;
}
