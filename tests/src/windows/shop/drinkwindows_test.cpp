// The tavern's drink windows opened through the command controller's
// openers: the slots and their effects, the remembered drinks, the crew
// drink's layout, and the requests the test game server receives.
#include "windows/shop/drinkwindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "../../ui/command_window_fixture.h"
#include "../social/tavern_messages.h"
#include "draw2d/stillcache.h"
#include "graphics.h"
#include "windows/shop/shopwindows.h"

namespace {

using uitest::Drawn;

// One row of a test menu. The tests use kind 0 as a drink of the first slot that flag bit 0
// blocks, and kind 1 as one of the second slot that bit 1 blocks. A drink of kind 2 goes to the
// first slot and stays open under bit 0.
struct SDrink {
    LONG id;
    BYTE effect, kind;
    LONGLONG price;
};

// Builds the menu the opener takes, with the drinks in the given order, so a list index in a test
// is the position in the braces.
CDrinkMenuData Menu(BYTE flag, std::initializer_list<SDrink> drinks)
{
    CDrinkMenuData menu;
    menu.m_dwFlag = flag;
    for (const SDrink& d : drinks) {
        CDrinkItem drink(DWORD(d.id), u"drink", d.price);
        drink.SetValue1(d.effect);
        drink.SetValue2(d.kind);
        // The mark is worked out from the same flag the menu carries, so a case picks only the
        // flag and the two cannot disagree.
        drink.SetEnabled(IsDrinkEnabled(d.kind, flag));
        menu.m_drinks.AddTail(drink);
    }
    return menu;
}

class DrinkWindowTest : public uitest::CommandWindowTest {
protected:
    void SetUp() override
    {
        CommandWindowTest::SetUp();
        // An ASSERT that fails in the base's SetUp leaves only that function, so the check stops
        // here before the factory and messages are used half set up.
        if (HasFatalFailure()) return;
        CDataContext::Current().SetGameMessageMap(0, tavernmessages::TavernMessages());
        // The factory gets the address of words_, so the windows and the test share one memory of
        // the drinks: a test fills it before opening and reads it after OK.
        Factory([&](CCommandWindowFactory& f) { RegisterShopWindows(f, &core_, &words_); });
    }
    // False for a control that is missing as well as for one that is disabled, so a false answer
    // alone does not show that the control exists.
    static bool Enabled(CDxWindow* window, int id)
    {
        CDxWindow* control = window->GetDlgItem(id);
        return control && control->IsWindowEnabled();
    }
    static CRyDrawLink* Client(CRyBaseWindow* window) { return window->GetDrawLink(CRyBaseWindow::LIST_CLIENT); }
    // Puts the serial of the sent request, its bytes 4 and 5, in place of "SS SS", so the
    // comparison covers everything but the serial. The text must contain "SS SS": without it find
    // returns npos and replace throws. A request too short to hold a serial gets 00 00 and then
    // fails the comparison.
    static std::string WithSerial(std::string hex, const testsupport::Bytes& sent)
    {
        char serial[8];
        std::snprintf(serial, sizeof serial, "%02X %02X", sent.size() > 5 ? sent[4] : 0, sent.size() > 5 ? sent[5] : 0);
        return hex.replace(hex.find("SS SS"), 5, serial);
    }
    // Sets purse and gauge before opening, so they are in place whenever the window reads them.
    // The gauge values are cut to SHORT and must stay within its range.
    CSelectDrinkWindow* OpenSelect(LONG purse, int gauge, int gaugeMaximum, const CDrinkMenuData& menu)
    {
        SetPurse(purse);
        core_.GetMyCharacter()->m_values.nFacilityStatus[0] = SHORT(gauge);
        core_.GetMyCharacter()->m_values.nFacilityStatus[1] = SHORT(gaugeMaximum);
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // A failed opening therefore reaches the caller as a null window, which each test checks.
        EXPECT_EQ(Open(&CCommandController::OpenSelectDrinkWindow, 1, menu), 1);
        return Window<CSelectDrinkWindow>(30001);
    }
    // The click is posted, not called, so Settle has to run before a test looks at the slots.
    void Choose(CSelectDrinkWindow* window, int index)
    {
        window->PostCommand(CSelectDrinkWindow::ID_LIST, CListBaseChild::CODE_CLICK, index);
        Settle();
    }
    // The effect lines (message 858) of the slots with their colours.
    static std::vector<std::pair<std::u16string, D3DCOLOR>> EffectLines(CSelectDrinkWindow* window)
    {
        std::vector<std::pair<std::u16string, D3DCOLOR>> out;
        // Cuts the text at the first slash, so only the first argument, the effect, is left. A
        // text without a slash stays whole, since substr takes npos as the rest.
        for (const auto& part : Drawn(Client(window), CSelectDrinkWindow::ID_CHANGING))
            if (part.message == 858) out.emplace_back(part.text.substr(0, part.text.find(u'/')), part.colour);
        return out;
    }
    static std::vector<std::u16string> GaugeTexts(CSelectDrinkWindow* window)
    {
        std::vector<std::u16string> out;
        // Numbered messages also part their arguments with slashes, so the test for a negative
        // message keeps the effect lines out and leaves the plain "value/maximum" texts.
        for (const auto& part : Drawn(Client(window), CSelectDrinkWindow::ID_CHANGING))
            if (part.text.find(u"/") != std::u16string::npos && part.message < 0) out.push_back(part.text);
        return out;
    }

    SDrinkWindowWords words_;
};

// One filled slot adds its effect once: 50 + 5 = 55. With both filled each effect doubles, 5 to 10
// and 7 to 14, and the lines change colour.
TEST_F(DrinkWindowTest, OneSlotCountsOnceAndBothSlotsDoubleEachEffect)
{
    // A first-group drink (kind 0, effect 5) and a second-group one (kind 1, effect 7).
    CSelectDrinkWindow* window = OpenSelect(1000, 50, 70, Menu(0, {{10, 5, 0, 100}, {20, 7, 1, 200}}));
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(Enabled(window, CSelectDrinkWindow::ID_OK));
    Choose(window, 0);
    using Lines = std::vector<std::pair<std::u16string, D3DCOLOR>>;
    EXPECT_EQ(EffectLines(window), (Lines{{u"858:5", 0xFFFFFFFFu}}));
    EXPECT_EQ(GaugeTexts(window), std::vector<std::u16string>{u"  55/  70"});
    Choose(window, 1);
    EXPECT_EQ(EffectLines(window), (Lines{{u"858:10", 0xFF80FFFFu}, {u"858:14", 0xFF80FFFFu}}));
    // 50 + 24 is above the maximum: the text stops at 70.
    EXPECT_EQ(GaugeTexts(window), std::vector<std::u16string>{u"  70/  70"});
    ASSERT_TRUE(Enabled(window, CSelectDrinkWindow::ID_OK));
    window->PostCommand(CSelectDrinkWindow::ID_OK, 0, 0);
    Settle();
    EXPECT_EQ(Window<CSelectDrinkWindow>(30001), nullptr);
    // OK stores the chosen ids in the shared words, which is where the next opening finds the
    // remembered drinks.
    EXPECT_EQ(words_.dwWord[0], 10u);
    EXPECT_EQ(words_.dwWord[1], 20u);
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // After the serial come the target's kind and id, then one byte for each slot: 0A is drink 10
    // and 14 is drink 20.
    EXPECT_EQ(testsupport::ToHex(sent[0]), WithSerial("11 04 00 01 SS SS 00 01 00 00 02 0A 14", sent[0]));
}

TEST_F(DrinkWindowTest, EmptySlotsSendNothingAndThePurseLimitsOk)
{
    CSelectDrinkWindow* window = OpenSelect(150, 0, 100, Menu(0, {{10, 5, 0, 100}, {20, 7, 1, 200}}));
    ASSERT_NE(window, nullptr);
    window->PostCommand(CSelectDrinkWindow::ID_OK, 0, 0);
    Settle();
    // OK was posted straight to the window although nothing is chosen, so the window itself has to
    // ignore the command, not just its button.
    ASSERT_NE(Window<CSelectDrinkWindow>(30001), nullptr);
    // 300 gold for both against a purse of 150: the cost is short.
    Choose(window, 0);
    EXPECT_TRUE(Enabled(window, CSelectDrinkWindow::ID_OK));
    Choose(window, 1);
    EXPECT_FALSE(Enabled(window, CSelectDrinkWindow::ID_OK));
    // Looks for the colour of a short amount anywhere among the changing parts, so the check does
    // not depend on where the cost is drawn.
    bool shortCost = false;
    for (const auto& part : Drawn(Client(window), CSelectDrinkWindow::ID_CHANGING))
        shortCost = shortCost || part.colour == 0xFFFF8080u;
    EXPECT_TRUE(shortCost);
    // Emptying the second slot leaves one effect counted once.
    window->PostCommand(CSelectDrinkWindow::ID_SLOT + 1, 0, 0);
    Settle();
    EXPECT_EQ(window->GetSlot(1), nullptr);
    // The doubling is tied to both slots being filled: with the second one empty the first drink
    // counts 5 again, not 10.
    EXPECT_EQ(window->SlotEffect(0), 5);
    window->Close(0);
    EXPECT_EQ(Window<CSelectDrinkWindow>(30001), nullptr);
    // Neither the ignored OK nor the closing may have left a request behind.
    EXPECT_EQ(PendingRequestCount(), 0u);
}

// Each case writes the remembered ids anew before opening, so no case depends on what the one
// before left. In the third case bit 0 is set, yet drink 30 returns to the first slot because its
// kind is 2.
TEST_F(DrinkWindowTest, RememberedDrinksComeBackWhereTheFlagAllows)
{
    struct Case {
        const char* name;
        BYTE flag;
        DWORD first, second;
        bool firstBack, secondBack;
    };
    const Case cases[] = {
        {"no flag", 0, 10, 20, true, true},
        {"kind 0 blocked by bit 0", 1, 10, 20, false, true},
        {"kind 2 never blocked", 1, 30, 20, true, true},
        {"second group blocked by bit 1", 2, 10, 20, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        words_.dwWord[0] = c.first;
        words_.dwWord[1] = c.second;
        CSelectDrinkWindow* window =
            OpenSelect(1000, 0, 100, Menu(c.flag, {{10, 5, 0, 100}, {20, 7, 1, 200}, {30, 3, 2, 50}}));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetSlot(0) != nullptr, c.firstBack);
        // The id is read only where a drink is expected, since an empty slot gives a null pointer.
        if (c.firstBack) {
            EXPECT_EQ(window->GetSlot(0)->GetId(), c.first);
        }
        EXPECT_EQ(window->GetSlot(1) != nullptr, c.secondBack);
        window->Close(0);
    }
}

// Opens the same order with a capacity of 40 and of 0. The gauge takes 30 pixels of the frame, 220
// against 190, and its parts must be gone too, not just covered.
TEST_F(DrinkWindowTest, CrewDrinkWithoutCapacityIsShorterAndSendsNoValue)
{
    struct Case {
        const char* name;
        WORD maxSailors;
        LONG height;
        bool gauge;
    };
    const Case cases[] = {{"with a crew", 40, 220, true}, {"no capacity", 0, 190, false}};
    std::vector<LONG> costBottoms;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDrinkOrderData data;
        data.m_dwValue1 = 10;
        data.m_wValue[0] = 25;
        data.m_wValue[1] = c.maxSailors;
        data.m_wValue[2] = 20;
        data.m_wValue[3] = 31;
        data.m_llAmount1 = 10;
        data.m_llAmount2 = 250;
        SetPurse(1000);
        ASSERT_EQ(controller_.OpenDrinkOrderWindow({SCommandTarget::KIND_CHARACTER, uitest::kFacilityCharacter}, 2,
                                                   c.maxSailors != 0, data),
                  1);
        windows_.Update();
        auto* window = Window<CDrinkOrderWindow>(30002);
        ASSERT_NE(window, nullptr);
        RECT frame{};
        window->GetWindowRect(&frame);
        EXPECT_EQ(frame.bottom - frame.top, c.height);
        EXPECT_EQ(!Drawn(Client(window), CDrinkOrderWindow::ID_HOVER_ROW, 0).empty(), c.gauge);
        const auto cost = Drawn(Client(window), CDrinkOrderWindow::ID_COST_ROW);
        ASSERT_FALSE(cost.empty());
        LONG bottom = 0;
        // The lowest edge of all the cost parts stands for the row, whatever order they were drawn
        // in.
        for (const auto& part : cost) bottom = std::max(bottom, part.rect.bottom);
        costBottoms.push_back(bottom);
        window->Close(0);
    }
    // Without the crew gauge the cost row sits 30 pixels higher.
    ASSERT_EQ(costBottoms.size(), 2u);
    // The crew case was stored first, so a positive difference means that the row without the
    // gauge is the higher one.
    EXPECT_EQ(costBottoms[0] - costBottoms[1], 30);
    // The crew tooltip: sailors, capacity and (31 + 9) / 10.
    CDrinkOrderData data;
    data.m_wValue[0] = 25;
    data.m_wValue[1] = 40;
    data.m_wValue[3] = 31;
    SetPurse(1000);
    ASSERT_EQ(
        controller_.OpenDrinkOrderWindow({SCommandTarget::KIND_CHARACTER, uitest::kFacilityCharacter}, 2, TRUE, data),
        1);
    windows_.Update();
    auto* window = Window<CDrinkOrderWindow>(30002);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->HelpText(0), CString(u"9531:25/40/4"));
    EXPECT_EQ(uitest::NumberedMessageId(window->HelpText(1).GetString()), 424);
    window->PostCommand(CDrinkOrderWindow::ID_OK, 0, 0);
    Settle();
    EXPECT_EQ(Window<CDrinkOrderWindow>(30002), nullptr);
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // The request ends with the target: unlike the select window's, it carries no byte for a
    // drink.
    EXPECT_EQ(testsupport::ToHex(sent[0]), WithSerial("11 04 00 02 SS SS 00 01 00 00 02", sent[0]));
}

}  // namespace

namespace {

// The pixels of the rectangle (clipped to the frame) of a colour.
int CountColour(const d3d9test::Pixels& p, const RECT& r, std::uint32_t rgb)
{
    int n = 0;
    // The bounds are clipped on all four sides first, because a window may reach past the frame
    // and at() is then asked for pixels that are not there. The alpha byte is masked off, so rgb
    // must be given without one or nothing matches.
    for (LONG y = std::max<LONG>(0, r.top); y < std::min(LONG(p.height), r.bottom); ++y)
        for (LONG x = std::max<LONG>(0, r.left); x < std::min(LONG(p.width), r.right); ++x)
            n += (p.at(UINT(x), UINT(y)) & 0xFFFFFF) == rgb ? 1 : 0;
    return n;
}

TEST_F(DrinkWindowTest, BothSlotsDrawTheirStillsAndTheDoubledEffectLines)
{
    // Remembered ids fill both slots at the opening, so the drawing needs no clicks.
    words_.dwWord[0] = 1;
    words_.dwWord[1] = 2;
    ASSERT_TRUE(OpenBaseStillCaches());
    CSelectDrinkWindow* window = OpenSelect(1000, 0, 100, Menu(0, {{1, 5, 0, 100}, {2, 7, 1, 200}}));
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->GetSlot(0), nullptr);
    ASSERT_NE(window->GetSlot(1), nullptr);
    const d3d9test::Pixels frame = DrawWindowFrames(2, "tavern_drink_slots", 0xFF000000);
    // The effect lines at (388, a + 20) of each slot, in the doubled colour.
    std::vector<RECT> lines;
    const CRyDrawLink* client = Client(window);
    for (CDrawPrimitive* p = client->First(); p; p = client->Next(p))
        if (const auto* font = dynamic_cast<const CImageFont*>(p);
            font && uitest::NumberedMessageId(font->GetText()) == 858)
            lines.push_back(p->GetScreenRect());
    // Exactly two lines must be found before lines[0] and lines[1] are read.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].top - lines[0].top, 88);
    // The draw list tells only where a line should be; counting its colour in the frame shows that
    // it was really painted there.
    for (const RECT& line : lines) EXPECT_GT(CountColour(frame, line, 0x80FFFFu), 0);
    // The slot buttons show the generated drink stills.
    for (int slot = 0; slot < 2; ++slot) {
        RECT button{};
        window->GetSlotButton(slot).GetWindowRect(&button);
        EXPECT_GT(CountColour(frame, button, datagen::kDrinkStillColour & 0xFFFFFF), 100) << slot;
    }
    window->Close(0);
    // The windows go first, then the still caches their pictures came from.
    windows_.DestroyAll();
    CloseAllStillCaches();
}

}  // namespace
