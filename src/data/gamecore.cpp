/*
 * Holds the game's data tables, message maps, characters and field objects, and moves them through
 * loading, resetting, entering a field and unloading. LoadData fills the tables from numbered data
 * files and, with a host set, has the host load its own data; Reset clears the play state but
 * keeps the tables, and Unload clears both. Characters are created on first use, marked with the
 * details they need, and served by RequestPendingDetails within a budget. Scene, area and battle
 * questions go to an optional host, and clearing of other holders goes through the step interface,
 * so most paths have a branch for running without a host.
 */
#include "data/gamecore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory_resource>
#include <utility>
#include <vector>

#include "data/clientflags.h"
#include "data/datacontext.h"
#include "data/datapath.h"
#include "data/rulehelpers.h"

namespace {

// The landmark map of the world, a packed data file.
constexpr unsigned kLandmarkFile = 26;
// The item data that the host's item table reads.
constexpr unsigned kItemDataFile = 49;
// Minus two degrees in radians: one step of the server's direction value.
constexpr float kDirectionStep = -0.034906585f;
// Marks a character that gets no place in the work list; computed priorities are kept below it.
constexpr DWORD kSkipPriority = 0xFFFFFFFFu;

std::string DataPath(unsigned index)
{
    std::string path;
    GetDataFilePath(index, path);
    return path;
}

// Releases one of the character's models and puts the character into the
// main scene again, which builds what was released; nothing without a main
// scene.
void RebuildInScene(IGameCoreHost* host, CCoreCharacter* character, void (CCoreCharacter::*release)())
{
    if (!character || !host || !host->HasMainScene()) return;
    (character->*release)();
    host->SceneRemoveObject(character->GetId());
    host->SceneAddObject(character);
}

}  // namespace

// Null factories and null steps are replaced by the plain ones. The own character is made through
// m_pfnCharacters, so that member has to be initialised first.
CGameCore::CGameCore(CCoreCharacter* ownCharacter, CharacterFactory characters, FieldObjectFactory fieldObjects,
                     CGameCoreSteps* steps)
    : m_pfnCharacters(characters ? characters : CreatePlainCharacter),
      m_pfnFieldObjects(fieldObjects ? fieldObjects : CreatePlainFieldObject), m_pSteps(steps ? steps : &m_ownSteps),
      m_pOwnCharacter(ownCharacter ? ownCharacter : m_pfnCharacters(0))
{
    // A factory may return null. This last fallback keeps m_pOwnCharacter set, and the methods
    // below use it without a check. The core owns the object and deletes it, even when the caller
    // passed it in.
    if (!m_pOwnCharacter) m_pOwnCharacter = new CCoreCharacter(0);
    m_pOwnCharacter->SetOwnCharacter(TRUE);
    m_pOwnCharacter->m_byCoreFlag = 0;
    m_nNextFieldId = -1;
}

// The lists are emptied before the own character is deleted, because m_characters can hold that
// same pointer. Only context entries that still point at this core's maps are unset, so maps set
// by someone else stay.
CGameCore::~CGameCore()
{
    m_characters.RemoveAll();
    m_fieldObjects.RemoveAll();
    // Its message maps leave the current context; with none alive there is
    // nothing to leave.
    if (CDataContext* context = CDataContext::Find())
        for (int i = 0; i < 3; ++i)
            if (context->GetGameMessageMap(i) == &m_formatMaps[i]) context->SetGameMessageMap(i, nullptr);
    delete m_pOwnCharacter;
}

// Reduces the area kind to the three classes that the range table is laid out in: kinds 0 and 6 to
// 8 give 0, kind 2 and those above 8 give 2, the others 1. The value -1, set when there is no
// host, also falls into class 1.
int CGameCore::GetAreaClass() const
{
    const int kind = m_nAreaKind;
    if (kind == 0 || (kind >= 6 && kind <= 8)) return 0;
    if (kind == 2 || kind > 8) return 2;
    return 1;
}

// Without a host its two conditions are skipped, and only the character's own state decides.
BOOL CGameCore::CanPlayerAct() const
{
    if (!m_pOwnCharacter->IsModelIdle(IsAtSea())) return FALSE;
    if (m_pHost && !m_pHost->IsCommandSceneCurrent()) return FALSE;
    if (m_pHost && m_pHost->IsPlayerHeld()) return FALSE;
    return m_pOwnCharacter->IsDrawable();
}

BOOL CGameCore::CanTargetCharacter(const CCoreCharacter* character) const
{
    if (!IsSteadyFor3Frames() || !character) return FALSE;
    // Refuses an id with any of its top eight bits set: 0x00FFFFFF passes, while 0x01000000 and
    // every negative id do not.
    if (static_cast<DWORD>(character->GetId()) & 0xFF000000u) return FALSE;
    if (character == m_pOwnCharacter || character->IsOwnCharacter()) return FALSE;
    return !IsAtSea();
}

// ---- Discovery flags ----------------------------------------------------------

int CGameCore::GetDiscoveryBit(LONG number)
{
    // (n - 1) mod 300 taken as a non-negative bit, so that no number can
    // reach outside the 40 bytes.
    const LONGLONG bit = (static_cast<LONGLONG>(number) - 1) % DISCOVERY_FLAG_BITS;
    // The remainder of a negative value is negative in C++, so number 0 gives -1 and becomes 299.
    // Numbers 1 and 301 share bit 0.
    return static_cast<int>(bit < 0 ? bit + DISCOVERY_FLAG_BITS : bit);
}

BOOL CGameCore::IsDiscoveryFlagSet(LONG number) const
{
    const int bit = GetDiscoveryBit(number);
    // Number 10 is bit 9, found in byte 1 at position 1.
    return (m_byDiscovery[bit / 8] >> (bit % 8)) & 1;
}

void CGameCore::SetDiscoveryFlag(LONG number, BOOL on)
{
    const int bit = GetDiscoveryBit(number);
    const BYTE mask = BYTE(1u << (bit % 8));
    if (on)
        m_byDiscovery[bit / 8] |= mask;
    else
        m_byDiscovery[bit / 8] &= BYTE(~mask);
}

// ---- Lookups --------------------------------------------------------------------

const CDataEmotion* CGameCore::FindEmotionByAction(int action) const
{
    // Walks the table, since it is keyed by id and not by action. When several records share an
    // action, the first one in the table's order is returned.
    for (const auto& [id, record] : m_tables.m_emotions) {
        const auto* emotion = static_cast<const CDataEmotion*>(record);
        if (emotion->m_b == action) return emotion;
    }
    return nullptr;
}

CString CGameCore::GetSupplyItemName(int type) const
{
    const LONG id = GetSupplyItemId(type);
    return id == 0 ? CString() : GetBaseItemName(id);
}

CString CGameCore::NameIn(const CDataBaseTableMap& table, LONG id)
{
    const CDataBaseObject* record = table.FindBase(static_cast<DWORD>(id));
    return record ? record->GetName() : CString();
}

// The item kind selects both the table and the column that holds the maximum, so a change to a
// record's column order has to be followed here. A missing record or an unknown kind gives 0.
LONG CGameCore::GetItemMaxValue(LONG itemId) const
{
    const DWORD id = static_cast<DWORD>(itemId);
    switch (GetItemKind(itemId)) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        if (const CDataEquipment* r = m_tables.m_equipment.Find(id)) return r->m_values[4];
        return 0;
    case 6:
        if (const CDataSail* r = m_tables.m_sails.Find(id)) return r->m_values[3];
        return 0;
    case 7:
        if (const CDataCannon* r = m_tables.m_cannons.Find(id)) return r->m_values[8];
        return 0;
    case 8:
        if (const CDataExtraArmor* r = m_tables.m_extraArmor.Find(id)) return r->m_c;
        return 0;
    case 9:
        if (const CDataSpecialEquip* r = m_tables.m_specialEquip.Find(id)) return r->m_values[2];
        return 0;
    case 10:
        if (const CDataFigureHead* r = m_tables.m_figureHeads.Find(id)) return r->m_values[4];
        return 0;
    default: return 0;
    }
}

float CGameCore::GetRange(DWORD entry, BOOL battleOverride) const
{
    // The override counts only during a sea battle. The host is used unchecked, so SeaBattleActive
    // may be true only while a host is set.
    if (battleOverride && SeaBattleActive()) return m_pHost->GetSeaBattleRange();
    // Table values are in tens: 25 gives a range of 250.
    return static_cast<float>(GetClientFlags().GetRangeValue(static_cast<int>(entry))) * 10.0f;
}

// Entries 0 to 3 serve sea and port, 4 to 7 land, 8 to 11 buildings; 12 to 15
// hold the ranges that differ only at sea.
float CGameCore::GetRangeA() const { return GetRange(4 * GetAreaClass() + 1, FALSE); }
// Each area class has a block of four entries, so class 1 reads entry 7 here.
float CGameCore::GetRangeB() const { return GetRange(4 * GetAreaClass() + 3, FALSE); }
float CGameCore::GetRangeC() const { return GetRange(4 * GetAreaClass(), TRUE); }
float CGameCore::GetRangeD() const { return GetRange(4 * GetAreaClass() + 2, TRUE); }
// Classes 1 and 2 share entry 12 in this and the next two ranges; class 0 has an entry of its own
// for each, 13, 14 and 15.
float CGameCore::GetRangeE() const { return GetRange(GetAreaClass() ? 12 : 13, TRUE); }
float CGameCore::GetRangeF() const { return GetRange(GetAreaClass() ? 12 : 14, TRUE); }
float CGameCore::GetRangeG() const { return GetRange(GetAreaClass() ? 12 : 15, TRUE); }

// ---- Sequences ------------------------------------------------------------------

BOOL CGameCore::LoadData()
{
    m_strLoadFailure.clear();
    // Records what failed and returns FALSE, so that a step can leave in one statement. What was
    // loaded before the failure stays until Unload or another load.
    const auto failed = [this](std::string what) {
        m_strLoadFailure = std::move(what);
        return FALSE;
    };
    // Data tables of data file 4, then the bus stops of data file 23.
    if (const std::string path = DataPath(DATA_FILE_TABLES); !m_tables.LoadFile(path)) return failed(path);
    if (const std::string path = DataPath(DATA_FILE_BUS_STOPS); !m_busStops.Load(path)) return failed(path);

    // One map over the records of the item tables.
    m_baseItems.RemoveAll();
    const CDataBaseTableMap* sources[BASE_ITEM_SOURCE_TABLES] = {
        &m_tables.m_tradeGoods,   &m_tables.m_cannons,     &m_tables.m_extraArmor,   &m_tables.m_shipMaterials,
        &m_tables.m_specialEquip, &m_tables.m_sails,       &m_tables.m_sailEmblems,  &m_tables.m_items,
        &m_tables.m_equipment,    &m_tables.m_figureHeads, &m_tables.m_treasureMaps,
    };
    // Has to run after the tables are loaded, as it takes their records. A failure names the table
    // file, where those records came from.
    for (const CDataBaseTableMap* table : sources)
        if (!m_baseItems.AddTable(*table)) return failed(DataPath(DATA_FILE_TABLES));

    if (const std::string path = DataPath(DATA_FILE_COMMANDS); !LoadCommandTableFile(path, m_commands))
        return failed(path);

    static const unsigned kFormatFiles[3] = {DATA_FILE_MESSAGES_1, DATA_FILE_MESSAGES_2, DATA_FILE_MESSAGES_3};
    for (int i = 0; i < 3; ++i) {
        // The context gets the map before its file is read, so it holds the map even when that
        // load fails; the destructor takes it out again.
        CDataContext::Current().SetGameMessageMap(i, &m_formatMaps[i]);
        if (const std::string path = DataPath(kFormatFiles[i]); !m_formatMaps[i].Load(path)) return failed(path);
    }
    // Index in m_extraMaps and data file number. These maps are not set in the data context, so
    // FormatGameMessage and its two variants don't reach them.
    static const std::pair<int, unsigned> kExtraFiles[EXTRA_FORMAT_MAPS] = {
        {0, 9}, {1, 10}, {2, 11}, {3, 12}, {4, 13}, {5, 14}, {6, 15}, {7, 16},
    };
    for (const auto& [index, file] : kExtraFiles)
        if (const std::string path = DataPath(file); !m_extraMaps[index].Load(path)) return failed(path);

    if (const std::string path = DataPath(kLandmarkFile); !m_landmarks.LoadFile(path)) return failed(path);

    // Without a host, map and item data are skipped and the load still succeeds.
    if (m_pHost && !m_pHost->LoadMapData()) return failed("map data");
    // The item data is one file: a failure names it.
    if (m_pHost && !m_pHost->LoadItemData()) return failed(DataPath(kItemDataFile));
    return TRUE;
}

// The part that Reset and Unload share; unloading adds only the clearing of the map lists. The own
// character is reset in place rather than replaced, so pointers to it stay good.
void CGameCore::ResetHolders(BOOL unloading)
{
    m_pOwnCharacter->Reset();
    m_pOwnCharacter->m_byCoreFlag = 0;
    m_nNextFieldId = -1;
    Step(EGameCoreStep::PartyRemoveAll);

    Step(EGameCoreStep::SeaBattleClear);
    Step(EGameCoreStep::SeaBattleLogClear);
    Step(EGameCoreStep::LandBattleReset);
    Step(EGameCoreStep::CardGameReset);

    Step(EGameCoreStep::CompanyReset);
    Step(EGameCoreStep::CompanyMemberReset);
    Step(EGameCoreStep::CompanyApplyReset);
    Step(EGameCoreStep::FriendReset);
    Step(EGameCoreStep::IgnoreListReset);
    Step(EGameCoreStep::QuestOutlineReset);
    Step(EGameCoreStep::SkillMapRemoveAll);
    if (unloading) Step(EGameCoreStep::MapClearLists);
    Step(EGameCoreStep::CharaCachesRemoveAll);
    Step(EGameCoreStep::ObjectCacheRemoveAll);
    Step(EGameCoreStep::ChatRoomsReset);
    Step(EGameCoreStep::DiscoveriesReset);
    Step(EGameCoreStep::RecipesRemoveAll);
    Step(EGameCoreStep::MailStoreReset);
    Step(EGameCoreStep::ChatLinesRelease);
}

BOOL CGameCore::Reset()
{
    ResetHolders(FALSE);

    Step(EGameCoreStep::CommandControllerReset);
    Step(EGameCoreStep::SeaBattleTargetReset);
    Step(EGameCoreStep::LandBattleTargetReset);
    m_dwSteadyFrames = 0;
    Step(EGameCoreStep::FunctionKeysClear);
    std::fill(std::begin(m_byDiscovery), std::end(m_byDiscovery), BYTE(0));

    Step(EGameCoreStep::ChatWindowReset);
    Step(EGameCoreStep::LatencyMonitorReset);
    Step(EGameCoreStep::LandBattleClearFormation);
    Step(EGameCoreStep::LandBattleDelayCommandsClear);

    // The one step here whose result counts. On failure the remaining clears, including the client
    // flags, are not run.
    if (!Step(EGameCoreStep::ChatLineBufferReset)) return FALSE;

    Step(EGameCoreStep::CardGameClearHands);
    Step(EGameCoreStep::DrinkWindowWordsClear);
    GetClientFlags().Reset();
    return TRUE;
}

BOOL CGameCore::EnterField()
{
    // Without a host the area kind becomes -1. It is stored before the music is chosen, so the
    // host is asked for music only after it has entered the area.
    m_nAreaKind = m_pHost ? m_pHost->EnterArea(m_nNextFieldId) : -1;
    if (m_pHost) m_pHost->PlayAreaBgm(SeaBattleActive());
    return TRUE;
}

void CGameCore::Unload()
{
    // The holders are reset while the tables are still loaded. The message maps are emptied but
    // stay set in the data context, so their ids format as empty text until LoadData fills them
    // again.
    ResetHolders(TRUE);
    Step(EGameCoreStep::ChatWindowReset);

    m_tables.RemoveAll();
    m_baseItems.RemoveAll();
    m_commands.RemoveAll();
    for (CFormatMessageMap& map : m_formatMaps) map.RemoveAll();
    for (CFormatMessageMap& map : m_extraMaps) map.RemoveAll();
    Step(EGameCoreStep::ItemDataRemoveAll);
    m_busStops.Release();
    m_landmarks.RemoveAll();
}

// ---- Characters and field objects --------------------------------------------------

CCoreCharacter* CGameCore::FindOrCreateCharacter(int id)
{
    if (CCoreCharacter* found = m_characters.Lookup(id)) return found;
    CCoreCharacter* character = nullptr;
    // The own character already exists, so it joins the list instead of being created. Its
    // presentation and part table are cleared at that moment only; a later call finds it in the
    // list and leaves it alone.
    if (id == GetMyCharacterId()) {
        character = m_pOwnCharacter;
        character->ResetPresentation();
        character->ClearPartTable();
    } else {
        character = m_pfnCharacters(id);
        // Makes the object's id agree with the key it is stored under, whatever the factory did
        // with the id.
        if (character) character->SetId(id);
    }
    // A null from the factory isn't stored, so a later call tries again.
    if (character) m_characters.SetAt(id, character);
    return character;
}

CCoreFieldObject* CGameCore::FindOrCreateFieldObject(int id)
{
    if (CCoreFieldObject* found = m_fieldObjects.Lookup(id)) return found;
    CCoreFieldObject* object = m_pfnFieldObjects(id);
    if (object) m_fieldObjects.SetAt(id, object);
    return object;
}

void CGameCore::AddCharacter(int id)
{
    // Other characters are only put on the list here; their details are marked elsewhere and
    // fetched by RequestPendingDetails.
    if (id != GetMyCharacterId()) {
        if (!m_characters.Lookup(id)) FindOrCreateCharacter(id);
        return;
    }
    CCoreCharacter* own = FindOrCreateCharacter(id);
    own->MarkDetailNeeded(1);
    own->MarkDetailNeeded(2);
    // Details 1 and 2 are needed everywhere, 4 and 6 only at sea, and 3 and 5 only away from it.
    if (IsAtSea()) {
        own->MarkDetailNeeded(4);
        own->MarkDetailNeeded(6);
    } else {
        own->MarkDetailNeeded(3);
        own->MarkDetailNeeded(5);
    }
    // The own character's requests go out at once instead of waiting for the next budgeted walk.
    own->RequestDetailKind1(m_pRequester);
    own->RequestDetailKind2(m_pRequester);
    own->RequestPlaceDetailA(m_pRequester);
    own->RequestPlaceDetailB(m_pRequester);
}

void CGameCore::AddActiveCharacter(int id)
{
    // A character already on the list keeps its flags and marks unchanged.
    if (m_characters.Lookup(id)) return;
    CCoreCharacter* character = FindOrCreateCharacter(id);
    if (!character) return;
    character->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED);
    character->MarkDetailNeeded(IsAtSea() ? 4 : 3);
}

void CGameCore::RefreshCharacter(int id)
{
    if (id == GetMyCharacterId()) return;
    CCoreCharacter* character = m_characters.Lookup(id);
    if (!character) {
        AddCharacter(id);
        // AddCharacter returns nothing and the factory can fail, so the list is asked again.
        character = m_characters.Lookup(id);
        if (!character) return;
    }
    // Detail 1 is marked only if it was not requested before and the character isn't active;
    // detail 2 is marked anew on each refresh.
    if (!character->IsDetailRequested(1) && !character->HasStateFlag(CHARA_STATE_ACTIVE))
        character->MarkDetailNeeded(1);
    character->MarkDetailNeeded(2);
}

void CGameCore::HideCharacter(int id)
{
    CCoreCharacter* character = m_characters.Lookup(id);
    if (!character) return;
    character->ClearStateFlags(CHARA_STATE_LOADED | CHARA_STATE_PRESENT);
    // Dropping both the needed and the requested bits lets these details be asked for afresh when
    // the character shows up again. Detail 1 keeps its bits, which RefreshCharacter looks at.
    for (int kind = 2; kind <= 4; ++kind)
        character->ClearStateFlagPair(CharaDetailNeededBit(kind), CharaDetailRequestedBit(kind));
    if (IsAtSea()) {
        // The ship stops where it is, facing the way it was heading.
        const LONG direction = m_pHost ? m_pHost->DirectionToAngle(character->m_vHeading) : 0;
        // The direction is taken from the heading above before movement is cleared, so it doesn't
        // depend on what clearing does to the heading.
        character->ClearMovement();
        float position[4];
        std::copy(std::begin(character->m_vPosition), std::end(character->m_vPosition), position);
        // The target is the present position, passed as a copy. A direction of 45 becomes about
        // -1.571, that is minus 90 degrees.
        character->SetMoveTarget(position, static_cast<float>(direction) * kDirectionStep);
    }
    DetachCharacterModels(id);
}

void CGameCore::MarkPlaceDetailNeeded(int id)
{
    CCoreCharacter* character = m_characters.Lookup(id);
    // The own character is left out, as AddCharacter marks and requests its place details itself.
    if (!character || character == m_pOwnCharacter) return;
    character->MarkDetailNeeded(IsAtSea() ? 4 : 3);
}

void CGameCore::DetachCharacterModels(int id)
{
    CCoreCharacter* character = m_characters.Lookup(id);
    if (!character || !m_pHost || !m_pHost->HasMainScene()) return;
    // Models and placement are released first, then the scene's two references go. The character
    // itself stays in m_characters.
    character->ReleaseLandModel();
    character->ReleaseShipModel();
    character->ReleaseScenePlacement();
    m_pHost->SceneRemoveObject(id);
    m_pHost->SceneTableRemove(id);
}

// Returns TRUE even when there was no character or scene to rebuild, so the result says nothing
// about work done.
BOOL CGameCore::RebuildLandModel(CCoreCharacter* character)
{
    RebuildInScene(m_pHost, character, &CCoreCharacter::ReleaseLandModel);
    return TRUE;
}

BOOL CGameCore::RebuildShipModel(CCoreCharacter* character)
{
    RebuildInScene(m_pHost, character, &CCoreCharacter::ReleaseShipModel);
    return TRUE;
}

BOOL CGameCore::RebuildSceneObject(CCoreCharacter* character)
{
    // Only the placement and the scene table entry are renewed; the models are kept.
    if (!character || !m_pHost || !m_pHost->HasMainScene()) return TRUE;
    character->ReleaseScenePlacement();
    m_pHost->SceneTableRemove(character->GetId());
    m_pHost->SceneTableInsert(character);
    return TRUE;
}

// Field objects are served before characters, and both add to the same sum. The budget is compared
// after each call, so the call that reaches it has already run in full, and even a budget of 0
// lets one through.
BOOL CGameCore::RequestPendingDetails(DWORD budget)
{
    DWORD sum = 0;
    for (const auto& [id, object] : m_fieldObjects) {
        sum += object->RequestDetail(m_pHost, m_pRequester);
        if (sum >= budget) return TRUE;
    }

    // The working lists live on the stack while they fit (some hundreds of
    // characters), so that a field's walk asks nothing from the heap.
    std::array<std::byte, 16384> room;
    std::pmr::monotonic_buffer_resource arena(room.data(), room.size());
    const auto count = static_cast<size_t>(m_characters.GetCount());
    std::pmr::vector<CCoreCharacter*> work(&arena);
    // The arena doesn't reuse memory that a growing vector leaves behind, so each list reserves
    // its full size at once. With 8-byte pointers a character takes 8 bytes here and 24 in the
    // ranking, which makes room for about 500; beyond that the arena turns to the heap.
    work.reserve(count);
    for (const auto& [id, character] : m_characters) work.push_back(character);

    // A single character needs no order and is served without ranking, so the skip mark can't drop
    // it.
    if (work.size() >= 2) {
        const BOOL battle = SeaBattleActive();
        const BOOL ownLoaded = m_pOwnCharacter->HasStateFlag(CHARA_STATE_LOADED);
        struct SRanked {
            DWORD priority;
            size_t order;  // place in the walk: equal priorities keep it
            CCoreCharacter* character;
        };
        std::pmr::vector<SRanked> ranked(&arena);
        ranked.reserve(work.size());
        for (CCoreCharacter* c : work) {
            // Stays in force when no case below applies, which happens while the own character
            // isn't loaded and there is no position to measure from. Such a character is left out
            // of this call only.
            DWORD priority = kSkipPriority;
            if (c == m_pOwnCharacter) {
                priority = 0;
            } else if (battle && m_pHost->IsSeaBattleParticipant(c->GetId())) {
                priority = 1;
            } else if (c->IsDetailPending(1)) {
                priority = 2;
            } else if (c->IsDetailPending(2)) {
                priority = 3;
            } else if (ownLoaded) {
                // Ranks by squared distance over components 0 and 2: differences of 3 and 4 give
                // 25, scaled to 100. The scaling by 4 comes after the truncation, so a squared
                // distance of 1 or more ranks at 4 or higher, behind the fixed priorities 0 to 3;
                // one below 1 gives 0.
                const double dx = double(c->m_vPosition[0]) - m_pOwnCharacter->m_vPosition[0];
                const double dz = double(c->m_vPosition[2]) - m_pOwnCharacter->m_vPosition[2];
                // Far characters rank last but are still served: the squared
                // distance saturates below the skip mark instead of
                // converting out of range.
                const double scaled = std::trunc(dx * dx + dz * dz) * 4.0;
                priority = scaled < double(kSkipPriority - 1) ? static_cast<DWORD>(scaled) : kSkipPriority - 1;
            }
            ranked.push_back({priority, ranked.size(), c});
        }
        // By priority, equal ones in the walk's order (a sort that needs no
        // room of its own).
        std::sort(ranked.begin(), ranked.end(), [](const SRanked& a, const SRanked& b) {
            return a.priority != b.priority ? a.priority < b.priority : a.order < b.order;
        });
        // clear keeps the reserved room, so refilling the list in ranked order allocates nothing.
        work.clear();
        for (const SRanked& r : ranked)
            if (r.priority != kSkipPriority) work.push_back(r.character);
    }

    const BOOL atSea = IsAtSea();
    for (size_t i = 0; i < work.size();) {
        // A character gets one step per call, so what is left of its details waits for a later
        // call.
        sum += work[i++]->RunPendingDetailStep(m_pRequester, atSea);
        if (sum >= budget) break;
    }
    return TRUE;
}
