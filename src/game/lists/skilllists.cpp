// The builders of the guild windows (learning and forgetting skills,
// choosing a job), the skill information window and the quest windows.
#include "game/lists/skilllists.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "common/utf8.h"
#include "game/lists/marketbuilders.h"
#include "game/commands/commanddeliveries.h"
#include "game/commands/commandopeners.h"
#include "game/model/questgive.h"
#include "game/model/tavern.h"
#include "net/protocol/notify_datalist.h"
#include "net/protocol/notify_ui.h"

using namespace marketbuild;

namespace {

// The skill's type: 1 sets the first mark, 2 the second.
void MarkSkillType(CSkillData& skill, BYTE type)
{
    // Another type leaves both marks as they were.
    if (type == 1) skill.m_dwMark1 = 1;
    if (type == 2) skill.m_dwMark2 = 1;
}

// Without a record it returns 0 and neither the character nor a window is touched; otherwise the
// result is that of the opener. The other record builders here follow the same pattern.
int BuildSkillLearnRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList22*>(n.GetRecord());
    if (!record) return 0;
    CSkillDataArray skills;
    // What the player can afford is judged from the money in the record, so the list does not
    // depend on SetOwnMoney having run.
    BuildSkillLearnList(*record, skills, d.GameCore());
    SetOwnMoney(d, record->m_dw1);
    // The levels are stored before the window opens, so that it finds the new ones. There may be
    // no own character, and then they are dropped while the window still opens.
    if (CCoreCharacter* own = d.OwnCharacter())
        for (int i = 0; i < 3; ++i) own->m_values.nLevel[i] = record->m_by3[i];
    return d.Openers().OpenSelectSkillLearnWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), std::move(skills),
                                                  {LONG(record->m_by2[0]), LONG(record->m_by2[1])});
}

int BuildSkillForgetRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList23*>(n.GetRecord());
    if (!record) return 0;
    CSkillDataArray skills;
    // The count comes from the wire, so ROOM bounds the loop as well and a larger count cannot
    // read past the array.
    for (int i = 0; i < record->m_list2.m_byCount && i < record->m_list2.ROOM; ++i) {
        const SDataList23::SEntry& entry = record->m_list2.m_items[i];
        CSkillData skill;
        skill.m_dwSkillId = entry.m_w1;
        skill.m_strName = NameOf<&CGameCore::GetSkillName>(d, entry.m_w1);
        MarkSkillType(skill, entry.m_by2[0]);
        skill.m_dwValueE = entry.m_by2[1];
        skill.m_dwValueA = entry.m_by2[2];
        skill.m_dwValueF = entry.m_by2[3];
        skill.m_byB = entry.m_by2[4];
        skill.m_dwValueC = entry.m_w3;
        skill.m_dwValueD = entry.m_w4;
        // Taken straight from the record, whereas BuildSkillLearnList works this mark out from
        // room, money and the entry's own flag.
        skill.m_dwLearnable = entry.m_by5;
        skill.m_dwEnabled = 1;
        skills.Add(skill);
    }
    return d.Openers().OpenSelectSkillForgetWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), std::move(skills),
                                                   {LONG(record->m_by1[0]), LONG(record->m_by1[1])});
}

int BuildJobRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList25*>(n.GetRecord());
    if (!record) return 0;
    // The copyable form of the list is needed because the jobs are handed to the opener by value,
    // through a move.
    CCopyableList<CJobItemList> jobs;
    for (int i = 0; i < record->m_list4.m_byCount && i < record->m_list4.ROOM; ++i) {
        const SDataList25::SEntry& entry = record->m_list4.m_items[i];
        CJobItem job;
        job.SetJobNumber(entry.m_by1);
        job.SetName(NameOf<&CGameCore::GetJobName>(d, entry.m_by1));
        job.SetAmount(LONG(entry.m_dw2));
        // The record has ten words and SetBlock takes DWORDs, so they are widened one by one;
        // copying the memory as it is would join neighbouring words.
        DWORD block[10];
        for (int k = 0; k < 10; ++k) block[k] = entry.m_w3[k];
        job.SetBlock(block);
        job.SetPairValue(0, entry.m_w4);
        job.SetPairValue(1, entry.m_w5);
        // The three bytes are widened for the same reason as the block above.
        const DWORD values[3] = {entry.m_by6[0], entry.m_by6[1], entry.m_by6[2]};
        job.SetValues(values);
        job.SetFlag2(entry.m_by7);
        jobs.AddTail(job);
    }
    // The money is stored before the window opens, so that the window can read the current amount.
    SetOwnMoney(d, record->m_dw1);
    return d.Openers().OpenSelectJobWindow(
        CDataListDispatch::TargetOf(n), n.GetRecordType(), std::move(jobs),
        {LONG(record->m_by2[0]), LONG(record->m_by2[1]), LONG(record->m_by2[2]), LONG(record->m_w3)});
}

int BuildQuestListRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList21*>(n.GetRecord());
    if (!record) return 0;
    CSelectQuestData data;
    data.m_dwTownId = record->m_dw3;
    data.m_bCanAccept = record->m_by4 ? TRUE : FALSE;
    data.m_bDetailsFollow = record->m_by2 ? TRUE : FALSE;
    // Only the ids are known at this point. The full entries, with texts and required items, are
    // made by BuildQuestItems when list kind 21 arrives.
    for (int i = 0; i < record->m_array1.m_byCount && i < record->m_array1.ROOM; ++i) {
        CQuestItem quest;
        quest.SetId(record->m_array1.m_wValue[i]);
        data.m_quests.Add(quest);
    }
    return d.Openers().OpenSelectQuestWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), std::move(data), {});
}

int BuildQuestMessageRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList26*>(n.GetRecord());
    if (!record) return 0;
    CQuestMessageData data;
    DecodeUtf8(record->m_text1.m_szText, data.m_strText1);
    DecodeUtf8(record->m_text4.m_szText, data.m_strText2);
    data.m_nValue1 = record->m_by2;
    data.m_nValue2 = LONG(record->m_dw3);
    // The last byte is signed.
    data.m_nValue3 = record->m_by5 < 0x80 ? LONG(record->m_by5) : LONG(record->m_by5) - 0x100;
    return d.Openers().OpenQuestMessageWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), std::move(data), {});
}

int BuildSkillInfoRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList66*>(n.GetRecord());
    if (!record) return 0;
    CSkillInfoItemArray items;
    BuildSkillInfoItems(*record, items);
    // The skill value belongs to the character and not to the item list, so it is stored there,
    // before the window opens.
    if (CCoreCharacter* own = d.OwnCharacter()) own->m_values.wSkillValue = record->m_by2;
    return d.Openers().OpenSkillInfoWindow(std::move(items), {});
}

int BuildSkillInfoList(CDataListDispatch& d, const CUIRecvObj& a)
{
    // With a count of 0 the data pointer is not used at all. The loop is then skipped and an empty
    // list is still delivered.
    const auto* entries = a.GetCount() > 0 ? reinterpret_cast<const SUIList66*>(a.GetData()) : nullptr;
    CSkillInfoItemArray items;
    for (LONG i = 0; entries && i < a.GetCount(); ++i) {
        const SUIList66& entry = entries[i];
        CSkillInfoItem item;
        item.m_dwSkillId = entry.m_w1;
        // The same type byte that MarkSkillType reads for the guild windows, kept in other fields
        // here: 1 sets the first, 2 the second, and another type neither.
        if (entry.m_by2[0] == 1) item.m_dwG = 1;
        if (entry.m_by2[0] == 2) item.m_dwH = 1;
        item.m_byA = entry.m_by2[1];
        item.m_byB = entry.m_by2[2];
        item.m_wC = entry.m_w3[0];
        item.m_wD = entry.m_w3[1];
        item.m_byGroup = entry.m_by4[0];
        item.m_byRank = entry.m_by4[1];
        item.m_byE = entry.m_by4[2];
        for (int k = 0; k < 3; ++k) item.m_byF[k] = entry.m_by5[k];
        // Each pair is split over two arrays that grow together, so m_packs and m_numbers belong
        // together by index. Adding to one without the other would break that.
        for (const SUIList66::SPair& pair : entry.m_pair6) {
            SSkillPack pack{pair.m_w1, pair.m_by2[0]};
            item.m_packs.Add(pack);
            item.m_numbers.Add(pair.m_by2[1]);
        }
        item.m_dwState = 0;
        items.Add(item);
    }
    SCommandWindowAnswer delivery = Answer(a);
    // The delivery holds a pointer to the local array, which is gone once this function returns,
    // so the receiver has to copy or move what it keeps during the call.
    delivery.records = {&items};
    d.Deliveries().DeliverSkillInfo(std::move(delivery));
    return 1;
}

int BuildQuestList(CDataListDispatch& d, const CUIRecvObj& a)
{
    const auto* entries = a.GetCount() > 0 ? reinterpret_cast<const SUIList21*>(a.GetData()) : nullptr;
    CQuestItemArray quests;
    // The count is forced to 0 when there are no entries, so pointer and count agree. An empty
    // answer is delivered too.
    BuildQuestItems(entries, entries ? int(a.GetCount()) : 0, quests);
    // As with the skill list, the records are only lent for the length of the call.
    SCommandWindowAnswer delivery = Answer(a);
    delivery.records = {&quests};
    d.Deliveries().DeliverQuest(std::move(delivery));
    return 1;
}

// The high half of a sign-extended 32-bit value.
DWORD SignHalf(DWORD value) { return (value & 0x80000000u) ? 0xFFFFFFFFu : 0; }

}  // namespace

void BuildSkillLearnList(const SDataList22& record, CSkillDataArray& skills, const CGameCore* core)
{
    // One test for the whole list: with 10 of 10 used, 10 < 10 is false and no skill in it can be
    // learned.
    const BOOL room = record.m_by2[0] < record.m_by2[1];
    for (int i = 0; i < record.m_list4.m_byCount && i < record.m_list4.ROOM; ++i) {
        const SDataList22::SEntry& entry = record.m_list4.m_items[i];
        CSkillData skill;
        skill.m_dwSkillId = entry.m_w1;
        // Without a core the name stays empty, but the entry is still added.
        if (core) skill.m_strName = core->GetSkillName(entry.m_w1);
        MarkSkillType(skill, entry.m_by2);
        skill.m_dwValueE = entry.m_by3;
        // Read as signed before it goes into the 64-bit price, the same way as the money in the
        // comparison below.
        skill.m_llPrice = LONG(entry.m_dw4);
        for (int k = 0; k < 3; ++k) skill.m_dwValues[k] = entry.m_by5[k];
        for (int k = 0; k < 2; ++k) {
            skill.m_requirement[k].wId = entry.m_part6[k].m_w1;
            skill.m_requirement[k].byRequired = entry.m_part6[k].m_by2;
            // Compares what the player has with what is required: 4 against 5 gives 0, 5 against 5
            // gives 1, and a requirement of 0 is met by itself.
            skill.m_requirement[k].dwMet = entry.m_part6[k].m_by3 >= entry.m_part6[k].m_by2 ? 1 : 0;
        }
        skill.m_dwValueA = entry.m_by7;
        // Exactly enough money counts as affordable: 500 against a price of 500 is true.
        const BOOL affordable = LONGLONG(LONG(record.m_dw1)) >= skill.m_llPrice;
        // All three conditions must hold. The dwMet results above are kept for the entry but take
        // no part in this mark.
        skill.m_dwLearnable = (entry.m_by10 == 1 && room && affordable) ? 1 : 0;
        skill.m_dwEnabled = 1;
        skills.Add(skill);
    }
}

void BuildSkillInfoItems(const SDataList66& record, CSkillInfoItemArray& items)
{
    // The five bytes have different uses: place 0 is the list's own byte, places 1 to 3 its
    // values, and place 4 the number of marked skills.
    items.SetByte(record.m_by4[0]);
    for (int k = 0; k < 3; ++k) items.SetValue(k, record.m_by4[1 + k]);
    const int marked = record.m_by4[4];
    for (int i = 0; i < record.m_list3.m_byCount && i < record.m_list3.ROOM; ++i) {
        CSkillInfoItem item;
        item.m_dwSkillId = record.m_list3.m_items[i];
        // The marked skills come first in the record, so the position decides: with 2 marked,
        // entries 0 and 1 get the mark. The order of the list must therefore be kept until here.
        item.m_dwMark = i < marked ? 1 : 0;
        items.Add(item);
    }
}

void BuildQuestItems(const SUIList21* entries, int count, CQuestItemArray& quests)
{
    // A null pointer gives an empty result whatever the count says.
    for (int i = 0; entries && i < count; ++i) {
        const SUIList21& entry = entries[i];
        CQuestItem quest;
        quest.SetId(entry.m_w1);
        quest.SetFirstByte(entry.m_by2);
        quest.SetFirstValue(entry.m_dw3);
        quest.SetSecondByte(entry.m_by4);
        // The amount is passed as low and high half of a 64-bit number. 0xFFFFFFFE gets the high
        // half 0xFFFFFFFF and so stays -2, while 5 gets 0. A fixed 0 would turn negative amounts
        // into large positive ones.
        quest.SetFirstAmount(entry.m_dw5[0], SignHalf(entry.m_dw5[0]));
        quest.SetSecondAmount(entry.m_dw5[1], SignHalf(entry.m_dw5[1]));
        // The three places are filled by index even when they are empty, so a place keeps its
        // position.
        for (int k = 0; k < 3; ++k) {
            SQuestRequiredItem required;
            required.m_dwItem = entry.m_pair7[k].m_w1;
            required.m_dwCount = entry.m_pair7[k].m_by2[0];
            // Despite its name this is a yes or no and not an amount: it is 1 when the second byte
            // reaches the first, as with 3 held of 3.
            required.m_dwHeld = entry.m_pair7[k].m_by2[1] >= entry.m_pair7[k].m_by2[0] ? 1 : 0;
            quest.SetRequiredItem(k, required);
        }
        CString text;
        DecodeUtf8(entry.m_text8.m_szText, text);
        quest.SetText(text);
        CString second;
        DecodeUtf8(entry.m_text9.m_szText, second);
        quest.SetSecondText(second);
        quest.SetThirdByte(entry.m_by10[0]);
        quest.SetThirdValue(entry.m_by10[1]);
        quest.SetFourthValue(entry.m_by10[2]);
        quests.Add(quest);
    }
}

// Record and list builders are kept under separate numbers, so 21 and 66 appear twice: the record
// opens the window, and the list delivers entries to it. Number 64 is set by
// RegisterQuestBuilders, because its builders also need the quest record.
void RegisterSkillBuilders(CDataListDispatch& dispatch)
{
    dispatch.SetRecordBuilder(21, BuildQuestListRecord);
    dispatch.SetRecordBuilder(22, BuildSkillLearnRecord);
    dispatch.SetRecordBuilder(23, BuildSkillForgetRecord);
    dispatch.SetRecordBuilder(25, BuildJobRecord);
    dispatch.SetRecordBuilder(26, BuildQuestMessageRecord);
    dispatch.SetRecordBuilder(66, BuildSkillInfoRecord);
    dispatch.SetListBuilder(21, BuildQuestList);
    dispatch.SetListBuilder(66, BuildSkillInfoList);
}

namespace {

// Returns the text by value, so that a decoded string can be used inside a conditional or as an
// argument.
CString Decoded(const char* text)
{
    CString decoded;
    DecodeUtf8(text, decoded);
    return decoded;
}

// The array's Add takes a DWORD by reference, which a WORD, a BYTE or a temporary cannot bind to.
// The by-value parameter widens the number and gives Add a variable to refer to.
void AddValue(CArray<DWORD, DWORD&>& values, DWORD value) { values.Add(value); }

// Mode 7: the values, the non-zero item numbers, the bytes, the slots on
// the wire and the pairs, field by field (the counts and the slot count
// only say what is on the wire).
void AddMode7Values(const SDataList64::SMode7& block, CArray<DWORD, DWORD&>& values)
{
    for (WORD w : block.m_w1) AddValue(values, w);
    for (WORD w : block.m_w2) AddValue(values, w);
    for (WORD w : block.m_w3) AddValue(values, w);
    AddValue(values, block.m_by4);
    // The counts come from the wire, so no more than four entries a side are read, both here and
    // in the pair loops at the end.
    const int count1 = std::min<int>(block.m_byCount1, 4);
    const int count2 = std::min<int>(block.m_byCount2, 4);
    // Zero numbers are left out, but the pair loops below do not leave out their places. With 5,
    // 0, 9 and a count of 3, two numbers are added here and three pairs later, so the two cannot
    // be matched by position.
    for (int i = 0; i < count1; ++i)
        if (block.m_byList1[i] != 0) AddValue(values, block.m_byList1[i]);
    AddValue(values, block.m_by6);
    for (int i = 0; i < count2; ++i)
        if (block.m_byList2[i] != 0) AddValue(values, block.m_byList2[i]);
    for (BYTE b : block.m_by10) AddValue(values, b);
    for (int i = 0; i < 3; ++i) {
        // A missing slot adds nothing, not even zeros, so the values after it move up by six.
        // BuildQuestWar keeps the same slots by phase for readers that need fixed places.
        if (!IsSlotPresent(i, block.m_bySlotCount, block.m_byExtraFlag)) continue;
        for (int k = 0; k < 3; ++k) {
            AddValue(values, block.m_slot[i].m_dwX[k]);
            AddValue(values, block.m_slot[i].m_dwY[k]);
        }
    }
    AddValue(values, block.m_by12);
    for (WORD w : block.m_w13) AddValue(values, w);
    // The pairs go in interleaved, A then B for one ally, before the next ally follows.
    for (int i = 0; i < count1; ++i) {
        AddValue(values, block.m_wPair1A[i]);
        AddValue(values, block.m_wPair1B[i]);
    }
    for (int i = 0; i < count2; ++i) {
        AddValue(values, block.m_wPair2A[i]);
        AddValue(values, block.m_wPair2B[i]);
    }
}

// Mode 7 kept in its structure: the own counters, the target seas (those
// not 0), the theatre and the fourth own counter; the sides with their
// allies and the phases the block carries; side A's share; the strength
// bases with the allies' values as the four counter groups.
void BuildQuestWar(const SDataList64::SMode7& block, CQuestCounters& counters)
{
    SQuestWar& war = counters.m_war;
    // Reset first, since phases the block does not carry are skipped below and would otherwise
    // keep the counts of an earlier block.
    war = SQuestWar();
    for (int k = 0; k < 3; ++k) war.m_dwOwn[k] = block.m_w1[k];
    // The targets are packed to the front: 0, 7, 0 gives one target, 7, at place 0. The limit
    // keeps the write inside the array.
    for (WORD target : block.m_w2)
        if (target != 0 && war.m_dwTargets < QUEST_WAR_TARGETS) war.m_dwTarget[war.m_dwTargets++] = target;
    war.m_dwTheatre = block.m_w3[0];
    war.m_dwOwn[3] = block.m_w3[1];
    // The block names its two sides in separate fields. These small tables let one loop handle
    // both, with place 0 for side A and 1 for side B; the rows must stay in the same order.
    const BYTE nations[2] = {block.m_by4, block.m_by6};
    const BYTE counts[2] = {block.m_byCount1, block.m_byCount2};
    const BYTE* allies[2] = {block.m_byList1, block.m_byList2};
    const WORD* first[2] = {block.m_wPair1A, block.m_wPair2A};
    const WORD* second[2] = {block.m_wPair1B, block.m_wPair2B};
    for (int s = 0; s < 2; ++s) {
        war.m_dwNation[s] = nations[s];
        // Cut to the room of the ally array. The loops below use this stored number and not the
        // wire count, so they keep within it too.
        war.m_dwAllies[s] = std::min<DWORD>(counts[s], QUEST_WAR_ALLIES);
        // Zero numbers are kept here, unlike in AddMode7Values, so that ally a and value a of the
        // counter groups belong together.
        for (DWORD a = 0; a < war.m_dwAllies[s]; ++a) war.m_dwAlly[s][a] = allies[s][a];
        for (int which = 0; which < 2; ++which) {
            // Two groups for each side: side 0 fills groups 0 and 1, side 1 fills groups 2 and 3.
            // The bases in m_w13 follow the same numbering.
            SQuestCounterGroup& group = counters.m_groups[2 * s + which];
            group.m_nMembers = LONG(war.m_dwAllies[s]);
            group.m_nBase = block.m_w13[2 * s + which];
            // The war is reset above but the groups are not, so old values are removed here before
            // the new ones are added.
            group.m_values.RemoveAll();
            for (DWORD a = 0; a < war.m_dwAllies[s]; ++a) {
                // The first group of a side takes the A values and the second the B values.
                LONG value = (which == 0 ? first[s] : second[s])[a];
                group.m_values.Add(value);
            }
        }
    }
    war.m_dwPhase = block.m_bySlotCount;
    war.m_dwSubState = block.m_byExtraFlag;
    war.m_dwFlags = block.m_by10[0];
    war.m_dwShare = block.m_by12;
    // The counts are stored under the phase number, so a missing phase leaves a gap at its initial
    // values and does not shift the later ones.
    for (int p = 0; p < QUEST_WAR_PHASES; ++p) {
        if (!IsSlotPresent(p, block.m_bySlotCount, block.m_byExtraFlag)) continue;
        for (int k = 0; k < 3; ++k) {
            // X belongs to side 0 and Y to side 1.
            war.m_dwCounts[0][p][k] = block.m_slot[p].m_dwX[k];
            war.m_dwCounts[1][p][k] = block.m_slot[p].m_dwY[k];
        }
    }
}

// Returns the first step with this id, or null. The pointer leads into the list itself, so a
// change made through it changes the stored step, and it must not be used after that step is
// removed.
CQuestInfoStep* FindQuestEntry(CQuestProgress& progress, DWORD id)
{
    for (POSITION pos = progress.m_steps.GetHeadPosition(); pos;) {
        CQuestInfoStep& step = progress.m_steps.GetNext(pos);
        if (step.m_dwId == id) return &step;
    }
    return nullptr;
}

// Record 64: the party list goes to the quest information window; with a
// flag above 0 the detail and member blocks replace the quest record's
// outline and progress first.
int BuildQuestInfoRecord(CDataListDispatch& d, const CUINotifyObj& n, CQuestRecord& quest)
{
    const auto* record = static_cast<const SDataList64*>(n.GetRecord());
    if (!record) return 0;
    // With a flag of 0 or below the quest record keeps its outline and progress, and only the
    // party list is used.
    if (record->m_nFlag > 0) {
        CQuestOutline outline;
        BuildQuestOutline(*record, outline);
        quest.GetOutline() = outline;
        // Built in a fresh object and then set as a whole. BuildQuestProgress only adds steps and
        // values, so running it on the live progress would pile them on top of the old ones.
        CQuestProgress progress;
        BuildQuestProgress(*record, progress);
        SetProgress(quest, progress);
    }
    // The window copies what it keeps; the entries go with the last owner.
    auto infos = std::make_shared<CQuestPartyInfoList>();
    BuildQuestPartyInfos(*record, *infos);
    // Filled while still writable, then handed over as a pointer to const, so the window can read
    // the list but not change it through this pointer.
    return d.Openers().OpenQuestInfoWindow(std::shared_ptr<const CQuestPartyInfoList>(std::move(infos)), {});
}

// List kind 64: only the first element; its text goes to the quest entry of
// its second id.
int BuildQuestEntryText(const CUIRecvObj& a, CQuestRecord& quest)
{
    const auto* entry = a.GetCount() > 0 ? reinterpret_cast<const SUIList64*>(a.GetData()) : nullptr;
    // An empty list leaves the quest record alone and still returns 1.
    if (!entry) return 1;
    SetQuestEntryText(quest.GetProgress(), entry->m_dw1[1], Decoded(entry->m_text2.m_szText));
    return 1;
}

}  // namespace

void BuildQuestPartyInfos(const SDataList64& record, CQuestPartyInfoList& infos)
{
    for (int i = 0; i < record.m_list1.m_byCount && i < record.m_list1.ROOM; ++i) {
        const SDataList64::SQuest& entry = record.m_list1.m_items[i];
        // The entry is held by a unique pointer and moved into the list, which owns it from then
        // on.
        auto info = std::make_unique<CQuestPartyInfo>();
        info->m_dwId = entry.m_dw1;
        // Mark 2 carries neither text nor value.
        if (entry.m_byMark != 2) info->m_strName = Decoded(entry.m_text3.m_szText);
        // Relies on the name having been set just before. An empty name, whether from mark 2 or
        // from an empty text, forces the value to 0.
        info->m_dwValue = info->m_strName.IsEmpty() ? 0 : entry.m_dw4;
        info->m_dwFlag = entry.m_byMark == 1 ? 1 : 0;
        infos.Add(std::move(info));
    }
}

void BuildQuestOutline(const SDataList64& record, CQuestOutline& outline)
{
    const SDataList64::SDetail& detail = record.m_detail;
    outline.m_strName = Decoded(detail.m_text1.m_szText);
    outline.m_wValue1 = detail.m_w2;
    outline.m_byValue2 = detail.m_by3[0];
    outline.m_byValue3 = detail.m_by3[1];
    outline.m_dwValueA = detail.m_dw4[0];
    outline.m_dwValueB = detail.m_dw4[1];
    for (int k = 0; k < 3; ++k) outline.m_wValues[k] = detail.m_w5[k];
    DWORD key[3];
    for (int k = 0; k < 3; ++k) {
        const SDataList64::SDetail::SPart& part = detail.m_part6[k];
        // Packs a word and two bytes into one key word, lowest part first: 0x1234 with 0x56 and
        // 0x78 gives 0x78561234. The bytes are widened before the shift, so a high byte of 0x80 or
        // more does not run into the sign bit of an int.
        key[k] = DWORD(part.m_w1) | DWORD(part.m_by2[0]) << 16 | DWORD(part.m_by2[1]) << 24;
    }
    outline.m_key = KeyOf(key);
    outline.m_wValue4 = detail.m_by7[0];
    outline.m_dwValue5 = detail.m_by7[1];
    outline.m_dwValue6 = detail.m_by7[2];
}

void BuildQuestProgress(const SDataList64& record, CQuestProgress& progress)
{
    for (int i = 0; i < record.m_members.m_byCount && i < record.m_members.ROOM; ++i) {
        const SDataList64::SMember& member = record.m_members.m_items[i];
        CQuestInfoStep step;
        // The text is decoded only when the mark is set; otherwise the step starts with an empty
        // one and what the text field holds is ignored.
        step.InitStep(member.m_dw1, member.m_by2, member.m_byMark,
                      member.m_byMark ? Decoded(member.m_text4.m_szText) : CString(), 0);
        progress.AddStep(step);
    }
    // The leader is not part of the member list and follows it as one more step. An id of 0 means
    // there is none.
    if (record.m_dwLeader != 0) {
        CQuestInfoStep leader;
        leader.InitStep(record.m_dwLeader, record.m_byLeader, record.m_byLeaderMark,
                        record.m_byLeaderMark ? Decoded(record.m_leaderText.m_szText) : CString(), 0);
        progress.AddStep(leader);
    }
    // Has to come after the members and the leader have been added, because it looks among those
    // steps. If no step has this id, the text is not stored.
    if (CQuestInfoStep* own = FindQuestEntry(progress, record.m_dwValue))
        own->m_strText2 = Decoded(record.m_text.m_szText);
    progress.m_dwValue1 = record.m_dwValue;
    progress.m_strText = Decoded(record.m_name.m_szText);
    // As in the party list, the value counts only together with a text, so the text must be
    // decoded first.
    progress.m_dwValue5 = progress.m_strText.IsEmpty() ? 0 : record.m_dwNameValue;
    progress.m_dwState = DWORD(LONG(record.m_nMode));
    CArray<DWORD, DWORD&>& values = progress.m_counters.m_values;
    switch (record.m_nMode) {
    case 3: AddValue(values, record.m_wMode3); break;
    case 4:
    case 5:
        // Both modes start with the same DWORD and differ in the number of words after it: mode 4
        // adds four, five values in all, and mode 5 adds two, three in all.
        AddValue(values, record.m_dwMode4);
        for (int k = 0; k < (record.m_nMode == 4 ? 4 : 2); ++k) AddValue(values, record.m_wMode4[k]);
        break;
    case 7:
        // The block is kept twice, as a flat run of values and in its structure. A change to what
        // is read from it has to be made in both.
        AddMode7Values(record.m_mode7, values);
        BuildQuestWar(record.m_mode7, progress.m_counters);
        break;
    // Other modes add no values; the mode itself has been stored above all the same.
    default: break;
    }
}

void SetQuestEntryText(CQuestProgress& progress, DWORD id, const CString& text)
{
    // If no step has the id, the text goes to the current step, so a text that matches nothing is
    // still kept.
    CQuestInfoStep* entry = FindQuestEntry(progress, id);
    (entry ? *entry : progress.m_current).m_strText2 = text;
}

void RegisterQuestBuilders(CDataListDispatch& dispatch, CQuestRecord& quest)
{
    // Both lambdas hold a reference to quest and not a copy, so the quest record must live as long
    // as the dispatch can call them.
    dispatch.SetRecordBuilder(
        64, [&quest](CDataListDispatch& d, const CUINotifyObj& n) { return BuildQuestInfoRecord(d, n, quest); });
    dispatch.SetListBuilder(
        64, [&quest](CDataListDispatch&, const CUIRecvObj& a) { return BuildQuestEntryText(a, quest); });
}
