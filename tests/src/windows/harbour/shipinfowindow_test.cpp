// The ship information window opened as the ship reply opens it: the
// trouble icons and their texts, the rows of the own and another
// character's ship, and the rename sent to the test game server with its
// answer, its time-out and the owner leaving.
#include "windows/harbour/shipinfowindow.h"

#include <gtest/gtest.h>

#include <map>

#include "harbour_fixture.h"
#include "windows/harbour/shipname.h"

namespace {

constexpr int kWindow = CShipInfoWindow::WINDOW_ID;

CShipInfoWindowData ShipRecord(DWORD troubles = 0, WORD durability = 80, DWORD supply2 = 10, DWORD supply3 = 11)
{
    CShipInfoWindowData data;
    CRyShipData& ship = data.GetShip();
    ship.SetName(u"Aurora");
    ship.SetShipType(3);
    ship.SetMaxDurability(100);
    ship.SetDurability(durability);
    ship.SetMaxSailors(40);
    ship.SetSailors(20);
    ship.SetTroubleFlags(troubles);
    data.SetInfoValue1(supply2);
    data.SetInfoValue2(supply3);
    return data;
}

// The name prompt of the rename button as its owner sees it: opened, then
// the name the player typed.
class CTypedName : public IShipNamePrompt {
public:
    BOOL Open(CDxWindow* owner, const CString& current) override
    {
        owner_ = owner;
        shown = current;
        open = true;
        return TRUE;
    }
    CString GetName() const override { return typed; }
    void Close() override { open = false; }
    // The player confirms (code 0) or cancels (1).
    void Post(int code) const
    {
        if (owner_) owner_->PostCommand(CShipInfoWindow::ID_NAME_PROMPT, code, 0);
    }
    CString typed;
    CString shown;
    bool open = false;

private:
    CDxWindow* owner_ = nullptr;
};

class ShipInfoWindowTest : public harbourtest::HarbourWindowTest {
protected:
    void SetUp() override
    {
        HarbourWindowTest::SetUp();
        if (HasFatalFailure()) return;
        // The row captions and hover texts and the 23 trouble texts.
        static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages(
            {1139,  1176,  9502,  9503,  9522,  9526,  9543,  30019, 30020, 30021, 30030,
             30031, 30032, 30033, 30034, 30035, 30036, 30037, 30038, 30039, 30040, 30041,
             30042, 30043, 30044, 30045, 30046, 30047, 30048, 30049, 30050, 30051, 30052});
        CDataContext::Current().SetGameMessageMap(0, messages);
        core_.FindCharacter(int(uitest::kFacilityCharacter))->SetDetailLoaded(4);
        // The own character is in sight too.
        core_.FindOrCreateCharacter(int(uitest::kOwnCharacter));
        ASSERT_TRUE(OpenBaseStillCaches());
        Factory([&](CCommandWindowFactory& f) { RegisterHarbourWindows(f, &prompt_); });
    }
    CShipInfoWindow* OpenInfo(DWORD owner, const CShipInfoWindowData& data)
    {
        if (!controller_.OpenShipInfoWindow(owner, data)) return nullptr;
        Frames(2);
        return Window<CShipInfoWindow>(kWindow);
    }
    // The rows by user value: text and colour of the row's text.
    static std::map<DWORD, std::pair<std::u16string, D3DCOLOR>> Rows(CShipInfoWindow& window)
    {
        std::map<DWORD, std::pair<std::u16string, D3DCOLOR>> out;
        for (const auto& d : uitest::ReadDrawList(window.GetDrawLink(CRyBaseWindow::LIST_CLIENT)))
            if ((d.id & CShipInfoWindow::ID_ROWS) && !d.text.empty()) out[d.user] = {d.text, d.colour};
        return out;
    }
    CTypedName prompt_;
};

TEST_F(ShipInfoWindowTest, TroubleIconsStandByCategory)
{
    struct SCase {
        DWORD mask;
        std::vector<int> graphics;  // left to right
    };
    const SCase cases[] = {
        {1u << 3, {317}},                  // category 1 only
        {1u << 0 | 1u << 22, {316}},       // category 0 only
        {1u << 2 | 1u << 16, {317, 316}},  // both: 317 left of 316
        {0, {}},
    };
    LONG rightmost = -1;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mask);
        CShipInfoWindow* window = OpenInfo(uitest::kFacilityCharacter, ShipRecord(c.mask));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->GetTroubleChild().HasParentOrChild());
        std::vector<std::pair<LONG, int>> icons;
        for (const auto& d : uitest::ReadDrawList(window->GetTroubleChild().GetDrawLink(CRyBaseWindow::LIST_CLIENT)))
            if (d.graphic >= 0) icons.push_back({d.rect.left, d.graphic});
        std::sort(icons.begin(), icons.end());
        std::vector<int> graphics;
        for (auto [x, g] : icons) graphics.push_back(g);
        EXPECT_EQ(graphics, c.graphics);
        // The single icon takes the right place; the pair stands 28 apart.
        if (icons.size() == 1) {
            if (rightmost < 0) rightmost = icons[0].first;
            EXPECT_EQ(icons[0].first, rightmost);
        }
        if (icons.size() == 2) {
            EXPECT_EQ(icons[1].first, rightmost);
            EXPECT_EQ(icons[1].first - icons[0].first, 28);
        }
        controller_.EndCommand();
        Settle();
    }
}

TEST_F(ShipInfoWindowTest, AnIconListsItsCategorysTroublesOnePerLineInBitOrder)
{
    const DWORD mask = 1u << 0 | 1u << 3 | 1u << 5 | 1u << 7 | 1u << 16 | 1u << 22;
    auto ids = [](const CString& text) {
        std::vector<int> out;
        std::u16string all(text.GetString());
        std::size_t start = 0;
        while (start <= all.size()) {
            const std::size_t end = all.find(u'\n', start);
            out.push_back(uitest::NumberedMessageId(all.substr(start, end - start)));
            if (end == std::u16string::npos) break;
            start = end + 1;
        }
        return out;
    };
    EXPECT_EQ(ids(CTroubleIconChild::TroubleText(mask, 1)), (std::vector<int>{30033, 30035, 30046}));
    EXPECT_EQ(ids(CTroubleIconChild::TroubleText(mask, 0)), (std::vector<int>{30030, 30037, 30052}));
    EXPECT_TRUE(CTroubleIconChild::TroubleText(1u << 3, 0).IsEmpty());
    // Bits past the used ones name no trouble.
    EXPECT_TRUE(CTroubleIconChild::TroubleText(1u << 23 | 1u << 31, 0).IsEmpty());
    EXPECT_EQ(CTroubleIconChild::CategoryOf(23), -1);
}

TEST_F(ShipInfoWindowTest, RowsShowSuppliesInTensAndLowDurabilityInRed)
{
    core_.FindCharacter(int(uitest::kFacilityCharacter))->m_values.wShipMirror = 1;
    struct SCase {
        WORD durability;
        D3DCOLOR colour;
    };
    for (const SCase c : {SCase{19, 0xFFFF8080}, SCase{20, 0xFFFFFFFF}}) {
        SCOPED_TRACE(c.durability);
        CShipInfoWindow* window = OpenInfo(uitest::kFacilityCharacter, ShipRecord(0, c.durability, 10, 11));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->IsBuilt());
        auto rows = Rows(*window);
        EXPECT_EQ(rows[0].first, u"Aurora");
        // The owner's 1, then 10 and 11 of the record: 1, 1, 2.
        EXPECT_EQ(rows[16].first, u"  1");
        EXPECT_EQ(rows[17].first, u"  1");
        EXPECT_EQ(rows[18].first, u"  2");
        EXPECT_EQ(rows[8].second, c.colour);
        // Another character's ship: no rename.
        EXPECT_EQ(window->GetDlgItem(CShipInfoWindow::ID_RENAME), nullptr);
        controller_.EndCommand();
        Settle();
    }
}

TEST_F(ShipInfoWindowTest, RenamingSendsOnlyANewNameAndWaitsForTheAnswer)
{
    CShipInfoWindow* window = OpenInfo(uitest::kOwnCharacter, ShipRecord());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->GetDlgItem(CShipInfoWindow::ID_RENAME), nullptr);
    // Empty, unchanged or cancelled: nothing goes out.
    for (const auto& [typed, code] : {std::pair{u"", 0}, std::pair{u"Aurora", 0}, std::pair{u"Nea", 1}}) {
        window->PostCommand(CShipInfoWindow::ID_RENAME, 0, 0);
        Settle();
        ASSERT_TRUE(prompt_.open);
        EXPECT_EQ(prompt_.shown, CString(u"Aurora"));
        EXPECT_FALSE(window->IsWindowEnabled());
        prompt_.typed = typed;
        prompt_.Post(code);
        Settle();
        EXPECT_FALSE(prompt_.open);
        EXPECT_TRUE(window->IsWindowEnabled());
    }
    EXPECT_EQ(PendingRequestCount(), 0u);

    window->PostCommand(CShipInfoWindow::ID_RENAME, 0, 0);
    Settle();
    prompt_.typed = u"N\u00e9a";
    prompt_.Post(0);
    Settle();
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // 17/4 code 61, the own character, the name as 4 counted UTF-8 bytes.
    EXPECT_EQ(Blank(sent.back()), "11 04 00 3D SS SS 00 01 00 00 01 04 4E C3 A9 61");
    EXPECT_FALSE(window->IsWindowEnabled());
    const unsigned serial = unsigned(sent.back()[4]) << 8 | sent.back()[5];
    auto answer = [&](unsigned answerSerial, const CString& name) {
        CString kept = name;
        SCommandWindowAnswer a;
        a.serial = int(answerSerial);
        a.records = {&kept};
        controller_.DeliverShipInfo(std::move(a));
        Settle();
    };
    answer(serial + 1, u"Other");
    EXPECT_FALSE(window->IsWindowEnabled());
    EXPECT_EQ(CString(window->GetShip().GetName()), CString(u"Aurora"));
    answer(serial, u"N\u00e9a");
    EXPECT_TRUE(window->IsWindowEnabled());
    EXPECT_EQ(CString(window->GetShip().GetName()), CString(u"N\u00e9a"));
    EXPECT_EQ(Rows(*window)[0].first, u"N\u00e9a");

    // Unanswered past 10,000 ms: the error box with 1176.
    window->Rename(u"Third");
    ASSERT_EQ(TakeRequests(1).size(), 1u);
    window->OnTimer(10001);
    window->OnTimer(1);
    ASSERT_TRUE(window->IsErrorShown());
    EXPECT_EQ(uitest::NumberedMessageId(window->GetErrorBox().GetText()), 1176);
}

TEST_F(ShipInfoWindowTest, TheOwnerLeavingEndsTheCommand)
{
    CShipInfoWindow* window = OpenInfo(uitest::kFacilityCharacter, ShipRecord());
    ASSERT_NE(window, nullptr);
    core_.RemoveCharacter(int(uitest::kFacilityCharacter));
    Frames(1);
    EXPECT_EQ(Window<CShipInfoWindow>(kWindow), nullptr);
}

// The running client's prompt is the naming popup: it opens over the window
// with the ship's name, and the name typed and confirmed in it goes out.
class ShipInfoRenamePopupTest : public ShipInfoWindowTest {
protected:
    void SetUp() override
    {
        ShipInfoWindowTest::SetUp();
        if (HasFatalFailure()) return;
        Factory([&](CCommandWindowFactory& f) { RegisterHarbourWindows(f, &popup_); });
    }
    void TearDown() override
    {
        controller_.EndCommand();
        Settle();
        ShipInfoWindowTest::TearDown();
    }
    CShipNamePrompt popup_;
};

TEST_F(ShipInfoRenamePopupTest, TheNamingPopupTakesTheNewName)
{
    CShipInfoWindow* window = OpenInfo(uitest::kOwnCharacter, ShipRecord());
    ASSERT_NE(window, nullptr);
    window->PostCommand(CShipInfoWindow::ID_RENAME, 0, 0);
    Settle();
    CShipNamePopupWindow* popup = popup_.GetPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetParent(), window);
    EXPECT_EQ(popup->GetEdit().GetText(), u"Aurora");
    EXPECT_FALSE(window->IsWindowEnabled());
    popup->GetEdit().SetText(u"Nea");
    popup->PostCommand(CShipNamePopupWindow::ID_EDIT, CRyEditBox::CODE_CHANGED, 0);
    Settle();
    popup->PostCommand(CShipNamePopupWindow::ID_OK, 0, 0);
    Settle();
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Blank(sent.back()), "11 04 00 3D SS SS 00 01 00 00 01 03 4E 65 61");
    // The popup is gone; the window waits for the answer.
    EXPECT_EQ(popup_.GetPopup(), nullptr);
    EXPECT_FALSE(window->IsWindowEnabled());
}

}  // namespace
