// The character selection's state and the making of characters: the state
// of the five character requests (list, making data, create, delete, enter
// the game), the account's characters as the last list answer gave them,
// the making data block the game server sends with its read operations, the
// character being made and the create record built from it.
//
// The making data: a table of 24 little-endian 16-bit section offsets at the
// block's start; each section begins with a count byte and its records follow
// back to back. A block is checked whole when it arrives (every section and
// record inside the block, at most 64 colour pairs, 18 placements and 85
// records of one key, the styles, colours and placements not empty), so the
// read operations never leave it.
#pragma once

#include <cstdint>
#include <vector>

#include "common/currentcontext.h"
#include "mfc/collections.h"
#include "mfc/string.h"
#include "net/protocol/notify_chara.h"
#include "net/protocol/rysocket_records.h"
#include "win32/windef.h"

// One body style: the body type and its part-0 id.
struct CCharaMakeStyle {
    BYTE byBodyType = 0;
    BYTE byPart0 = 0;
};

// A colour pair, each 0x00RRGGBB.
struct CCharaMakeColor {
    LONG nColor1 = 0;
    LONG nColor2 = 0;
};

// Where a body of the body selector stands: its index, position (w 1) and
// facing (w 0).
struct CCharaMakePos {
    LONG nIndex = 0;
    float fPos[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float fDir[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct CCharaMakeSkill {
    LONG nSkillId = 0;
    LONG nValue = 0;
};

// The character being made.
class CCharaMakeParam {
public:
    enum { NATION_SKILLS = 10, JOB_SKILLS = 5, JOB_PARAMS = 3, EQUIPMENT = 5 };
    // Selection index slots.
    enum {
        SEL_STYLE = 0,
        SEL_PART2_TYPE,
        SEL_PART1_GROUP,
        SEL_PART1_VARIANT,
        SEL_PART0_COLOR,
        SEL_PART2_COLOR,
        SELECTIONS
    };
    // Equipment slots: the kind-0, kind-1, kind-3 and kind-2 items, then the
    // given item.
    enum { EQUIP_KIND0 = 0, EQUIP_KIND1, EQUIP_KIND3, EQUIP_KIND2, EQUIP_GIVEN };

    const CString& GetName() const { return m_strName; }
    void SetName(const WCHAR* name) { m_strName = name ? name : u""; }
    WORD GetNation() const { return m_wNation; }
    void SetNation(WORD nation) { m_wNation = nation; }
    WORD GetJob() const { return m_wJob; }
    void SetJob(WORD job) { m_wJob = job; }
    WORD GetJobParam(int i) const { return i >= 0 && i < JOB_PARAMS ? m_wJobParam[i] : WORD(0); }
    const CCharaMakeSkill* GetNationSkills() const { return m_nationSkills; }
    const CCharaMakeSkill* GetJobSkills() const { return m_jobSkills; }
    // The slots that count (skill id and value both set), job slots first.
    std::vector<CCharaMakeSkill> GetAllSkills() const;
    BYTE GetSelection(int slot) const { return slot >= 0 && slot < SELECTIONS ? m_bySelection[slot] : BYTE(0); }
    void SetSelection(int slot, BYTE index)
    {
        if (slot >= 0 && slot < SELECTIONS) m_bySelection[slot] = index;
    }
    LONG GetEquipment(int slot) const { return slot >= 0 && slot < EQUIPMENT ? m_nEquipment[slot] : 0; }
    // An item goes to the slot of its kind (kind = id / 100000); the given
    // item has a slot of its own.
    void SetEquipmentItem(LONG itemId);
    void SetGivenItem(LONG itemId) { m_nEquipment[EQUIP_GIVEN] = itemId; }
    void CopyEquipment(const CCharaMakeParam& other);

    WORD m_wJobParam[JOB_PARAMS] = {0, 0, 0};
    CCharaMakeSkill m_nationSkills[NATION_SKILLS];
    CCharaMakeSkill m_jobSkills[JOB_SKILLS];
    LONG m_nEquipment[EQUIPMENT] = {0, 0, 0, 0, 0};

private:
    CString m_strName;
    WORD m_wNation = 1;
    WORD m_wJob = 1;
    BYTE m_bySelection[SELECTIONS] = {0, 0, 0, 0, 0, 0};
};

class CCharaMakeManager : public CCurrentContext<CCharaMakeManager> {
public:
    enum { SECTIONS = 24, MAX_BLOCK = 4096 };
    // The five requests; request k waits in state 3k, failed 3k + 1,
    // succeeded 3k + 2; no request yet 15.
    enum { REQUEST_LIST = 0, REQUEST_MAKING = 1, REQUEST_CREATE = 2, REQUEST_DELETE = 3, REQUEST_SELECT = 4 };
    enum { STATE_NONE = 15 };

    CCharaMakeManager() = default;
    ~CCharaMakeManager();

    // ---- request state ----------------------------------------------------
    void BeginListRequest() { Begin(REQUEST_LIST); }
    void BeginMakingDataRequest() { Begin(REQUEST_MAKING); }
    void BeginCreateRequest() { Begin(REQUEST_CREATE); }
    void BeginDeleteRequest() { Begin(REQUEST_DELETE); }
    void BeginSelectRequest() { Begin(REQUEST_SELECT); }
    // Failed: the failed state with value as the result code; else the
    // succeeded state (the create answer keeps value as the result value).
    void SetListResult(BOOL failed, LONG value) { Finish(REQUEST_LIST, failed, value); }
    void SetMakingDataResult(BOOL failed, LONG value) { Finish(REQUEST_MAKING, failed, value); }
    void SetCreateResult(BOOL failed, LONG value);
    void SetDeleteResult(BOOL failed, LONG value) { Finish(REQUEST_DELETE, failed, value); }
    void SetSelectResult(BOOL failed, LONG value) { Finish(REQUEST_SELECT, failed, value); }
    BOOL IsListWaiting() const { return Is(REQUEST_LIST, 0); }
    BOOL IsListDone() const { return Is(REQUEST_LIST, 2); }
    BOOL IsMakingDataWaiting() const { return Is(REQUEST_MAKING, 0); }
    BOOL IsMakingDataDone() const { return Is(REQUEST_MAKING, 2); }
    BOOL IsCreateWaiting() const { return Is(REQUEST_CREATE, 0); }
    BOOL IsCreateDone() const { return Is(REQUEST_CREATE, 2); }
    BOOL IsDeleteWaiting() const { return Is(REQUEST_DELETE, 0); }
    BOOL IsDeleteDone() const { return Is(REQUEST_DELETE, 2); }
    BOOL IsSelectWaiting() const { return Is(REQUEST_SELECT, 0); }
    BOOL IsSelectDone() const { return Is(REQUEST_SELECT, 2); }
    int GetRequestState() const { return m_nState; }
    LONG GetResultCode() const { return m_nResultCode; }
    LONG GetResultValue() const { return m_nResultValue; }

    // ---- the characters ---------------------------------------------------
    const CArray<CGameCharacterInfo>& GetCharacterList() const { return m_characters; }
    // Takes the answer's entries field by field (entries with id 0 never
    // stay).
    void CopyCharacterList(const CArray<CGameCharacterInfo>& answer);
    // 1 when an entry with the id was found and removed, else 0.
    int RemoveCharacter(DWORD id);
    const CGameCharacterInfo* FindCharacter(DWORD id) const;

    // ---- the making data --------------------------------------------------
    // Checks the block and keeps a copy of it (the old one goes); FALSE
    // keeps nothing (the block breaks the layout or its limits).
    BOOL SetMakingData(DWORD size, const BYTE* bytes);
    BOOL HasMakingData() const { return !m_making.empty(); }
    void DropMakingData() { m_making.clear(); }
    // Whether a block follows the layout and the limits.
    static BOOL CheckMakingData(const BYTE* bytes, DWORD size);

    int GetNationList(std::vector<BYTE>& out) const;
    int GetJobList(std::vector<BYTE>& out) const;
    int GetStyleList(std::vector<CCharaMakeStyle>& out) const;
    BYTE GetBodyTypeOf(int index) const;
    BYTE GetBodyType(const CCharaMakeParam& param) const;
    BYTE GetBodyPartId(const CCharaMakeParam& param) const;
    int GetPart2TypeCount() const;
    int GetPart2TypeList(std::vector<int>& out, const CCharaMakeParam& param) const;
    int GetPart2Type(const CCharaMakeParam& param) const;
    int GetPart1GroupCount() const;
    int GetPart1GroupList(std::vector<int>& out) const;
    int GetPart1Group(const CCharaMakeParam& param) const;
    int GetPart1VariantCount() const;
    int GetPart1VariantList(std::vector<int>& out, const CCharaMakeParam& param) const;
    int GetPart1Variant(const CCharaMakeParam& param) const;
    int GetPart0ColorList(std::vector<CCharaMakeColor>& out) const { return ColorList(14, out); }
    int GetPart2ColorList(std::vector<CCharaMakeColor>& out) const { return ColorList(15, out); }
    CCharaMakeColor GetPart0Color(const CCharaMakeParam& param) const;
    CCharaMakeColor GetPart2Color(const CCharaMakeParam& param) const;
    int FindJobParam(int job, int index) const;
    int CountSkillsOf(int nation, int job) const;
    int GetEquipCandidates(std::vector<LONG>& out, const CCharaMakeParam& param, int group) const;
    LONG GetGivenItem() const;
    int GetBodyPlacements(std::vector<CCharaMakePos>& out) const;

    // ---- the character being made ----------------------------------------
    void InitParam(CCharaMakeParam& param) const;
    void ApplyNation(CCharaMakeParam& param) const;
    void ApplyJob(CCharaMakeParam& param) const;
    static void ClearEquipment(CCharaMakeParam& param);
    // The 16-byte appearance pack of the param.
    void BuildAppearancePack(const CCharaMakeParam& param, BYTE pack[16]) const;
    void BuildMakeRecord(SCharaCreateRecord& record, const CCharaMakeParam& param) const;
    void MakeAppearance(SCharaAppearance& out, const CCharaMakeParam& param) const;
    // Six parts from the param's items (the item table's appearance part,
    // asked through the start-up host).
    static void MakeEquipAppearance(SLookEntry out[6], const CCharaMakeParam& param);

    // The enter answer succeeded: the own character takes the id, the time
    // is stamped and the connection goes into the game.
    static void OnEnterGame(DWORD characterId);

private:
    void Begin(int request)
    {
        m_nState = 3 * request;
        m_nResultCode = 0;
    }
    void Finish(int request, BOOL failed, LONG value)
    {
        m_nState = 3 * request + (failed ? 1 : 2);
        if (failed) m_nResultCode = value;
    }
    BOOL Is(int request, int offset) const { return m_nState == 3 * request + offset ? TRUE : FALSE; }

    // The section's count and its first record (null without a block).
    const BYTE* Section(int index, int* count) const;
    int ColorList(int section, std::vector<CCharaMakeColor>& out) const;
    CCharaMakeColor PickColor(int section, int index) const;

    int m_nState = STATE_NONE;
    LONG m_nResultCode = 0;
    LONG m_nResultValue = 0;
    CArray<CGameCharacterInfo> m_characters;
    std::vector<BYTE> m_making;
};

inline CCharaMakeManager& GetCharaMakeManager() { return CCharaMakeManager::Current(); }
