// The combo drop list: its height for n entries, hover and choice from the
// cursor, disabled entries, clicks below the entries and outside, the
// width an entry added before creation asks for, and the drawn list.
#include <memory>

#include "draw2d/drawmanagers.h"
#include "ui/rycombobox.h"
#include "grid_fixture.h"
#include "queued_sounds.h"

namespace {

using uitest::CAnswerOwner;
using Answer = CAnswerOwner::SAnswer;

class ComboTest : public uitest::ControlTest<CRyComboBox> {
protected:
    CRyComboBox& Make(int entries, int width = 200)
    {
        control_ = std::make_unique<CRyComboBox>();
        EXPECT_TRUE(
            control_->Create(RECT{100, 100, 100 + width, 100 + CalcComboListHeight(entries)}, 0x90, 800, &owner_));
        control_->ShowWindow(CDxWindow::SHOW_ACTIVATE);
        static const char16_t* const kTexts[] = {u"North", u"South", u"East", u"West", u"Centre"};
        for (int i = 0; i < entries; ++i) control_->AddString(kTexts[i], DWORD(60 + i));
        control_->OnUpdate(0);
        Cursor(POINT{700, 500});
        Answers();
        TakeQueuedSoundIds();
        return *control_;
    }
    void Cursor(POINT screen) { GetCursorManager().SetPosition(device_, screen); }
    // The screen point in the middle of entry i.
    POINT EntryPoint(int index) const
    {
        const RECT& r = control_->GetItem(index)->rect;
        return control_->GetItemList()->LocalToScreenPoint(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    POINT ToClient(POINT screen) const
    {
        control_->ScreenToClient(&screen);
        return screen;
    }
};

TEST_F(ComboTest, HeightsForNEntries)
{
    const int expected[] = {16, 32, 52, 72, 92, 112};
    for (int n = 0; n <= 5; ++n) EXPECT_EQ(CalcComboListHeight(n), expected[n]) << n;
}

TEST_F(ComboTest, HoverChoiceAndDisabledEntries)
{
    CRyComboBox& combo = Make(4);
    // Entries at 20-pixel steps from 4.
    EXPECT_EQ(combo.GetItem(2)->rect.top, 4 + 40);
    EXPECT_EQ(combo.SetItemEnabled(1, FALSE), 1);
    EXPECT_EQ(combo.SetItemEnabled(4, FALSE), 0);
    Cursor(EntryPoint(0));
    combo.OnTimer(16);
    EXPECT_TRUE(combo.GetHoverBrush()->IsVisible());
    EXPECT_EQ(Answers(), (std::vector<Answer>{{800, CRyComboBox::CODE_HOVER, 60}}));
    // Press and release: code 1 twice, once queued at a time.
    combo.OnLButtonDown(0, ToClient(EntryPoint(0)));
    combo.OnLButtonUp(0, ToClient(EntryPoint(0)));
    EXPECT_EQ(Answers(), (std::vector<Answer>{{800, CRyComboBox::CODE_CHOOSE, 60}}));
    EXPECT_EQ(TakeSounds(), (std::vector<int>{1536}));
    // The disabled entry: highlighted and reported with code 0, never 1.
    Cursor(EntryPoint(1));
    combo.OnTimer(16);
    EXPECT_TRUE(combo.GetHoverBrush()->IsVisible());
    EXPECT_EQ(combo.GetHoverBrush()->GetRect().top, combo.GetItem(1)->rect.top - 2);
    combo.OnLButtonDown(0, ToClient(EntryPoint(1)));
    combo.OnLButtonUp(0, ToClient(EntryPoint(1)));
    EXPECT_EQ(Answers(), (std::vector<Answer>{{800, CRyComboBox::CODE_HOVER, 61}}));
    EXPECT_TRUE(TakeSounds().empty());
    // It is drawn grey: alpha kept, every channel half the red one.
    combo.OnUpdate(0);
    int grey = 0;
    for (CDrawPrimitive* p = combo.GetItemList()->First(); p; p = combo.GetItemList()->Next(p))
        if (p->GetId() == CRyComboBox::kTextId && p->GetColour() == 0xFF7F7F7F) ++grey;
    EXPECT_EQ(grey, 1);
}

TEST_F(ComboTest, ClicksBelowTheEntriesAndOutside)
{
    CRyComboBox& combo = Make(2, 200);
    combo.MoveWindow(100, 100, 200, 120);  // room below the entries
    // Below the last entry but inside: nothing.
    const POINT below = combo.GetItemList()->LocalToScreenPoint(POINT{20, combo.GetItem(1)->rect.bottom + 12});
    Cursor(below);
    combo.OnLButtonDown(0, ToClient(below));
    EXPECT_TRUE(Answers().empty());
    EXPECT_TRUE(TakeSounds().empty());
    // Outside: the list asks to be closed, and stays.
    Cursor(POINT{500, 500});
    combo.OnLButtonDown(0, ToClient(POINT{500, 500}));
    EXPECT_EQ(Answers(), (std::vector<Answer>{{800, CRyComboBox::CODE_CLOSE, 0}}));
    EXPECT_EQ(TakeSounds(), (std::vector<int>{1537}));
    EXPECT_TRUE(combo.HasParentOrChild());
    // Esc closes the same way.
    windows_.OnKeyDown(VK_ESCAPE, 1, 0);
    EXPECT_EQ(Answers(), (std::vector<Answer>{{800, CRyComboBox::CODE_CLOSE, 0}}));
}

TEST_F(ComboTest, EntriesAddedBeforeCreationWidenTheList)
{
    control_ = std::make_unique<CRyComboBox>();
    // 20 characters of 8 pixels.
    control_->AddString(u"A rather long choice");
    control_->AddString(u"Short");
    ASSERT_TRUE(control_->Create(RECT{100, 100, 200, 152}, 0x90, 800, &owner_));
    EXPECT_EQ(control_->GetRect().right - control_->GetRect().left, 160 + 32);
    EXPECT_EQ(control_->GetRect().bottom - control_->GetRect().top, 52);
    // After creation the entries span the view and the width stays.
    control_->AddString(u"An even longer choice than that");
    EXPECT_EQ(control_->GetRect().right - control_->GetRect().left, 160 + 32);
    EXPECT_EQ(control_->GetItem(2)->rect.right, control_->GetItem(0)->rect.right);
    // A list filled after creation keeps its given width.
    CRyComboBox& later = Make(3, 100);
    EXPECT_EQ(later.GetRect().right - later.GetRect().left, 100);
}

TEST_F(ComboTest, TheDropListIsDrawn)
{
    CRyComboBox& combo = Make(5);
    combo.SetItemEnabled(3, FALSE);
    Cursor(EntryPoint(1));
    combo.OnTimer(16);
    combo.OnUpdate(0);
    const d3d9test::Pixels p = DrawWindowFrames(2, "ui_combo_box");
    // The hovered entry's band differs from a plain entry's background.
    const POINT hovered = EntryPoint(1), plain = EntryPoint(2);
    EXPECT_NE(p.at(UINT(hovered.x + 60), UINT(hovered.y)), p.at(UINT(plain.x + 60), UINT(plain.y)));
}

}  // namespace
