// The command windows' submissions: the bytes each sends for the command
// it was opened for, the checks that send nothing, and the end of the
// command in every case.
#include <cstdio>
#include <functional>

#include "command_fixture.h"

namespace {

using namespace commandtest;
using testsupport::Hex;

// Opens a command for a target, calls one submission and compares the bytes sent. A submission
// that closes its window checks that the command code is the one it belongs to, sends its layout,
// begins waiting and ends the command; a failed check skips the sending and the wait but still
// ends the command.
class CommandSubmitTest : public CommandControllerTest {
protected:
    void SetUp() override
    {
        CommandControllerTest::SetUp();
        ConnectToServer();
        TakeSent();
    }
    void Open(DWORD target, int code)
    {
        // A wait from the previous case would otherwise still be set when IsWaiting is checked.
        controller.ClearPending();
        // A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_EQ(controller.BeginCommand({0, target}, code, -1, -1), 1);
        sock.SetRequestSerial(0x1233);
    }
};

// The header of a submit for the sailor: code, serial 0x1234, kind 0.
std::string Head(const char* code) { return std::string("11 04 00 ") + code + " 12 34 00 01 00 00 02"; }

TEST_F(CommandSubmitTest, SubmissionsSendTheirLayouts)
{
    struct Case {
        const char* name;
        DWORD target;
        int code;
        std::function<int(CCommandController&)> submit;
        std::string sent;
    };
    const CItemID key(1, 2, 3);
    // The three numbers of the id go out as four bytes each, high byte first, twelve in all.
    const std::string keyHex = "00 00 00 01 00 00 00 02 00 00 00 03";
    // The code sent need not be the one the command was opened for: 54 goes out as 56 (hex 38), 27
    // as 84 (hex 54) and 8 as 83 (hex 53). Auto cruising also puts the given id 0x99 in place of
    // the sailor's, and the party join uses a short request of its own without the common header.
    const Case cases[] = {
        {"drink", kSailor, 1, [](auto& c) { return c.SubmitDrink(1, 0); }, Head("01") + " 01 00"},
        {"supply", kSailor, 14,
         [](auto& c) {
             const WORD values[4] = {1, 0, 0, 2};
             return c.SubmitSupply(values);
         },
         Head("0E") + " 00 01 00 00 00 00 00 02"},
        {"deposit", kSailor, 36, [](auto& c) { return c.DepositGold(0x01020304); }, Head("24") + " 01 02 03 04"},
        {"withdraw", kSailor, 37, [](auto& c) { return c.WithdrawGold(5); }, Head("25") + " 00 00 00 05"},
        {"skill keeps the low byte", kSailor, 22, [](auto& c) { return c.SubmitSkill(22, 0x1234); },
         Head("16") + " 00 34"},
        {"remodel packs first, third, second", kSailor, 12, [](auto& c) { return c.SubmitShipRemodel(1, 2, 3); },
         Head("0C") + " 01 00 03 00 02"},
        {"sell goods at a clamped price", kSailor, 17,
         [&](auto& c) {
             // The price 1000000000000 does not fit into four bytes and is cut to 999999999, which
             // is 3B 9A C9 FF. Before it come the entry count 01, the id and the amount 00 04.
             return c.SubmitTradeGoodsSell({{key, 4, 1000000000000LL}});
         },
         Head("11") + " 01 " + keyHex + " 00 04 3B 9A C9 FF"},
        {"buy goods from the slots with a count", kSailor, 16,
         [](auto& c) {
             STradeShipChoice ship;
             ship.dwShipId = 9;
             // Slot 2 has a count and becomes an entry: ship 00 00 00 09, slot 02, count 00 05 and
             // the clamped price. Slot 3 has a price but no count, so it is left out and the entry
             // count is 01.
             ship.wCount[2] = 5;
             ship.llPrice[2] = 5000000000LL;
             ship.llPrice[3] = 7;
             return c.SubmitTradeGoodsBuy({ship});
         },
         Head("10") + " 01 00 00 00 09 02 00 05 3B 9A C9 FF"},
        {"exhibit checks 54 and sends 56", kSailor, 54,
         [&](auto& c) {
             return c.SubmitHongShopExhibit({{key, 2, 7}});
         },
         Head("38") + " 01 " + keyHex + " 00 02 00 00 00 07"},
        {"quest give item sends 84", kSailor, 27, [](auto& c) { return c.SubmitQuestGiveItem(); }, Head("54")},
        {"new ship", kSailor, 5, [](auto& c) { return c.SubmitNewShip(1, 2, 0x0304, CString(u"Ship")); },
         Head("05") + " 01 02 03 04 04 53 68 69 70"},
        {"company create", kSailor, 43, [](auto& c) { return c.SubmitCompanyCreate(CString(u"Co"), CString()); },
         Head("2B") + " 02 43 6F 00"},
        {"departure", kSailor, 13, [](auto& c) { return c.SubmitDeparture(TRUE); }, Head("0D") + " 01"},
        {"auto cruising to the given id", kSailor, 8, [](auto& c) { return c.SubmitAutoCruising(0x99); },
         "11 04 00 53 12 34 00 00 00 00 99 01"},
        {"party join", kSailor, 59, [](auto& c) { return c.SubmitPartyJoin(); }, "0C 06 12 34 01 00 00 02"},
        {"ship paint on the own character", kOwn, 80,
         [](auto& c) {
             const BYTE bytes[2] = {10, 11};
             return c.SubmitShipPaint(7, bytes);
         },
         "11 04 00 50 12 34 00 01 00 00 01 00 00 00 07 0A 0B"},
        {"equipment sell", kSailor, 20, [&](auto& c) { return c.SubmitEquipSell({key}, {3}); },
         Head("14") + " 01 " + keyHex + " 00 03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.target, c.code);
        EXPECT_EQ(c.submit(controller), 1);
        // Passing the expected text through Hex and ToHex gives it the same spelling as the
        // recorded requests.
        EXPECT_EQ(TakeSent(), (std::vector<std::string>{ToHex(Hex(c.sent))}));
        EXPECT_TRUE(controller.IsWaiting());
        EXPECT_FALSE(controller.IsCommandActive());
    }
    // The quest give item keeps its target after the command ends.
    Open(kSailor, 27);
    controller.SubmitQuestGiveItem();
    EXPECT_EQ(controller.GetTarget(), (SCommandTarget{0, kSailor}));
}

TEST_F(CommandSubmitTest, APlanOfSixtyEntriesGoesOutWhole)
{
    // Fifteen goods of four levels: 60 entries of 11 bytes.
    std::vector<STradeShipChoice> plan(15);
    std::string entries;
    for (int g = 0; g < 15; ++g) {
        plan[g].dwShipId = DWORD(1400001 + g);
        for (int level = 0; level < 4; ++level) {
            plan[g].wCount[level] = WORD(level + 1);
            plan[g].llPrice[level] = 100 * (level + 1);
            char hex[64];
            // One entry holds the id in four bytes, the level in one, the count in two and the
            // price in four. The id's top byte and the price's upper two are written as fixed
            // zeros, which holds while the ids stay below 2^24 and the prices below 65536. The
            // first good at level 1 gives 00 15 5C C1 01 00 02 00 00 00 C8.
            std::snprintf(hex, sizeof hex, " 00 %02X %02X %02X %02X 00 %02X 00 00 %02X %02X",
                          (1400001 + g) >> 16 & 0xFF, (1400001 + g) >> 8 & 0xFF, (1400001 + g) & 0xFF, level, level + 1,
                          (100 * (level + 1)) >> 8, (100 * (level + 1)) & 0xFF);
            entries += hex;
        }
    }
    Open(kSailor, 16);
    EXPECT_EQ(controller.SubmitTradeGoodsBuy(plan), 1);
    const std::vector<std::string> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], ToHex(Hex(Head("10") + " 3C" + entries)));
    EXPECT_TRUE(controller.IsWaiting());
}

TEST_F(CommandSubmitTest, AFailedCheckSendsNothingAndStillEndsTheCommand)
{
    struct Case {
        const char* name;
        int code;
        std::function<int(CCommandController&)> submit;
    };
    // Each row breaks one condition. SubmitDrink needs code 1, so code 2 is stale; 0x100 counts as
    // no flag, its low byte being 0; a plan entry whose counts are all 0 is treated like an empty
    // plan.
    const Case cases[] = {
        {"stale code", 2, [](auto& c) { return c.SubmitDrink(1, 0); }},
        {"no flag", 1, [](auto& c) { return c.SubmitDrink(0x100, 0); }},
        {"no amount", 36, [](auto& c) { return c.DepositGold(0); }},
        {"insurance above 20", 38, [](auto& c) { return c.SubmitInsurance(21); }},
        {"advice of -1", 33, [](auto& c) { return c.SubmitAdvice(-1); }},
        {"paint on another character", 80,
         [](auto& c) {
             const BYTE bytes[2] = {1, 2};
             return c.SubmitShipPaint(7, bytes);
         }},
        {"empty company name", 43, [](auto& c) { return c.SubmitCompanyCreate(CString(), CString(u"x")); }},
        {"no goods planned", 16, [](auto& c) { return c.SubmitTradeGoodsBuy({}); }},
        {"a plan without counts", 16, [](auto& c) { return c.SubmitTradeGoodsBuy({STradeShipChoice{}}); }},
        {"no goods for sale", 17, [](auto& c) { return c.SubmitTradeGoodsSell({}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(kSailor, c.code);
        // The result is 1 here too, so a caller cannot tell from it whether a request went out.
        EXPECT_EQ(c.submit(controller), 1);
        EXPECT_TRUE(TakeSent().empty());
        EXPECT_FALSE(controller.IsWaiting());
        EXPECT_FALSE(controller.IsCommandActive());
    }
    // These refusals are silent, unlike that of a ship name that is too long.
    EXPECT_TRUE(host.lines.empty());
}

TEST_F(CommandSubmitTest, ATooLongShipNameIsRefusedWithAMessage)
{
    Open(kSailor, 5);
    // The limit is 127 bytes: 128 gives one message line and no request, and the command ends all
    // the same.
    controller.SubmitNewShip(1, 2, 3, CString(std::u16string(128, u'a').c_str()));
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(host.lines.size(), 1u);
    EXPECT_FALSE(controller.IsCommandActive());
    // 127 bytes go out.
    Open(kSailor, 5);
    controller.SubmitNewShip(1, 2, 3, CString(std::u16string(127, u'a').c_str()));
    EXPECT_EQ(TakeSent().size(), 1u);
    // The bazaar's text the same way.
    Open(kOwn, 75);
    // Only 64 characters, but the length is counted in bytes: this letter takes two in UTF-8,
    // which makes 128.
    controller.SubmitBazaarSetting(1, {}, CString(std::u16string(64, u'\u00e9').c_str()));
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(host.lines.size(), 2u);
}

TEST_F(CommandSubmitTest, CloseAndRequestCompanySendsTheCompanyRequestForItsTarget)
{
    Open(kSailor, 41);
    controller.CloseAndRequestCompany();
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"11 01 00 67 12 34 00 01 00 00 02"}));
    EXPECT_TRUE(controller.IsWaiting());
    EXPECT_FALSE(controller.IsCommandActive());
}

TEST_F(CommandSubmitTest, SendsForWindowsThatStayOpen)
{
    Open(kSailor, 4);
    // Returns the serial and neither waits nor ends the command, so the window can go on sending.
    EXPECT_EQ(controller.RequestDiscoveryList(3), 0x1234);
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"11 03 00 04 12 34 00 01 00 00 02 03 01"}));
    controller.SendDiscoveryTalkValue(5);
    EXPECT_EQ(TakeSent().size(), 1u);
    // Another code sends nothing.
    controller.SendReportValue(5);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_TRUE(controller.IsCommandActive());
    EXPECT_FALSE(controller.IsWaiting());
    Open(kSailor, 53);
    // Opened for 53 but sent as 55, hex 37; the 2 becomes 00 02 and the empty list the count 00.
    controller.SubmitHongShopBuy(2, {});
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{Head("37") + " 00 02 00"}));
    EXPECT_TRUE(controller.IsWaiting());
    // Goes out although the purchase is still awaited, so the wait does not hold back this query.
    EXPECT_EQ(controller.SendGoodsBuyQuery(), 1);
    EXPECT_EQ(TakeSent().size(), 1u);
}

}  // namespace
