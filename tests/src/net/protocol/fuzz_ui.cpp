// Arbitrary user-interface answers (category 17) and notifications (109 and
// 111) through the game socket's receive switch; the sink reads every byte
// of every record and list it is handed, so a record shorter than its type
// or a list shorter than its count is caught.
#include <cstddef>
#include <cstdint>

#include "fuzz_driver.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_chara.h"
#include "net/protocol/notify_datalist.h"
#include "net/protocol/notify_ui.h"

namespace {

using protofuzz::Touch;

// Memory is read byte by byte, so padding and members without a getter are covered too. A size of
// 0 reads nothing, which is how kinds without a known record pass through.
std::size_t TouchBytes(const void* p, std::size_t size)
{
    std::size_t t = 0;
    const auto* b = static_cast<const BYTE*>(p);
    for (std::size_t i = 0; i < size; ++i) t += b[i];
    return t;
}

// The size of one element of a list kind (variable lists) or of the whole
// record (fixed records, count 0 here); 0 for a kind without data.
std::size_t ListElement(int kind, bool& variable)
{
    // Set before the first switch so that its returns leave the flag true, and cleared before the
    // second. Kind 3 gives true and the size of one SKeyedItem, kind 8 gives false and the size of
    // the whole SUIList8, and an unlisted kind gives false and 0.
    variable = true;
    switch (kind) {
    case 3:
    case 27:
    case 67:
    case 71:
    case 72:
    case 78:
    case 88: return sizeof(SKeyedItem);
    case 9:
    case 20: return sizeof(SKeyedPricedItem);
    case 4:
    case 32:
    case 62: return sizeof(SUIListGenre);
    case 63: return sizeof(SUIListGenre63);
    case 5:
    case 6:
    case 7:
    case 15: return sizeof(SUIListShip);
    case 66: return sizeof(SUIList66);
    case 17: return sizeof(SUIList17);
    case 21: return sizeof(SUIList21);
    case 64: return sizeof(SUIList64);
    }
    variable = false;
    switch (kind) {
    case 8:
    case 19: return sizeof(SUIList8);
    case 39: return sizeof(SUIList39);
    case 54:
    case 77: return sizeof(SUIList54);
    case 68: return sizeof(SUIList68);
    case 75: return sizeof(SUIList75);
    case 76: return sizeof(SUIList76);
    case 53: return sizeof(SUIList53);
    case 16: return sizeof(SUIList16);
    }
    return 0;
}

// Gives 0 for a code without a record listed here. Code 52 is left out on purpose of the table's
// use: its data is a text, which ReadAnswer takes before it asks for a size.
std::size_t QueryRecord(int code)
{
    switch (code) {
    case 4:
    case 32:
    case 62:
    case 63: return sizeof(SUIQueryGenre);
    case 47: return sizeof(SUIQuery47);
    case 77: return sizeof(SUIQuery77);
    case 78: return sizeof(SUIQuery78);
    case 88: return sizeof(SUIQuery88);
    }
    return 0;
}

// Code 55 carries a single byte and so has no struct. Code 61 is a text that ReadAnswer handles
// first; other unlisted codes give 0 and are not read.
std::size_t SubmitRecord(int code)
{
    switch (code) {
    case 55: return 1;
    case 72: return sizeof(SUISubmit72);
    case 77: return sizeof(SUISubmit77);
    case 90:
    case 93: return sizeof(SUISubmit90);
    case 94: return sizeof(SUISubmit94);
    case 95: return sizeof(SUISubmit95);
    }
    return 0;
}

class TouchingSink : public protofuzz::TouchingSinkBase {
    void Read(int, int nCategory, int nSubtype, void* pObject) override
    {
        auto* o = static_cast<CObject*>(pObject);
        if (auto* x = dynamic_cast<CUserNotifyObj*>(o)) total += std::size_t(x->GetValue()) + Touch(x->GetText());
        if (auto* x = dynamic_cast<CUIRecvObj*>(o)) ReadAnswer(*x, nSubtype);
        if (auto* x = dynamic_cast<CUINotifyObj*>(o)) ReadNotice(*x, nCategory, nSubtype);
    }

    void ReadAnswer(const CUIRecvObj& x, int subtype)
    {
        total += std::size_t(x.GetSerial()) + std::size_t(x.GetValue()) + std::size_t(x.GetCount());
        const BYTE* d = x.GetData();
        // An answer may come without data; its serial, value and count have been summed by then.
        if (!d) return;
        const int value = x.GetValue();
        // These two hold a CString object, so they must be tested before the general branches.
        // Summing bytes would cover the string object itself, not the characters it refers to.
        if ((subtype == 3 && value == 52) || (subtype == 4 && value == 61)) {
            total += Touch(*reinterpret_cast<const CString*>(d));
        } else if (subtype == 3) {
            total += TouchBytes(d, QueryRecord(value));
        } else if (subtype == 4) {
            total += TouchBytes(d, SubmitRecord(value));
        } else if (subtype == 5) {
            bool variable = false;
            const std::size_t size = ListElement(value, variable);
            // A variable list holds count elements, so kind 3 with a count of 4 reads four
            // SKeyedItem; a fixed record is read once, whatever the count says.
            total += TouchBytes(d, variable ? size * std::size_t(x.GetCount()) : size);
        }
    }

    void ReadNotice(const CUINotifyObj& x, int category, int subtype)
    {
        total +=
            std::size_t(x.GetSerial()) + x.GetRecordType() + std::size_t(x.GetValueA()) + std::size_t(x.GetValueB());
        const void* rec = x.GetRecord();
        // Only category 109 records are read further; for 111 the sums above are all that is
        // taken.
        if (!rec || category != 109) return;
        if (subtype == 1 || subtype == 2) {
            auto* a = static_cast<const CCharaDoActionNotifyObj*>(rec);
            total += a->m_dwState + a->m_dwCharaID;
            // The entries are bounded by the record's own m_dwCount, so that count must match what
            // was allocated behind GetEntries; 0 reads none.
            for (DWORD i = 0; i < a->m_dwCount; ++i) total += a->GetEntries()[i].dwValue + a->GetEntries()[i].nLevel;
        } else if (subtype == 3) {
            // The record type selects the size through the same function that fuzz_datalist.cpp
            // uses to size its block.
            total += TouchBytes(rec, std::size_t(GetDataListRecordSize(x.GetRecordType())));
        } else if (subtype == 31 || subtype == 32) {
            total += TouchBytes(rec, sizeof(SUIFlagRecord));
        } else if (subtype == 50) {
            total += TouchBytes(rec, sizeof(SUISlotRecord));
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return protofuzz::FeedMessage<TouchingSink>(data, size, protofuzz::OnlyCategories<17, 109, 111>);
}
