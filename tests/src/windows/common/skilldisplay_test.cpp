// The skill display children: the free-layout child's cursor geometry,
// presses and scrolling; the skill tree's items from the skill table and
// the skill rows' parts, on the recorded draw lists.
#include "windows/common/skilldisplay.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/datacontext.h"
#include "data/gamecore.h"
#include "numbered_messages.h"
#include "graphics.h"
#include "text_tables.h"
#include "../../ui/grid_fixture.h"

namespace {

using Answer = uitest::CAnswerOwner::SAnswer;

// A 24 x 28 tile at the placed top-left.
class CBoxItem : public CSelectDisplayItem {
public:
    // The item's rect is 44 high while the tile and the size handed to the base are 28 high, so
    // the lowest 16 pixels belong to the item's geometry but not to its hit area.
    CBoxItem(LONG x, LONG y, DWORD data) : CSelectDisplayItem(RECT{x, y, x + 24, y + 44}, SIZE{24, 28})
    {
        // The data value is what the child's answers carry, so a test can tell from an answer
        // which item it is about.
        SetData(data);
    }
    // The call is qualified because virtual dispatch in a destructor stops at this class anyway;
    // the base destructor could no longer reach this override.
    ~CBoxItem() override { CBoxItem::RemoveParts(); }
    void RemoveParts() override
    {
        // An item that was never placed has no tile and nothing to take out of the list. Clearing
        // the pointer afterwards lets a later Place add a new tile instead of moving a removed
        // one.
        if (m_pTile && m_pList) m_pList->Remove(m_pTile, TRUE);
        m_pTile = nullptr;
    }
    void Place(const RECT& placed, CRyDrawLink* list) override
    {
        // The tile is added on the first placement and just moved on later ones, so placing again
        // while scrolling does not pile up tiles in the list.
        if (!m_pTile) m_pTile = list->AddFlatTile(RECT{0, 0, 24, 28}, 6, 0xFF3060C0);
        m_pTile->MoveTo(placed.left, placed.top);
        CSelectDisplayItem::Place(placed, list);
    }
    BOOL HitTest(POINT content) const override
    {
        // PtInRect leaves out the right and bottom edges: for a tile placed at x 40, x 63 hits and
        // x 64 misses.
        const RECT r{m_rcPlaced.left, m_rcPlaced.top, m_rcPlaced.left + 24, m_rcPlaced.top + 28};
        return PtInRect(&r, content);
    }
    BOOL HasParts() const { return m_pTile != nullptr; }

private:
    CDrawPrimitive* m_pTile = nullptr;
};

// The press test uses the same style without STYLE_CURSOR, which is what separates click answers
// from cursor answers.
constexpr DWORD kCursorStyle = CSelectDisplayChild::STYLE_SCROLL | CSelectDisplayChild::STYLE_CURSOR | 0x60;

class DisplayChildTest : public uitest::ControlTest<CSelectDisplayChild> {
protected:
    // Builds a fresh child in control_ and leaves it laid out with its queues empty. The returned
    // reference is good until the next Make, which destroys the child it refers to. The default
    // rect gives a client area of 440 x 280.
    CSelectDisplayChild& Make(DWORD style, const std::vector<POINT>& places, RECT rect = RECT{10, 10, 450, 290})
    {
        control_ = std::make_unique<CSelectDisplayChild>();
        // The id 500 is the first value in the answers that the tests compare.
        EXPECT_TRUE(control_->CreateChild(rect, style, 500, &owner_));
        control_->ShowWindow(CDxWindow::SHOW_NOACTIVATE);
        // Item i carries the data 100 + i, so an answer with 102 speaks of the item at index 2.
        for (std::size_t i = 0; i < places.size(); ++i)
            control_->AddItem(new CBoxItem(places[i].x, places[i].y, DWORD(100 + i)));
        // The update lays the items out before the mouse goes to a point outside the child.
        // Answers and sounds caused by the setup are then thrown away, so that a test can compare
        // whole lists with what its own steps cause.
        control_->OnUpdate(0);
        MouseAt(POINT{790, 590});
        Answers();
        TakeQueuedSoundIds();
        return *control_;
    }
    // The middle of item i's tile in the child's client area.
    POINT Middle(int index)
    {
        // 12 and 14 are half the 24 x 28 tile, not half the item's 44-high rect. Subtracting the
        // list's origin turns a content position into a client one, so the point stays right after
        // scrolling.
        const RECT& r = control_->GetItemAt(index)->GetRect();
        const POINT origin = control_->GetItemList()->GetOrigin();
        return POINT{r.left + 12 - origin.x, r.top + 14 - origin.y};
    }
    // MouseAt takes a screen point, while the button and move handlers called directly in the
    // tests take the client point from Middle.
    void Point(int index) { MouseAt(ScreenOf(*control_, Middle(index))); }
};

// FindTarget works from the current cursor item and answers with an index. Without a neighbour in
// the asked direction it wraps within the same column or row, and with nothing to wrap to it gives
// the starting item.
TEST_F(DisplayChildTest, ArrowTargetsFollowTheGeometry)
{
    // A column at x 0 (items 0 to 2), a row at y 0 (0, 3, 4), two items at
    // the same place (5, 6) above item 7, and a lone item 8.
    const std::vector<POINT> places = {{0, 0},     {0, 60},    {0, 120},   {40, 0},   {80, 0},
                                       {200, 200}, {200, 200}, {200, 260}, {300, 100}};
    struct Case {
        const char* name;
        int from, direction, target;
    };
    // For the tie, item 7 at y 260 has items 5 and 6 above it, both at (200, 200), and index 5
    // comes first. For the wrap to the right, item 4 at x 80 ends the row at y 0, so the target is
    // item 0 at its left end.
    const Case cases[] = {
        {"up with nothing above wraps to the column's lowest", 0, CSelectDisplayItem::UP, 2},
        {"up to the nearest above", 2, CSelectDisplayItem::UP, 1},
        {"down with nothing below wraps to the column's highest", 2, CSelectDisplayItem::DOWN, 0},
        {"down to the nearest below", 0, CSelectDisplayItem::DOWN, 1},
        {"right at a row's end wraps to its left end", 4, CSelectDisplayItem::RIGHT, 0},
        {"right to the nearest", 0, CSelectDisplayItem::RIGHT, 3},
        {"left at a row's start wraps to its right end", 0, CSelectDisplayItem::LEFT, 4},
        {"the first in list order wins a tie", 7, CSelectDisplayItem::UP, 5},
        {"a lone item stays", 8, CSelectDisplayItem::UP, 8},
    };
    CSelectDisplayChild& child = Make(kCursorStyle, places);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case places the cursor itself, so no case depends on where the one before left it.
        child.SetCursor(c.from);
        EXPECT_EQ(child.FindTarget(c.direction), c.target);
    }
    // A move tells the parent and carries the cursor frame; a lone item's
    // key changes nothing.
    child.SetCursor(0);
    // Item 0 has nothing above it in its column, so the key wraps to item 2 at y 120.
    child.OnKeyDown(VK_UP, 1, 0);
    EXPECT_EQ(child.GetCursorIndex(), 2);
    EXPECT_TRUE(child.GetItemAt(2)->IsSelected());
    // One answer is expected although SetCursor has run ten times since Make emptied the queue:
    // moving the cursor from code tells the parent nothing, the key does.
    EXPECT_EQ(Answers(), (std::vector<Answer>{{500, CSelectDisplayChild::CODE_CURSOR, 102}}));
    child.SetCursor(8);
    child.OnKeyDown(VK_DOWN, 1, 0);
    EXPECT_EQ(child.GetCursorIndex(), 8);
    EXPECT_TRUE(Answers().empty());
}

// The start item is chosen by three rules in turn, and each case with items makes a different rule
// decide. Index -1 stands for no item, both as the start item and as the cursor of an empty child.
TEST_F(DisplayChildTest, StartItemCursorClampAndTheEmptyChild)
{
    struct Case {
        const char* name;
        std::vector<POINT> places;
        int start;
    };
    // With 44-high items the bottoms in the first case are 44, 104 and 44, so index 1 wins. In the
    // second, items 1 and 2 both end at 104 and the left edge 0 beats 40. In the third everything
    // is equal and index 0 stays.
    const Case cases[] = {
        {"the largest bottom edge", {{0, 0}, {40, 60}, {80, 0}}, 1},
        {"then the smaller left edge", {{0, 0}, {40, 60}, {0, 60}}, 2},
        {"then the earlier item", {{40, 60}, {40, 60}}, 0},
        {"no items", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSelectDisplayChild& child = Make(kCursorStyle, c.places);
        EXPECT_EQ(child.PickStartItem(), c.start);
        control_->Destroy();
    }
    CSelectDisplayChild& child = Make(kCursorStyle, {{0, 0}, {40, 0}, {80, 0}});
    child.SetCursor(1);
    // A negative index is ignored and the cursor stays on item 1, whereas an index past the end is
    // clamped: 3 + 5 = 8 becomes 2, the last item.
    child.SetCursor(-1);
    EXPECT_EQ(child.GetCursorIndex(), 1);
    child.SetCursor(child.GetCount() + 5);
    EXPECT_EQ(child.GetCursorIndex(), 2);
    EXPECT_TRUE(child.GetCursorFrame().IsVisible());

    // This Make replaces the child used above, so the earlier reference must not be used from here
    // on.
    CSelectDisplayChild& empty = Make(kCursorStyle, {});
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_EQ(empty.GetContentWidth(), 0);
    // The scroll style brings a bar even without items; its range is then 0.
    ASSERT_NE(empty.GetScrollBar(), nullptr);
    EXPECT_EQ(empty.GetScrollBar()->GetRange(), 0);
    // An arrow key with no items has no target: the cursor stays at -1 and the parent hears
    // nothing.
    empty.OnKeyDown(VK_RIGHT, 1, 0);
    EXPECT_EQ(empty.GetCursorIndex(), -1);
    EXPECT_TRUE(Answers().empty());
}

// Leaving the item during a press does not end the press. The selection follows whether the mouse
// is over the pressed item, and the place of the release decides whether a click is sent.
TEST_F(DisplayChildTest, APressDraggedOffSendsNothingAndDraggedBackClicks)
{
    CSelectDisplayChild& child = Make(CSelectDisplayChild::STYLE_SCROLL | 0x60, {{0, 0}, {40, 0}});
    // Reading the hover answer here also empties the queue, so the lists checked below hold just
    // what the press causes.
    Point(1);
    EXPECT_EQ(Answers(), (std::vector<Answer>{{500, CSelectDisplayChild::CODE_HOVER, 101}}));
    const POINT one = Middle(1);
    // The point is inside the 440 x 280 client area but on neither item, as the tiles cover x 0 to
    // 24 and 40 to 64 near the top.
    const POINT off{400, 200};
    child.OnLButtonDown(0, one);
    EXPECT_TRUE(child.GetItemAt(1)->IsSelected());
    EXPECT_TRUE(child.GetPressFrame().IsVisible());
    EXPECT_EQ(TakeSounds(), (std::vector<int>{1536}));
    child.OnMouseMove(0, off);
    EXPECT_FALSE(child.GetItemAt(1)->IsSelected());
    // Released off the item: no click goes out, and the pressed item is forgotten, so the next
    // press starts afresh.
    child.OnLButtonUp(0, off);
    EXPECT_TRUE(Answers().empty());
    EXPECT_EQ(child.GetPressedItem(), nullptr);

    child.OnLButtonDown(0, one);
    child.OnMouseMove(0, off);
    child.OnMouseMove(0, one);
    EXPECT_TRUE(child.GetItemAt(1)->IsSelected());
    child.OnLButtonUp(0, one);
    EXPECT_FALSE(child.GetItemAt(1)->IsSelected());
    // The whole list is compared, so this also shows that moving off and back during a press sends
    // no hover answers.
    EXPECT_EQ(Answers(), (std::vector<Answer>{{500, CSelectDisplayChild::CODE_CLICK, 101}}));
}

// With STYLE_CURSOR a press on another item moves the cursor and reports CODE_CURSOR in place of
// CODE_CLICK. A press on the item that already has the cursor is not taken up at all.
TEST_F(DisplayChildTest, InCursorModeAClickMovesTheCursorAndAClickOnItIsIgnored)
{
    CSelectDisplayChild& child = Make(kCursorStyle, {{0, 0}, {40, 0}});
    child.SetCursor(0);
    Point(0);
    // Pointing at an item may queue a hover answer; it is dropped so that the final list holds the
    // cursor's answer alone.
    Answers();
    child.OnLButtonDown(0, Middle(0));
    EXPECT_EQ(child.GetPressedItem(), nullptr);
    EXPECT_TRUE(TakeSounds().empty());
    Point(1);
    Answers();
    child.OnLButtonDown(0, Middle(1));
    child.OnLButtonUp(0, Middle(1));
    EXPECT_EQ(child.GetCursorIndex(), 1);
    // The item keeps its selection after the release because it now has the cursor; without cursor
    // mode the release clears it.
    EXPECT_TRUE(child.GetItemAt(1)->IsSelected());
    EXPECT_EQ(Answers(), (std::vector<Answer>{{500, CSelectDisplayChild::CODE_CURSOR, 101}}));
}

// ---- The skill tree and the skill rows, on the generated tree's tables -----------------------------------

class SkillChildTest : public DisplayChildTest {
protected:
    void SetUp() override
    {
        DisplayChildTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so this one has to
        // check and stop by itself.
        if (HasFatalFailure()) return;
        // The map is static because the global context keeps a pointer to it; it is built once and
        // shared by the tests of this fixture. Its texts show the number and two arguments, as in
        // "9038:3/2".
        static const CFormatMessageMap* const messages =
            testsupport::MakeNumberedMessages({9036, 9037, 9038, 9054, 9056});
        CDataContext::Current().SetGameMessageMap(0, messages);
        // The context is global, so the earlier core is kept and put back in TearDown.
        previous_ = CDataContext::Current().GetGameCore();
        CDataContext::Current().SetGameCore(&core_);
    }
    // The children go first, while the core and the messages they were built with are still set.
    // The context must let go of core_ before the fixture that owns it is destroyed.
    void TearDown() override
    {
        tree_.reset();
        rows_.reset();
        CDataContext::Current().SetGameCore(previous_);
        CDataContext::Current().SetGameMessageMap(0, nullptr);
        DisplayChildTest::TearDown();
    }
    // The tree's tables with `extra` more skills 1000, 1001, ... in one row,
    // 40 pixels apart.
    void LoadTables(int extra)
    {
        auto tables = datagen::TreeStaticTables();
        const auto& schemas = datagen::StaticTableSchemas();
        // The tables stand in the same order as the schemas, so the index of the schema named
        // "Skill" is also the index of the table to extend.
        for (std::size_t i = 0; i < schemas.size(); ++i)
            if (std::string(schemas[i].name) == "Skill")
                for (int k = 0; k < extra; ++k) {
                    // The third value spreads the skills along x: k = 0 gives 0 and k = 199 gives
                    // 7960, while the other values stay 0 and keep them in one row.
                    datagen::PlainRecord r;
                    r.id = std::uint32_t(1000 + k);
                    r.name = u"Extra";
                    r.values = {0, 0, double(40 * k), 0, 0, 0};
                    tables[i].push_back(r);
                }
        const auto path =
            dir_.Write("skills.bin", datagen::MakeLocalizedFile(datagen::MakeStaticTablesContent(tables, {})));
        ASSERT_TRUE(core_.m_tables.LoadFile(path.string()));
    }
    CDisplaySkillChild& MakeTree()
    {
        tree_ = std::make_unique<CDisplaySkillChild>();
        // The rect is 440 wide (456 - 16), the view width that the in-view count relies on.
        EXPECT_TRUE(tree_->CreateChild(RECT{16, 40, 456, 320}, 0x50060, 30097, &owner_));
        tree_->ShowWindow(CDxWindow::SHOW_NOACTIVATE);
        return *tree_;
    }
    static CSkillInfoItem Info(DWORD id, BYTE rank = 0, BYTE bonus = 0, BYTE maximum = 5)
    {
        CSkillInfoItem s;
        s.m_dwSkillId = id;
        s.m_byA = rank;
        s.m_byB = bonus;
        s.m_byE = maximum;
        // These two figures are what the row test expects to read as 12 and 80 in the experience
        // text.
        s.m_wC = 12;
        s.m_wD = 80;
        return s;
    }
    // The items that hold their parts.
    static int PlacedItems(const CDisplaySkillChild& tree)
    {
        int placed = 0;
        // An item whose icon pointer is null has no icon in the draw list, so counting the icons
        // counts the items whose parts exist.
        for (int i = 0; i < tree.GetCount(); ++i)
            placed +=
                static_cast<const CDisplaySkillItem*>(tree.GetItemAt(i))->GetPart(CDisplaySkillItem::PART_ICON) ? 1 : 0;
        return placed;
    }

    // Declared before the children, so it is destroyed after them.
    CGameCore core_;
    CGameCore* previous_ = nullptr;
    std::unique_ptr<CDisplaySkillChild> tree_;
    std::unique_ptr<CListSkillChild> rows_;
};

// With 200 skills in one row, the parts exist for the items that meet the view and are given up
// when scrolling takes an item out of it.
TEST_F(SkillChildTest, TheTreeHoldsPrimitivesOnlyForTheItemsInView)
{
    LoadTables(200);
    CSkillInfoItemArray skills;
    for (DWORD k = 0; k < 200; ++k) {
        CSkillInfoItem s = Info(1000 + k);
        skills.Add(s);
    }
    CDisplaySkillChild& tree = MakeTree();
    tree.SetSkills(skills, 0);
    tree.OnUpdate(0);
    ASSERT_EQ(tree.GetCount(), 200);
    // The view is 440 wide: the items from x 8 to 8 + 40 k meeting it.
    const int inView = 11;
    // Item 10 starts at 8 + 400 = 408, inside the 440-wide view, and item 11 at 448, outside it:
    // indices 0 to 10 make 11.
    EXPECT_EQ(PlacedItems(tree), inView);
    const int range = tree.GetScrollBar()->GetRange();
    // The last item's x of 7960, its width of 24 and margins of 16 together give 8000.
    EXPECT_EQ(range, 40 * 199 + 24 + 16);
    // The test passes the scroll notice to the child by hand after setting the bar; the update
    // that follows brings the items' parts in line with the new origin.
    tree.GetScrollBar()->SetScrollPos(4000);
    tree.OnHScroll(CSelectDisplayChild::SCROLL_ID);
    tree.OnUpdate(0);
    EXPECT_EQ(PlacedItems(tree), inView);
    EXPECT_EQ(tree.GetItemList()->GetOrigin().x, 4000);
    // At origin 4000 the view ends at 4440. Item 99 ends at 3992 and is out, item 100 starts at
    // 4008 and item 110 at 4408 are in, which makes 11 again. Item 0 has given its icon up.
    EXPECT_EQ(static_cast<const CDisplaySkillItem*>(tree.GetItemAt(0))->GetPart(CDisplaySkillItem::PART_ICON), nullptr);
    EXPECT_NE(static_cast<const CDisplaySkillItem*>(tree.GetItemAt(100))->GetPart(CDisplaySkillItem::PART_ICON),
              nullptr);

    // A saved position past the range of a smaller tree scrolls to its end.
    CSkillInfoItemArray fewer;
    for (DWORD k = 0; k < 20; ++k) {
        CSkillInfoItem s = Info(1000 + k);
        fewer.Add(s);
    }
    // Twenty skills give a range of 760 + 24 + 16 = 800, so the saved 4000 cannot be kept and the
    // position becomes the range less one page.
    tree.SetSkills(fewer, 4000);
    const CRyScrollH* bar = tree.GetScrollBar();
    EXPECT_EQ(bar->GetPos(), bar->GetRange() - bar->GetPage());
}

TEST_F(SkillChildTest, TreeItemsShowOverlayMarksAndKindFromTheTables)
{
    LoadTables(0);
    CSkillInfoItemArray skills;
    CSkillInfoItem unlearned = Info(41);  // kind 1
    unlearned.m_dwG = 1;
    CSkillInfoItem learned = Info(43, 2);   // kind 2
    CSkillInfoItem missing = Info(999, 1);  // not in the table
    skills.Add(unlearned);
    skills.Add(learned);
    skills.Add(missing);
    CDisplaySkillChild& tree = MakeTree();
    tree.SetSkills(skills, 0);
    tree.OnUpdate(0);
    // Three skills went in and two items came out: the id without a table record is skipped.
    ASSERT_EQ(tree.GetCount(), 2);
    const auto drawn = uitest::ReadDrawList(tree.GetItemList());
    // Looks for a graphic with its top-left at exactly this point, so a part drawn a pixel away
    // counts as absent.
    auto graphicAt = [&](int graphic, LONG x, LONG y) {
        for (const auto& d : drawn)
            if (d.graphic == graphic && d.rect.left == x && d.rect.top == y) return true;
        return false;
    };
    // Skill 41 at (0, 0) plus the margins, 43 at (40, 60).
    EXPECT_TRUE(graphicAt(597, 8, 8));
    EXPECT_TRUE(graphicAt(209, 22, 2));
    EXPECT_TRUE(graphicAt(131150, 8, 38));
    // The learned skill's tile is at 40 + 8, 60 + 8; the overlay seen on the unlearned one must
    // not be there.
    EXPECT_FALSE(graphicAt(597, 48, 68));
    // Kind 2 has its own graphic. Its top is 30 below the tile's top, 98 against 68, just as kind
    // 1's is at 38 against 8.
    EXPECT_TRUE(graphicAt(131151, 16, 98));
    EXPECT_TRUE(graphicAt(594, 10, 10));
}

TEST_F(SkillChildTest, RowsShowRankBonusExperienceAndTheirTips)
{
    LoadTables(0);
    struct Case {
        const char* name;
        BYTE rank, bonus, maximum;
        std::u16string rankText, experienceText;
        DWORD rankTip;
        std::u16string tip;
    };
    // A rank without bonus is padded to two characters, and a bonus switches both the text and the
    // tip to messages that take two values. When the rank equals the maximum, 5 of 5, message 9056
    // stands in place of the experience figures.
    const Case cases[] = {
        {"plain rank", 3, 0, 5, u" 3", u"   12/   80", 1, u"9036:0/0"},
        {"with a bonus", 3, 2, 5, u"9038:3/2", u"   12/   80", 2, u"9037:2/0"},
        {"at the maximum", 5, 0, 5, u" 5", u"9056:0/0", 1, u"9036:0/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSkillInfoItemArray skills;
        CSkillInfoItem s = Info(44, c.rank, c.bonus, c.maximum);
        skills.Add(s);
        rows_ = std::make_unique<CListSkillChild>();
        ASSERT_TRUE(rows_->CreateEx(RECT{16, 50, 456, 310}, 0x50060, 30098, &owner_, 4, 2));
        rows_->ShowWindow(CDxWindow::SHOW_NOACTIVATE);
        rows_->SetSkills(skills);
        rows_->OnUpdate(0);
        const auto tips = uitest::Drawn(rows_->GetItemList(), CListSkillItem::ID_TIP);
        std::vector<std::u16string> texts;
        // Primitives without text share the tip id, so they are left out before the texts are
        // compared in drawing order, rank before experience.
        for (const auto& d : tips)
            if (!d.text.empty()) texts.push_back(d.text);
        EXPECT_EQ(texts, (std::vector<std::u16string>{c.rankText, c.experienceText}));
        // The user value of the first tip part is the tip number, the same number PartTipText
        // takes to choose the message.
        EXPECT_EQ(tips.front().user, c.rankTip);
        auto* row = static_cast<CListSkillItem*>(rows_->GetItemAt(0));
        EXPECT_EQ(std::u16string(row->PartTipText(c.rankTip).GetString()), c.tip);
        EXPECT_EQ(std::u16string(row->PartTipText(3).GetString()), u"9054:0/0");
        // Number 4 has no tip and gives an empty text.
        EXPECT_TRUE(std::u16string(row->PartTipText(4).GetString()).empty());
        rows_->Destroy();
    }
    // Short figures still make a row 416 wide.
    EXPECT_EQ(CListSkillChild::RowWidth(Info(44)), 416);
}

}  // namespace

// ---- The skill tree in real pixels ---------------------------------------------------------------

namespace {

class SkillTreePixelTest : public uitest::ControlTest<CSelectDisplayChild, true> {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        if (HasFatalFailure()) return;
        previous_ = CDataContext::Current().GetGameCore();
        CDataContext::Current().SetGameCore(&core_);
        const auto path =
            dir_.Write("tables.bin",
                       datagen::MakeLocalizedFile(datagen::MakeStaticTablesContent(datagen::TreeStaticTables(), {})));
        ASSERT_TRUE(core_.m_tables.LoadFile(path.string()));
    }
    // The tree goes before the core is swapped back and before the base takes its own setup down.
    void TearDown() override
    {
        tree_.reset();
        CDataContext::Current().SetGameCore(previous_);
        ControlTest::TearDown();
    }
    // Each channel within 2 of the other's.
    static bool Near(std::uint32_t a, std::uint32_t b)
    {
        // The shifts cover the three colour channels; the top byte, alpha, is not compared.
        for (int shift : {0, 8, 16}) {
            const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
            if (d < -2 || d > 2) return false;
        }
        return true;
    }
    static std::uint32_t Modulate(std::uint32_t colour, std::uint32_t by)
    {
        // Each channel is multiplied and divided by 255 with the fraction dropped: 200 by 128
        // gives 25600 / 255 = 100. Near's tolerance of 2 takes up rounding differences in the
        // drawn pixel.
        std::uint32_t out = 0;
        for (int shift : {0, 8, 16}) out |= (((colour >> shift) & 0xFF) * ((by >> shift) & 0xFF) / 255) << shift;
        return out;
    }
    // The pixel is one of the selection frame's patches tinted by the
    // cursor colour.
    static bool IsFramePixel(std::uint32_t pixel)
    {
        for (int g = 27; g <= 34; ++g)
            if (Near(pixel, Modulate(datagen::SpriteColour(0, g), CSelectDisplayChild::kFrameColour))) return true;
        return false;
    }

    CGameCore core_;
    CGameCore* previous_ = nullptr;
    std::unique_ptr<CDisplaySkillChild> tree_;
};

TEST_F(SkillTreePixelTest, TheTreeDrawsIconsOverlayAndTheCursorFrame)
{
    tree_ = std::make_unique<CDisplaySkillChild>();
    ASSERT_TRUE(tree_->CreateChild(RECT{40, 40, 480, 320}, 0x50060, 30097, &owner_));
    tree_->ShowWindow(CDxWindow::SHOW_NOACTIVATE);
    CSkillInfoItemArray skills;
    CSkillInfoItem unlearned;
    unlearned.m_dwSkillId = 41;  // at (0, 0)
    CSkillInfoItem learned;
    learned.m_dwSkillId = 42;  // at (0, 60)
    learned.m_byA = 1;
    skills.Add(unlearned);
    skills.Add(learned);
    tree_->SetSkills(skills, 0);
    tree_->OnUpdate(0);
    // The cursor goes on the learned skill, so its frame and shift do not disturb the pixels read
    // from the unlearned one.
    tree_->SetCursor(1);
    const d3d9test::Pixels p = DrawWindowFrames(2, "skill_tree");

    auto* first = static_cast<CDisplaySkillItem*>(tree_->GetItemAt(0));
    RECT icon{};
    ASSERT_TRUE(first->GetScreenRect(&icon));
    int overlayWidth = 0, overlayHeight = 0;
    datagen::SpriteSize(0, 597, overlayWidth, overlayHeight);
    // The overlay has to be lower than the icon, or there would be no bare strip below it to
    // sample.
    ASSERT_LT(overlayHeight, 32);
    // The overlay over the icon's top, the icon's own colour below it.
    EXPECT_TRUE(Near(p.at(icon.left + 12, icon.top + overlayHeight / 2), datagen::SpriteColour(0, 597)));
    EXPECT_TRUE(Near(p.at(icon.left + 12, icon.top + overlayHeight + 4), datagen::kSkillStillColour));

    // The cursor frame around the learned skill, on all four sides.
    const RECT frame = tree_->GetItemList()->LocalToScreenRect(tree_->GetCursorFrame().GetRect());
    // The right and bottom edges are exclusive, so - 2 mirrors + 1: for a frame from 100 to 140
    // the pixels 101 and 138 are read, each one in from its outer pixel.
    const LONG midX = (frame.left + frame.right) / 2, midY = (frame.top + frame.bottom) / 2;
    EXPECT_TRUE(IsFramePixel(p.at(frame.left + 1, midY))) << std::hex << p.at(frame.left + 1, midY);
    EXPECT_TRUE(IsFramePixel(p.at(frame.right - 2, midY))) << std::hex << p.at(frame.right - 2, midY);
    EXPECT_TRUE(IsFramePixel(p.at(midX, frame.top + 1))) << std::hex << p.at(midX, frame.top + 1);
    EXPECT_TRUE(IsFramePixel(p.at(midX, frame.bottom - 2))) << std::hex << p.at(midX, frame.bottom - 2);
    // The learned skill's icon, moved by the selection, has no overlay.
    auto* second = static_cast<CDisplaySkillItem*>(tree_->GetItemAt(1));
    RECT selected{};
    ASSERT_TRUE(second->GetScreenRect(&selected));
    EXPECT_TRUE(Near(p.at(selected.left + 12, selected.top + 8), datagen::kSkillStillColour));
}

}  // namespace
