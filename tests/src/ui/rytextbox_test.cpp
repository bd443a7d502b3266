// The text box on the recording device (Unifont: 8 x 16 pixels a Latin
// character): finding links, wrapping at the box's width, scrolling by
// keys and to a line, the link under the mouse with its colours and the
// click that opens it through the main frame; and the drawn box in real
// pixels.
#include "../../platform/d3d9/gl_fixture.h"
#include "draw2d/imagefont.h"
#include "framework/gameframe.h"
#include "ui/rytextbox.h"
#include "user/mfc_winapp.h"
#include "user/winuser.h"
#include "window_fixture.h"

namespace {

using uitest::CFramedWindow;

// The main frame of the test: records the addresses it is asked to open.
class CRecordingFrame : public CGameMainFrame {
public:
    int OpenURL(const char* address) override
    {
        opened.emplace_back(address);
        return 1;
    }
    std::vector<std::string> opened;
};

class TextBoxTest : public uitest::RyBaseWindowTest {
protected:
    void SetUp() override
    {
        RyBaseWindowTest::SetUp();
        if (HasFatalFailure()) return;
        app_.m_pMainWnd = &frame_;
        ASSERT_TRUE(owner_.Create(RECT{100, 100, 700, 500}, CDxWindow::MODE_TOP, 0, 7, nullptr));
        owner_.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    }
    void TearDown() override
    {
        owner_.Destroy();
        app_.m_pMainWnd = nullptr;
        RyBaseWindowTest::TearDown();
    }
    std::unique_ptr<CRyTextBox> MakeBox(DWORD style, const WCHAR* text, RECT rect = RECT{10, 10, 210, 110})
    {
        auto box = std::make_unique<CRyTextBox>();
        EXPECT_TRUE(box->Create(rect, style, 5, &owner_));
        box->ShowWindow(CDxWindow::SHOW_NOACTIVATE);
        box->SetText(text);
        windows_.Update();
        return box;
    }
    // Puts the mouse over the middle of a glyph of the box's text.
    void PointAtGlyph(CRyTextBox& box, int glyph)
    {
        const CImageFont* text = box.GetTextPrimitive();
        ASSERT_NE(text, nullptr);
        ASSERT_LT(glyph, text->GetGlyphCount());
        const SImageFontGlyph* g = text->GetGlyph(glyph);
        const RECT at = text->GetRect();
        const POINT origin = box.GetTextList()->GetOrigin();
        POINT p{at.left + (g->left + g->right) / 2 - origin.x, at.top + (g->top + g->bottom) / 2 - origin.y};
        box.ClientToScreen(&p);
        GetCursorManager().SetPosition(device_, p);
    }
    static std::string Address(const CRyTextBox& box, int link)
    {
        CStringA a;
        return box.LookupAddress(link, &a) ? std::string(a.GetString()) : std::string("(none)");
    }
    static std::vector<std::pair<int, int>> Glyphs(const CRyTextBox& box)
    {
        std::vector<std::pair<int, int>> out;
        for (POSITION pos = box.GetLinkGlyphs().GetHeadPosition(); pos;) {
            const CRyTextBox::SHttpInfo& i = box.GetLinkGlyphs().GetNext(pos);
            out.emplace_back(i.link, i.glyph);
        }
        return out;
    }

    CWinApp app_{"TextBoxTest"};
    CRecordingFrame frame_;
    CFramedWindow owner_;
};

constexpr DWORD kLinks = CRyTextBox::STYLE_LINKS;
constexpr DWORD kNoScroll = CRyTextBox::STYLE_NO_SCROLL;

TEST_F(TextBoxTest, LinksRunToTheLineEndAndPlainAddressesAreNumberedFirst)
{
    // Line feeds have no glyph: the second line's link starts at glyph 3 + 16 - 1.
    auto box = MakeBox(kLinks | kNoScroll, u"Go https://sea.example/a b\nhttp://port.test/x y z\r\nhttp://q\tr",
                       RECT{10, 10, 590, 110});
    EXPECT_EQ(std::u16string(box->GetText().GetString()),
              u"Go https://sea.example/a b\nhttp://port.test/x y z\r\nhttp://qr");
    ASSERT_EQ(box->GetLinkCount(), 3);
    EXPECT_EQ(Address(*box, 1), "http://port.test/x y z");
    EXPECT_EQ(Address(*box, 2), "http://qr");
    EXPECT_EQ(Address(*box, 3), "https://sea.example/a b");
    const std::vector<std::pair<int, int>> glyphs = Glyphs(*box);
    ASSERT_EQ(glyphs.size(), 22u + 9u + 23u);
    EXPECT_EQ(glyphs.front(), std::make_pair(1, 26));
    EXPECT_EQ(glyphs[21], std::make_pair(1, 47));
    EXPECT_EQ(glyphs[22], std::make_pair(2, 48));
    EXPECT_EQ(glyphs[31], std::make_pair(3, 3));
    EXPECT_EQ(glyphs.back(), std::make_pair(3, 25));
    // The glyph of link 1's first character is its 'h'.
    EXPECT_EQ(box->GetTextPrimitive()->GetGlyphCount(), 26 + 22 + 9);
    // A link the width pushed to the next line: its glyphs are found there.
    auto wrapped = MakeBox(kLinks | kNoScroll, u"aaaa bbbb cccc dddd eeee http://w.test/");
    ASSERT_EQ(Glyphs(*wrapped).front(), std::make_pair(1, 25));
    // (The space where the line broke starts the new line.)
    EXPECT_EQ(wrapped->GetTextPrimitive()->GetGlyph(25)->left, 8);
    EXPECT_EQ(wrapped->GetTextPrimitive()->GetGlyph(25)->top, 20);
    // An overlong address keeps its first 1,024 bytes.
    const std::u16string longLink = u"http://" + std::u16string(1500, u'a');
    auto overlong = MakeBox(kLinks, longLink.c_str());
    EXPECT_EQ(Address(*overlong, 1), "http://" + std::string(1024 - 7, 'a'));
    // Without the link style nothing is found.
    auto plain = MakeBox(0, u"http://port.test/");
    EXPECT_EQ(plain->GetLinkCount(), 0);
}

TEST_F(TextBoxTest, TextWrapsAtTheWidthLeftByTheBarAndTheMargins)
{
    const WCHAR* text = u"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj";
    struct Case {
        DWORD style;
        LONG listWidth;  // the text list's width
        LONG wrapWidth;  // the widest a line may be
        bool bar;
    };
    for (const Case c : {Case{0, 192, 184, true}, Case{kNoScroll, 208, 200, false}}) {
        auto box = MakeBox(c.style, text, RECT{10, 10, 218, 110});
        const RECT list = box->GetTextList()->GetScreenRect();
        EXPECT_EQ(list.right - list.left, c.listWidth) << c.style;
        EXPECT_EQ(box->GetScrollBar() != nullptr, c.bar) << c.style;
        const CImageFont* t = box->GetTextPrimitive();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetRect().left, 4);
        EXPECT_EQ(t->GetRect().top, 4);
        std::set<LONG> rows;
        LONG widest = 0;
        for (int i = 0; i < t->GetGlyphCount(); ++i) {
            rows.insert(t->GetGlyph(i)->top);
            widest = std::max(widest, t->GetGlyph(i)->right);
        }
        EXPECT_LE(widest, c.wrapWidth) << c.style;
        EXPECT_GT(widest, c.wrapWidth - 5 * 8) << c.style;  // no word that fitted moved down
        // Words of 5 characters of 8 pixels: 4 a line at 184, 5 (with the last space) at 200; 20 pixels a line.
        const std::set<LONG> expected = c.bar ? std::set<LONG>{0, 20, 40} : std::set<LONG>{0, 20};
        EXPECT_EQ(rows, expected) << c.style;
        if (c.bar) {
            // Content: 4 + 4 + 3 lines x 20 - 4; page: the box's height.
            EXPECT_EQ(box->GetScrollBar()->GetRange(), 64);
            EXPECT_EQ(box->GetScrollBar()->GetPage(), 100);
        }
    }
}

TEST_F(TextBoxTest, KeysScrollByPageAndStepButNotWithoutTheBar)
{
    std::u16string text;
    for (int line = 0; line < 30; ++line) text += u"line\n";
    auto box = MakeBox(0, text.c_str());
    CRyScrollV* bar = box->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    // 30 lines of 20 pixels + 4: range 604, page 100.
    ASSERT_EQ(bar->GetRange(), 604);
    struct Step {
        UINT key;
        int position;
    };
    for (const Step s : {Step{VK_NEXT, 100}, Step{VK_DOWN, 120}, Step{VK_UP, 100}, Step{VK_PRIOR, 0}, Step{VK_PRIOR, 0},
                         Step{VK_END, 0}}) {
        box->OnKeyDown(s.key, 1, 0);
        EXPECT_EQ(bar->GetPos(), s.position) << s.key;
        EXPECT_EQ(box->GetTextList()->GetOrigin().y, s.position) << s.key;
        EXPECT_FALSE(box->NeedsLayout()) << s.key;
    }
    for (int i = 0; i < 8; ++i) box->OnKeyDown(VK_NEXT, 1, 0);
    EXPECT_EQ(bar->GetPos(), 504);  // held at range - page

    auto fixed = MakeBox(kNoScroll, text.c_str());
    fixed->OnKeyDown(VK_NEXT, 1, 0);
    EXPECT_EQ(fixed->GetTextList()->GetOrigin().y, 0);
    EXPECT_EQ(fixed->GetDlgItem(CRyTextBox::SCROLL_ID), nullptr);
}

TEST_F(TextBoxTest, ScrollToLineTakesEffectAfterTheNextLayout)
{
    std::u16string text;
    for (int line = 0; line < 30; ++line) text += u"row\n";
    auto box = MakeBox(0, text.c_str());
    box->SetMargin(CRyTextBox::LINE_GAP, 4);
    box->ScrollToLine(3);
    EXPECT_EQ(box->GetScrollBar()->GetPos(), 0);
    windows_.Update();
    EXPECT_EQ(box->GetScrollBar()->GetPos(), 60);
    EXPECT_EQ(box->GetTextList()->GetOrigin().y, 60);
    EXPECT_FALSE(box->NeedsLayout());
    // The bar's own change lays the text out again on the next tick.
    // One wheel notch down on the bar.
    box->GetScrollBar()->OnMouseWheel(0, -120, POINT{0, 0});
    EXPECT_TRUE(box->NeedsLayout());
    EXPECT_EQ(box->GetTextList()->GetOrigin().y, 80);
}

TEST_F(TextBoxTest, TheLinkUnderTheMouseTurnsYellowAndOpensOnAClick)
{
    auto box = MakeBox(kLinks, u"See http://a.test/ and\nhttp://b.test/ too");
    ASSERT_EQ(box->GetLinkCount(), 2);
    const auto lower = [&](int glyph) { return box->GetTextPrimitive()->GetGlyph(glyph)->colours[2]; };
    const auto upper = [&](int glyph) { return box->GetTextPrimitive()->GetGlyph(glyph)->colours[0]; };
    // Glyph 4 is link 1's 'h', glyph 22 link 2's 'h', glyph 0 plain text.
    PointAtGlyph(*box, 22);
    windows_.Update();
    EXPECT_EQ(box->GetHoveredLink(), 2);
    EXPECT_EQ(lower(22), 0xFFFFFF40u);
    EXPECT_EQ(lower(4), 0xFF40FFFFu);
    EXPECT_EQ(upper(4), 0xFFFFFFFFu);
    EXPECT_EQ(lower(0), 0xFFFFFFFFu);
    // The link's space and last character belong to it too.
    PointAtGlyph(*box, 17);
    windows_.Update();
    EXPECT_EQ(box->GetHoveredLink(), 1);
    EXPECT_EQ(lower(4), 0xFFFFFF40u);
    EXPECT_EQ(lower(22), 0xFF40FFFFu);
    box->OnLButtonDown(0, POINT{0, 0});
    EXPECT_EQ(frame_.opened, std::vector<std::string>{"http://a.test/ and"});

    PointAtGlyph(*box, 0);
    windows_.Update();
    EXPECT_EQ(box->GetHoveredLink(), -1);
    EXPECT_EQ(lower(4), 0xFF40FFFFu);
    box->OnLButtonDown(0, POINT{0, 0});
    // Outside the box, even over where the text would be.
    GetCursorManager().SetPosition(device_, POINT{0, 0});
    box->OnLButtonDown(0, POINT{0, 0});
    EXPECT_EQ(frame_.opened.size(), 1u);
    // Without a main frame the click is the base's.
    app_.m_pMainWnd = nullptr;
    PointAtGlyph(*box, 22);
    box->OnLButtonDown(0, POINT{0, 0});
    EXPECT_EQ(frame_.opened.size(), 1u);
}

TEST_F(TextBoxTest, AScrolledBoxHitsTheLinkUnderThePointer)
{
    std::u16string text;
    for (int line = 0; line < 10; ++line) text += u"x\n";
    text += u"http://deep.test/";
    auto box = MakeBox(kLinks, text.c_str());
    box->ScrollToLine(6);
    windows_.Update();
    ASSERT_EQ(box->GetTextList()->GetOrigin().y, 6 * 20);
    PointAtGlyph(*box, 12);
    CStringA address;
    ASSERT_TRUE(box->HitLink(&address));
    EXPECT_STREQ(address.GetString(), "http://deep.test/");
    // The same point unscrolled lies over a plain line.
    box->GetScrollBar()->SetScrollPos(0);
    box->OnVScroll(CRyTextBox::SCROLL_ID);
    EXPECT_FALSE(box->HitLink(&address));
}

// Real pixels: a hovered yellow link above a cyan one on the box's
// background. RYO_PIXEL_DIR keeps the frame as a PNG.
using TextBoxPixelsTest = draw2dtest::OnOpenGL<TextBoxTest>;

TEST_F(TextBoxPixelsTest, TheHoveredLinkIsYellowAndTheOtherCyan)
{
    auto box = MakeBox(kLinks, u"http://bay.test/\nhttp://cove.test/\nplain", RECT{20, 20, 320, 120});
    PointAtGlyph(*box, 2);
    windows_.Update();
    const d3d9test::Pixels frame = DrawWindowFrames(2, "ui_text_box_links");
    // Count the strongly yellow and strongly cyan pixels of each line's
    // lower half (where the gradient is furthest from white).
    const auto count = [&](int line, bool yellow) {
        POINT p{4, 4 + line * 20 + 8};
        box->ClientToScreen(&p);
        int n = 0;
        for (LONG y = p.y; y < p.y + 8; ++y)
            for (LONG x = p.x; x < p.x + 17 * 8; ++x) {
                const D3DCOLOR c = frame.at(static_cast<UINT>(x), static_cast<UINT>(y));
                const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
                if (yellow ? (r > 160 && g > 160 && b + 60 < r) : (g > 160 && b > 160 && r + 60 < b)) ++n;
            }
        return n;
    };
    EXPECT_GT(count(0, true), 10);
    EXPECT_EQ(count(0, false), 0);
    EXPECT_GT(count(1, false), 10);
    EXPECT_EQ(count(1, true), 0);
    EXPECT_EQ(count(2, true) + count(2, false), 0);
}

}  // namespace
