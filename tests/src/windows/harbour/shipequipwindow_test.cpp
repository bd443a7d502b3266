// The ship equipment window opened as the fitting reply opens it: the owned
// parts' details fetched 32 at a time from the test game server, parts fitted
// and taken off by clicks on the grid and the slot panel, the fitting cost
// and cannon load, the window at sea, and the fitting the server receives.
#include "windows/harbour/shipequipwindow.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "data/gamecore.h"
#include "harbour_fixture.h"

namespace {

constexpr int kWindow = CShipEquipWindow::WINDOW_ID;
// The ship under test. Parts whose fittedShip equals 5 count as fitted here; a part with 9, such
// as key 4 of kFleet, belongs to another ship.
constexpr DWORD kShip = 5;
constexpr LONG kSail = 600001;
constexpr LONG kSingleCannon = 700001;   // type 1: 2 guns of weight 5
constexpr LONG kBroadside = 700002;      // type 0: 4 guns
constexpr LONG kSternCannon = 700003;    // type 2: 1 gun
constexpr LONG kUnknownCannon = 700099;  // not in the cannon table
constexpr LONG kEmblem = 1100001;

// One owned part as a test describes it. Record() passes on just the key, while Answer() delivers
// the remaining fields later, the way the detail reply does.
struct SPartDef {
    DWORD key;
    LONG itemId;
    LONG fittedShip;  // 0: in storage
    BYTE slot;        // position within its kind
};

// Reads a big-endian 32-bit word, so 00 00 00 46 gives 70. Where fewer than four bytes are left it
// returns 0 instead of reading past the end, so a short request shows up as a failed comparison.
DWORD Word32(const testsupport::Bytes& b, std::size_t at)
{
    return at + 3 < b.size() ? DWORD(b[at]) << 24 | DWORD(b[at + 1]) << 16 | DWORD(b[at + 2]) << 8 | b[at + 3] : 0;
}

// Two sail slots, two broadside slots, the stern slot (type 2) but no bow
// slot (type 1), one armour slot and a load capacity of 20.
CRyShipData EquipShip(BOOL bowSlot = FALSE, DWORD capacity = 20)
{
    CRyShipData ship = harbourtest::Ship(kShip, 2);
    ship.SetSailSlots(2);
    ship.SetCannonSlots(2);
    // Positions 11 and 12 take one cannon each: a type 1 cannon goes to 11 and a type 2 cannon to
    // 12, while type 0 cannons fill the broadside slots from position 6. Without the bow slot a
    // type 1 cannon has nowhere to go.
    ship.SetCannonSlot11(bowSlot ? 1 : 0);
    ship.SetCannonSlot12(1);
    ship.SetArmorSlots(1);
    ship.SetLoadCapacity(capacity);
    return ship;
}

// Builds what the window is opened with: the ship, the six fees and a store of bare part keys.
SShipEquipRecord Record(const std::vector<SPartDef>& parts, const CRyShipData& ship)
{
    SShipEquipRecord record;
    record.ship = ship;
    // Sail, cannon, armour, special, figurehead, emblem.
    const LONGLONG fees[6] = {100, 10, 300, 400, 500, 600};
    // The fee index is the part's kind. The fees differ from one another, so a cost worked out
    // with the wrong kind's fee fails the cost checks.
    for (int i = 0; i < 6; ++i) record.equip.SetFee(i, fees[i]);
    for (const SPartDef& p : parts) {
        CShipPartsData part;
        // Item id, fitted ship and slot stay unset here, which is why the window must fetch the
        // details before it counts as built.
        part.SetItemKey(CItemID(p.key, 0, 0));
        record.equip.GetStore().Add(part);
    }
    return record;
}

class ShipEquipWindowTest : public harbourtest::HarbourWindowTest {
protected:
    void SetUp() override
    {
        HarbourWindowTest::SetUp();
        // A fatal assertion inside a called function returns from that function alone, so the
        // failure has to be checked here before going on.
        if (HasFatalFailure()) return;
        // Static, so the map is made once for the whole run and outlives each fixture that hands
        // its address to the data context.
        static const CFormatMessageMap* const messages =
            testsupport::MakeNumberedMessages({424, 428, 433, 506, 1139, 9549});
        CDataContext::Current().SetGameMessageMap(0, messages);
        // Far above the dearest single fitting in these tests, 600 for the emblem, so gold blocks
        // a submit just where a test lowers the purse itself.
        SetPurse(10000);
        // The generated cannon table: types, gun counts and weights.
        LoadTreeTables();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(OpenBaseStillCaches());
    }
    CShipEquipWindow* Open(const std::vector<SPartDef>& parts, const CRyShipData& ship)
    {
        // Kept for Answer(), which looks up the details of the requested keys here. Open() must
        // therefore run before Answer().
        parts_ = parts;
        SShipEquipRecord record = Record(parts, ship);
        if (!controller_.OpenShipEquipWindow(std::move(record), {LONG(core_.GetMyCharacterId()), 0})) return nullptr;
        Frames(1);
        return Window<CShipEquipWindow>(kWindow);
    }
    // The records of these keys as the item reply delivers them.
    int Answer(int serial, const std::vector<DWORD>& keys)
    {
        CShipPartsArray records;
        for (DWORD key : keys) {
            CShipPartsData record;
            record.SetItemKey(CItemID(key, 0, 0));
            // The default for a key that parts_ does not list: it still gets a record, as a sail
            // with no ship set.
            record.SetItemId(kSail);
            for (const SPartDef& p : parts_)
                if (p.key == key) {
                    record.SetItemId(p.itemId);
                    record.SetFittedShipId(p.fittedShip);
                    record.SetReceivedShipId(p.fittedShip);
                    // A stored part has no slot, whatever its definition says. The slot 0 given
                    // for key 3 in kFleet is thus never delivered as sail position 0.
                    record.SetSlot(p.fittedShip ? p.slot : SHIP_PART_NO_SLOT);
                }
            records.Add(record);
        }
        SCommandWindowAnswer answer;
        answer.serial = serial;
        answer.result = 1;
        // This passes the address of a local array, which stays valid just until this method
        // returns.
        answer.records = {&records};
        const int taken = controller_.DeliverShipEquip(std::move(answer));
        Frames(1);
        return taken;
    }
    // Reads the keys out of a detail request: a count at byte 5, then entries of 12 bytes from
    // byte 9, so the third key starts at 9 + 24 = 33. Just the first word of an entry is read,
    // since the tests leave the other two at 0.
    static std::vector<DWORD> KeysOf(const testsupport::Bytes& r)
    {
        std::vector<DWORD> keys;
        const DWORD count = Word32(r, 5);
        // The cap of 100 keeps a garbled count from running the loop for billions of rounds.
        for (DWORD i = 0; i < count && i < 100; ++i) keys.push_back(Word32(r, 9 + 12 * i));
        return keys;
    }
    // Opens the window and answers a single detail request, which is enough for up to 32 parts;
    // kFleet has nine. It returns null if the window did not open, sent no request or is still not
    // built after the answer.
    CShipEquipWindow* OpenBuilt(const std::vector<SPartDef>& parts, const CRyShipData& ship)
    {
        CShipEquipWindow* window = Open(parts, ship);
        if (!window) return nullptr;
        Frames(1);
        const auto sent = TakeRequests(1);
        if (sent.empty()) return nullptr;
        const auto& r = sent.back();
        // The answer must carry the serial of the request, a big-endian 16-bit value in bytes 3
        // and 4.
        Answer(int(unsigned(r[3]) << 8 | r[4]), KeysOf(r));
        Frames(1);
        return window->IsBuilt() ? window : nullptr;
    }
    // Clicks the grid cell of the part with that key.
    void Click(CShipEquipWindow& window, DWORD key)
    {
        // The grid is searched by key because its command takes a cell index, and the tests do not
        // rely on the order of the cells. A null part marks the end of the grid.
        for (DWORD i = 0; CShipPartsData* part = window.GetGrid().GetPart(i); ++i)
            if (part->GetItemKey()->m_dwKey[0] == key) {
                window.PostCommand(CShipEquipWindow::ID_GRID, 0, int(i));
                Settle();
                return;
            }
        // This records a failure without stopping the test, so the checks after the click still
        // run.
        ADD_FAILURE() << "no grid cell for key " << key;
    }
    static DWORD SlotKey(const CShipEquipWindow& window, int slot)
    {
        return window.GetEquip().GetEditedPart(slot).GetItemKey()->m_dwKey[0];
    }
    static const CShipPartsData& Owned(const CShipEquipWindow& window, DWORD key)
    {
        // The cast is there because the store is reached through a const window; nothing is
        // changed through it. The key must be one the window holds, as the result of the search is
        // dereferenced directly.
        return *const_cast<CShipPartsArray&>(window.GetEquip().GetStore()).FindByItemKey(CItemID(key, 0, 0));
    }
    static bool SubmitEnabled(CShipEquipWindow& window)
    {
        CDxWindow* submit = window.GetDlgItem(CShipEquipWindow::ID_SUBMIT);
        // A missing button counts as disabled.
        return submit && submit->IsWindowEnabled();
    }

    std::vector<SPartDef> parts_;
};

// Two sails fitted, one in storage, one on another ship; cannons of every
// kind in storage; an emblem.
const std::vector<SPartDef> kFleet = {
    {1, kSail, LONG(kShip), 0}, {2, kSail, LONG(kShip), 1}, {3, kSail, 0, 0},
    {4, kSail, 9, 0},           {5, kSingleCannon, 0, 0},   {6, kUnknownCannon, 0, 0},
    {7, kSternCannon, 0, 0},    {8, kEmblem, 0, 0},         {9, kBroadside, 0, 0},
};

TEST_F(ShipEquipWindowTest, SeventyPartsAreFetchedThirtyTwoAtATime)
{
    std::vector<SPartDef> parts;
    for (DWORD k = 1; k <= 70; ++k) parts.push_back({k, kSail, 0, 0});
    CShipEquipWindow* window = Open(parts, EquipShip());
    ASSERT_NE(window, nullptr);
    std::vector<DWORD> asked;
    // 70 parts make batches of 32, 32 and 6. Each round takes one request and answers it, and that
    // answer is what lets the next batch go out.
    for (std::size_t expected : {32u, 32u, 6u}) {
        Frames(1);
        const auto sent = TakeRequests(1);
        ASSERT_EQ(sent.size(), 1u);
        const auto& r = sent.back();
        ASSERT_GE(r.size(), 9u);
        EXPECT_EQ(r[0], 17);
        EXPECT_EQ(r[1], 5);
        EXPECT_EQ(r[2], 71);
        const auto keys = KeysOf(r);
        EXPECT_EQ(keys.size(), expected);
        // A full batch is 9 + 12 * 32 = 393 bytes, the last one 9 + 12 * 6 = 81.
        EXPECT_EQ(r.size(), 9 + 12 * expected);
        // With the answer held back, further frames must neither send the next batch nor build the
        // window.
        Frames(2);
        EXPECT_EQ(PendingRequestCount(), 0u);
        EXPECT_FALSE(window->IsBuilt());
        asked.insert(asked.end(), keys.begin(), keys.end());
        EXPECT_EQ(Answer(int(unsigned(r[3]) << 8 | r[4]), keys), 1);
    }
    EXPECT_EQ(asked.size(), 70u);
    Frames(1);
    EXPECT_TRUE(window->IsBuilt());
    EXPECT_EQ(window->GetGrid().GetCount(), 70);
}

TEST_F(ShipEquipWindowTest, AFailedEmptyOrForeignDetailAnswerEndsTheCommand)
{
    struct Case {
        const char* name;
        int result;
        std::vector<DWORD> keys;
    };
    const Case cases[] = {
        {"failure result", -2120, {1}},
        {"no records", 1, {}},
        {"a key the window does not hold", 1, {77}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CShipEquipWindow* window = Open({{1, kSail, 0, 0}}, EquipShip());
        ASSERT_NE(window, nullptr);
        Frames(1);
        const auto sent = TakeRequests(1);
        ASSERT_EQ(sent.size(), 1u);
        CShipPartsArray records;
        for (DWORD key : c.keys) {
            CShipPartsData record;
            record.SetItemKey(CItemID(key, 0, 0));
            record.SetItemId(kSail);
            records.Add(record);
        }
        SCommandWindowAnswer answer;
        // The serial matches the request, so the command ends because of the result or the records
        // and not because the answer belongs to another request.
        answer.serial = int(unsigned(sent.back()[3]) << 8 | sent.back()[4]);
        answer.result = c.result;
        answer.records = {&records};
        controller_.DeliverShipEquip(std::move(answer));
        Settle();
        EXPECT_EQ(Window<CShipEquipWindow>(kWindow), nullptr);
    }
}

TEST_F(ShipEquipWindowTest, AClickFitsAPartByKindOrTakesItOff)
{
    struct Case {
        const char* name;
        DWORD key;
        int slot;           // the slot that then holds the key; -1: none
        DWORD replaced;     // the part that left slot 1; 0: none
        LONG replacedShip;  // where it went
        LONGLONG cost;
        bool submit;
    };
    const Case cases[] = {
        {"stored sail replaces the last sail slot", 3, 1, 2, 0, 100, true},
        {"sail from another ship replaces the last sail slot", 4, 1, 2, 0, 100, true},
        {"fitted sail is taken off", 1, -1, 0, 0, 0, true},
        {"type-1 cannon without a type-1 slot", 5, -1, 0, 0, 0, false},
        {"cannon the table lacks", 6, -1, 0, 0, 0, false},
        {"type-2 cannon: fee times one gun", 7, 12, 0, 0, 10, true},
        {"broadside cannon: first free slot, fee times four guns", 9, 6, 0, 0, 40, true},
        {"emblem", 8, 19, 0, 0, 600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh window, with sails 1 and 2 in positions 0 and 1, so no
        // case sees the fitting left by the one before.
        CShipEquipWindow* window = OpenBuilt(kFleet, EquipShip());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(SlotKey(*window, 0), 1u);
        EXPECT_EQ(SlotKey(*window, 1), 2u);
        // An unchanged fitting cannot be submitted. The cases that expect false afterwards show
        // that a refused click leaves it unchanged.
        EXPECT_FALSE(SubmitEnabled(*window));
        Click(*window, c.key);
        if (c.slot >= 0) {
            EXPECT_EQ(SlotKey(*window, c.slot), c.key);
            EXPECT_EQ(Owned(*window, c.key).GetFittedShipId(), LONG(kShip));
        } else {
            // Covers both the refused cannons and the sail taken off: the key may stand in no
            // position at all.
            for (int s = 0; s < SHIP_PART_SLOT_POSITIONS; ++s) EXPECT_NE(SlotKey(*window, s), c.key);
        }
        if (c.replaced) {
            EXPECT_EQ(Owned(*window, c.replaced).GetFittedShipId(), c.replacedShip);
        }
        if (c.key == 1) {
            EXPECT_EQ(Owned(*window, 1).GetFittedShipId(), 0);
        }
        // Newly fitted parts are charged and removals are free. A broadside cannon costs the
        // cannon fee 10 times 4 guns = 40, the stern cannon 10 times 1.
        EXPECT_EQ(window->GetFittingCost(), c.cost);
        EXPECT_EQ(SubmitEnabled(*window), c.submit);
        controller_.CancelCommand();
        Settle();
    }
}

TEST_F(ShipEquipWindowTest, ASailFromAnotherShipReturnsThereWhenReplaced)
{
    CShipEquipWindow* window = OpenBuilt(kFleet, EquipShip());
    ASSERT_NE(window, nullptr);
    Click(*window, 4);
    // Sail 4 has just pushed sail 2 out of position 1. Sail 3 now pushes out sail 4, which goes
    // back to ship 9 and not into storage.
    Click(*window, 3);
    EXPECT_EQ(SlotKey(*window, 1), 3u);
    EXPECT_EQ(Owned(*window, 4).GetFittedShipId(), 9);
    EXPECT_EQ(Owned(*window, 4).GetSlot(), SHIP_PART_NO_SLOT);
}

TEST_F(ShipEquipWindowTest, SwappingFittedPartsCostsNothingAndTheEmblemEntersTheLook)
{
    CShipEquipWindow* window = OpenBuilt(kFleet, EquipShip());
    ASSERT_NE(window, nullptr);
    // Off through the slot panel, back in the other order.
    window->PostCommand(CShipEquipWindow::ID_SLOTS, 0, 0);
    window->PostCommand(CShipEquipWindow::ID_SLOTS, 0, 1);
    Settle();
    // Both sail positions are empty now, so the first click fills position 0 and the second
    // position 1. Both sails were on this ship when the window opened, hence no cost.
    Click(*window, 2);
    Click(*window, 1);
    EXPECT_EQ(SlotKey(*window, 0), 2u);
    EXPECT_EQ(SlotKey(*window, 1), 1u);
    EXPECT_EQ(window->GetFittingCost(), 0);
    // The own ship's emblem item carries the own emblem byte (outline byte
    // 6) into the preview; another emblem carries 0.
    CCoreCharacter* own = core_.GetMyCharacter();
    own->m_values.byShipLook[5] = 0x5A;
    // The first round makes the fitted emblem the own one, so the marker 0x5A must reach the
    // preview; the second makes them differ, so the byte must be 0.
    for (LONG ownEmblem : {kEmblem, kEmblem + 1}) {
        SCOPED_TRACE(ownEmblem);
        own->m_values.nShipItem[1] = ownEmblem;
        Click(*window, 8);
        EXPECT_EQ(window->GetLook().m_nPartItems[19], kEmblem);
        EXPECT_EQ(window->GetPreview().GetLook().m_nPartItems[19], kEmblem);
        EXPECT_EQ(window->GetPreview().GetLook().m_dwValues[0], DWORD(kEmblem));
        EXPECT_EQ(window->GetPreview().GetLook().m_byBytes[4], ownEmblem == kEmblem ? 0x5A : 0);
        // Position 19 holds the emblem. Taking it off checks that the look is cleared and leaves
        // the slot empty for the next round.
        window->PostCommand(CShipEquipWindow::ID_SLOTS, 0, 19);
        Settle();
        EXPECT_EQ(window->GetPreview().GetLook().m_nPartItems[19], 0);
        EXPECT_EQ(window->GetPreview().GetLook().m_dwValues[0], 0u);
        EXPECT_EQ(window->GetPreview().GetLook().m_byBytes[4], 0);
    }
}

TEST_F(ShipEquipWindowTest, ALoadAboveTheCapacityBlocksTheSubmit)
{
    for (DWORD capacity : {10u, 9u}) {
        SCOPED_TRACE(capacity);
        // The bow slot is needed here, because the type 1 cannon is refused without it.
        CShipEquipWindow* window = OpenBuilt(kFleet, EquipShip(TRUE, capacity));
        ASSERT_NE(window, nullptr);
        Click(*window, 5);
        EXPECT_EQ(SlotKey(*window, 11), 5u);
        // Two guns of weight 5 load 10. A capacity of 10 still allows the submit and 9 does not,
        // so the limit itself is permitted. The cost is 10 * 2 = 20.
        EXPECT_EQ(window->GetCannonLoad(), 10);
        EXPECT_EQ(window->GetFittingCost(), 20);
        EXPECT_EQ(SubmitEnabled(*window), capacity >= 10);
        // The load row turns red past the capacity.
        const auto row = uitest::Drawn(window->GetInfoRows().GetDrawLink(CRyBaseWindow::LIST_CLIENT),
                                       CShipEquipInfoDrawChild::ID_ROW, 10);
        ASSERT_FALSE(row.empty());
        const bool red =
            std::any_of(row.begin(), row.end(), [](const uitest::SDrawn& d) { return d.colour == 0xFFFF8080; });
        EXPECT_EQ(red, capacity < 10);
        controller_.CancelCommand();
        Settle();
    }
}

TEST_F(ShipEquipWindowTest, GoldBelowTheCostBlocksTheSubmit)
{
    // One below the emblem's fee of 600. The part still enters its slot, and just the submit is
    // blocked.
    SetPurse(599);
    CShipEquipWindow* window = OpenBuilt(kFleet, EquipShip());
    ASSERT_NE(window, nullptr);
    Click(*window, 8);
    EXPECT_EQ(SlotKey(*window, 19), 8u);
    EXPECT_FALSE(SubmitEnabled(*window));
}

TEST_F(ShipEquipWindowTest, AtSeaEveryPartIsGreyAndNothingMoves)
{
    core_.SetCurrentAreaKind(0);
    CShipEquipWindow* window = OpenBuilt(kFleet, EquipShip());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsReadOnly());
    // An amount of 0 is what marks a part as grey in the grid.
    for (DWORD i = 0; CShipPartsData* part = window->GetGrid().GetPart(i); ++i) EXPECT_EQ(part->GetAmount(), 0);
    EXPECT_FALSE(window->GetSlotPanel().IsWindowEnabled());
    // In harbour this click would put sail 3 in position 1; here sail 2 must stay.
    Click(*window, 3);
    EXPECT_EQ(SlotKey(*window, 1), 2u);
    EXPECT_FALSE(SubmitEnabled(*window));
}

TEST_F(ShipEquipWindowTest, SubmitSendsTheTwentySlotKeysAndEndsTheCommand)
{
    CShipEquipWindow* window = OpenBuilt(kFleet, EquipShip());
    ASSERT_NE(window, nullptr);
    Click(*window, 7);
    window->PostCommand(CShipEquipWindow::ID_SUBMIT, 0, 0);
    Settle();
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    const auto& r = sent.back();
    // 17/4, code 71, serial, byte 0, the own id, then 20 keys of 12 bytes.
    ASSERT_EQ(r.size(), 11u + 20 * 12);
    EXPECT_EQ(r[0], 17);
    EXPECT_EQ(r[1], 4);
    EXPECT_EQ(r[2], 0);
    EXPECT_EQ(r[3], 71);
    EXPECT_EQ(r[6], 0);
    EXPECT_EQ(Word32(r, 7), DWORD(core_.GetMyCharacterId()));
    for (int s = 0; s < 20; ++s) {
        // The whole fitting is sent and not just the change: the untouched sails 1 and 2 go along
        // with the new stern cannon in position 12, and empty positions are sent as 0.
        const DWORD expected = s == 0 ? 1 : s == 1 ? 2 : s == 12 ? 7 : 0;
        // Position 12, for example, starts at 11 + 12 * 12 = 155. The two words after each key's
        // first are 0 because the keys were built that way.
        EXPECT_EQ(Word32(r, 11 + 12 * s), expected) << "slot " << s;
        EXPECT_EQ(Word32(r, 15 + 12 * s), 0u);
        EXPECT_EQ(Word32(r, 19 + 12 * s), 0u);
    }
    // The window closes on submitting, although no answer has been delivered.
    EXPECT_EQ(Window<CShipEquipWindow>(kWindow), nullptr);
}

}  // namespace
