// The client's central data model: the own character and the objects in
// sight, every static data table and format-message map, the landmark map,
// the discovery flags and a few counters, with the load, reset and unload
// sequences and the lookups the rest of the client uses most.
//
// The holders that higher subsystems own (party, battle and card states, the
// mirrored lists, caches, chat and mail stores) take part in the reset and
// unload sequences by registering their steps on the core's step list
// (data/gamecoresteps.h) when they start; the map and the scenes are reached through IGameCoreHost, which the
// application implements and registers; the character and field object
// requests go out through the IDetailRequester that the game socket
// registers. Without a host and steps the core runs alone: the sequences do
// only the core's own work and the host's queries answer "none".
#pragma once

#include <string>
#include <utility>

#include "data/busstop.h"
#include "data/charalist.h"
#include "data/datatable.h"
#include "data/fieldobjectlist.h"
#include "data/formatmsg.h"
#include "data/gamecoresteps.h"
#include "data/gamecore_landmark.h"
#include "mfc/object.h"
#include "mfc/string.h"
#include "win32/windef.h"

// What the game core asks of the map, the sea battle and the scenes above it.
class IGameCoreHost : public IFieldObjectDetailCache {
public:
    // The map makes an area current (none when the id is absent); answers the
    // kind of the new current area, -1 for none.
    virtual int EnterArea(int fieldId) = 0;
    // Starts the music and ambience of the current area.
    virtual void PlayAreaBgm(BOOL seaBattleActive) = 0;
    // Loads the map data files and the item data table (data file 49).
    virtual BOOL LoadMapData() = 0;
    virtual BOOL LoadItemData() = 0;

    virtual BOOL IsSeaBattleActive() = 0;
    virtual BOOL IsSeaBattleParticipant(int charaId) = 0;
    virtual float GetSeaBattleRange() = 0;

    // The player may act in the scenes: when a main frame exists it has a
    // current main scene and the command controller is attached to it (a
    // null scene matches only without a main frame).
    virtual BOOL IsCommandSceneCurrent() = 0;
    // Something holds the player: an event script runs, the blackout is
    // active, the land battle death window's flag is set or the warp window
    // is open.
    virtual BOOL IsPlayerHeld() = 0;

    // The current main scene's model operations; HasMainScene answers
    // whether there is one.
    virtual BOOL HasMainScene() = 0;
    virtual void SceneRemoveObject(int id) = 0;
    virtual void SceneAddObject(CCoreCharacter* character) = 0;
    virtual void SceneTableRemove(int id) = 0;
    virtual void SceneTableInsert(CCoreCharacter* character) = 0;

    // The heading of a horizontal direction as the server's direction value
    // (whole degrees from atan2, halved).
    virtual LONG DirectionToAngle(const float direction[4]) = 0;

protected:
    ~IGameCoreHost() = default;
};

inline constexpr int DISCOVERY_FLAG_BYTES = 40;
inline constexpr int DISCOVERY_FLAG_BITS = 300;
inline constexpr int EXTRA_FORMAT_MAPS = 8;
inline constexpr int BASE_ITEM_SOURCE_TABLES = 11;

class CGameCore : public CObject {
public:
    // ownCharacter: the object for the player's character (taken over);
    // null makes one with the character factory (the plain one unless
    // given). steps: the list of the holders' steps the sequences run, which
    // must outlive the core; null keeps one of the core's own.
    explicit CGameCore(CCoreCharacter* ownCharacter = nullptr, CharacterFactory characters = nullptr,
                       FieldObjectFactory fieldObjects = nullptr, CGameCoreSteps* steps = nullptr);
    ~CGameCore() override;
    CGameCore(const CGameCore&) = delete;
    CGameCore& operator=(const CGameCore&) = delete;

    void SetHost(IGameCoreHost* host) { m_pHost = host; }
    IGameCoreHost* GetHost() const { return m_pHost; }
    // Where the character and field object detail requests go (the game
    // socket registers itself); without one nothing is sent.
    void SetDetailRequester(IDetailRequester* requester) { m_pRequester = requester; }
    IDetailRequester* GetDetailRequester() const { return m_pRequester; }
    // The factories of the characters and field objects made from now on
    // (the world code registers its own); null restores the plain ones.
    void SetCharacterFactory(CharacterFactory factory) { m_pfnCharacters = factory ? factory : CreatePlainCharacter; }
    void SetFieldObjectFactory(FieldObjectFactory factory)
    {
        m_pfnFieldObjects = factory ? factory : CreatePlainFieldObject;
    }

    // The list of steps the reset and unload sequences run; a holder
    // registers its steps there through a hold (CGameCoreStepHold) when it
    // starts.
    CGameCoreSteps& GetResetSteps() { return *m_pSteps; }
    // Registers a step at its place for the life of the list; steps at one
    // place run in the order they were registered.
    void RegisterResetStep(EGameCoreStep place, GameCoreStepFn step) { m_pSteps->Register(place, std::move(step)); }
    // Withdraws every step of a place.
    void ClearResetSteps(EGameCoreStep place) { m_pSteps->Clear(place); }

    // ---- Accessors -----------------------------------------------------------
    CCoreCharacter* GetMyCharacter() { return m_pOwnCharacter; }
    const CCoreCharacter* GetMyCharacter() const { return m_pOwnCharacter; }
    int GetMyCharacterId() const { return m_pOwnCharacter->GetId(); }
    CRyCharacterList& GetCharacterList() { return m_characters; }
    // The event stops of data file 23.
    const CDataEventBusStopTable& GetEventBusStops() const { return m_busStops; }
    CFieldObjectList& GetFieldObjectList() { return m_fieldObjects; }

    // Kind of the current area (-1 for none); EnterField keeps it.
    int GetCurrentAreaKind() const { return m_nAreaKind; }
    void SetCurrentAreaKind(int kind) { m_nAreaKind = kind; }
    int GetNextFieldId() const { return m_nNextFieldId; }
    void SetNextFieldId(int id) { m_nNextFieldId = id; }
    BOOL IsFieldKind0() const { return m_nAreaKind == 0; }
    BOOL IsFieldKind1() const { return m_nAreaKind == 1; }
    BOOL IsFieldKind2Or9Or10() const { return m_nAreaKind == 2 || m_nAreaKind == 9 || m_nAreaKind == 10; }
    BOOL IsFieldKind3() const { return m_nAreaKind == 3; }
    BOOL IsFieldKind5() const { return m_nAreaKind == 5; }
    BOOL IsFieldKind6To8() const { return m_nAreaKind >= 6 && m_nAreaKind <= 8; }
    // The player is at sea: area kind 0 or 6 to 8.
    BOOL IsAtSea() const { return IsFieldKind0() || IsFieldKind6To8(); }
    // 0 sea and port, 1 land (and no area), 2 buildings.
    int GetAreaClass() const;
    // The protection switch: on the open sea (kind 0), while it is on, a
    // character with a protection value is guarded.
    DWORD GetProtectionSwitch() const { return m_dwProtection; }
    void SetProtectionSwitch(DWORD value) { m_dwProtection = value; }

    DWORD GetSteadyFrames() const { return m_dwSteadyFrames; }
    BOOL IsSteadyFor3Frames() const { return m_dwSteadyFrames >= 3; }
    BOOL IsSteadyFor24Frames() const { return m_dwSteadyFrames >= 24; }
    void CountSteadyFrame(BOOL steady) { m_dwSteadyFrames = steady ? m_dwSteadyFrames + 1 : 0; }

    BOOL CanPlayerAct() const;
    // The crowd limit: while it is on, the field renderers draw beyond the
    // characters they always draw only those whose id is above 0xFFFFFF.
    // It stays off: no message of the server and no option switches it on.
    BOOL IsCrowdLimited() const { return m_bCrowdLimit; }
    void SetCrowdLimit(BOOL on) { m_bCrowdLimit = on; }
    BOOL CanTargetCharacter(const CCoreCharacter* character) const;

    // ---- Discovery flags -------------------------------------------------------
    // Discovery n uses bit (n - 1) mod 300.
    static int GetDiscoveryBit(LONG number);
    BOOL IsDiscoveryFlagSet(LONG number) const;
    void SetDiscoveryFlag(LONG number, BOOL on);
    BYTE* GetDiscoveryFlags() { return m_byDiscovery; }

    // ---- Table lookups ---------------------------------------------------------
    // Format message id over extra map index (0..7; others format as empty).
    template <class... P>
    LPCWSTR FormatGameMessageFromMap(int index, DWORD id, P... params) const
    {
        const CFormatMessageMap* map = index >= 0 && index < EXTRA_FORMAT_MAPS ? &m_extraMaps[index] : nullptr;
        const CParam* list[] = {static_cast<const CParam*>(params)..., nullptr};
        return FormatGameMessageFrom(map, id, list, static_cast<int>(sizeof...(P)));
    }
    static DWORD GetTextId10000(LONG code) { return static_cast<DWORD>(10000 + code); }
    static DWORD GetTextId11000(LONG code) { return static_cast<DWORD>(11000 + code); }
    static DWORD GetTextId12000(LONG code) { return static_cast<DWORD>(12000 + code); }
    static DWORD GetTextId13000(LONG code) { return static_cast<DWORD>(13000 + code); }
    // The emotion whose action code (its second 16-bit value) is action.
    const CDataEmotion* FindEmotionByAction(int action) const;
    BOOL IsEmotionAction(int action) const { return FindEmotionByAction(action) != nullptr; }
    // Name of supply type 0..3 from the base item table; empty otherwise.
    CString GetSupplyItemName(int type) const;
    // The name of a record of a table by its id; empty when the id is not
    // in the table.
    CString GetCharaClassName(LONG id) const { return NameIn(m_tables.m_classes, id); }
    CString GetNationName(LONG id) const { return NameIn(m_tables.m_nations, id); }
    CString GetTownName(LONG id) const { return NameIn(m_tables.m_towns, id); }
    CString GetSeaName(LONG id) const { return NameIn(m_tables.m_seas, id); }
    CString GetFieldObjectName(LONG id) const { return NameIn(m_tables.m_fieldObjects, id); }
    CString GetTownFuncName(LONG id) const { return NameIn(m_tables.m_townFuncs, id); }
    CString GetSeaPermitName(LONG id) const { return NameIn(m_tables.m_seaPermits, id); }
    CString GetShipKindName(LONG id) const { return NameIn(m_tables.m_shipKinds, id); }
    CString GetJobName(LONG id) const { return NameIn(m_tables.m_jobs, id); }
    CString GetDrinkName(LONG id) const { return NameIn(m_tables.m_drinks, id); }
    CString GetSkillName(LONG id) const { return NameIn(m_tables.m_skills, id); }
    CString GetRecipeName(LONG id) const { return NameIn(m_tables.m_recipes, id); }
    CString GetDiscoveryName(LONG id) const { return NameIn(m_tables.m_discoveries, id); }
    CString GetDiscoveryKindName(LONG genre) const { return NameIn(m_tables.m_discoveryKinds, genre); }
    CString GetFortuneName(LONG id) const { return NameIn(m_tables.m_fortunes, id); }
    CString GetBaseItemName(LONG id) const { return NameIn(m_baseItems, id); }
    static CString NameIn(const CDataBaseTableMap& table, LONG id);
    // The maximum an item detail tip shows beside the item's value; 0 when
    // the kind has none or the record is missing.
    LONG GetItemMaxValue(LONG itemId) const;
    // Display ranges of the option record times 10 (see the source for the
    // entries); C to G answer the sea battle's range while one is active.
    float GetRangeA() const;
    float GetRangeB() const;
    float GetRangeC() const;
    float GetRangeD() const;
    float GetRangeE() const;
    float GetRangeF() const;
    float GetRangeG() const;

    // ---- Sequences ---------------------------------------------------------------
    // Loads every table at start-up; 1 on success, 0 at the first failure.
    BOOL LoadData();
    // What the last LoadData failed on: the data file's path, or the name of
    // the host's data ("map data", "item data"); empty after a success.
    const std::string& GetLoadFailure() const { return m_strLoadFailure; }
    // Empties the state of the previous login; 0 when the chat line buffer
    // cannot be allocated again.
    BOOL Reset();
    // Makes the next field current and starts its music; 1.
    BOOL EnterField();
    // Empties every table and list at the end of the program.
    void Unload();

    // ---- Characters and field objects --------------------------------------------
    CCoreCharacter* FindCharacter(int id) const { return m_characters.Lookup(id); }
    // The land battle actions the player may not take at present (0 to 63;
    // none until set).
    BOOL IsActionRestricted(int action) const
    {
        return action >= 0 && action < 64 && ((m_qwRestrictedActions >> action) & 1u) != 0;
    }
    void SetActionRestricted(int action, BOOL on)
    {
        if (action < 0 || action >= 64) return;
        const unsigned long long bit = 1ull << action;
        m_qwRestrictedActions = on ? (m_qwRestrictedActions | bit) : (m_qwRestrictedActions & ~bit);
    }
    // The character of the list, or the own character under its id even
    // before the list holds it (the player never leaves while playing).
    CCoreCharacter* FindCharacterOrOwn(int id) const
    {
        CCoreCharacter* found = m_characters.Lookup(id);
        return found || !m_pOwnCharacter || m_pOwnCharacter->GetId() != id ? found : m_pOwnCharacter;
    }
    CCoreFieldObject* FindFieldObject(int id) const { return m_fieldObjects.Lookup(id); }
    int RemoveCharacter(int id) { return m_characters.RemoveAndRelease(id); }
    void ClearCharacters() { m_characters.RemoveAll(); }
    void ClearFieldObjects() { m_fieldObjects.RemoveAll(); }
    CCoreCharacter* FindOrCreateCharacter(int id);
    CCoreFieldObject* FindOrCreateFieldObject(int id);
    void AddCharacter(int id);
    void AddActiveCharacter(int id);
    void RefreshCharacter(int id);
    void HideCharacter(int id);
    void MarkPlaceDetailNeeded(int id);
    void DetachCharacterModels(int id);
    BOOL RebuildLandModel(CCoreCharacter* character);
    BOOL RebuildShipModel(CCoreCharacter* character);
    BOOL RebuildSceneObject(CCoreCharacter* character);
    // The frame's detail requests within a budget of cost units; 1.
    BOOL RequestPendingDetails(DWORD budget);

    // ---- Members -------------------------------------------------------------------
    // The name of the world chosen at the login.
    CString m_strWorldName;
    CString m_strCharacterName;
    CStaticDataTables m_tables;
    CDataCommandTable m_commands;
    CFormatMessageMap m_formatMaps[3];
    CFormatMessageMap m_extraMaps[EXTRA_FORMAT_MAPS];
    CDataEventBusStopTable m_busStops;
    CDataBaseItemTable m_baseItems;
    CLandMarkMap m_landmarks;

private:
    unsigned long long m_qwRestrictedActions = 0;
    // Runs the steps registered at a place; FALSE when one of them answered
    // FALSE.
    BOOL Step(EGameCoreStep place) const { return m_pSteps->Run(place); }
    // The part the reset and the unload share: the own character, then the
    // holders' lists and caches; unload adds the map's lists.
    void ResetHolders(BOOL unloading);
    float GetRange(DWORD entry, BOOL battleOverride) const;
    BOOL SeaBattleActive() const { return m_pHost && m_pHost->IsSeaBattleActive(); }

    IGameCoreHost* m_pHost = nullptr;
    IDetailRequester* m_pRequester = nullptr;
    std::string m_strLoadFailure;
    CharacterFactory m_pfnCharacters = CreatePlainCharacter;
    FieldObjectFactory m_pfnFieldObjects = CreatePlainFieldObject;
    CGameCoreSteps m_ownSteps;
    CGameCoreSteps* m_pSteps = &m_ownSteps;
    CCoreCharacter* m_pOwnCharacter = nullptr;
    CRyCharacterList m_characters;
    CFieldObjectList m_fieldObjects;
    int m_nNextFieldId = -1;
    int m_nAreaKind = -1;
    DWORD m_dwProtection = 0;
    BYTE m_byDiscovery[DISCOVERY_FLAG_BYTES] = {};
    DWORD m_dwSteadyFrames = 0;
    BOOL m_bCrowdLimit = FALSE;
};
