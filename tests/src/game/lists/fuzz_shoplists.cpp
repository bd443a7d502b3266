// Feeds arbitrary bytes as one category-17 or category-109 message to a game
// socket and runs the shop, bazaar, belongings, present, safe-box and quest
// give-item builders on every data list and window record of their kinds
// that the socket raises.
#include <cstdint>

#include "../../net/protocol/fuzz_driver.h"
#include "game/lists/shoplists.h"
#include "net/protocol/notify_base.h"

namespace {

// Folds the id and count of the items into a number, so that the fuzzer reads through the stored
// pointers and a bad pointer left by a builder shows up as a faulty access.
std::size_t Touch(const CItemPtrList& list)
{
    std::size_t t = 0;
    for (int i = 0; i < list.GetCount(); ++i) t += std::size_t(list.GetAt(i)->GetItemId() + list.GetAt(i)->GetCount());
    return t;
}

// Receives the objects the socket raises and passes their data to the builders. What the built
// containers hold is added to the running total, so the results are read as well as made.
class BuildingSink : public protofuzz::TouchingSinkBase {
    // The dynamic_cast gives null for an object of another class, and the null checks on data and
    // record come before the calls because the builders below take references made from those
    // pointers.
    void Read(int, int nCategory, int nSubtype, void* pObject) override
    {
        auto* o = static_cast<CObject*>(pObject);
        if (auto* x = dynamic_cast<CUIRecvObj*>(o); x && nCategory == 17 && nSubtype == 5 && x->GetData())
            BuildList(x->GetValue(), x->GetData(), x->GetCount());
        if (auto* x = dynamic_cast<CUINotifyObj*>(o); x && nCategory == 109 && nSubtype == 3 && x->GetRecord())
            BuildRecord(x->GetRecordType(), x->GetRecord());
    }

    // The kind decides which record type the raw bytes are read as. Kinds 3 and 27 are plain runs
    // of SKeyedItem and need the count; the other kinds read one fixed structure and ignore it.
    void BuildList(LONG kind, const BYTE* data, LONG count)
    {
        switch (kind) {
        case 3: {
            CPresentList list;
            BuildPresentList(reinterpret_cast<const SKeyedItem*>(data), count, list);
            total += std::size_t(list.GetCount());
            break;
        }
        case 27: {
            CQuestGiveItemArray array;
            BuildQuestGiveItems(reinterpret_cast<const SKeyedItem*>(data), count, array);
            array.Sort();
            total += std::size_t(array.GetSize());
            break;
        }
        case 39: {
            CSDBoxItemArray box, held;
            BuildSDBoxLists(*reinterpret_cast<const SUIList39*>(data), box, held);
            box.Sort();
            total += std::size_t(box.Differs(held));
            break;
        }
        case 53: {
            CHongShopItemList items;
            BuildHongShopList(*reinterpret_cast<const SUIList53*>(data), items);
            total += Touch(items);
            break;
        }
        case 54: {
            CHongShopItemList first, second;
            BuildHongShopLists(*reinterpret_cast<const SUIList54*>(data), first, second);
            total += Touch(first) + Touch(second);
            break;
        }
        case 68: {
            CHaveItemList items, claims;
            BuildHaveItemLists(*reinterpret_cast<const SUIList68*>(data), items, claims);
            claims.Sort();
            total += Touch(items) + Touch(claims);
            break;
        }
        // The builder receives the bare array, so the three lists here must match the number it
        // fills.
        case 75: {
            CBazaarItemList lists[3];
            BuildBazaarLists(*reinterpret_cast<const SUIList75*>(data), lists);
            total += Touch(lists[0]) + Touch(lists[1]) + Touch(lists[2]);
            break;
        }
        case 76: {
            CBazaarItemList items;
            total += std::size_t(BuildBazaarList(*reinterpret_cast<const SUIList76*>(data), items)) + Touch(items);
            break;
        }
        // A kind without a case has no layout known here, so its bytes are left alone.
        default: break;
        }
    }

    // Works on the record the same way as BuildList does on the lists, but the type is the
    // record's own and no count comes with it.
    void BuildRecord(WORD type, const void* record)
    {
        // Starts at 0 because the cases 3, 27 and 68 do not pass it to a builder, yet it is added
        // to the total after the switch.
        LONG money = 0;
        switch (type) {
        case 3: {
            CIndexPackArray keys;
            BuildPresentKeyList(*static_cast<const SDataList3*>(record), keys);
            total += std::size_t(keys.GetSize());
            break;
        }
        case 27: {
            CQuestGiveItemData data;
            total += std::size_t(BuildQuestGiveItemData(*static_cast<const SDataList27*>(record), data));
            break;
        }
        case 39: {
            CSDBoxData data;
            total += std::size_t(BuildSDBoxData(*static_cast<const SDataList39*>(record), data, money));
            break;
        }
        case 53: {
            CHongShopBuyData data;
            BuildHongShopBuyData(*static_cast<const SDataList53*>(record), data, money);
            // Reading the pack list from a copy makes the copy constructor run over whatever the
            // builder made of the bytes; case 54 does the same with its item list.
            const CHongShopBuyData copy = data;
            total += std::size_t(copy.GetPackList().GetSize());
            break;
        }
        case 54: {
            CHongShopExhibitData data;
            BuildHongShopExhibitData(*static_cast<const SDataList54*>(record), data, money);
            const CHongShopExhibitData copy = data;
            total += Touch(copy.GetItemList());
            break;
        }
        case 68: {
            CBelongingsData data;
            BuildBelongingsData(*static_cast<const SDataList68*>(record), data);
            total += std::size_t(data.GetBagItems(0).GetSize() + data.GetBagItems(1).GetSize());
            break;
        }
        case 75: {
            CBazaarInfoData data;
            BuildBazaarInfoData(*static_cast<const SDataList75*>(record), data, money);
            total += std::size_t(data.GetName().GetLength());
            break;
        }
        case 76: {
            CBazaarWatchData data;
            BuildBazaarWatchData(*static_cast<const SDataList76*>(record), data, money);
            total += std::size_t(data.GetItemCounts().GetSize());
            break;
        }
        default: break;
        }
        total += std::size_t(money);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The filter keeps to the two categories Read acts on; input of another category would reach
    // neither of its branches.
    return protofuzz::FeedMessage<BuildingSink>(data, size, protofuzz::OnlyCategories<17, 109>);
}
