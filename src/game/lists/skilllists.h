// The builders of the guild, skill information and quest windows that the
// tests reach as functions.
#pragma once

#include "game/model/questitems.h"
#include "game/model/skillinfo.h"
#include "game/model/questrecord.h"

class CDataListDispatch;
class CGameCore;
struct SDataList22;
struct SDataList64;
struct SDataList66;
struct SUIList21;

// Type 22: a skill per entry; learnable when the entry says so, the record's
// skill count is below its capacity and its money reaches the price.
void BuildSkillLearnList(const SDataList22& record, CSkillDataArray& skills, const CGameCore* core);
// Type 66: the array's byte and values, an item per skill id, the first n
// marked.
void BuildSkillInfoItems(const SDataList66& record, CSkillInfoItemArray& items);
// Kind 21: a quest per entry.
void BuildQuestItems(const SUIList21* entries, int count, CQuestItemArray& quests);

// Type 64: a party member per quest entry (value only with a name, flag for
// mark 1).
void BuildQuestPartyInfos(const SDataList64& record, CQuestPartyInfoList& infos);
// Type 64's detail block: the text, then its 16-bit, 8-bit and 32-bit values
// in order; the three parts make the 12-byte key.
void BuildQuestOutline(const SDataList64& record, CQuestOutline& outline);
// Type 64's member block: a step per member, then the leader's; the step of
// the block's id gets the block's text as its second text; the block's name
// is the record's text; the mode is the state, the mode's values go to the
// counters' values in block order.
void BuildQuestProgress(const SDataList64& record, CQuestProgress& progress);
// The step whose id is the given one gets the text as its second text; the
// current step when none has it.
void SetQuestEntryText(CQuestProgress& progress, DWORD id, const CString& text);

// Record 64 and list kind 64: the quest information window's party list and
// the application's quest record.
void RegisterQuestBuilders(CDataListDispatch& dispatch, CQuestRecord& quest);
