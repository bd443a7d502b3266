/*
 * Reads the block of choices for making a character and turns the player's selections into the
 * records that describe the result. The block starts with a table of 16-bit offsets, one per
 * section, each leading to a count byte and the data after it. SetMakingData accepts a block only
 * after CheckMakingData has walked the sections, and the readers rely on that, since they check no
 * bounds themselves. A CCharaMakeParam holds mostly indexes into the lists, which the getters
 * resolve against the block on each call. InitParam comes first, and ApplyNation or ApplyJob must
 * follow a change of nation or job. The manager also keeps the character list.
 */
#include "startup/charamake.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "common/utf8.h"
#include "data/charalist.h"
#include "data/datacontext.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "startup/startupsession.h"

namespace {

// The record size of each section (0: one value after the count byte, not a
// list; its size is in kValueSize).
constexpr int kRecordSize[CCharaMakeManager::SECTIONS] = {
    1, 1, 6, 6, 6, 0, 0, 0, 0, 0, 2, 2, 1, 2, 8, 8, 6, 6, 6, 6, 5, 5, 0, 28,
};
// Filled exactly where kRecordSize is 0, as the two tables describe the sections together; a
// change to one section's format has to keep them in step.
constexpr int kValueSize[CCharaMakeManager::SECTIONS] = {
    0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0,
};
// What one read copies at most: 512 bytes of records.
constexpr int kMaxColours = 64;
// 18 placements of 28 bytes make 504 bytes; a 19th would pass 512.
constexpr int kMaxPlacements = 18;
// 85 records of 6 bytes make 510 bytes.
constexpr int kMaxRecordsOfAKey = 85;

// Little-endian, put together byte by byte, because a record starts after a count byte and may lie
// at an odd address. The bytes 34 12 give 0x1234.
WORD Le16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD Le32(const BYTE* p)
{
    // Each byte is widened before the shift; as a plain int, a high byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}
float LeFloat(const BYTE* p)
{
    const DWORD bits = Le32(p);
    float value = 0.0f;
    // Copying the bits reinterprets them as a float without a pointer cast, which the aliasing
    // rules would not allow.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The key of a record for the per-key limit: the 16-bit first field of
// sections 2 to 4, the first two bytes of sections 16 to 19.
DWORD RecordKey(int section, const BYTE* record)
{
    if (section >= 2 && section <= 4) return Le16(record);
    return static_cast<DWORD>(record[0]) | (static_cast<DWORD>(record[1]) << 8);
}

// An index outside the list gives the first entry, so a selection left over from a longer list
// still resolves. The list must not be empty, which callers test first. The reference points into
// the list, so callers with a local list return a copy.
template <class T>
const T& Pick(const std::vector<T>& list, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)]
                                                                       : list.front();
}

}  // namespace

// ---- the character being made ---------------------------------------------------

std::vector<CCharaMakeSkill> CCharaMakeParam::GetAllSkills() const
{
    // Job skills come before nation skills, and empty slots are skipped. The job slots can have
    // gaps, so stopping at the first empty one would lose skills.
    std::vector<CCharaMakeSkill> out;
    for (const CCharaMakeSkill& s : m_jobSkills)
        if (s.nSkillId != 0 && s.nValue != 0) out.push_back(s);
    for (const CCharaMakeSkill& s : m_nationSkills)
        if (s.nSkillId != 0 && s.nValue != 0) out.push_back(s);
    return out;
}

// The item's own kind picks the slot, replacing what was there; an item of any other kind changes
// nothing.
void CCharaMakeParam::SetEquipmentItem(LONG itemId)
{
    switch (GetItemKind(itemId)) {
    case 0: m_nEquipment[EQUIP_KIND0] = itemId; break;
    case 1: m_nEquipment[EQUIP_KIND1] = itemId; break;
    case 2: m_nEquipment[EQUIP_KIND2] = itemId; break;
    case 3: m_nEquipment[EQUIP_KIND3] = itemId; break;
    default: break;
    }
}

void CCharaMakeParam::CopyEquipment(const CCharaMakeParam& other)
{
    std::copy(std::begin(other.m_nEquipment), std::end(other.m_nEquipment), std::begin(m_nEquipment));
}

// ---- request state and characters -------------------------------------------------

CCharaMakeManager::~CCharaMakeManager() = default;

void CCharaMakeManager::SetCreateResult(BOOL failed, LONG value)
{
    Finish(REQUEST_CREATE, failed, value);
    // A failure leaves the value of an earlier success in place here and passes the new one to
    // Finish alone.
    if (!failed) m_nResultValue = value;
}

// Entries with id 0 are empty slots and are left out, the rest keep their order. The first pass
// counts so that the array is sized once; both passes must use the same test, or the slots would
// not match the size.
void CCharaMakeManager::CopyCharacterList(const CArray<CGameCharacterInfo>& answer)
{
    INT_PTR kept = 0;
    for (INT_PTR i = 0; i < answer.GetSize(); ++i)
        if (answer[i].dwCharaID != 0) ++kept;
    // The growth step is an eighth of the size within 4 to 1024: 10 characters give 1, raised to
    // 4, and 80 give 10.
    m_characters.SetSize(kept, std::clamp<INT_PTR>(kept / 8, 4, 1024));
    INT_PTR slot = 0;
    for (INT_PTR i = 0; i < answer.GetSize(); ++i)
        if (answer[i].dwCharaID != 0) m_characters[slot++] = answer[i];
}

int CCharaMakeManager::RemoveCharacter(DWORD id)
{
    for (INT_PTR i = 0; i < m_characters.GetSize(); ++i)
        if (m_characters[i].dwCharaID == id) {
            // Returning at once matters, as RemoveAt shifts the later entries down and the loop's
            // index would skip one.
            m_characters.RemoveAt(i);
            return 1;
        }
    return 0;
}

// The pointer leads into m_characters and holds until the list is copied anew or a character is
// removed.
const CGameCharacterInfo* CCharaMakeManager::FindCharacter(DWORD id) const
{
    for (INT_PTR i = 0; i < m_characters.GetSize(); ++i)
        if (m_characters[i].dwCharaID == id) return &m_characters[i];
    return nullptr;
}

// ---- the making data ----------------------------------------------------------------

BOOL CCharaMakeManager::CheckMakingData(const BYTE* bytes, DWORD size)
{
    // The offset table must fit before any offset is read from it.
    if (!bytes || size < 2 * SECTIONS || size > MAX_BLOCK) return FALSE;
    for (int i = 0; i < SECTIONS; ++i) {
        const DWORD offset = Le16(bytes + 2 * static_cast<std::ptrdiff_t>(i));
        if (offset + 1 > size) return FALSE;
        const int count = bytes[offset];
        // A single value has its own size, and its count byte says nothing about length.
        if (kRecordSize[i] == 0) {
            if (offset + 1 + kValueSize[i] > size) return FALSE;
            continue;
        }
        // The count byte, then all records, must end inside the block: an offset of 100 with 3
        // records of 6 bytes needs 100 + 1 + 18 = 119 bytes.
        if (offset + 1 + DWORD(count) * DWORD(kRecordSize[i]) > size) return FALSE;
        // The styles, the two colour lists and the placements are read by
        // their first entry and by index: they must hold something.
        if ((i == 10 || i == 14 || i == 15 || i == 23) && count == 0) return FALSE;
        if ((i == 14 || i == 15) && count > kMaxColours) return FALSE;
        if (i == 23 && count > kMaxPlacements) return FALSE;
        // In these sections the records are picked by key, so the copy limit applies to the
        // records sharing one key and not to the whole section. The count is a byte, which bounds
        // the double loop at 255 by 255.
        const bool keyed = (i >= 2 && i <= 4) || (i >= 16 && i <= 19);
        if (!keyed) continue;
        const BYTE* records = bytes + offset + 1;
        for (int a = 0; a < count; ++a) {
            const DWORD key = RecordKey(i, records + static_cast<std::ptrdiff_t>(a) * kRecordSize[i]);
            int same = 0;
            for (int b = 0; b < count; ++b)
                if (RecordKey(i, records + static_cast<std::ptrdiff_t>(b) * kRecordSize[i]) == key) ++same;
            if (same > kMaxRecordsOfAKey) return FALSE;
        }
    }
    return TRUE;
}

BOOL CCharaMakeManager::SetMakingData(DWORD size, const BYTE* bytes)
{
    // A refused block leaves the earlier one in use; an accepted one is copied, so the caller
    // keeps its buffer.
    if (!CheckMakingData(bytes, size)) return FALSE;
    m_making.assign(bytes, bytes + size);
    return TRUE;
}

// Returns the first byte after the count. Without a block, or for a bad index, the count is 0 and
// the pointer null, so loops over the count do not touch it. The pointer is valid until the next
// SetMakingData.
const BYTE* CCharaMakeManager::Section(int index, int* count) const
{
    *count = 0;
    if (m_making.empty() || index < 0 || index >= SECTIONS) return nullptr;
    const BYTE* block = m_making.data();
    const BYTE* at = block + Le16(block + 2 * static_cast<std::ptrdiff_t>(index));
    *count = at[0];
    return at + 1;
}

int CCharaMakeManager::GetNationList(std::vector<BYTE>& out) const
{
    out.clear();
    int n = 0;
    const BYTE* r = Section(0, &n);
    for (std::ptrdiff_t i = 0; i < n; ++i) out.push_back(r[i]);
    return static_cast<int>(out.size());
}

int CCharaMakeManager::GetJobList(std::vector<BYTE>& out) const
{
    out.clear();
    int n = 0;
    const BYTE* r = Section(1, &n);
    for (std::ptrdiff_t i = 0; i < n; ++i) out.push_back(r[i]);
    return static_cast<int>(out.size());
}

int CCharaMakeManager::GetStyleList(std::vector<CCharaMakeStyle>& out) const
{
    out.clear();
    int n = 0;
    const BYTE* r = Section(10, &n);
    for (std::ptrdiff_t i = 0; i < n; ++i) out.push_back(CCharaMakeStyle{r[2 * i], r[2 * i + 1]});
    return static_cast<int>(out.size());
}

BYTE CCharaMakeManager::GetBodyTypeOf(int index) const
{
    std::vector<CCharaMakeStyle> styles;
    // Empty only while no block is loaded, since the check refuses a block without styles.
    if (GetStyleList(styles) == 0) return 0;
    return Pick(styles, index).byBodyType;
}

BYTE CCharaMakeManager::GetBodyType(const CCharaMakeParam& param) const
{
    return GetBodyTypeOf(param.GetSelection(CCharaMakeParam::SEL_STYLE));
}

// The style selection decides both this id and the body type, so changing it also changes which
// part 2 types, part 1 variants and equipment match.
BYTE CCharaMakeManager::GetBodyPartId(const CCharaMakeParam& param) const
{
    std::vector<CCharaMakeStyle> styles;
    if (GetStyleList(styles) == 0) return 0;
    return Pick(styles, param.GetSelection(CCharaMakeParam::SEL_STYLE)).byPart0;
}

// The largest number of records sharing one key, an upper bound for the length of GetPart2TypeList
// whatever the style. Keys 1, 1, 2 give 2. The mask keeps the index inside the 128 counters; keys
// that differ in the top bit are counted together, which can raise the result but not lower it.
int CCharaMakeManager::GetPart2TypeCount() const
{
    int n = 0;
    const BYTE* r = Section(11, &n);
    int counters[128] = {};
    int most = 0;
    for (std::ptrdiff_t i = 0; i < n; ++i) most = std::max(most, ++counters[r[2 * i] & 0x7F]);
    return most;
}

int CCharaMakeManager::GetPart2TypeList(std::vector<int>& out, const CCharaMakeParam& param) const
{
    out.clear();
    const BYTE key = GetBodyPartId(param);
    int n = 0;
    const BYTE* r = Section(11, &n);
    for (std::ptrdiff_t i = 0; i < n; ++i)
        if (r[2 * i] == key) out.push_back(r[2 * i + 1]);
    return static_cast<int>(out.size());
}

int CCharaMakeManager::GetPart2Type(const CCharaMakeParam& param) const
{
    std::vector<int> list;
    // The check allows this section to be empty, and a style may have no record in it, so 0 stands
    // in before Pick is reached.
    if (GetPart2TypeList(list, param) == 0) return 0;
    return Pick(list, param.GetSelection(CCharaMakeParam::SEL_PART2_TYPE));
}

int CCharaMakeManager::GetPart1GroupCount() const
{
    int n = 0;
    Section(12, &n);
    return n;
}

int CCharaMakeManager::GetPart1GroupList(std::vector<int>& out) const
{
    out.clear();
    int n = 0;
    const BYTE* r = Section(12, &n);
    for (std::ptrdiff_t i = 0; i < n; ++i) out.push_back(r[i]);
    return static_cast<int>(out.size());
}

int CCharaMakeManager::GetPart1Group(const CCharaMakeParam& param) const
{
    std::vector<int> list;
    if (GetPart1GroupList(list) == 0) return 0;
    return Pick(list, param.GetSelection(CCharaMakeParam::SEL_PART1_GROUP));
}

// Groups the records by the lowest bit of the body type and returns the larger group: types 0, 0,
// 1 give 2. GetPart1VariantList compares the whole byte instead.
int CCharaMakeManager::GetPart1VariantCount() const
{
    int n = 0;
    const BYTE* r = Section(13, &n);
    int even = 0, odd = 0;
    for (std::ptrdiff_t i = 0; i < n; ++i) ++((r[2 * i] & 1) ? odd : even);
    return std::max(even, odd);
}

int CCharaMakeManager::GetPart1VariantList(std::vector<int>& out, const CCharaMakeParam& param) const
{
    out.clear();
    const BYTE key = GetBodyType(param);
    int n = 0;
    const BYTE* r = Section(13, &n);
    for (std::ptrdiff_t i = 0; i < n; ++i)
        if (r[2 * i] == key) out.push_back(r[2 * i + 1]);
    return static_cast<int>(out.size());
}

int CCharaMakeManager::GetPart1Variant(const CCharaMakeParam& param) const
{
    std::vector<int> list;
    if (GetPart1VariantList(list, param) == 0) return 0;
    return Pick(list, param.GetSelection(CCharaMakeParam::SEL_PART1_VARIANT));
}

int CCharaMakeManager::ColorList(int section, std::vector<CCharaMakeColor>& out) const
{
    out.clear();
    int n = 0;
    const BYTE* r = Section(section, &n);
    for (std::ptrdiff_t i = 0; i < n; ++i)
        out.push_back(CCharaMakeColor{static_cast<LONG>(Le32(r + 8 * i)), static_cast<LONG>(Le32(r + 8 * i + 4))});
    return static_cast<int>(out.size());
}

CCharaMakeColor CCharaMakeManager::PickColor(int section, int index) const
{
    std::vector<CCharaMakeColor> list;
    if (ColorList(section, list) == 0) return CCharaMakeColor{};
    return Pick(list, index);
}

CCharaMakeColor CCharaMakeManager::GetPart0Color(const CCharaMakeParam& param) const
{
    return PickColor(14, param.GetSelection(CCharaMakeParam::SEL_PART0_COLOR));
}

CCharaMakeColor CCharaMakeManager::GetPart2Color(const CCharaMakeParam& param) const
{
    return PickColor(15, param.GetSelection(CCharaMakeParam::SEL_PART2_COLOR));
}

// Records are job, index and value, 16 bits each, and the first match wins. A result of 0 means
// either no record or a stored 0.
int CCharaMakeManager::FindJobParam(int job, int index) const
{
    int n = 0;
    const BYTE* r = Section(2, &n);
    for (int i = 0; i < n; ++i, r += 6)
        if (Le16(r) == job && Le16(r + 2) == index) return Le16(r + 4);
    return 0;
}

// Nation records count whatever their value, job records only with a value other than 0. The slot
// limits of ApplyNation and ApplyJob do not cap the sum.
int CCharaMakeManager::CountSkillsOf(int nation, int job) const
{
    int count = 0;
    int n = 0;
    const BYTE* r = Section(3, &n);
    for (int i = 0; i < n; ++i, r += 6)
        if (Le16(r) == nation) ++count;
    r = Section(4, &n);
    for (int i = 0; i < n; ++i, r += 6)
        if (Le16(r) == job && Le16(r + 4) != 0) ++count;
    return count;
}

// Groups 0 to 3 map to sections 16 to 19, and another group gives an empty list. A record is a job
// byte, a body type byte and a four-byte item id; both bytes must match the param.
int CCharaMakeManager::GetEquipCandidates(std::vector<LONG>& out, const CCharaMakeParam& param, int group) const
{
    out.clear();
    if (group < 0 || group > 3) return 0;
    const BYTE body = GetBodyType(param);
    int n = 0;
    const BYTE* r = Section(16 + group, &n);
    for (int i = 0; i < n; ++i, r += 6)
        if (r[0] == param.GetJob() && r[1] == body) out.push_back(static_cast<LONG>(Le32(r + 2)));
    return static_cast<int>(out.size());
}

LONG CCharaMakeManager::GetGivenItem() const
{
    int n = 0;
    const BYTE* r = Section(22, &n);
    // The section's first byte is no record count: the item is the word
    // after it whatever that byte holds (the block check keeps the word
    // inside the block).
    return r ? static_cast<LONG>(Le32(r)) : 0;
}

int CCharaMakeManager::GetBodyPlacements(std::vector<CCharaMakePos>& out) const
{
    out.clear();
    int n = 0;
    const BYTE* r = Section(23, &n);
    // 28 bytes are the index (0 to 3), three position floats (4 to 15) and three direction floats
    // (16 to 27).
    for (int i = 0; i < n; ++i, r += 28) {
        CCharaMakePos pos;
        pos.nIndex = static_cast<LONG>(Le32(r));
        for (std::ptrdiff_t k = 0; k < 3; ++k) {
            pos.fPos[k] = LeFloat(r + 4 + 4 * k);
            pos.fDir[k] = LeFloat(r + 16 + 4 * k);
        }
        out.push_back(pos);
    }
    return static_cast<int>(out.size());
}

// ---- filling the param --------------------------------------------------------------

void CCharaMakeManager::InitParam(CCharaMakeParam& param) const
{
    // Without a block the param stays as it was; otherwise everything in it is reset.
    if (!HasMakingData()) return;
    param = CCharaMakeParam();
    std::vector<BYTE> ids;
    if (GetNationList(ids) > 0) param.SetNation(ids.front());
    if (GetJobList(ids) > 0) param.SetJob(ids.front());
    // Both calls read the nation and job set just above, so they must come after them.
    ApplyNation(param);
    ApplyJob(param);
    for (int slot = 0; slot < CCharaMakeParam::SELECTIONS; ++slot) param.SetSelection(slot, 0);
    ClearEquipment(param);
}

// The old skills are cleared first, as the new nation may have fewer. Records with value 0 are
// skipped without using a slot, so the filled slots have no gaps, and records beyond the last slot
// are dropped.
void CCharaMakeManager::ApplyNation(CCharaMakeParam& param) const
{
    for (CCharaMakeSkill& s : param.m_nationSkills) s = CCharaMakeSkill{};
    int n = 0;
    const BYTE* r = Section(3, &n);
    int slot = 0;
    for (int i = 0; i < n && slot < CCharaMakeParam::NATION_SKILLS; ++i, r += 6) {
        if (Le16(r) != param.GetNation() || Le16(r + 4) == 0) continue;
        param.m_nationSkills[slot++] = CCharaMakeSkill{Le16(r + 2), Le16(r + 4)};
    }
}

void CCharaMakeManager::ApplyJob(CCharaMakeParam& param) const
{
    for (WORD& v : param.m_wJobParam) v = 0;
    int n = 0;
    const BYTE* r = Section(2, &n);
    for (int i = 0; i < n; ++i, r += 6) {
        // The block check looks at sizes and not at contents, so the index is tested before it is
        // used. If an index occurs twice the later value stays, unless it is 0.
        const WORD index = Le16(r + 2), value = Le16(r + 4);
        if (Le16(r) == param.GetJob() && value != 0 && index < CCharaMakeParam::JOB_PARAMS)
            param.m_wJobParam[index] = value;
    }
    for (CCharaMakeSkill& s : param.m_jobSkills) s = CCharaMakeSkill{};
    r = Section(4, &n);
    int nth = 0;
    for (int i = 0; i < n && nth < CCharaMakeParam::JOB_SKILLS; ++i, r += 6) {
        if (Le16(r) != param.GetJob()) continue;
        if (Le16(r + 4) != 0) param.m_jobSkills[nth] = CCharaMakeSkill{Le16(r + 2), Le16(r + 4)};
        // The slot advances for a record with value 0 too, which keeps each skill at its position
        // within the job: values 5, 0, 7 fill slots 0 and 2 and leave slot 1 empty.
        ++nth;
    }
}

void CCharaMakeManager::ClearEquipment(CCharaMakeParam& param)
{
    for (LONG& item : param.m_nEquipment) item = 0;
}

void CCharaMakeManager::BuildAppearancePack(const CCharaMakeParam& param, BYTE pack[16]) const
{
    std::memset(pack, 0, 16);
    // Three bytes, highest first, with the top byte of the value dropped: 0x00123456 is written as
    // 12 34 56.
    auto colour = [](BYTE* at, LONG value) {
        at[0] = static_cast<BYTE>((value >> 16) & 0xFF);
        at[1] = static_cast<BYTE>((value >> 8) & 0xFF);
        at[2] = static_cast<BYTE>(value & 0xFF);
    };
    const CCharaMakeColor part0 = GetPart0Color(param), part2 = GetPart2Color(param);
    // The layout fills all 16 bytes: the part id, two colours of part 0, three single bytes from 7
    // to 9, and two colours of part 2.
    pack[0] = GetBodyPartId(param);
    colour(pack + 1, part0.nColor1);
    colour(pack + 4, part0.nColor2);
    pack[7] = static_cast<BYTE>(GetPart1Group(param));
    pack[8] = static_cast<BYTE>(GetPart1Variant(param));
    pack[9] = static_cast<BYTE>(GetPart2Type(param));
    colour(pack + 10, part2.nColor1);
    colour(pack + 13, part2.nColor2);
}

void CCharaMakeManager::BuildMakeRecord(SCharaCreateRecord& record, const CCharaMakeParam& param) const
{
    record = SCharaCreateRecord();
    // At most 63 UTF-8 bytes and the terminator fit the record's name.
    CStringA utf8;
    EncodeUtf8(param.GetName().GetString(), utf8);
    CString name = param.GetName();
    // Characters take different numbers of bytes, so the name is cut one at a time and encoded
    // again. Thirty characters of three bytes make 90 and are cut to 21, exactly 63. Cutting the
    // bytes directly could split a character.
    while (utf8.GetLength() > 63 && !name.IsEmpty()) {
        name = name.Left(name.GetLength() - 1);
        EncodeUtf8(name.GetString(), utf8);
    }
    record.strName = name;
    record.byAttr1 = GetBodyType(param);
    record.byAttr2 = static_cast<BYTE>(param.GetNation() & 0xFF);
    record.wValue = param.GetJob();
    BuildAppearancePack(param, record.byAppearance);
    record.dwValues[0] = static_cast<DWORD>(param.GetEquipment(CCharaMakeParam::EQUIP_KIND0));
    record.dwValues[1] = static_cast<DWORD>(param.GetEquipment(CCharaMakeParam::EQUIP_KIND1));
    // The items go out in the order of kinds 0, 1, 3, 2, so the last two are crossed on purpose of
    // the layout; the given item is not part of these values.
    record.dwValues[2] = static_cast<DWORD>(param.GetEquipment(CCharaMakeParam::EQUIP_KIND3));
    record.dwValues[3] = static_cast<DWORD>(param.GetEquipment(CCharaMakeParam::EQUIP_KIND2));
}

// Goes through the same pack as BuildMakeRecord, so the look and the record agree for one param.
void CCharaMakeManager::MakeAppearance(SCharaAppearance& out, const CCharaMakeParam& param) const
{
    BYTE pack[16];
    BuildAppearancePack(param, pack);
    out.Unpack(pack);
}

void CCharaMakeManager::MakeEquipAppearance(SLookEntry out[6], const CCharaMakeParam& param)
{
    // All six entries are reset first, so parts without an item hold the default, as does part 5,
    // which no slot maps to.
    for (int i = 0; i < 6; ++i) out[i] = SLookEntry{};
    const CStartupSession& session = GetStartupSession();
    // Kind-0, kind-1, kind-3, kind-2 and the given item to parts 0, 1, 3, 2, 4.
    static constexpr int kPartOfSlot[CCharaMakeParam::EQUIPMENT] = {0, 1, 3, 2, 4};
    for (int slot = 0; slot < CCharaMakeParam::EQUIPMENT; ++slot) {
        const LONG item = param.GetEquipment(slot);
        if (item == 0) continue;
        const int part = session.GetItemAppearancePart(item);
        // The number 255 is stored as 0. As an example, an item in slot 2 goes to entry 3.
        out[kPartOfSlot[slot]].wNumber = static_cast<WORD>(part == 255 ? 0 : part);
    }
}

// The id is passed on only if the game core and its own character exist; the session is marked in
// either case.
void CCharaMakeManager::OnEnterGame(DWORD characterId)
{
    if (CGameCore* core = CDataContext::Current().GetGameCore())
        if (CCoreCharacter* own = core->GetMyCharacter()) own->SetId(static_cast<int>(characterId));
    GetStartupSession().MarkCharacterInGame();
}
