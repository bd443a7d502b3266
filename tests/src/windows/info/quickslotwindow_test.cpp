// The quick-slot setup opened as the server's arrangement (10/49) opens it:
// the entries offered, the slots and their buttons, when OK may send, and
// the arrangement it sends.
#include "windows/info/quickslotwindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "belongings_fixture.h"

namespace {

using Entry = CQuickSlotEntry;
// The dwKind values an entry may carry. The offered list puts the lower kind first, so skills
// stand before items whatever their ids.
constexpr DWORD kSkill = 0;
constexpr DWORD kItem = 1;

SQuickSlotChoice Choice(std::vector<Entry> slots, std::vector<Entry> list)
{
    // The short list a test gives is padded with empty entries, so a test names the leading slots
    // it fills and the rest stay empty.
    slots.resize(CQuickSlotNotifyObj::SLOTS);
    return SQuickSlotChoice{std::move(slots), std::move(list)};
}

class QuickSlotWindowTest : public belongingstest::BelongingsWindowTest {
protected:
    // The window updates once after opening and is then looked up by id. The result can be null,
    // so each test asserts on it before use.
    CMakeQuickSlotWindow* OpenSlots(const SQuickSlotChoice& choice)
    {
        EXPECT_EQ(controller_.OpenMakeQuickSlotWindow(choice), 1);
        windows_.Update();
        return Window<CMakeQuickSlotWindow>(CMakeQuickSlotWindow::WINDOW_ID);
    }
    // A missing button counts as disabled, so a false result alone does not prove that the button
    // exists.
    static bool OkEnabled(CMakeQuickSlotWindow& window)
    {
        CDxWindow* ok = window.GetDlgItem(CMakeQuickSlotWindow::ID_OK);
        return ok && ok->IsWindowEnabled();
    }
    // The position found here is what a click command carries, so it must follow the order of
    // GetEntries. Id and kind are both compared, since the id alone does not name an entry; -1
    // means it is not offered.
    static int IndexOf(const CMakeQuickSlotWindow& window, DWORD id, DWORD kind)
    {
        const auto& entries = window.GetEntries();
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].dwID == id && entries[i].dwKind == kind) return int(i);
        return -1;
    }
    // The selection is posted as a command and takes effect through Settle, so slot state may be
    // read only after this returns.
    void Select(CMakeQuickSlotWindow& window, int slot)
    {
        window.GetSlotSet().PostCommand(CChildQuickSlotSet::ID_SELECT + slot, 0, 0);
        Settle();
    }
};

TEST_F(QuickSlotWindowTest, ASlottedEntryTheServerDidNotListIsOfferedInKindThenIdOrder)
{
    // Item 1500002 stands only in slot 1 and must still be added to the offer. Skill 5 is both
    // slotted and listed and must appear once, which makes four entries out of five given. The
    // list is out of order on purpose for the sort.
    CMakeQuickSlotWindow* window = OpenSlots(
        Choice({{5, kSkill, 0}, {1500002, kItem, 3}}, {{1500001, kItem, 2}, {41, kSkill, 0}, {5, kSkill, 0}}));
    ASSERT_NE(window, nullptr);
    std::vector<std::pair<DWORD, DWORD>> offered;
    for (const Entry& e : window->GetEntries()) offered.push_back({e.dwKind, e.dwID});
    EXPECT_EQ(offered, (std::vector<std::pair<DWORD, DWORD>>{{0, 5}, {0, 41}, {1, 1500001}, {1, 1500002}}));
    EXPECT_EQ(window->GetEntryGrid().GetCount(), 4);
}

TEST_F(QuickSlotWindowTest, OkWaitsForAnArrangementThatDiffers)
{
    CMakeQuickSlotWindow* window = OpenSlots(Choice({{5, kSkill, 0}}, {{41, kSkill, 0}}));
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(OkEnabled(*window));
    // The entry a slot holds put back into it.
    window->PostCommand(CMakeQuickSlotWindow::ID_ENTRIES, CSelectGridChild::CODE_CLICK, IndexOf(*window, 5, kSkill));
    Settle();
    EXPECT_FALSE(OkEnabled(*window));
    // No slot was selected before this click, yet it lands in slot 0: the first slot is the
    // selected one when the window opens.
    window->PostCommand(CMakeQuickSlotWindow::ID_ENTRIES, CSelectGridChild::CODE_CLICK, IndexOf(*window, 41, kSkill));
    Settle();
    EXPECT_EQ(window->GetSlots()[0].dwID, 41u);
    EXPECT_TRUE(OkEnabled(*window));
    // The same entry may stand in two slots.
    Select(*window, 3);
    // Slot 0 already holds 41. Putting it into slot 3 as well must not be refused, and the first
    // slot need not give it up.
    window->PostCommand(CMakeQuickSlotWindow::ID_ENTRIES, CSelectGridChild::CODE_CLICK, IndexOf(*window, 41, kSkill));
    Settle();
    EXPECT_EQ(window->GetSlots()[3].dwID, 41u);
}

TEST_F(QuickSlotWindowTest, OnlyTheSelectedFilledSlotsButtonReacts)
{
    CMakeQuickSlotWindow* window = OpenSlots(Choice({{5, kSkill, 0}, {1500001, kItem, 2}}, {}));
    ASSERT_NE(window, nullptr);
    // The buttons are read anew at each call, so the same lambda serves before and after a
    // selection. A missing button reads as false.
    const auto enabled = [&] {
        std::vector<bool> out;
        for (int i = 0; i < CChildQuickSlotSet::SLOTS; ++i) {
            CDxWindow* button = window->GetSlotSet().GetDlgItem(CChildQuickSlotSet::ID_SLOT + i);
            out.push_back(button && button->IsWindowEnabled());
        }
        return out;
    };
    // Slot 1 is filled as well, but its button stays off because slot 0 has the selection.
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, false, false, false, false, false}));
    Select(*window, 1);
    EXPECT_EQ(window->GetSlotSet().GetSelected(), 1);
    EXPECT_EQ(enabled(), (std::vector<bool>{false, true, false, false, false, false, false, false}));
    // An empty selected slot has nothing to empty.
    Select(*window, 2);
    EXPECT_EQ(enabled(), (std::vector<bool>(8, false)));
}

TEST_F(QuickSlotWindowTest, EmptyingEverySlotSendsEightEmptyPairs)
{
    CMakeQuickSlotWindow* window = OpenSlots(Choice({{5, kSkill, 0}, {1500001, kItem, 2}}, {}));
    ASSERT_NE(window, nullptr);
    for (int slot : {0, 1}) {
        // A slot's button is enabled only while that slot is selected, so the selection must come
        // before the press that empties it.
        Select(*window, slot);
        window->GetSlotSet().PostCommand(CChildQuickSlotSet::ID_SLOT + slot, 0, 0);
        Settle();
    }
    EXPECT_TRUE(OkEnabled(*window));
    window->PostCommand(CMakeQuickSlotWindow::ID_OK, 0, 0);
    Settle();
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    std::string expected = "0A 32";
    const std::string hex = testsupport::ToHex(sent[0]);
    // Two bytes written as hex take five characters with the space between them: 0A 32 is 10/50.
    EXPECT_EQ(hex.substr(0, 5), expected);
    std::string pairs;
    for (int i = 0; i < 8; ++i) pairs += " 00 00 00 00 00";
    // Each byte takes three characters, so position 12 is the fifth byte; the two bytes after 0A
    // 32 are not compared. Each of the eight slots is five zero bytes, 40 in all, and substr(1)
    // drops the leading space of the built string.
    EXPECT_EQ(hex.substr(12), pairs.substr(1));
    // Sending the arrangement also closes the window.
    EXPECT_EQ(controller_.FindWindow(CMakeQuickSlotWindow::WINDOW_ID), nullptr);
}

TEST_F(QuickSlotWindowTest, EverySlotButtonDrawsTheSlotFrameUnderItsPicture)
{
    // A skill, an item and an empty slot: the frame is the first thing each
    // button draws while it is not pushed.
    CMakeQuickSlotWindow* window = OpenSlots(Choice({{5, kSkill, 0}, {1500001, kItem, 2}}, {}));
    ASSERT_NE(window, nullptr);
    const std::uint32_t frame = d3d9sim::ObjectId(GetGraphicManager()->GetTexture(593));
    ASSERT_NE(frame, 0u);
    for (int slot : {0, 1, 2}) {
        // The cast checks two things at once: that the slot has a button, and that it is a
        // CRyButton, whose OnDraw is called below.
        auto* button = dynamic_cast<CRyButton*>(window->GetSlotSet().GetDlgItem(CChildQuickSlotSet::ID_SLOT + slot));
        ASSERT_NE(button, nullptr) << slot;
        // The record is cleared for each button, so draws[0] is this button's own first draw and
        // not one left by the button before.
        ClearRecord();
        restore_.UpdateAll(&device_);
        button->OnDraw();
        const auto& draws = Frame().draws;
        ASSERT_FALSE(draws.empty()) << slot;
        EXPECT_EQ(draws[0].textures[0], frame) << slot;
    }
}

}  // namespace
