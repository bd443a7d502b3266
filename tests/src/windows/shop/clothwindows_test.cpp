// The tailor, hair colour and hair type windows as the controller opens
// them: the tailor's details fetched 17 keys at a time, the candidates asked
// for once per piece on the socket and kept, the preview's look and the
// value rows for the piece on show, the requests' bytes on the wire; the
// hair windows' choices, their Order button and their orders; and requests
// that cannot be sent, empty colour lists and hair type lists the record
// cannot hold.
#include <string>
#include <vector>

#include "trade_fixture.h"
#include "windows/shop/clothwindows.h"

namespace clothtest {
namespace {

using namespace tradetest;
using testsupport::Hex;
using testsupport::ToHex;

// The leading digits of an item id give its kind: 100001 / 100000 = 1. LookOf keeps the remainder,
// so kHat looks like 7001 and kCap like 7002, while kRing and kSail also come to 7001.
constexpr LONG kHat = 100001;   // kind 1
constexpr LONG kCap = 100002;   // kind 1
constexpr LONG kRing = 500001;  // kind 5: no part of the look
constexpr LONG kSail = 600001;  // kind 6: not a piece of clothing
// Four different bytes, so the expected requests show the byte order as well as the value: it goes
// out as 0A 0B 0C 0D.
constexpr DWORD kOrder = 0x0A0B0C0D;

// The look id the test's item table gives: 7000 + the item's number within
// its kind.
int LookOf(LONG itemId) { return int(7000 + itemId % 100000); }

// A piece: its key's first value, item id, the four values, worn slot.
struct SPiece {
    // Keep keys below 256 where KeyHex builds the expected bytes, because it writes just the low
    // byte.
    DWORD key;
    LONG itemId;
    // Stands for all four values of the record. One of them is stored as a byte, so a number above
    // 255 would make the four differ.
    DWORD value = 1;
    // EQUIP_NO_SLOT means the piece is not worn. Record derives the worn flag from this, so the
    // two cannot disagree.
    BYTE slot = EQUIP_NO_SLOT;
    // 0 makes a piece that cannot be chosen; as a candidate it is still listed but gives an empty
    // look.
    LONG available = 1;
};

CEquipData Record(const SPiece& p)
{
    CEquipData record;
    // The second and third key values are fixed at 0 and 1, which KeyHex and the values in
    // DeliverCandidates repeat. Change all three together or requests and answers stop matching.
    record.m_key = CItemID(p.key, 0, 1);
    record.m_nItemId = p.itemId;
    record.m_dwAttr3 = p.value;
    record.m_byAttr4 = BYTE(p.value);
    record.m_dwAttr5 = p.value;
    record.m_dwAttr6 = p.value;
    record.m_bySlot = p.slot;
    record.m_dwWorn = p.slot == EQUIP_NO_SLOT ? 0 : 1;
    record.m_nAvailable = p.available;
    return record;
}

CEquipDataArray Records(const std::vector<SPiece>& pieces)
{
    CEquipDataArray array;
    for (const SPiece& p : pieces) {
        CEquipData record = Record(p);
        array.Add(record);
    }
    return array;
}

// A key as the wire carries it.
std::string KeyHex(DWORD first) { return ToHex(Bytes{0, 0, 0, BYTE(first), 0, 0, 0, 0, 0, 0, 0, 1}); }

// Fixture that opens the windows through the controller, as the game would, and plays the server
// by delivering answers to it. Requests are read back with TakeSent, which also empties what was
// collected, so tests call it before a step to drop earlier traffic.
class ClothWindowTest : public TradeWindowTest {
protected:
    void SetUp() override
    {
        // The base fixture has to be ready first, since its factory, socket and core are used
        // below. A failed ASSERT in it returns from that function alone, hence the check before
        // going on.
        TradeWindowTest::SetUp();
        if (HasFatalFailure()) return;
        RegisterShopWindows(host_.factory, nullptr, nullptr, nullptr, &sock_, nullptr, LookOf);
        // The own hair: type 4, colour 0x11 0x22 0x33, opaque.
        SCharaLookEntry& hair = core_.GetMyCharacter()->m_values.body[2];
        hair.wNumber = 4;
        const BYTE colour[4] = {0x11, 0x22, 0x33, 0xFF};
        std::copy(colour, colour + 4, hair.byColour);
        // A number LookOf cannot give, since its results start at 7000. Seeing 55 in place 1 of a
        // look therefore means the character's own hat is shown and not a piece from a list.
        core_.GetMyCharacter()->m_values.worn[1].wNumber = 55;
    }
    // The tailor on pieces known by key only (ask) or complete, with the
    // four totals 100, 50, 30 and 20.
    CTailorWindow* OpenTailor(const std::vector<SPiece>& pieces, bool keysOnly)
    {
        CEquipDataArray list = Records(pieces);
        // An item id of 0 marks a piece whose details are still to be fetched; the key stays, as
        // the request is built from it.
        if (keysOnly)
            for (INT_PTR i = 0; i < list.GetSize(); ++i) list[i].m_nItemId = 0;
        list.SetHeaderValue1(100);
        list.SetHeaderValue2(50);
        list.SetHeaderValue3(30);
        list.SetHeaderValue4(20);
        // 78 is the command code that returns as 4E in the tailor's requests. The order value is
        // the second of the two values.
        if (!controller_.OpenTailorWindow(78, list, {0, LONG(kOrder)})) return nullptr;
        return dynamic_cast<CTailorWindow*>(controller_.FindWindow(CTailorWindow::WINDOW_ID));
    }
    // Opens the tailor on complete records, which need no details request, and gives it the one
    // timer tick on which it builds. Returns null if it did not open or build, so callers assert
    // on the result.
    CTailorWindow* OpenBuiltTailor(const std::vector<SPiece>& pieces)
    {
        CTailorWindow* window = OpenTailor(pieces, false);
        if (!window) return nullptr;
        window->OnTimer(16);
        TakeSent();
        return window->IsBuilt() ? window : nullptr;
    }
    // Answers a details request. The serial has to be that of the request that is out, or the
    // window goes on waiting. The records are passed by pointer and live until the delivery call
    // returns.
    void DeliverDetails(const std::vector<SPiece>& pieces, int serial, int result = 1)
    {
        CEquipDataArray records = Records(pieces);
        SCommandWindowAnswer answer;
        answer.serial = serial;
        answer.result = result;
        answer.records = {&records};
        controller_.DeliverTailorEquip(std::move(answer));
    }
    // Answers a candidates request for the piece with this key, passed as the three key values.
    // Serial 0 is taken whatever request is out, and even when none is, which the tests use for
    // late answers.
    void DeliverCandidates(DWORD key, const std::vector<SPiece>& candidates, int serial, int result = 1)
    {
        CEquipDataArray records = Records(candidates);
        SCommandWindowAnswer answer;
        answer.serial = serial;
        answer.result = result;
        answer.values = {LONG(key), 0, 1};
        answer.records = {&records};
        controller_.DeliverTailor(std::move(answer));
    }
    // The index of the key in a tailor grid.
    static int IndexOf(const CGrideTailorChild& grid, DWORD key)
    {
        for (INT_PTR i = 0; i < grid.GetArray().GetSize(); ++i)
            if (grid.GetArray()[i].m_key.m_dwKey[0] == key) return int(i);
        return -1;
    }
    // Reads the value rows from what the window would draw: the texts in its client draw list that
    // carry this id, in list order. A window without that list gives no rows.
    static std::vector<std::u16string> StatRows(CRyBaseWindow& window, DWORD id)
    {
        std::vector<std::u16string> rows;
        CRyDrawLink* list = window.GetDrawLink(CRyBaseWindow::LIST_CLIENT);
        for (CDrawPrimitive* p = list ? list->First() : nullptr; p; p = list->Next(p))
            if (auto* text = dynamic_cast<CImageFont*>(p); text && p->GetId() == id) rows.push_back(text->GetText());
        return rows;
    }
    // Opens the hair colour window with the given entries, each an id and a colour with alpha in
    // the top byte. The order later sends the id and not the colour.
    CHairColorWindow* OpenHairColour(const std::vector<CCommandCharaHair::SColor>& colours)
    {
        CCommandCharaHair hair;
        for (CCommandCharaHair::SColor c : colours) hair.GetColorArray().Add(c);
        if (!controller_.OpenHairColorWindow(81, hair, {LONG(kOrder)})) return nullptr;
        return dynamic_cast<CHairColorWindow*>(controller_.FindWindow(CHairColorWindow::WINDOW_ID));
    }
    // The count is passed apart from the types so that a test can claim a number the record cannot
    // hold. The vector must have at least that many entries, as its bare pointer is handed over.
    CSelectHairTypeWindow* OpenHairType(const std::vector<BYTE>& types, int count)
    {
        CSelectHairTypeData data;
        data.m_dwValues[0] = 0x01020304;
        // Packed look: body part 0x21, hair type 3 in byte 9.
        data.m_dwLook[0] = 0x21;
        // Byte 9 is the second lowest byte of the third value: 2 * 4 + 1 = 9, hence the shift by
        // 8.
        data.m_dwLook[2] = 3u << 8;
        // The first four values hold the packed look and the worn pieces follow, so 4 + 1 is place
        // 1 of the equipment look and 4 + 3 is place 3.
        data.m_dwLook[4 + 1] = DWORD(kCap);
        data.m_dwLook[4 + 3] = 300001;
        data.m_dwValue = 3;
        data.SetTypes(count, types.data());
        if (!controller_.OpenSelectHairTypeWindow(data, {})) return nullptr;
        return dynamic_cast<CSelectHairTypeWindow*>(controller_.FindWindow(CSelectHairTypeWindow::WINDOW_ID));
    }
};

// ---- The tailor ---------------------------------------------------------------------------------

TEST_F(ClothWindowTest, TailorDetailsGoSeventeenKeysAtATimeAndTheWindowBuildsOnce)
{
    // Twenty pieces need two requests, 17 and then 3. They share one item id, so the keys alone
    // tell them apart.
    std::vector<SPiece> pieces;
    for (DWORD k = 1; k <= 20; ++k) pieces.push_back({k, kHat});
    CTailorWindow* window = OpenTailor(pieces, true);
    ASSERT_NE(window, nullptr);
    TakeSent();
    // The socket counts up before it sends: after 0x0700 the next request carries 07 01 and the
    // one after it 07 02.
    sock_.SetRequestSerial(0x0700);
    window->OnTimer(16);
    // 17/5 code 78: 17 keys in array order.
    std::string first = "11 05 4E 07 01 00 00 00 11";
    for (DWORD k = 1; k <= 17; ++k) first += " " + KeyHex(k);
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{ToHex(Hex(first))}));
    EXPECT_TRUE(window->GetNetWait().IsWindowVisible());
    // A tick while the request is out must not ask again.
    window->OnTimer(16);
    EXPECT_TRUE(TakeSent().empty());
    // Another serial is ignored while the request is out.
    DeliverDetails({pieces.begin(), pieces.begin() + 17}, 0x0750);
    EXPECT_TRUE(window->IsRequestOut());
    DeliverDetails({pieces.begin(), pieces.begin() + 17}, 0x0701);
    EXPECT_FALSE(window->IsRequestOut());
    window->OnTimer(16);
    // The count byte is now 20 - 17 = 3, and the keys go on from 18 where the first request
    // stopped.
    std::string second = "11 05 4E 07 02 00 00 00 03";
    for (DWORD k = 18; k <= 20; ++k) second += " " + KeyHex(k);
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{ToHex(Hex(second))}));
    DeliverDetails({pieces.begin() + 17, pieces.end()}, 0x0702);
    // The last details are in, but the window is checked after one more tick, since building is
    // the timer's work.
    window->OnTimer(16);
    ASSERT_TRUE(window->IsBuilt());
    EXPECT_FALSE(window->GetNetWait().IsWindowVisible());
    EXPECT_EQ(window->GetPieceGrid().GetCount(), 20);
    EXPECT_TRUE(window->GetNote().IsWindowVisible());
    EXPECT_FALSE(TradeWindowTest::Enabled(*window, CTailorWindow::ID_ORDER));
    // With every piece known, further ticks have nothing to ask for.
    window->OnTimer(16);
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(ClothWindowTest, RefusedTailorAnswersEndTheCommand)
{
    struct Case {
        const char* name;
        std::vector<SPiece> answer;
        int result;
    };
    // Each answer carries the serial of the request that is out, so it is the content that ends
    // the command and not a mismatch.
    const Case cases[] = {
        {"a refused answer", {{1, kHat}}, 0},
        {"no record", {}, 1},
        {"a key the window does not list", {{9, kHat}}, 1},
    };
    // A command that ends takes its window along, so each case opens a new one and the old pointer
    // must not be used again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTailorWindow* window = OpenTailor({{1, kHat}}, true);
        ASSERT_NE(window, nullptr);
        sock_.SetRequestSerial(0x0100);
        window->OnTimer(16);
        DeliverDetails(c.answer, 0x0101, c.result);
        EXPECT_FALSE(controller_.IsCommandActive());
        EXPECT_EQ(controller_.FindWindow(CTailorWindow::WINDOW_ID), nullptr);
    }
    // A refused candidates answer ends it too.
    CTailorWindow* window = OpenBuiltTailor({{1, kHat}});
    ASSERT_NE(window, nullptr);
    window->SelectPiece(0);
    DeliverCandidates(1, {}, 0, 0);
    EXPECT_FALSE(controller_.IsCommandActive());
}

TEST_F(ClothWindowTest, CandidatesAreAskedOnceAPieceAndAnEmptyAnswerIsAskedAgain)
{
    CTailorWindow* window = OpenBuiltTailor({{1, kHat}, {2, kCap}});
    ASSERT_NE(window, nullptr);
    const int hat = IndexOf(window->GetPieceGrid(), 1);
    const int cap = IndexOf(window->GetPieceGrid(), 2);
    // The hat's request gets 0x0201 and the cap's first one 0x0202. The hat's second choice sends
    // nothing and uses up no serial.
    sock_.SetRequestSerial(0x0200);
    window->OnCommand(CTailorWindow::ID_PIECES, CSelectGridChild::CODE_SELECT, hat);
    // 17/3 code 78 on the own character: the piece's key, the order value.
    const std::string ask = "11 03 00 4E 02 01 00 01 00 00 01 " + KeyHex(1) + " 0A 0B 0C 0D";
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{ToHex(Hex(ask))}));
    // The window is disabled while it waits, so no second piece can be picked before the answer
    // arrives.
    EXPECT_FALSE(window->IsWindowEnabled());
    EXPECT_TRUE(window->GetNetWait().IsWindowVisible());
    DeliverCandidates(1, {{11, kHat + 10}, {12, kHat + 11}}, 0x0201);
    EXPECT_TRUE(window->IsWindowEnabled());
    EXPECT_FALSE(window->GetNetWait().IsWindowVisible());
    EXPECT_EQ(window->GetCandidateGrid().GetCount(), 2);
    EXPECT_TRUE(window->GetCandidateGrid().IsWindowVisible());
    EXPECT_FALSE(window->GetNote().IsWindowVisible());
    // The cap has nothing: the note shows and nothing is kept.
    window->OnCommand(CTailorWindow::ID_PIECES, CSelectGridChild::CODE_SELECT, cap);
    EXPECT_EQ(TakeSent().size(), 1u);
    DeliverCandidates(2, {}, 0x0202);
    EXPECT_TRUE(window->GetNote().IsWindowVisible());
    EXPECT_FALSE(window->GetCandidateGrid().IsWindowVisible());
    // Just the hat's two candidates were kept. An empty answer leaves no entry, which is why
    // choosing the cap again sends a new request.
    EXPECT_EQ(window->GetCache().GetCount(), 1u);
    // The hat's candidates come from what was kept; the cap is asked again.
    window->OnCommand(CTailorWindow::ID_PIECES, CSelectGridChild::CODE_SELECT, hat);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_TRUE(window->IsWindowEnabled());
    EXPECT_EQ(window->GetCandidateGrid().GetCount(), 2);
    window->OnCommand(CTailorWindow::ID_PIECES, CSelectGridChild::CODE_SELECT, cap);
    EXPECT_EQ(TakeSent().size(), 1u);
    DeliverCandidates(2, {{21, kCap + 10}}, 0);
    EXPECT_EQ(window->GetCache().GetCount(), 2u);
    // A choice among the shown candidates is dropped when a late answer
    // replaces them.
    window->OnCommand(CTailorWindow::ID_PIECES, CSelectGridChild::CODE_SELECT, hat);
    EXPECT_TRUE(TakeSent().empty());
    window->ChooseCandidate(0);
    EXPECT_TRUE(TradeWindowTest::Enabled(*window, CTailorWindow::ID_ORDER));
    // The hat is on show and no request is out when this answer for the cap comes in. It still
    // replaces the candidates, so the earlier choice would point at a piece no longer listed.
    DeliverCandidates(2, {{21, kCap + 10}}, 0);
    EXPECT_EQ(window->GetChosen(), nullptr);
    EXPECT_FALSE(TradeWindowTest::Enabled(*window, CTailorWindow::ID_ORDER));
}

// The totals already include the worn hat. A row is therefore the total less the worn piece of
// that slot plus the piece on show, and the look is the character's own with that one place
// changed.
TEST_F(ClothWindowTest, TheShownPieceTakesTheWornOnesPlaceInTheRowsAndTheLook)
{
    // The worn hat (5 each) and a spare cap (2 each) of the same slot.
    CTailorWindow* window = OpenBuiltTailor({{1, kHat, 5, 1}, {2, kCap, 2}});
    ASSERT_NE(window, nullptr);
    const SEquipLook own = window->GetEquipLook();
    EXPECT_EQ(own.m_entry[1].wNumber, 55);
    EXPECT_EQ(StatRows(*window, CTailorWindow::STATS_ID),
              (std::vector<std::u16string>{u"100", u" 50", u" 30", u" 20"}));
    window->SelectPiece(IndexOf(window->GetPieceGrid(), 2));
    // The cap on show replaces the worn hat: 100 - 5 + 2 = 97, and likewise 47, 27 and 17. The
    // last candidate has 0 available.
    DeliverCandidates(2, {{11, kHat + 10, 9}, {12, kRing, 1}, {13, kSail, 1}, {14, kHat + 11, 9, EQUIP_NO_SLOT, 0}}, 0);
    EXPECT_EQ(StatRows(*window, CTailorWindow::STATS_ID),
              (std::vector<std::u16string>{u" 97", u" 47", u" 27", u" 17"}));
    EXPECT_EQ(window->GetEquipLook().m_entry[1].wNumber, WORD(LookOf(kCap)));
    struct Step {
        const char* what;
        DWORD candidate;
        DWORD chosen;  // the chosen candidate's key after the step
        WORD hatLook;
        std::vector<std::u16string> rows;
    };
    // The steps build on each other: the refused sail keeps the hat chosen just before it. A
    // candidate worth 9 gives 100 - 5 + 9 = 104 and the ring worth 1 gives 96. With the ring place
    // 1 falls back to the character's own 55, while the unavailable hat empties it to 0 but still
    // counts in the rows.
    const Step steps[] = {
        {"a hat of kind 1", 11, 11, WORD(LookOf(kHat + 10)), {u"104", u" 54", u" 34", u" 24"}},
        {"a sail of kind 6 cannot be chosen", 13, 11, WORD(LookOf(kHat + 10)), {u"104", u" 54", u" 34", u" 24"}},
        {"a ring of kind 5 leaves the look", 12, 12, 55, {u" 96", u" 46", u" 26", u" 16"}},
        {"a hat that cannot be chosen shows none", 14, 14, 0, {u"104", u" 54", u" 34", u" 24"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        window->OnCommand(CTailorWindow::ID_CANDIDATES, CSelectGridChild::CODE_SELECT,
                          IndexOf(window->GetCandidateGrid(), s.candidate));
        ASSERT_NE(window->GetChosen(), nullptr);
        EXPECT_EQ(window->GetChosen()->m_key.m_dwKey[0], s.chosen);
        EXPECT_EQ(window->GetEquipLook().m_entry[1].wNumber, s.hatLook);
        // The ring is of kind 5, so a look that wrongly took it in would show it in place 5.
        EXPECT_EQ(window->GetEquipLook().m_entry[5], own.m_entry[5]);
        EXPECT_EQ(StatRows(*window, CTailorWindow::STATS_ID), s.rows);
        // Order stays enabled through all steps, after the refused sail too, because a candidate
        // remains chosen.
        EXPECT_TRUE(TradeWindowTest::Enabled(*window, CTailorWindow::ID_ORDER));
    }
}

// The order names the piece by its key but the candidate by its item id: kRing, 500001, is 00 07
// A1 21 on the wire.
TEST_F(ClothWindowTest, TheOrderSendsThePieceTheCandidateAndTheOrderValue)
{
    CTailorWindow* window = OpenBuiltTailor({{1, kHat}});
    ASSERT_NE(window, nullptr);
    // Without a candidate the order sends nothing.
    window->OnCommand(CTailorWindow::ID_ORDER, 0, 0);
    EXPECT_TRUE(TakeSent().empty());
    window->SelectPiece(0);
    // Drops the candidates request sent by SelectPiece, so that the order is the one message
    // compared below.
    TakeSent();
    DeliverCandidates(1, {{12, kRing}}, 0);
    window->ChooseCandidate(0);
    sock_.SetRequestSerial(0x0300);
    // A double click orders.
    window->OnCommand(CTailorWindow::ID_CANDIDATES, CSelectGridChild::CODE_DOUBLE_CLICK, 0);
    // 17/4 code 78 on the own character: order value, piece key, item id.
    const std::string order = "11 04 00 4E 03 01 00 01 00 00 01 0A 0B 0C 0D " + KeyHex(1) + " 00 07 A1 21";
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{ToHex(Hex(order))}));
    // The command ends as soon as the order is sent; no answer is waited for.
    EXPECT_FALSE(controller_.IsCommandActive());
}

TEST_F(ClothWindowTest, ATailorRequestThatCannotBeSentShowsTheErrorInsteadOfWaiting)
{
    // A socket that is never connected, so sending on it fails. It needs a controller of its own,
    // because the fixture's one works with the connected socket.
    CRySocket offline;
    CCommandController controller(&offline, &core_);
    AttachOffline(controller);
    // Registered again with the unconnected socket, so that the windows opened below send through
    // it.
    RegisterShopWindows(host_.factory, nullptr, nullptr, nullptr, &offline, nullptr, LookOf);
    struct Case {
        const char* name;
        bool keysOnly;
    };
    for (const Case c : {Case{"the details", true}, Case{"the candidates", false}}) {
        SCOPED_TRACE(c.name);
        CEquipDataArray list = Records({{1, kHat}});
        if (c.keysOnly) list[0].m_nItemId = 0;
        ASSERT_EQ(controller.OpenTailorWindow(78, list, {0, LONG(kOrder)}), 1);
        auto* window = dynamic_cast<CTailorWindow*>(controller.FindWindow(CTailorWindow::WINDOW_ID));
        ASSERT_NE(window, nullptr);
        // For keys alone this tick tries the details request and fails. For a complete record it
        // builds the window, and the failure comes with SelectPiece.
        window->OnTimer(16);
        if (!c.keysOnly) {
            ASSERT_TRUE(window->IsBuilt());
            window->SelectPiece(0);
        }
        EXPECT_TRUE(window->IsErrorShown());
        EXPECT_FALSE(window->IsRequestOut());
        // The error box takes the window's place; nothing is waited for.
        if (!c.keysOnly) {
            EXPECT_FALSE(window->GetNetWait().IsWindowVisible());
        }
        // A tick while the error is shown must not disturb it; the command ends when the box is
        // answered.
        window->OnTimer(16);
        window->OnCommand(CCommandBaseWindow::ID_ERROR_BOX, 0, 0);
        EXPECT_FALSE(controller.IsCommandActive());
        EXPECT_EQ(controller.FindWindow(CTailorWindow::WINDOW_ID), nullptr);
    }
    // The controller is local while the scene belongs to the fixture, so it has to be detached
    // before it goes out of scope.
    controller.Detach(scene_);
}

// ---- Hair colour --------------------------------------------------------------------------------

TEST_F(ClothWindowTest, TheCurrentHairColourKeepsOrderDisabled)
{
    // The character's hair bytes 11 22 33 FF read as 0xFF112233, which is the second entry, so
    // cell 1 starts out selected.
    CHairColorWindow* window = OpenHairColour({{5, 0xFF445566}, {6, 0xFF112233}});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetCurrentColour(), 0xFF112233u);
    EXPECT_EQ(window->GetSelector().GetSelectedCell().x, 1);
    EXPECT_FALSE(TradeWindowTest::Enabled(*window, CHairColorWindow::ID_ORDER));
    window->OnCommand(CHairColorWindow::ID_COLOURS, 0, 0);
    EXPECT_EQ(window->GetChosenColour(), 0xFF445566u);
    EXPECT_TRUE(TradeWindowTest::Enabled(*window, CHairColorWindow::ID_ORDER));
    window->OnCommand(CHairColorWindow::ID_COLOURS, 0, 1);
    EXPECT_FALSE(TradeWindowTest::Enabled(*window, CHairColorWindow::ID_ORDER));
    // A place past the entries changes nothing.
    window->OnCommand(CHairColorWindow::ID_COLOURS, 0, 1 << 16);
    EXPECT_EQ(window->GetChosenColour(), 0xFF112233u);
    // Back to the first entry, whose id 5 is what the order has to carry.
    window->OnCommand(CHairColorWindow::ID_COLOURS, 0, 0);
    TakeSent();
    sock_.SetRequestSerial(0x0400);
    window->OnCommand(CHairColorWindow::ID_ORDER, 0, 0);
    // 17/4 code 81 on the own character: the order value, the entry id.
    EXPECT_EQ(TakeSent(),
              (std::vector<std::string>{ToHex(Hex("11 04 00 51 04 01 00 01 00 00 01 0A 0B 0C 0D 00 00 00 05"))}));
    EXPECT_FALSE(controller_.IsCommandActive());
}

// With the own colour missing from the list the first entry is chosen at once. It differs from the
// current colour, so Order is enabled without a click.
TEST_F(ClothWindowTest, AHairColourNotOnOfferGivesWayToTheFirstAndAnEmptyListOrdersNothing)
{
    CHairColorWindow* window = OpenHairColour({{5, 0xFF445566}, {7, 0xFF778899}});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetChosenColour(), 0xFF445566u);
    // Place 2 of the appearance is the hair. Its bytes run red, green, blue, alpha, so 0xFF445566
    // becomes 44 55 66 FF.
    const BYTE* bytes = window->GetAppearance().m_entry[2].byColour;
    EXPECT_EQ((std::vector<BYTE>{bytes[0], bytes[1], bytes[2], bytes[3]}), (std::vector<BYTE>{0x44, 0x55, 0x66, 0xFF}));
    EXPECT_TRUE(TradeWindowTest::Enabled(*window, CHairColorWindow::ID_ORDER));
    // Ends the first command, and with it the first window, before the second one is opened.
    controller_.EndCommand();
    window = OpenHairColour({});
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->GetSelector().HasParentOrChild());
    EXPECT_FALSE(TradeWindowTest::Enabled(*window, CHairColorWindow::ID_ORDER));
    TakeSent();
    // Called directly to get past the disabled button: with no entry to name nothing is sent, yet
    // the command still ends.
    window->SendOrder();
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_FALSE(controller_.IsCommandActive());
}

// ---- Hair type ----------------------------------------------------------------------------------

TEST_F(ClothWindowTest, ThirteenHairTypesFillRowsOfFourAndTheCurrentOneKeepsOrderDisabled)
{
    std::vector<BYTE> types;
    for (BYTE t = 1; t <= 13; ++t) types.push_back(t);
    CSelectHairTypeWindow* window = OpenHairType(types, 13);
    ASSERT_NE(window, nullptr);
    CStyleSelectChild& selector = window->GetSelector();
    ASSERT_TRUE(selector.HasParentOrChild());
    // Rows 4, 4, 4, 1: 4 cells wide and 4 rows high.
    const RECT rect = selector.GetClientRect();
    EXPECT_EQ(rect.right - rect.left, 24 * 4 + 8);
    EXPECT_EQ(rect.bottom - rect.top, 32 * 4);
    // Column 0 of row 3 is index 3 * 4 + 0 = 12, the last of the thirteen. The selector hands out
    // indexes from 0 and not the types themselves.
    EXPECT_EQ(selector.GetParam(0, 3), 12u);
    // The current type (3) is selected; the preview wears the record's
    // pieces.
    EXPECT_EQ(selector.GetSelectedCell().x, 2);
    // The type comes from the record's packed look. The character's own hair is type 4, so a
    // window that read it from there would fail here.
    EXPECT_EQ(window->GetAppearance().m_entry[2].wNumber, 3);
    EXPECT_EQ(window->GetEquipLook().m_entry[1].wNumber, WORD(LookOf(kCap)));
    EXPECT_EQ(window->GetEquipLook().m_entry[3].wNumber, WORD(LookOf(300001)));
    EXPECT_FALSE(TradeWindowTest::Enabled(*window, CSelectHairTypeWindow::ID_ORDER));
    // Column 1 of row 1 is index 1 * 4 + 1 = 5, and the types count from 1, so this picks type 6.
    window->OnCommand(CSelectHairTypeWindow::ID_TYPES, 0, 1 | 1 << 16);
    EXPECT_EQ(window->GetAppearance().m_entry[2].wNumber, 6);
    EXPECT_TRUE(TradeWindowTest::Enabled(*window, CSelectHairTypeWindow::ID_ORDER));
    // Column 2 of row 0 is type 3 again, the current one, so Order goes back to disabled.
    window->OnCommand(CSelectHairTypeWindow::ID_TYPES, 0, 2);
    EXPECT_FALSE(TradeWindowTest::Enabled(*window, CSelectHairTypeWindow::ID_ORDER));
    // Column 0 of row 3 is type 13, sent as the closing byte 0D.
    window->OnCommand(CSelectHairTypeWindow::ID_TYPES, 0, 0 | 3 << 16);
    TakeSent();
    sock_.SetRequestSerial(0x0500);
    window->OnCommand(CSelectHairTypeWindow::ID_ORDER, 0, 0);
    // 17/4 code 99 on the own character: the request value, the type byte.
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{ToHex(Hex("11 04 00 63 05 01 00 01 00 00 01 01 02 03 04 0D"))}));
    EXPECT_FALSE(controller_.IsCommandActive());
}

TEST_F(ClothWindowTest, AHairTypeListTheRecordCannotHoldOffersNothingToOrder)
{
    // Sixteen entries, so that the claimed count of 14 still reads inside the vector.
    const std::vector<BYTE> types(16, 2);
    // Both sides of the valid range: 0 is an empty list, and 14 is one more than the thirteen
    // types the test above shows to be accepted.
    for (int count : {0, 14}) {
        SCOPED_TRACE(count);
        CSelectHairTypeWindow* window = OpenHairType(types, count);
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->GetSelector().HasParentOrChild());
        // The preview is still there; a list that cannot be used costs the window its selector but
        // does not stop it from opening.
        EXPECT_TRUE(window->GetPreview().HasParentOrChild());
        TakeSent();
        window->OnCommand(CSelectHairTypeWindow::ID_ORDER, 0, 0);
        EXPECT_TRUE(TakeSent().empty());
        window->OnCommand(CSelectHairTypeWindow::ID_CLOSE, 0, 0);
        EXPECT_FALSE(controller_.IsCommandActive());
    }
}

}  // namespace
}  // namespace clothtest
