// The builders of the guild, skill information and quest windows that the
// tests reach as functions.
#pragma once

#include "game/model/questitems.h"
#include "game/model/skillinfo.h"

class CGameCore;
struct SDataList22;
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
