// The builders of the trading-house purchase window and the hair colour
// and hair type windows.
#include <utility>

#include "common/utf8.h"
#include "data/gamecore.h"
#include "game/datalistdispatch.h"
#include "game/model/charainfo.h"
#include "game/model/commandcontroller.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_datalist.h"
#include "net/protocol/notify_ui.h"

namespace {

// One trading house of the record; it can be bought when the company's
// money, grade and second value reach what the house asks and the house's
// first byte is at least the grade.
CHongData HouseOf(const SDataList46& record, const SDataList46::SEntry& entry)
{
    CHongData house;
    house.m_dwHouseId = entry.m_w1;
    house.m_byFirst = entry.m_by2;
    house.m_dwTownId = entry.m_dw3;
    // The amount is read as a signed 32-bit number before it is widened, so 0xFFFFFFFF becomes -1
    // and not 4294967295.
    house.m_llAmount = LONGLONG(LONG(entry.m_dw4));
    house.m_bySecond = entry.m_by5;
    house.m_dwFirstValue = entry.m_dw6;
    house.m_byThird = entry.m_by7;
    house.m_dwSecondValue = entry.m_dw8;
    const BYTE grade = record.m_by5[0];
    // The grade has a floor and a ceiling. At grade 3, a house with m_by5 2 and m_by2 5 passes
    // both tests; at grade 6 it fails, because 5 is below 6. The money is widened as unsigned, so
    // a large sum doesn't turn negative in the comparison.
    const bool enabled = LONGLONG(ULONGLONG(record.m_dw1[0])) >= house.m_llAmount && grade >= entry.m_by5 &&
                         record.m_dw1[1] >= entry.m_dw6 && entry.m_by2 >= grade;
    house.m_dwEnabled = enabled ? 1 : 0;
    return house;
}

int BuildCompanyShopRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    // The cast is unchecked and rests on RegisterCompanyBuilders tying this builder to type 46.
    // Without a record the builder returns 0 before it touches the character's money.
    const auto* record = static_cast<const SDataList46*>(n.GetRecord());
    if (!record) return 0;
    if (CCoreCharacter* own = d.OwnCharacter()) own->SetMoney(LONG(record->m_dw1[0]));
    SCompanyShopRecord record46;
    SCompanyShopRecord* shop = &record46;
    // The count comes with the record, so the loop is held to ROOM as well; houses past it are
    // dropped.
    for (int i = 0; i < record->m_list2.m_byCount && i < SDataListOf<SDataList46::SEntry, 30>::ROOM; ++i)
        shop->houses.Add(HouseOf(*record, record->m_list2.m_items[i]));
    // Sorting waits until the last house is in, so the window doesn't depend on the order in the
    // record.
    shop->houses.Sort();
    shop->value = record->m_dw4;
    shop->grade = record->m_by5[0];
    DecodeUtf8(record->m_text6.m_szText, shop->text, -1);
    shop->trailing = {DWORD(record->m_w3), DWORD(record->m_by5[1]), DWORD(record->m_by5[2]), DWORD(record->m_by7),
                      record->m_dw8};
    // The code is 46 whatever the current command.
    return d.Controller().OpenCompanyBuyHongWindow(CDataListDispatch::TargetOf(n), 46, std::move(record46));
}

int BuildHairColorRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList81*>(n.GetRecord());
    if (!record) return 0;
    CCommandCharaHair colours;
    CCommandCharaHair* hair = &colours;
    // A single byte gives the current colour as a grey, whereas the choices below bring three
    // colour bytes each.
    hair->SetCurrentColor(CCommandCharaHair::MakeGrey(record->m_by2[0]));
    for (int i = 0; i < record->m_list3.m_byCount && i < SDataListOf<SDataList81::SEntry, 50>::ROOM; ++i) {
        const SDataList81::SEntry& entry = record->m_list3.m_items[i];
        CCommandCharaHair::SColor colour;
        colour.value = entry.m_dw1;
        colour.colour = CCommandCharaHair::MakeColor(entry.m_by2[0], entry.m_by2[1], entry.m_by2[2]);
        hair->GetColorArray().Add(colour);
    }
    return d.Controller().OpenHairColorWindow(n.GetRecordType(), std::move(colours), {LONG(record->m_dw1)});
}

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
    // Four words of the look bytes (as many as came), then the five values.
    const int lookBytes = record->m_bytes4.m_bySize < 16 ? record->m_bytes4.m_bySize : 16;
    // Bytes go in low byte first: 0x11, 0x22, 0x33, 0x44 make the word 0x44332211. The OR needs
    // the words to be zero beforehand, and bytes that didn't come leave their bits alone.
    for (int i = 0; i < lookBytes; ++i) data.m_dwLook[i / 4] |= DWORD(record->m_bytes4.m_by[i]) << (8 * (i % 4));
    // These fill words 4 to 8, behind the four packed ones; the limit of 5 stops a larger count
    // from writing further.
    for (DWORD i = 0; i < record->m_array5.m_dwCount && i < 5; ++i)
        data.m_dwLook[4 + i] = record->m_array5.m_dwValue[i];
    data.m_dwValue = record->m_by6;
    data.SetTypes(record->m_list7.m_nCount, record->m_list7.m_items);
    return d.Controller().OpenSelectHairTypeWindow(std::move(data), {});
}

}  // namespace

void RegisterCompanyBuilders(CDataListDispatch& dispatch)
{
    // Each number must stay paired with the builder that casts to its record class, since the
    // builders don't check the type themselves.
    dispatch.SetRecordBuilder(46, BuildCompanyShopRecord);
    dispatch.SetRecordBuilder(81, BuildHairColorRecord);
    dispatch.SetRecordBuilder(98, BuildHairTypeRecord);
}
