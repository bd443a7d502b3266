// The builders of the company windows and their answers, the trading-house
// purchase window, the character information window and the hair colour
// and hair type windows.
#include <any>
#include <utility>

#include "common/utf8.h"
#include "data/gamecore.h"
#include "game/lists/datalistdispatch.h"
#include "game/model/charainfo.h"
#include "game/commands/commanddeliveries.h"
#include "game/commands/commandopeners.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandtargets.h"
#include "game/model/mirroredlists.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_datalist.h"
#include "net/protocol/notify_ui.h"

namespace {

// One trading house of the record; it can be bought when the company's
// money, grade and second value reach what the house asks and the house's
// first byte is at least the grade.
CHongData HouseOf(const SDataList46& record, const SDataList46::SEntry& entry)
{
    // Each field is copied over first and the availability flag is worked out last. The flag also
    // depends on the company's own figures, which sit in the surrounding record and not in the
    // entry; that is why both are passed in.
    CHongData house;
    house.m_dwHouseId = entry.m_w1;
    house.m_byFirst = entry.m_by2;
    house.m_dwTownId = entry.m_dw3;
    // Going through LONG keeps the sign when the 32-bit word is widened: 0xFFFFFFFF becomes -1,
    // not 4294967295. The signed amount is also what the comparison below uses.
    house.m_llAmount = LONGLONG(LONG(entry.m_dw4));
    house.m_bySecond = entry.m_by5;
    house.m_dwFirstValue = entry.m_dw6;
    house.m_byThird = entry.m_by7;
    house.m_dwSecondValue = entry.m_dw8;
    const BYTE grade = record.m_by5[0];
    // The grade is tested from both sides: it has to reach m_by5 and must not exceed m_by2. With
    // money 5000, grade 3 and second value 200, a house asking 4000, grade 2 and 150 with first
    // byte 4 is enabled. At grade 5 the same house is not, because 4 >= 5 fails. The money is
    // widened without sign, so a word of 0x80000000 counts as 2147483648.
    const bool enabled = LONGLONG(ULONGLONG(record.m_dw1[0])) >= house.m_llAmount && grade >= entry.m_by5 &&
                         record.m_dw1[1] >= entry.m_dw6 && entry.m_by2 >= grade;
    house.m_dwEnabled = enabled ? 1 : 0;
    return house;
}

// Updates the player's money, turns the entries into sorted houses and moves the finished record
// into the opener. Without a record it returns 0 before anything is changed.
int BuildCompanyShopRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList46*>(n.GetRecord());
    if (!record) return 0;
    d.SetOwnMoney(LONG(record->m_dw1[0]));
    SCompanyShopRecord record46;
    SCompanyShopRecord* shop = &record46;
    // The count comes from the record, so the size of the array limits it as well: a count of 40
    // still reads 30 entries.
    for (int i = 0; i < record->m_list2.m_byCount && i < SDataListOf<SDataList46::SEntry, 30>::ROOM; ++i)
        shop->houses.Add(HouseOf(*record, record->m_list2.m_items[i]));
    // Sorting waits until the last house is added, so the window receives the list's own order and
    // not that of the record.
    shop->houses.Sort();
    shop->value = record->m_dw4;
    shop->grade = record->m_by5[0];
    DecodeUtf8(record->m_text6.m_szText, shop->text, -1);
    shop->trailing = {DWORD(record->m_w3), DWORD(record->m_by5[1]), DWORD(record->m_by5[2]), DWORD(record->m_by7),
                      record->m_dw8};
    // The limit and the two tip values below also stand in trailing, at positions 1, 3 and 4
    // counted from 0. A change of their source fields has to be made in both places.
    shop->memberLimit = record->m_by5[1];
    shop->companyValue = record->m_dw1[1];
    shop->tipValue1 = record->m_by7;
    shop->tipValue2 = record->m_dw8;
    // The code is 46 whatever the current command.
    return d.Openers().OpenCompanyBuyHongWindow(CDataListDispatch::TargetOf(n), 46, std::move(record46));
}

// Collects the current colour and the choices in one object and moves it into the opener. The
// record's first word travels beside it as a window value.
int BuildHairColorRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList81*>(n.GetRecord());
    if (!record) return 0;
    CCommandCharaHair colours;
    CCommandCharaHair* hair = &colours;
    // The current colour arrives as a single byte and is made into a grey, whereas each choice
    // below carries three colour bytes.
    hair->SetCurrentColor(CCommandCharaHair::MakeGrey(record->m_by2[0]));
    // Both limits matter: the count says how many entries are filled, ROOM how many the array can
    // hold.
    for (int i = 0; i < record->m_list3.m_byCount && i < SDataListOf<SDataList81::SEntry, 50>::ROOM; ++i) {
        const SDataList81::SEntry& entry = record->m_list3.m_items[i];
        CCommandCharaHair::SColor colour;
        colour.value = entry.m_dw1;
        colour.colour = CCommandCharaHair::MakeColor(entry.m_by2[0], entry.m_by2[1], entry.m_by2[2]);
        hair->GetColorArray().Add(colour);
    }
    // The pointer hair still refers to colours, so this move has to be the last use of either.
    return d.Openers().OpenHairColorWindow(n.GetRecordType(), std::move(colours), {LONG(record->m_dw1)});
}

// Opens its window without target or record type; what the window learns from the record is inside
// data. The two words fill value slots 0 and 1, the two bytes slots 2 and 3.
int BuildHairTypeRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList98*>(n.GetRecord());
    if (!record) return 0;
    CSelectHairTypeData data;
    data.m_dwValues[0] = record->m_dw1;
    data.m_dwValues[1] = record->m_dw8;
    data.m_dwValues[2] = record->m_by2[0];
    data.m_dwValues[3] = record->m_by2[1];
    DecodeUtf8(record->m_text3.m_szText, data.m_strName, -1);
    // The look bytes are combined by OR into the words, so these must be zero beforehand or old
    // bits would stay. Bytes 0x12 and 0x34 at the start give a first word of 0x3412.
    PackLookWords(*record, data.m_dwLook);
    data.m_dwValue = record->m_by6;
    data.SetTypes(record->m_list7.m_nCount, record->m_list7.m_items);
    return d.Openers().OpenSelectHairTypeWindow(std::move(data), {});
}

// Returns the text by value so that callers can write Decoded(x).GetString() inside a call. The
// temporary lives until the end of that full expression; whoever needs the pointer longer has to
// keep the CString itself.
CString Decoded(const char* utf8)
{
    CString text;
    DecodeUtf8(utf8, text, -1);
    return text;
}

// The company window: its first value, the name, the sign-extended 16-bit
// value, the signed second byte and the second text.
int BuildCompanyRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList41*>(n.GetRecord());
    if (!record) return 0;
    CCompanyDetailData detail;
    detail.SetValue(0, record->m_by1[0]);
    // The texts change places: the record's fourth field goes to slot 0 and its third to slot 1.
    detail.SetText(0, Decoded(record->m_text4.m_szText).GetString());
    // A word of 0xFFFF becomes -1 here, not 65535.
    detail.SetValue(1, SHORT(record->m_w2));
    // The byte 0xFF becomes -1 in this slot, whereas the byte for slot 0 is passed on without the
    // signed cast.
    detail.SetValue(2, static_cast<signed char>(record->m_by1[1]));
    detail.SetText(1, Decoded(record->m_text3.m_szText).GetString());
    return d.Openers().OpenCompanyWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), std::move(detail));
}

// The creation window gets the fee, widened to 64 bits; the first value is
// the player's money.
int BuildCompanyCreateRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList43*>(n.GetRecord());
    if (!record) return 0;
    // The player's money is brought up to date before the window opens. Of the record's two words,
    // the first is this money and the second is the fee.
    d.SetOwnMoney(LONG(record->m_dw1[0]));
    return d.Openers().OpenCompanyCreateWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(),
                                               LONGLONG(LONG(record->m_dw1[1])));
}

// No record: the member window opens for the target alone.
int BuildCompanyMemberRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    return d.Openers().OpenCompanyMemberWindow(CDataListDispatch::TargetOf(n), n.GetRecordType());
}

// Fills value slots 0 to 8 from fields scattered over the record, plus the plain and the indexed
// texts. The slot numbers are the contract with the window, so a new value must not shift the
// existing ones.
int BuildCompanyCareRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList45*>(n.GetRecord());
    if (!record) return 0;
    CCompanyDetailData care;
    care.SetValue(0, LONG(record->m_w1));
    care.SetValue(1, LONG(record->m_dw2));
    // The loop below runs to TEXT_COUNT, so this array has to hold at least that many pointers.
    const char* texts[] = {record->m_text3.m_szText, record->m_text4.m_szText, record->m_text5.m_szText,
                           record->m_text6.m_szText};
    for (int i = 0; i < CCompanyDetailData::TEXT_COUNT; ++i) care.SetText(i, Decoded(texts[i]).GetString());
    // At most two indexed texts are read; with a count of 1 the second one is simply not set.
    for (int i = 0; i < record->m_list7.m_byCount && i < SDataListOf<SDataListText<63>, 2>::ROOM; ++i)
        care.SetIndexedText(i, Decoded(record->m_list7.m_items[i].m_szText).GetString());
    // The four bytes take slots 2 to 5, which is why the next value goes to slot 6.
    for (int i = 0; i < 4; ++i) care.SetValue(2 + i, record->m_by8[i]);
    care.SetValue(6, LONG(record->m_dw9));
    care.SetValue(7, record->m_by10);
    care.SetValue(8, LONG(record->m_dw11));
    return d.Openers().OpenCompanyCareWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), std::move(care));
}

// The character information: the character of the first value takes its
// affiliation (the record's text; its name stays the one the character list
// gave), bytes, levels and values; the window gets the record of them.
int BuildCharaInfoRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList65*>(n.GetRecord());
    // A missing record and a missing game core both give a null character as well, so the single
    // check below covers all three cases. Past that check the record can be used without another
    // test.
    CCoreCharacter* chara = record && d.GameCore() ? d.GameCore()->FindCharacterOrOwn(int(record->m_dw1)) : nullptr;
    if (!chara) return CDataListDispatch::DropRecord("no such character", n.GetRecordType());
    chara->SetAffiliation(Decoded(record->m_text3.m_szText));
    SCharaValues& values = chara->m_values;
    values.byInfo[0] = record->m_by4[0];
    values.byInfo[1] = record->m_by4[1];
    // The low byte comes first: 0x34 followed by 0x12 gives 0x1234.
    values.wInfo = WORD(record->m_by4[2] | (record->m_by4[3] << 8));
    for (int i = 0; i < 3; ++i) {
        values.nLevel[i] = LONG(record->m_part5[i].m_dw2[0]);
        values.nLevelPair[i] = LONG(record->m_part5[i].m_dw2[1]);
        values.nInfoValue[i] = LONG(record->m_dw7[i]);
    }
    // The money goes to the character that was found. SetOwnMoney would write it into the player
    // character, which need not be the same one.
    chara->SetMoney(LONG(record->m_dw9[0]));
    values.nFacilityStatus[0] = LONG(record->m_dw11[0]);
    values.nFacilityStatus[1] = LONG(record->m_dw11[1]);

    // The window data is filled from the record again and not from the character just updated, so
    // the two halves have to be kept in step by hand.
    CCharaInfoData info;
    info.m_dwCharacterId = record->m_dw1;
    info.m_byFirst = record->m_by4[0];
    for (int i = 0; i < 3; ++i) {
        // The pairs are split into two runs: the first words take slots 0 to 2, the second words
        // slots 3 to 5. For i = 1 these are slots 1 and 4.
        info.m_dwValues[i] = record->m_part5[i].m_dw2[0];
        info.m_dwValues[3 + i] = record->m_part5[i].m_dw2[1];
    }
    // Slot 6 takes the first of the three m_dw7 values; the other two reach the character but not
    // the window.
    info.m_dwValues[6] = record->m_dw7[0];
    info.m_llFirstAmount = LONGLONG(LONG(record->m_dw9[0]));
    info.m_bySecond = record->m_by10;
    info.m_llSecondAmount = LONGLONG(LONG(record->m_dw9[1]));
    for (int i = 0; i < 4; ++i) info.m_wValues[i] = record->m_w12[i];
    info.m_dwPair[0] = record->m_dw11[0];
    info.m_dwPair[1] = record->m_dw11[1];
    // One limited count serves both the loop and SetEntryCount, so the window is never told of
    // more entries than were filled.
    const int entries = record->m_list8.m_byCount < CCharaInfoData::ENTRY_COUNT ? record->m_list8.m_byCount
                                                                                : int(CCharaInfoData::ENTRY_COUNT);
    for (int i = 0; i < entries; ++i) {
        CCharaInfoData::SEntry* entry = info.GetEntryAt(i);
        entry->first = record->m_list8.m_items[i].m_by1[0];
        entry->second = record->m_list8.m_items[i].m_by1[1];
    }
    info.SetEntryCount(DWORD(entries));
    return d.Openers().OpenCharaInfoWindow(record->m_dw1, std::move(info));
}

// ---- Answers --------------------------------------------------------------------------------

// The company care window decides on the answer (result, serial, and for
// the change window the change record); the window of the code opens only
// when it takes it.
template <int (ICommandOpeners::*Open)(const SCommandTarget&, int, std::any, ICommandOpeners::WindowValues)>
int OpenAfterCompanyCare(CDataListDispatch& d, const CUIRecvObj& a)
{
    // A zero from the delivery means that no window opens, yet the answer counts as handled, hence
    // the 1. The opener is a template argument, so codes 47 to 50 share this body.
    if (!d.Deliveries().DeliverCompanyCareAnswer(CDataListDispatch::ReplyOf(a))) return 1;
    std::any record;
    // DispatchRecordAnswer passes failed answers of these codes on too, so the result has to be
    // tested here before the data is read. Codes 48, 49 and 50 go on with an empty record.
    if (a.GetValue() == 47 && a.GetResult() == 1 && a.GetData()) {
        const auto* answer = reinterpret_cast<const SUIQuery47*>(a.GetData());
        CCompanyDetailData change;
        for (int i = 0; i < 3; ++i) change.SetValue(i, answer->m_by1[i]);
        change.SetText(0, Decoded(answer->m_text2.m_szText).GetString());
        change.SetText(1, Decoded(answer->m_text3.m_szText).GetString());
        record = std::move(change);
    }
    // The target is asked of the controller, not taken from the answer as TargetOf does with a
    // notice.
    return (d.Openers().*Open)(d.Targets().GetTarget(), int(a.GetValue()), std::move(record), {});
}

// The data pointer refers to a CString object here, not to raw bytes. The text is copied into the
// reply, and a null pointer gives an empty text. The result is not tested but handed on in the
// reply.
int DeliverCompanyCareText(CDataListDispatch& d, const CUIRecvObj& a)
{
    const auto* text = reinterpret_cast<const CString*>(a.GetData());
    SCommandWindowAnswer answer = CDataListDispatch::ReplyOf(a);
    answer.records.emplace_back(text ? *text : CString());
    d.Deliveries().DeliverCompanyCareText(std::move(answer));
    return 1;
}

// The company's member list is fetched again; the wait ends.
int ResetCompanyMembers(CDataListDispatch& d, const CUIRecvObj& a)
{
    // Without a member list there is nothing to reset, but the wait for the serial still has to
    // end. DispatchValueAnswer calls this for result 1; a failed code 51 gets its message and
    // cancel there.
    if (CCompanyMemberData* members = d.CompanyMembers()) members->Reset();
    d.Run().OnReply(a.GetSerial(), TRUE);
    return 1;
}

}  // namespace

// Fills three separate tables: pushed records, record answers and value answers. Types 46, 81 and
// 98 also have entries in RegisterLeastBuilders, and the registration that runs last keeps the
// entry.
void RegisterCompanyBuilders(CDataListDispatch& dispatch)
{
    dispatch.SetRecordBuilder(41, BuildCompanyRecord);
    dispatch.SetRecordBuilder(43, BuildCompanyCreateRecord);
    dispatch.SetRecordBuilder(44, BuildCompanyMemberRecord);
    dispatch.SetRecordBuilder(45, BuildCompanyCareRecord);
    dispatch.SetRecordBuilder(65, BuildCharaInfoRecord);
    // Each of the four codes gets its own instance of the template, so an opener named here must
    // have exactly the signature of its parameter.
    dispatch.SetRecordAnswerBuilder(47, OpenAfterCompanyCare<&ICommandOpeners::OpenCompanyChangeWindow>);
    dispatch.SetRecordAnswerBuilder(48, OpenAfterCompanyCare<&ICommandOpeners::OpenCompanyApplyWindow>);
    dispatch.SetRecordAnswerBuilder(49, OpenAfterCompanyCare<&ICommandOpeners::OpenCompanyLayoffWindow>);
    dispatch.SetRecordAnswerBuilder(50, OpenAfterCompanyCare<&ICommandOpeners::OpenCompanyLeaderWindow>);
    dispatch.SetRecordAnswerBuilder(52, DeliverCompanyCareText);
    dispatch.SetValueAnswerBuilder(51, ResetCompanyMembers);
    dispatch.SetRecordBuilder(46, BuildCompanyShopRecord);
    dispatch.SetRecordBuilder(81, BuildHairColorRecord);
    dispatch.SetRecordBuilder(98, BuildHairTypeRecord);
}
