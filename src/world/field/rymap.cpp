/*
 * Loads the world map's fields from four data files and keeps track of the current and previous
 * field. The field file must come first, since it creates the records; the other three only attach
 * paths, sounds, town map elements and sea areas to fields already present. The list owns the
 * records, while the id map and the place pointers merely refer to them, so Clear has to drop them
 * all together. Sound and query methods work on the current field and give a neutral answer
 * without one; most state setters look their field up by id.
 */
#include "world/field/rymap.h"

#include <cstring>
#include <new>

#include "data/datapath.h"
#include "data/datatable.h"
#include "data/gamecore.h"
#include "data/mempack.h"
#include "settings/options.h"

namespace {

// Data files of the map.
enum : unsigned {
    FILE_FIELDS = 3,
    FILE_SEA_AREAS = 17,
    FILE_PATHS_AND_SOUNDS = 25,
    FILE_TOWN_MAPS = 27,
};

// The fewest bytes a field record takes: an empty name (one zero unit), four
// numbers, three empty texts and fourteen numbers.
constexpr DWORD kMinFieldRecord = 2 + 4 * 4 + 3 + 14 * 4;

// count records of at least minSize bytes fit in what is left.
bool CountFits(const CMemPack& pack, LONG count, DWORD minSize)
{
    // With 100 bytes left and a minimum of 16, a count of 6 passes (96) and 7 does not (112). For
    // records with texts this is only a lower bound, so their readers still have to test for
    // failure.
    return count >= 0 && static_cast<unsigned long long>(count) * minSize <= pack.GetRemaining();
}

CString ToCString(const std::u16string& text) { return CString(text.data(), static_cast<int>(text.size())); }

}  // namespace

// Class 2 takes whatever the first two tests leave: kinds 2, 9 and 10, and also negative or larger
// ones.
int CRyField::GetKindClass() const
{
    if (kind == 0 || (kind >= 6 && kind <= 8)) return 0;
    if (kind == 1 || (kind >= 3 && kind <= 5)) return 1;
    return 2;
}

// ---- loading -----------------------------------------------------------------

bool CRyMap::Load()
{
    // Only the place is reset. Fields of an earlier load stay listed and new ones are added to
    // them, so a reload needs Clear first.
    ResetPlace();
    return LoadFields() && LoadPathsAndSounds() && LoadTownMaps() && LoadSeaAreas();
}

namespace {

// Opens data file number with the reader's open operation and hands the
// content to read; false when the path, the file or the read fails.
template <class ReadFn>
bool ReadDataFile(unsigned number, bool (CMemPackReadFile::*open)(const std::string&), ReadFn read)
{
    // The reader is local and its content goes with it, so a read function must copy whatever the
    // map is to keep.
    std::string path;
    CMemPackReadFile pack;
    return GetDataFilePath(number, path) && (pack.*open)(path) && read(pack);
}

}  // namespace

bool CRyMap::LoadFields()
{
    return ReadDataFile(FILE_FIELDS, &CMemPackReadFile::OpenLocalizedFile,
                        [this](CMemPack& p) { return ReadFields(p); });
}

bool CRyMap::LoadPathsAndSounds()
{
    return ReadDataFile(FILE_PATHS_AND_SOUNDS, &CMemPackReadFile::OpenPackedFile,
                        [this](CMemPack& p) { return ReadPathsAndSounds(p); });
}

bool CRyMap::LoadTownMaps()
{
    return ReadDataFile(FILE_TOWN_MAPS, &CMemPackReadFile::OpenPackedFile,
                        [this](CMemPack& p) { return ReadTownMaps(p); });
}

bool CRyMap::LoadSeaAreas()
{
    // Sea areas are found by offsets from the start of the file, so this reader gets the whole
    // buffer rather than a position in a pack.
    return ReadDataFile(FILE_SEA_AREAS, &CMemPackReadFile::OpenPlainFile,
                        [this](CMemPackReadFile& p) { return ReadSeaAreas(p.GetData(), p.GetSize()); });
}

bool CRyMap::ReadFields(CMemPack& pack)
{
    const LONG count = pack.ReadLong();
    // A record takes at least 2 + 16 + 3 + 56 = 77 bytes, so a count of 100 is refused with fewer
    // than 7700 bytes left.
    if (pack.IsFailed() || !CountFits(pack, count, kMinFieldRecord)) return false;
    for (LONG i = 0; i < count; ++i) {
        // Held by a unique_ptr so that each early return frees the half-read record. Records
        // finished before a failure stay in the list.
        auto field = std::make_unique<CRyField>();
        std::u16string name;
        if (!pack.ReadDecodeString(name)) return false;
        field->name = ToCString(name);
        field->kind = pack.ReadLong();
        field->id = pack.ReadLong();
        field->keptA = pack.ReadDWord();
        field->townId = pack.ReadLong();
        for (std::string& text : field->texts)
            if (!pack.ReadStringA(text)) return false;
        field->groundSetNumber = pack.ReadLong();
        field->keptC = pack.ReadDWord();
        field->townMap.imageNumber = pack.ReadDWord();
        field->townMap.rotated = pack.ReadLong();
        field->townMap.originX = pack.ReadLong();
        field->townMap.originZ = pack.ReadLong();
        field->townMap.unitsPerPixel = pack.ReadLong();
        field->musicNumber = pack.ReadDWord();
        field->musicVolumePercent = pack.ReadDWord();
        field->soundBankIndex = pack.ReadDWord();
        field->soundBankGroup = pack.ReadDWord();
        field->soundBankGroupIndex = pack.ReadDWord();
        field->mapAreaId = pack.ReadDWord();
        field->keptB = pack.ReadDWord();
        // One test covers the numbers read above, relying on the pack's failure flag staying set;
        // no record with missing values gets into the list.
        if (pack.IsFailed()) return false;
        // From here the list owns the record and the map holds a plain pointer. Clear deletes
        // through the list, so a record displaced from the map is still freed.
        CRyField* record = field.release();
        // A later record with the same id takes the map entry; both stay listed.
        m_fieldMap.SetAt(record->id, record);
        m_fieldList.AddTail(record);
    }
    return true;
}

bool CRyMap::ReadPathsAndSounds(CMemPack& pack)
{
    // The first word is read only to step over it.
    pack.ReadDWord();
    // Section 1: seagull paths. An id of 0 or one that names no field ends it
    // (the file carries no lengths to skip an unknown field's data by).
    for (;;) {
        const LONG id = pack.ReadLong();
        if (pack.IsFailed()) return false;
        CRyField* field = id != 0 ? FindField(id) : nullptr;
        if (!field) break;
        const LONG paths = pack.ReadLong();
        // Each path takes at least its own 4-byte point count, which bounds the array size before
        // SetSize allocates it.
        if (pack.IsFailed() || (paths > 0 && !CountFits(pack, paths, 4))) return false;
        // Nothing follows a count of zero or less, so the next id comes straight after it.
        if (paths <= 0) continue;
        field->seagullPaths.SetSize(paths);
        for (LONG j = 0; j < paths; ++j) {
            const LONG points = pack.ReadLong();
            if (pack.IsFailed() || (points > 0 && !CountFits(pack, points, 12))) return false;
            // A path without points leaves an empty entry at its index, so the paths after it keep
            // their numbers.
            if (points <= 0) continue;
            CSeagullPathPoints loop;
            // One slot more than the file has points, for closing the loop: 4 points make 5
            // entries, and entry 4 repeats entry 0. The check above has already secured 12 bytes
            // for each point.
            loop.SetSize(static_cast<INT_PTR>(points) + 1);
            for (LONG k = 0; k < points; ++k) {
                CPosition3D& p = loop[k];
                p.x = pack.ReadFloat();
                p.y = pack.ReadFloat();
                p.z = pack.ReadFloat();
                p.w = 1.0f;
            }
            loop[points] = loop[0];
            field->seagullPaths[j] = loop;
        }
    }
    // Section 2: life sounds; an id of 0 or one that names no field ends the
    // reading.
    for (;;) {
        const LONG id = pack.ReadLong();
        if (pack.IsFailed()) return false;
        CRyField* field = id != 0 ? FindField(id) : nullptr;
        if (!field) return true;
        const LONG count = pack.ReadLong();
        if (pack.IsFailed() || (count > 0 && !CountFits(pack, count, 16))) return false;
        if (count <= 0) continue;
        // A later record for the same field replaces its earlier sounds, as the array is resized
        // and every entry rewritten.
        field->lifeSounds.SetSize(count);
        for (LONG k = 0; k < count; ++k) {
            SLifeSound& s = field->lifeSounds[k];
            s.x = pack.ReadFloat();
            s.y = pack.ReadFloat();
            s.z = pack.ReadFloat();
            s.kind = pack.ReadLong();
        }
        if (pack.IsFailed()) return false;
    }
}

bool CRyMap::ReadTownMaps(CMemPack& pack)
{
    const LONG records = pack.ReadLong();
    if (pack.IsFailed()) return false;
    for (LONG i = 0; i < records; ++i) {
        const LONG townId = pack.ReadLong();
        if (pack.IsFailed()) return false;
        // A town id of 0 ends the reading successfully, even when the record count promises more.
        if (townId == 0) return true;
        CRyField* town = nullptr;
        for (POSITION pos = m_fieldList.GetHeadPosition(); pos && !town;) {
            CRyField* field = m_fieldList.GetNext(pos);
            // Matched by town id among kind 1 fields, not by field id; the first such field in
            // file order gets the elements.
            if (field->kind == 1 && field->townId == townId) town = field;
        }
        // Without a town field the record's elements cannot be skipped.
        if (!town) return true;
        const LONG count = pack.ReadLong();
        if (pack.IsFailed() || (count > 0 && !CountFits(pack, count, 16))) return false;
        if (count <= 0) continue;
        CRyTownMapArray& elements = town->townMap.elements;
        elements.SetSize(count);
        for (LONG k = 0; k < count; ++k) {
            const LONG id = pack.ReadLong();
            const LONG x = pack.ReadLong();
            const LONG y = pack.ReadLong();
            const LONG r = pack.ReadLong();
            elements[k] = CRyTownMapElement(id, x, y, r);
        }
        if (pack.IsFailed()) return false;
    }
    return true;
}

bool CRyMap::ReadSeaAreas(const BYTE* file, DWORD size)
{
    CMemPack pack(file, size);
    const LONG count = pack.ReadLong();
    // The ids and the (offset, size) pairs must lie in the file before any
    // block is read.
    if (pack.IsFailed() || count <= 0 || !CountFits(pack, count, 12)) return false;
    std::vector<LONG> ids(static_cast<std::size_t>(count));
    for (LONG& id : ids) id = pack.ReadLong();
    struct Place {
        DWORD offset, size;
    };
    std::vector<Place> places(static_cast<std::size_t>(count));
    for (Place& p : places) {
        p.offset = pack.ReadDWord();
        p.size = pack.ReadDWord();
        // The offset is tested first so the subtraction cannot wrap: in a 1000-byte file, a block
        // at 900 may have at most 100 bytes.
        if (p.offset > size || p.size > size - p.offset) return false;
    }
    if (pack.IsFailed()) return false;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        CRyField* field = FindField(ids[i]);
        // An unknown id costs only its own block here, because every block has its own offset; the
        // sequential files have to stop at one.
        if (!field) continue;
        const Place& p = places[i];
        // A block must hold its header and the cells it says it has.
        if (p.size < 24) continue;
        LONG wh[2];
        // The two cell counts sit at bytes 16 and 20 of the 24-byte header, and each cell takes 20
        // bytes: 10 by 8 cells need 24 + 1600 = 1624 bytes. A block too small for its cells is
        // passed over without failing the load.
        std::memcpy(wh, file + p.offset + 16, sizeof wh);
        if (wh[0] < 0 || wh[1] < 0 ||
            static_cast<unsigned long long>(wh[0]) * static_cast<unsigned long long>(wh[1]) * 20 > p.size - 24)
            continue;
        auto block = std::unique_ptr<CSeaAreaBlock>(new (std::nothrow) CSeaAreaBlock());
        if (!block) return false;
        // The copy includes the header, so offsets within the block stay as they were in the file.
        block->assign(file + p.offset, file + p.offset + p.size);
        field->seaArea = std::move(block);
    }
    return true;
}

void CRyMap::ResetPlace()
{
    m_pCurrent = nullptr;
    m_pPrevious = nullptr;
    m_nDestinationId = 0;
    m_byDestinationMode = 0;
}

void CRyMap::Clear()
{
    // The current and previous pointers are dropped before the records they point to are deleted.
    ResetPlace();
    while (!m_fieldList.IsEmpty()) delete m_fieldList.RemoveHead();
    // The map's pointers are stale once the list is emptied, so no lookup may come between the two
    // steps.
    m_fieldMap.RemoveAll();
}

// ---- place ---------------------------------------------------------------------

CRyField* CRyMap::FindField(int id) const
{
    CRyField* field = nullptr;
    return m_fieldMap.Lookup(id, field) ? field : nullptr;
}

bool CRyMap::GetKeyText(LONG key, CString& text) const
{
    const CRyField* field = FindField(int(key));
    // For an unknown key the caller's text is left as it was.
    if (!field) return false;
    text = field->name;
    return true;
}

bool CRyMap::SetCurrentField(int id)
{
    // The previous field moves on even when the new id is unknown; the current one is then null.
    // Setting the same field twice makes both pointers equal, which IsSeaToSeaChange does not
    // count as a change.
    m_pPrevious = m_pCurrent;
    m_pCurrent = FindField(id);
    return m_pCurrent != nullptr;
}

void CRyMap::SetTownState(int id, LONG nationId, BYTE state, LONG secondNationId)
{
    if (CRyField* field = FindField(id)) {
        field->townNationId = nationId;
        field->townState = state;
        field->townSecondNationId = secondNationId;
    }
}

void CRyMap::SetAreaNations(LONG nationId, LONG secondNationId)
{
    // Works on the current field only and, unlike SetTownState, leaves the town state alone.
    if (!m_pCurrent) return;
    m_pCurrent->townNationId = nationId;
    m_pCurrent->townSecondNationId = secondNationId;
}

void CRyMap::SetSeaState(int id, LONG a, LONG b)
{
    if (CRyField* field = FindField(id)) {
        field->seaStateA = a;
        field->seaStateB = b;
    }
}

void CRyMap::SetDestination(int id, BYTE serverMode)
{
    m_nDestinationId = id;
    // Server mode 0 is stored as 2, 1 as 1 and anything else as 0, the value ResetPlace also sets.
    // The id is not looked up here.
    m_byDestinationMode = serverMode == 0 ? 2 : serverMode == 1 ? 1 : 0;
}

// ---- sound -----------------------------------------------------------------------

int CRyMap::PlayAreaBgm(BOOL seaBattle, BOOL second)
{
    // Having no current field counts as success; only a kind above 10 returns 0. This method just
    // selects banks, by group and index for field kinds and by a single index for town kinds,
    // while PlayFieldBgm and CrossFadeFieldBgm ask for the music.
    if (!m_pCurrent) return 1;
    CSoundSystem& sound = GetSoundSystem();
    switch (m_pCurrent->kind) {
    case 0: sound.SelectSeaBanks(seaBattle); break;
    case 1:
    case 2:
    case 6:
        sound.SelectFieldBanks(static_cast<int>(m_pCurrent->soundBankGroup),
                               static_cast<int>(m_pCurrent->soundBankGroupIndex), second);
        break;
    case 3:
    case 4:
    case 5:
    case 7:
    case 8:
    case 9: sound.SelectTownBanks(static_cast<int>(m_pCurrent->soundBankIndex), second); break;
    // Kind 10 uses fixed banks and ignores both the field's own bank numbers and the second flag.
    case 10: sound.SelectFieldBanks(2, 2, FALSE); break;
    default:
        if (m_pCurrent->kind > 10) return 0;
        // A negative kind selects nothing.
        break;
    }
    return 1;
}

void CRyMap::PlayFieldBgm() { GetSoundSystem().PlayBgm(static_cast<int>(GetBgmNumber()), GetBgmVolume()); }

void CRyMap::CrossFadeFieldBgm()
{
    GetSoundSystem().PlayBgmCrossFade(static_cast<int>(GetBgmNumber()), GetBgmVolume());
}

// ---- queries ----------------------------------------------------------------------

float CRyMap::GetBgmVolume() const
{
    // Turns a percentage into a fraction, so 80 gives 0.8; without a current field the volume is
    // 0.
    return m_pCurrent ? static_cast<float>(m_pCurrent->musicVolumePercent * 0.01) : 0.0f;
}

const CRyTownMap& CRyMap::GetTownMap() const
{
    // A static empty map gives the returned reference something lasting to refer to when there is
    // no current field.
    static const CRyTownMap empty;
    return m_pCurrent ? m_pCurrent->townMap : empty;
}

const std::unique_ptr<CSeaAreaBlock>& CRyMap::GetSeaAreaHolder() const
{
    // Serves the same purpose for the holder. The result can also be empty with a current field,
    // if no sea area was loaded for it, so callers must test it.
    static const std::unique_ptr<CSeaAreaBlock> none;
    return m_pCurrent ? m_pCurrent->seaArea : none;
}

CString CRyMap::GetTownName(const CDataTownTable& towns) const
{
    // Only kinds 1, 2 and 6 are looked up in the town table; other kinds, and a town id the table
    // lacks, give an empty name.
    if (!m_pCurrent || (m_pCurrent->kind != 1 && m_pCurrent->kind != 2 && m_pCurrent->kind != 6)) return CString();
    const CDataBaseObject* town = towns.FindBase(static_cast<DWORD>(m_pCurrent->townId));
    return town ? town->GetName() : CString();
}

bool CRyMap::IsSeaToSeaChange() const
{
    return m_pCurrent && m_pPrevious && m_pCurrent != m_pPrevious && m_pCurrent->kind == 0 && m_pPrevious->kind == 0;
}

CRyMap::CRyMap(CGameCoreSteps& steps)
{
    // The callback captures this, so the map must not be moved or destroyed while the step can
    // still call it.
    m_resetHold.Add(steps, EGameCoreStep::MapClearLists, [this] {
        Clear();
        return TRUE;
    });
}
