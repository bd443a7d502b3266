// The skill list: rows of the three styles over the list box's own copy,
// the grey of a skill that cannot be learnt, the disabled row, one badge of
// two, the price limit, the minimum row width, and the drawn list.
#include <memory>

#include "grid_fixture.h"
#include "ui/ryskilllistbox.h"

namespace {

using uitest::CAnswerOwner;
using Answer = CAnswerOwner::SAnswer;

CSkillData Skill(DWORD id, BOOL learnable, BOOL enabled, BOOL badge1, BOOL badge2, LONGLONG price = 0)
{
    CSkillData s;
    s.m_dwSkillId = id;
    s.m_strName = u"Navigation";
    s.m_dwValueA = 7;
    s.m_dwLearnable = learnable;
    s.m_dwEnabled = enabled;
    s.m_dwMark1 = badge1;
    s.m_dwMark2 = badge2;
    s.m_llPrice = price;
    return s;
}

class SkillListTest : public uitest::ControlTest<CRySkillListBox, true> {
protected:
    CRySkillListBox& Make(int mode)
    {
        control_ = std::make_unique<CRySkillListBox>();
        EXPECT_TRUE(control_->Create(RECT{20, 20, 300, 260}, 0x10060, mode, 14000, &owner_));
        control_->ShowWindow(CDxWindow::SHOW_NOACTIVATE);
        CSkillDataArray skills;
        CSkillData rows[] = {Skill(11, TRUE, TRUE, FALSE, FALSE, 5000),
                             Skill(12, FALSE, TRUE, TRUE, TRUE, 1234567890LL), Skill(13, TRUE, FALSE, FALSE, TRUE, -5)};
        for (CSkillData& s : rows) skills.Add(s);
        control_->SetSkills(skills);
        control_->OnUpdate(0);
        MouseAt(POINT{700, 500});
        Answers();
        return *control_;
    }
    // The primitives of a row's parts that are built.
    static std::vector<CDrawPrimitive*> Parts(CSelectListItem& row, int count)
    {
        std::vector<CDrawPrimitive*> out;
        for (int i = 0; i < count; ++i) out.push_back(row.GetPrim(i).primitive);
        return out;
    }
};

TEST_F(SkillListTest, RowsOfTheSkillStyle)
{
    CRySkillListBox& list = Make(CRySkillListBox::MODE_SKILL);
    ASSERT_EQ(list.GetCount(), 3);
    // The user data is the record's index in the list's own copy.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.GetItemAt(i)->GetUserData(), DWORD(i));
        EXPECT_EQ(list.GetSkill(DWORD(i))->m_dwSkillId, DWORD(11 + i));
    }
    EXPECT_EQ(list.GetSkill(3), nullptr);
    // Short names: rows 172 wide.
    EXPECT_EQ(list.GetItemAt(0)->GetRect().right - list.GetItemAt(0)->GetRect().left, 172);
    // Row 0: full colour, no badge. Row 1: grey, only badge 209.
    auto row0 = Parts(*list.GetItemAt(0), 4);
    ASSERT_NE(row0[0], nullptr);
    EXPECT_EQ(row0[0]->GetColour(), 0xFFFFFFFFu);
    EXPECT_EQ(row0[1], nullptr);
    EXPECT_EQ(row0[2], nullptr);
    auto row1 = Parts(*list.GetItemAt(1), 4);
    EXPECT_EQ(row1[0]->GetColour(), 0xFF909090u);
    ASSERT_NE(row1[1], nullptr);
    EXPECT_EQ(static_cast<CSprite*>(row1[1])->GetGraphicId(), 209u);
    EXPECT_EQ(row1[2], nullptr);
    // Row 2: badge 210; not enabled, so disabled.
    auto row2 = Parts(*list.GetItemAt(2), 4);
    EXPECT_EQ(static_cast<CSprite*>(row2[2])->GetGraphicId(), 210u);
    EXPECT_TRUE(list.GetItemAt(2)->IsDisabled());
    EXPECT_FALSE(list.GetItemAt(1)->IsDisabled());
    // The grey row can be selected; the disabled one cannot be clicked.
    const auto click = [&](int index) {
        const RECT& r = list.GetItemAt(index)->GetRect();
        const POINT p{r.left + 40, r.top + 14};
        MouseAt(ScreenOf(list, p));
        list.OnLButtonDown(0, p);
        list.OnLButtonUp(0, p);
    };
    click(1);
    EXPECT_EQ(list.GetCurSel(), 1);
    click(2);
    EXPECT_EQ(list.GetCurSel(), 1);
}

TEST_F(SkillListTest, RankAndPriceRows)
{
    CRySkillListBox& rank = Make(CRySkillListBox::MODE_RANK);
    // The rank "7" at 180 + 8 pixels: rows 188 wide.
    EXPECT_EQ(rank.GetItemAt(0)->GetRect().right - rank.GetItemAt(0)->GetRect().left, 188);
    EXPECT_NE(rank.GetItemAt(0)->GetPrim(4).primitive, nullptr);

    CRySkillListBox& price = Make(CRySkillListBox::MODE_PRICE);
    // Price rows are 36 high with spacing 8.
    EXPECT_EQ(price.GetItemAt(1)->GetRect().top, 8 + 36 + 8);
    auto* gold = static_cast<CGold8Poly*>(price.GetItemAt(0)->GetPrim(2).primitive);
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->GetValue(), 5000u);
    // Placed by its bottom-right corner.
    EXPECT_EQ(gold->GetRect().right, price.GetItemAt(0)->GetRect().left + 152);
    EXPECT_EQ(gold->GetRect().bottom, price.GetItemAt(0)->GetRect().top + 36);
    auto* limited = static_cast<CGold8Poly*>(price.GetItemAt(1)->GetPrim(2).primitive);
    EXPECT_EQ(limited->GetValue(), 999999999u);
    EXPECT_EQ(static_cast<CSprite*>(price.GetItemAt(1)->GetPrim(4).primitive)->GetGraphicId(), 209u);
    EXPECT_EQ(price.GetItemAt(1)->GetPrim(5).primitive, nullptr);
    EXPECT_EQ(static_cast<CSprite*>(price.GetItemAt(0)->GetPrim(3).primitive)->GetGraphicId(), 340u);

    // The drawn list.
    price.SetCurSel(0);
    DrawWindowFrames(2, "ui_skill_list");
}

}  // namespace
