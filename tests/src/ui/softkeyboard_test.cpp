// The on-screen keyboard: captions and the shift state, typing by key
// buttons only, the 20-character limit, the masked text centred in the
// field, OK and close answers, random gaps and places; the input field's
// text, asterisks and highlight.
#include <map>

#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "text_tables.h"
#include "ui/softkeyboard.h"
#include "win32/crt_rand.h"
#include "window_fixture.h"

namespace {

using Kbd = CRySoftwareKeyboardDlg;

using COwner = uitest::CAnswerOwner;

// Drives the on-screen keyboard and its input field through the calls the window system would
// make, then reads back text, captions, rectangles, queued answers and sounds. The setup loads key
// captions into a message table and creates the owner before a keyboard exists, because keyboards
// take captions from the table and post their answers to the owner. Shift is static state shared
// by all keyboards, so it outlives a test and the setup turns it off. The helpers find a key, type
// by posting key commands, fetch the drawn text and collect key positions. The last test runs the
// same fixture on OpenGL and compares real pixels.
class SoftKeyboardTest : public uitest::OwnedWindowTest {
protected:
    void SetUp() override
    {
        OwnedWindowTest::SetUp();
        if (HasFatalFailure()) return;
        using datagen::Lit;
        const auto path =
            dir_.Write("keys.bin", datagen::MakeLocalizedFile(datagen::MakeMessageTable({{29001, {Lit(u"Back")}},
                                                                                         {29002, {Lit(u"OK")}},
                                                                                         {29003, {Lit(u"SHIFT")}},
                                                                                         {29004, {Lit(u"Shift")}},
                                                                                         {29005, {Lit(u"Close")}}},
                                                                                        6)));
        ASSERT_TRUE(map_.Load(path.string()));
        context_.SetGameMessageMap(0, &map_);
        MakeOwner(RECT{0, 0, 800, 600});
        if (HasFatalFailure()) return;
        // Gaps and places are random, so a fixed seed keeps the layouts repeatable from run to
        // run.
        crt_srand(11);
        // The check is needed because ShiftOff toggles: called with shift already off, it would
        // turn it on.
        if (Kbd::IsShiftOn()) ShiftOff();
    }
    // Shift is changed here by sending the toggle key to a short-lived keyboard. That keyboard
    // needs owner_, so this can run only after MakeOwner.
    void ShiftOff()
    {
        Kbd probe;
        ASSERT_TRUE(probe.Create(1, FALSE, nullptr, nullptr, &owner_));
        probe.OnKeyDown(Kbd::KEY_SHIFT_TOGGLE, 1, 0);
        probe.Destroy();
    }
    // Null when the id is missing or the child is not a button. Most callers dereference the
    // result at once, so pass only ids the keyboard creates.
    static CRyButton* Key(Kbd& k, int id) { return dynamic_cast<CRyButton*>(k.GetDlgItem(id)); }
    // Posts the command a key button sends, with code 0, so the text goes through the shift state
    // and the length limit. Pass the unshifted character: "a" becomes A while shift is on.
    static void Type(Kbd& k, const char* chars)
    {
        for (const char* c = chars; *c; ++c) k.OnCommand(Kbd::ID_CHAR + *c, 0, 0);
    }
    // The tagged text of the keyboard's client list.
    static CDrawPrimitive* Typed(const Kbd& k)
    {
        // Null while the text is empty, since the primitive is then absent rather than blank.
        return k.GetDrawLink(CRyBaseWindow::LIST_CLIENT)->FindById(Kbd::kTextId);
    }
    // Every key button's left and top, by id.
    static std::map<int, std::pair<LONG, LONG>> Layout(Kbd& k)
    {
        // Keyed by id, so two layouts compare key by key whatever the order of the children.
        // Positions are relative to the keyboard, so a different place on the screen alone does
        // not make them differ.
        std::map<int, std::pair<LONG, LONG>> out;
        for (int i = 0; i < k.GetOwnedCount(); ++i) {
            const RECT r = k.GetOwnedWindow(i)->GetRect();
            out[k.GetOwnedWindow(i)->GetId()] = {r.left, r.top};
        }
        return out;
    }

    CDataContext context_;
    CFormatMessageMap map_;
};

TEST_F(SoftKeyboardTest, KeysCarryTheirCaptionsAndShiftRelabelsLettersAndSymbolsOnly)
{
    Kbd k;
    ASSERT_TRUE(k.Create(20, FALSE, nullptr, nullptr, &owner_));
    // The sum is 64 children.
    EXPECT_EQ(k.GetOwnedCount(), 10 + 1 + 10 + 9 + 1 + 7 + 2 + 9 + 7 + 8);
    const std::vector<std::pair<int, std::u16string>> off = {
        {Kbd::ID_CHAR + '7', u"7"},   {Kbd::ID_CHAR + 'q', u"q"},   {Kbd::ID_CHAR + '?', u"?"},
        {Kbd::ID_BACKSPACE, u"Back"}, {Kbd::ID_OK, u"OK"},          {Kbd::ID_SHIFT, u"Shift"},
        {Kbd::ID_CLOSE, u"Close"},    {Kbd::ID_CHAR + '\\', u"\\"},
    };
    for (const auto& [id, caption] : off) {
        ASSERT_NE(Key(k, id), nullptr) << id;
        EXPECT_EQ(Key(k, id)->GetCaption(), caption) << id;
    }
    // Every key is 24 high, at least 24 wide, inside the keyboard.
    for (int i = 0; i < k.GetOwnedCount(); ++i) {
        const RECT r = k.GetOwnedWindow(i)->GetRect();
        EXPECT_EQ(r.bottom - r.top, 24);
        EXPECT_GE(r.right - r.left, 24);
        EXPECT_LE(r.right, k.GetClientRect().right - k.GetClientRect().left);
    }
    // From here shift is on: letters change case and the shift key swaps its own caption, while
    // digits and the other command keys keep theirs.
    k.OnCommand(Kbd::ID_SHIFT, 0, 0);
    EXPECT_TRUE(Kbd::IsShiftOn());
    EXPECT_EQ(Key(k, Kbd::ID_CHAR + 'q')->GetCaption(), u"Q");
    EXPECT_EQ(Key(k, Kbd::ID_SHIFT)->GetCaption(), u"SHIFT");
    EXPECT_EQ(Key(k, Kbd::ID_CHAR + '7')->GetCaption(), u"7");
    EXPECT_EQ(Key(k, Kbd::ID_BACKSPACE)->GetCaption(), u"Back");
    Type(k, "a1?");
    // Only the letter changed; the digit and the question mark pass through shift unaltered.
    EXPECT_EQ(k.GetText(), u"A1?");
    // The physical keyboard types nothing; only 0xF0 toggles shift.
    EXPECT_EQ(k.OnChar('x', 1, 0), 1);
    // The return value 1 reports the key as handled even though no text is added.
    EXPECT_EQ(k.OnKeyDown('X', 1, 0), 1);
    EXPECT_EQ(k.GetText(), u"A1?");
    k.OnKeyDown(Kbd::KEY_SHIFT_TOGGLE, 1, 0);
    EXPECT_FALSE(Kbd::IsShiftOn());
    EXPECT_EQ(Key(k, Kbd::ID_CHAR + 'q')->GetCaption(), u"q");
    Type(k, "a");
    // Shift applies at the moment of typing, so the earlier A stays a capital.
    EXPECT_EQ(k.GetText(), u"A1?a");
    // A key posting another code types nothing.
    k.OnCommand(Kbd::ID_CHAR + 'b', 1, 0);
    EXPECT_EQ(k.GetText(), u"A1?a");
}

TEST_F(SoftKeyboardTest, TextIsLimitedTo20AndBackspaceStopsAtEmpty)
{
    Kbd k;
    ASSERT_TRUE(k.Create(20, FALSE, u"Account", u"abcdefghijklmnopqrstuvwxyz", &owner_));
    // The initial text is cut as well: 26 letters go in and the first 20, up to t, remain.
    EXPECT_EQ(k.GetText(), u"abcdefghijklmnopqrst");
    Type(k, "u");
    EXPECT_EQ(k.GetText().size(), 20u);
    // Five presses more than there are characters, so the last ones meet an empty text.
    for (int i = 0; i < 25; ++i) k.OnCommand(Kbd::ID_BACKSPACE, 0, 0);
    EXPECT_TRUE(k.GetText().empty());
    EXPECT_EQ(Typed(k), nullptr);
    // The prompt shifts the field and the keys down.
    const RECT prompt = k.GetPromptRect();
    EXPECT_EQ(prompt.left, 8);
    EXPECT_EQ(prompt.top, 8);
    const LONG ph = prompt.bottom - prompt.top;
    EXPECT_GT(ph, 0);
    // The prompt starts at 8 and the field follows 4 below it: 8 + ph + 4. The field is 24 high
    // and the keys begin another 4 below. With ph = 16 the field spans 28 to 52 and the keys start
    // at 56.
    EXPECT_EQ(k.GetInputRect().top, ph + 12);
    EXPECT_EQ(k.GetInputRect().bottom, ph + 36);
    // Seven key rows 28 apart, the last 24 high, take 6 * 28 + 24 = 192; 8 more below them make
    // 200.
    EXPECT_EQ(k.GetClientRect().bottom - k.GetClientRect().top, ph + 40 + 200);
    EXPECT_EQ(Key(k, Kbd::ID_CHAR + '1')->GetRect().top, ph + 40);
    EXPECT_EQ(Key(k, Kbd::ID_CHAR + ';')->GetRect().top, ph + 40 + 6 * 28);
}

TEST_F(SoftKeyboardTest, MaskedTextShowsAsterisksCentredInTheField)
{
    Kbd k;
    ASSERT_TRUE(k.Create(20, TRUE, nullptr, nullptr, &owner_));
    EXPECT_EQ(Typed(k), nullptr);
    Type(k, "abc");
    auto* text = dynamic_cast<CImageFont*>(Typed(k));
    ASSERT_NE(text, nullptr);
    RECT extent{};
    // The expected size is measured rather than written as a number, so the test follows the
    // font's metrics.
    GetFontManager().MeasureText(u"***", &extent, 0, -1, 0);
    const RECT field = k.GetInputRect();
    const RECT r = text->GetRect();
    // Half of the spare width goes on the left. A text 30 wide in a field of 200 would start 85
    // in; an odd spare pixel is dropped by the integer division.
    EXPECT_EQ(r.left, field.left + (field.right - field.left - (extent.right - extent.left)) / 2);
    EXPECT_EQ(r.top, field.top + (field.bottom - field.top - (extent.bottom - extent.top)) / 2);
    // Masking affects only the drawing; the stored text stays readable to the caller.
    EXPECT_EQ(k.GetText(), u"abc");
    // Only one tagged text at a time.
    int tagged = 0;
    CRyDrawLink* list = k.GetDrawLink(CRyBaseWindow::LIST_CLIENT);
    // FindById yields a single primitive, so the whole list is walked to catch one left behind by
    // an earlier keystroke.
    for (CDrawPrimitive* p = list->First(); p; p = list->Next(p)) tagged += p->GetId() == Kbd::kTextId;
    EXPECT_EQ(tagged, 1);
}

TEST_F(SoftKeyboardTest, OkPostsOneWithoutSoundAndEscPostsZeroWithSound)
{
    Kbd k;
    ASSERT_TRUE(k.Create(21, FALSE, nullptr, u"x", &owner_));
    k.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    // Empties both queues, so that the checks below see only what OK causes.
    Answers();
    TakeSounds();
    k.OnCommand(Kbd::ID_OK, 0, 0);
    // The answer holds the keyboard's id, then code 1 for OK; Esc and Close give code 0.
    EXPECT_EQ((Answers()), (std::vector<COwner::SAnswer>{{21, 1, 0}}));
    EXPECT_TRUE(TakeSounds().empty());
    EXPECT_FALSE(k.IsWindowVisible());
    // An answer hides the keyboard, so it is shown again before the next one. It must be
    // activated, because Esc is sent through the window manager and not to the keyboard directly.
    k.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    windows_.OnKeyDown(VK_ESCAPE, 1, 0);
    EXPECT_EQ((Answers()), (std::vector<COwner::SAnswer>{{21, 0, 0}}));
    EXPECT_EQ(TakeSounds(), (std::vector<int>{1537}));
    EXPECT_FALSE(k.IsWindowVisible());
    k.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    k.OnCommand(Kbd::ID_CLOSE, 0, 0);
    EXPECT_EQ((Answers()), (std::vector<COwner::SAnswer>{{21, 0, 0}}));
    EXPECT_TRUE(TakeSounds().empty());
}

TEST_F(SoftKeyboardTest, TwoKeyboardsHaveDifferentGapsAndPlacesInsideTheScreen)
{
    Kbd first, second;
    ASSERT_TRUE(first.Create(22, FALSE, nullptr, nullptr, &owner_));
    ASSERT_TRUE(second.Create(23, FALSE, nullptr, nullptr, &owner_));
    // Compares the gaps only; the places on the screen are compared next, where one differing
    // coordinate is enough.
    EXPECT_NE(Layout(first), Layout(second));
    const RECT a = first.GetRect(), b = second.GetRect();
    EXPECT_FALSE(a.left == b.left && a.top == b.top);
    for (const RECT& r : {a, b}) {
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 80);
        EXPECT_LE(r.right, 800);
        EXPECT_LE(r.bottom, 600);
        EXPECT_GE(r.right - r.left, 176 + 16);
    }
    // Row r starts 4 r + (0..3) from the left, + 8.
    for (auto [id, row] : {std::pair{'1', 0}, {'q', 1}, {'a', 2}, {'z', 3}, {'!', 4}, {'-', 5}, {';', 6}}) {
        // Removes the margin of 8 and the row's own indent, leaving the random part. For z in row
        // 3 the left edge lies between 20 and 23.
        const LONG left = Key(first, Kbd::ID_CHAR + id)->GetRect().left - 8 - 4 * row;
        EXPECT_GE(left, 0) << id;
        EXPECT_LE(left, 3) << id;
    }
}

TEST_F(SoftKeyboardTest, InputFieldShowsItsTextOrAsterisksAndLightsUnderTheMouse)
{
    CRySoftwareKeyboardInput plain, masked;
    ASSERT_TRUE(plain.Create(RECT{10, 10, 210, 42}, 0, 30, &owner_));
    ASSERT_TRUE(masked.Create(RECT{10, 50, 210, 82}, CRySoftwareKeyboardInput::STYLE_MASKED, 31, &owner_));
    ASSERT_NE(plain.GetHighlight(), nullptr);
    ASSERT_NE(plain.GetPanel(), nullptr);
    EXPECT_FALSE(plain.GetHighlight()->IsVisible());
    EXPECT_EQ(plain.GetPanel()->GetRect().left, 4);
    // The panel is inset by 4 on both sides of a field 200 wide, hence 4 and 196.
    EXPECT_EQ(plain.GetPanel()->GetRect().right, 196);
    EXPECT_EQ(plain.GetDrawLink()->FindById(CRySoftwareKeyboardInput::kTextId), nullptr);
    plain.SetText(u"captain");
    masked.SetText(u"pw1");
    std::u16string out;
    // The return value is the length, and the real text, not the asterisks, is written to out.
    EXPECT_EQ(masked.GetText(&out), 3);
    EXPECT_EQ(out, u"pw1");
    auto* shown = dynamic_cast<CImageFont*>(masked.GetDrawLink()->FindById(CRySoftwareKeyboardInput::kTextId));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetRect().left, 8);
    RECT stars{};
    GetFontManager().MeasureText(u"***", &stars, 0, -1, 0);
    EXPECT_EQ(shown->GetRect().right - shown->GetRect().left, stars.right - stars.left);
    // The field is 82 - 50 = 32 high, and the text is centred in it vertically while its left edge
    // stays at 8.
    EXPECT_EQ(shown->GetRect().top, (32 - (stars.bottom - stars.top)) / 2);
    plain.OnMouseEnter();
    EXPECT_TRUE(plain.GetHighlight()->IsVisible());
    plain.OnMouseLeave();
    EXPECT_FALSE(plain.GetHighlight()->IsVisible());
    // Pushing lights the field without the mouse having entered, and releasing puts the light out
    // again.
    plain.OnPushed();
    EXPECT_TRUE(plain.GetHighlight()->IsVisible());
    plain.OnReleased();
    EXPECT_FALSE(plain.GetHighlight()->IsVisible());
    plain.SetText(u"");
    EXPECT_EQ(plain.GetDrawLink()->FindById(CRySoftwareKeyboardInput::kTextId), nullptr);
}

// Real pixels: a keyboard with a prompt and typed text. RYO_PIXEL_DIR keeps
// the frame as a PNG.
using SoftKeyboardPixelsTest = draw2dtest::OnOpenGL<SoftKeyboardTest>;

TEST_F(SoftKeyboardPixelsTest, KeyboardShowsItsRowsAndTheTypedText)
{
    Kbd k;
    ASSERT_TRUE(k.Create(24, FALSE, u"Account", u"sailor", &owner_));
    k.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    const d3d9test::Pixels frame = DrawWindowFrames(2, "ui_software_keyboard");
    // Each key's face differs from the gap on its left in the keyboard's
    // background.
    RECT kb;
    // The frame is read in screen coordinates, which GetWindowRect supplies; GetRect is relative
    // to the parent.
    k.GetWindowRect(&kb);
    for (int id : std::initializer_list<int>{Kbd::ID_CHAR + '1', Kbd::ID_CHAR + 'q', Kbd::ID_OK, Kbd::ID_CLOSE}) {
        RECT r;
        Key(k, id)->GetWindowRect(&r);
        // Samples a point just inside the key's corner and one 2 pixels from the keyboard's left
        // edge at half the key's height. Keys start at least 8 in, so the second point lies in the
        // margin.
        EXPECT_NE(frame.at(static_cast<UINT>(r.left + 2), static_cast<UINT>(r.top + 2)),
                  frame.at(static_cast<UINT>(kb.left + 2), static_cast<UINT>(r.top + 12)))
            << id;
    }
    k.Destroy();
}

}  // namespace
