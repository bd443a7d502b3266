// The shortcut dialogs on their own: the slot rows and the action list, a
// choice that changes nothing, the empty choice, Esc in the selection
// dialog, Cancel, Apply into the settings, and the drawn dialogs.
#include <memory>

#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "game/commands/commandcontroller.h"
#include "settings/options.h"
#include "text_tables.h"
#include "ui/shortcutdialog.h"
#include "window_fixture.h"
#include "queued_sounds.h"

namespace {

class ShortcutDialogTest : public uitest::OwnedWindowTest {
protected:
    void SetUp() override
    {
        OwnedWindowTest::SetUp();
        if (HasFatalFailure()) return;
        using datagen::Lit;
        using datagen::Par;
        std::vector<datagen::Message> messages = {{3345, {Lit(u"(none)")}},
                                                  {9060, {Lit(u"Talk")}},
                                                  {415, {Lit(u"Map")}},
                                                  {918, {Lit(u"Log")}},
                                                  {9099, {Lit(u"Mail")}},
                                                  {3343, {Lit(u"Shortcut keys")}},
                                                  {3344, {Lit(u"Choose an action")}}};
        for (int i = 0; i < 12; ++i)
            messages.push_back(
                {DWORD(30083 + i), {Lit(u"F" + std::u16string(1, char16_t(u'a' + i)) + u" "), Par(0, 1, u"%s")}});
        const auto path =
            dir_.Write("messages.bin", datagen::MakeLocalizedFile(datagen::MakeMessageTable(messages, 6)));
        ASSERT_TRUE(map_.Load(path.string()));
        context_.SetGameMessageMap(0, &map_);
        MakeOwner(RECT{0, 0, 800, 600}, true);
        keys_.SetSlot(0, 14);
        keys_.SetSlot(3, 16);
    }
    void TearDown() override
    {
        dialog_.reset();
        OwnedWindowTest::TearDown();
    }
    CShortcutDialog& Open()
    {
        dialog_ = std::make_unique<CShortcutDialog>();
        EXPECT_TRUE(dialog_->Create(windows_.GetRootWindow()));
        dialog_->ShowWindow(CDxWindow::SHOW_ACTIVATE);
        windows_.Update();
        return *dialog_;
    }
    BOOL ApplyEnabled() { return dialog_->GetDlgItem(CShortcutDialog::ID_APPLY)->IsWindowEnabled(); }
    // Opens the selection dialog for slot and answers it with the row of
    // the action id (0 the empty choice) by OK.
    void Choose(int slot, DWORD id)
    {
        dialog_->GetList().SetCurSel(slot);
        dialog_->OnCommand(CShortcutDialog::ID_CHANGE, 0, 0);
        CShortcutSelectDialog& select = dialog_->GetSelectDialog();
        ASSERT_TRUE(select.IsWindowVisible());
        ASSERT_EQ(select.GetList().SelectByData(id), 1);
        select.OnCommand(CShortcutSelectDialog::ID_OK, 0, 0);
        windows_.Update();
    }

    CDataContext context_;
    CFormatMessageMap map_;
    CShortcutKeys keys_;
    // Applying asks the command controller to pass the slots on.
    CCommandController commands_;
    std::unique_ptr<CShortcutDialog> dialog_;
};

TEST_F(ShortcutDialogTest, RowsAndTheActionList)
{
    CShortcutDialog& dialog = Open();
    EXPECT_EQ(dialog.GetId(), 30125);
    EXPECT_EQ(dialog.GetRect().right - dialog.GetRect().left, 356);
    ASSERT_EQ(dialog.GetList().GetCount(), 12);
    EXPECT_EQ(std::u16string(dialog.GetList().GetText(0)), u"Fa Talk");
    EXPECT_EQ(std::u16string(dialog.GetList().GetText(1)), u"Fb (none)");
    EXPECT_EQ(std::u16string(dialog.GetList().GetText(3)), u"Fd Log");
    EXPECT_EQ(dialog.GetList().GetCurSel(), 0);
    EXPECT_FALSE(ApplyEnabled());
    ASSERT_NE(dialog.GetDlgItem(CShortcutDialog::ID_CHANGE), nullptr);
    windows_.Update();
    DrawWindowFrames(2, "ui_shortcut_dialog");
    // The selection dialog: the empty choice, then the 30 actions in the
    // dialog's order.
    dialog.OnCommand(CShortcutDialog::LIST_ID, CRyListBox::CODE_DOUBLE_CLICK, 0);
    CShortcutSelectDialog& select = dialog.GetSelectDialog();
    ASSERT_TRUE(select.IsWindowVisible());
    EXPECT_EQ(select.GetId(), 14001);
    ASSERT_EQ(select.GetList().GetCount(), 31);
    EXPECT_EQ(std::u16string(select.GetList().GetText(0)), u"(none)");
    EXPECT_EQ(select.GetList().GetItemData(0), 0u);
    EXPECT_EQ(select.GetList().GetItemData(1), 14u);
    EXPECT_EQ(std::u16string(select.GetList().GetText(2)), u"Map");
    EXPECT_EQ(select.GetList().GetItemData(9), 72u);
    EXPECT_EQ(select.GetList().GetItemData(30), 40u);
    windows_.Update();
    DrawWindowFrames(2, "ui_shortcut_select_dialog");
}

TEST_F(ShortcutDialogTest, ChoicesEscCancelAndApply)
{
    CShortcutDialog& dialog = Open();
    // The action the slot already has: Apply stays disabled.
    Choose(0, 14);
    EXPECT_FALSE(dialog.GetSelectDialog().HasParentOrChild());
    EXPECT_FALSE(ApplyEnabled());
    // The empty choice empties the slot.
    Choose(0, 0);
    EXPECT_EQ(dialog.GetWorkingSlot(0), 0u);
    EXPECT_EQ(std::u16string(dialog.GetList().GetText(0)), u"Fa (none)");
    EXPECT_TRUE(ApplyEnabled());
    EXPECT_EQ(keys_.GetSlot(0), 14u);  // nothing reaches the settings yet
    // Esc in the selection dialog: the slot keeps its action, the dialog goes.
    dialog.GetList().SetCurSel(3);
    dialog.OnCommand(CShortcutDialog::ID_CHANGE, 0, 0);
    ASSERT_TRUE(dialog.GetSelectDialog().IsWindowVisible());
    TakeQueuedSoundIds();
    EXPECT_EQ(windows_.OnKeyDown(VK_ESCAPE, 1, 0), 1);
    windows_.Update();
    EXPECT_FALSE(dialog.GetSelectDialog().HasParentOrChild());
    EXPECT_EQ(dialog.GetWorkingSlot(3), 16u);
    EXPECT_EQ(TakeSounds(), (std::vector<int>{1537}));
    // Apply: the settings take the slots.
    Choose(5, 72);
    dialog.OnCommand(CShortcutDialog::ID_APPLY, 0, 0);
    EXPECT_EQ(keys_.GetSlot(0), 0u);
    EXPECT_EQ(keys_.GetSlot(5), 72u);
    EXPECT_FALSE(dialog.IsWindowVisible());

    // Cancel discards every change.
    CShortcutDialog& again = Open();
    Choose(1, 15);
    Choose(2, 40);
    again.OnCommand(CShortcutDialog::ID_CANCEL, 0, 0);
    EXPECT_FALSE(again.IsWindowVisible());
    EXPECT_EQ(keys_.GetSlot(1), 0u);
    EXPECT_EQ(keys_.GetSlot(2), 0u);
    EXPECT_TRUE(TakeSounds().empty());
}

}  // namespace
