// Message boxes, the waiting text and the framed edit box: sizes and
// placement, the answers of every box to Enter, Esc, clicks and buttons, the
// waiting text's colour wave.
#include <algorithm>
#include <string>

#include "draw2d/fontmanager.h"
#include "settings/options.h"
#include "ui/messagebox.h"
#include "window_fixture.h"

namespace {

using COwner = uitest::CAnswerOwner;

// Gives each test an owner window that records the answers its boxes post, with the generated
// still caches open so that button faces have a size.
class MessageBoxTest : public uitest::OwnedWindowTest {
protected:
    void SetUp() override
    {
        OwnedWindowTest::SetUp();
        if (HasFatalFailure()) return;
        MakeOwner(RECT{200, 100, 600, 400}, true);
        if (HasFatalFailure()) return;
    }
    static LONG Width(const CDxWindow& w) { return w.GetRect().right - w.GetRect().left; }
    POINT Centre(const CDxWindow& w) const
    {
        // The window rectangle is in screen coordinates, which is also what the mouse calls in
        // these tests take.
        RECT r;
        w.GetWindowRect(&r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
};

TEST_F(MessageBoxTest, BoxesAreSizedByTheirTextAndCentredOnTheirParent)
{
    CMessageWindow word;
    ASSERT_TRUE(word.Create(20, &owner_, u"Ahoy"));
    EXPECT_EQ(Width(word), 128);
    EXPECT_EQ(Centre(word).x, 400);
    // The owner spans 100 to 400, so its middle is 250. The screen's middle would be 300, and x is
    // 400 for both, so only y tells the two placements apart.
    EXPECT_EQ(Centre(word).y, 250);
    CYesNoWindow question;
    ASSERT_TRUE(question.Create(21, nullptr, u"?"));
    EXPECT_GE(Width(question), 136);
    EXPECT_EQ(Centre(question).x, 400);  // the screen's centre without a parent
    // A long message wraps at 240 pixels: the box is its width + 32.
    std::u16string longText;
    for (int i = 0; i < 12; ++i) longText += u"sail ";
    CMessageWindow wrapped;
    ASSERT_TRUE(wrapped.Create(22, &owner_, longText.c_str()));
    const RECT extent = wrapped.GetTextExtent();
    EXPECT_LE(extent.right - extent.left, 240);
    // Anything higher than 16 pixels shows that the text took more than one line.
    EXPECT_GT(extent.bottom - extent.top, 16);
    EXPECT_EQ(Width(wrapped), extent.right - extent.left + 32);
    // Lines end at spaces, not inside a word: a line feed stands for each
    // space where a line ended. A word wider than a line is still broken.
    struct Case {
        const char16_t* text;
        // Null means that the text has no line feed of its own and is compared with itself. The
        // last case has one, which the check below also turns into a space.
        const char16_t* unbroken;  // the text with its line feeds as spaces
    } const cases[] = {
        {u"The connection to the server was lost (code 2, the server closed it). Please sign in again.", nullptr},
        {u"Could not connect to the login server. Check the network and the server address 127.0.0.1:9.", nullptr},
        {u"Two\nlines given, and a long second line that has to wrap at a space like any other.",
         u"Two lines given, and a long second line that has to wrap at a space like any other."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text).size()));
        CMessageWindow box;
        ASSERT_TRUE(box.Create(25, &owner_, c.text));
        std::u16string lines = box.GetText();
        // Each text has to wrap at least once, or the checks below would prove nothing about where
        // lines end.
        ASSERT_NE(lines.find(u'\n'), std::u16string::npos);
        // Walks the lines between the line feeds. The last line has none, so the failed search is
        // cut to the text's length and the next start lies past the end. For "ab\ncd" the lines
        // are 0 to 2 and 3 to 5, and the start at 6 ends the loop.
        for (std::size_t at = 0, end; at <= lines.size(); at = end + 1) {
            end = std::min(lines.find(u'\n', at), lines.size());
            RECT line;
            GetFontManager().MeasureText(lines.substr(at, end - at).c_str(), &line, 0, -1, 0);
            EXPECT_LE(line.right, 240);
        }
        // With every line feed turned back into a space the text must match exactly, so a break
        // may only replace a space and never add or drop a character.
        std::replace(lines.begin(), lines.end(), u'\n', u' ');
        EXPECT_TRUE(lines == (c.unbroken ? c.unbroken : c.text));
    }
    const std::u16string wideWord(40, u'w');
    CMessageWindow longWord;
    ASSERT_TRUE(longWord.Create(26, &owner_, (u"a " + wideWord).c_str()));
    // The short word keeps a line to itself, and the long word starts on a new line before it is
    // broken.
    EXPECT_EQ(longWord.GetText().find(u"a\nwww"), 0u);
    EXPECT_GT(longWord.GetText().find(u'\n', 2), 2u);
    // Kind 5 is kind 2: face 13.
    CConfirmWindow confirm;
    ASSERT_TRUE(confirm.Create(23, &owner_, u"ok", 5));
    EXPECT_EQ(confirm.GetKind(), 2);
    const SIZE face = GetButtonImageSize(13);
    // A missing picture would give a width of zero, and the comparison with the button would then
    // say little.
    ASSERT_GT(face.cx, 0);
    EXPECT_EQ(Width(confirm.GetButton(0)), face.cx);
    // A parent near the screen's edge: the box is kept inside the screen.
    COwner corner;
    // The owner's middle is (780, 580). A box 128 pixels wide centred there would reach 844, so it
    // has to be moved left.
    ASSERT_TRUE(corner.Create(RECT{760, 560, 800, 600}, CDxWindow::MODE_TOP, 0, 8, nullptr));
    CMessageWindow clamped;
    ASSERT_TRUE(clamped.Create(24, &corner, u"edge"));
    EXPECT_LE(clamped.GetRect().right, 800);
    EXPECT_LE(clamped.GetRect().bottom, 600);
}

TEST_F(MessageBoxTest, EachBoxAnswersEnterEscClicksAndButtonsItsOwnWay)
{
    CYesNoWindow question;
    ASSERT_TRUE(question.Create(30, &owner_, u"Sail?"));
    question.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    windows_.OnKeyDown(VK_RETURN, 1, 0);
    // An answer holds the box's id, the code and a zero. Here 0 is yes and 1 is no. Each check
    // sees only the answers since the last one, so the same box can be asked again.
    EXPECT_EQ(Answers(), (std::vector<COwner::SAnswer>{{30, 0, 0}}));
    EXPECT_EQ(TakeSounds(), (std::vector<int>{1536}));
    // The box is still there after answering Enter: it reports to its owner and leaves it to the
    // owner to destroy it.
    windows_.OnKeyDown(VK_ESCAPE, 1, 0);
    EXPECT_EQ(Answers(), (std::vector<COwner::SAnswer>{{30, 1, 0}}));
    EXPECT_EQ(TakeSounds(), (std::vector<int>{1537}));
    // A right click anywhere on the box counts as no, with the same sound as Esc.
    windows_.OnRButtonDown(0, Centre(question));
    EXPECT_EQ(Answers(), (std::vector<COwner::SAnswer>{{30, 1, 0}}));
    EXPECT_EQ(TakeSounds(), (std::vector<int>{1537}));
    question.Destroy();

    // A plain message box closes on any click or key and posts code 0.
    CMessageWindow note;
    ASSERT_TRUE(note.Create(31, &owner_, u"Land ho"));
    note.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    // The button-down alone is enough here; no button-up follows. Unlike the yes/no box, this one
    // makes no sound.
    windows_.OnLButtonDown(MK_LBUTTON, Centre(note));
    EXPECT_EQ(Answers(), (std::vector<COwner::SAnswer>{{31, 0, 0}}));
    EXPECT_TRUE(TakeSounds().empty());
    note.Destroy();

    // A confirmation box ignores clicks outside its button; its button closes.
    CConfirmWindow confirm;
    ASSERT_TRUE(confirm.Create(32, &owner_, u"Done", 0));
    confirm.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    RECT body;
    confirm.GetWindowRect(&body);
    // This point lies within the box, 12 pixels from its corner, but not on the button.
    windows_.OnLButtonDown(MK_LBUTTON, POINT{body.left + 12, body.top + 12});
    EXPECT_TRUE(Answers().empty());
    RECT button;
    confirm.GetButton(0).GetWindowRect(&button);
    // The press and the release both have to fall on the button, so its middle is used.
    const POINT on{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    windows_.OnLButtonDown(MK_LBUTTON, on);
    windows_.OnLButtonUp(0, on);
    windows_.Update();  // the button's click
    EXPECT_EQ(Answers(), (std::vector<COwner::SAnswer>{{32, 0, 0}}));
    confirm.Destroy();
}

int g_sceneAnswers = 0;
// Yes adds 10 and no adds 1, so one total shows both what was answered and how often. The callback
// ignores its data pointer, so the count is global and a test has to reset it first.
void CountAnswer(int answer, void*) { g_sceneAnswers += answer ? 10 : 1; }

TEST_F(MessageBoxTest, SceneBoxesDestroyThemselvesAndAnswerThroughTheirCallback)
{
    CYesNoSceneWindow silent;
    // No callback is given: the box still destroys itself on Enter, but it plays no sound.
    ASSERT_TRUE(silent.Create(nullptr, u"Quit?", nullptr, nullptr));
    silent.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    windows_.OnKeyDown(VK_RETURN, 1, 0);
    EXPECT_FALSE(silent.HasParentOrChild());
    EXPECT_TRUE(TakeSounds().empty());
    // Once destroyed, Close is ignored.
    EXPECT_EQ(silent.Close(1), 0);

    g_sceneAnswers = 0;
    CYesNoSceneWindow asked;
    ASSERT_TRUE(asked.Create(nullptr, u"Quit?", CountAnswer, nullptr));
    asked.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    windows_.OnKeyDown(VK_RETURN, 1, 0);
    // The callback gets a nonzero value for yes, the reverse of the code an owned yes/no box
    // posts, where yes is 0.
    EXPECT_EQ(g_sceneAnswers, 10);
    EXPECT_EQ(TakeSounds(), (std::vector<int>{1536}));
    // A box that has destroyed itself can be created again from the same object.
    ASSERT_TRUE(asked.Create(nullptr, u"Quit?", CountAnswer, nullptr));
    asked.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    windows_.OnKeyDown(VK_ESCAPE, 1, 0);
    // The 10 from the first answer is kept, and the no adds 1.
    EXPECT_EQ(g_sceneAnswers, 11);
    EXPECT_FALSE(asked.HasParentOrChild());
}

TEST_F(MessageBoxTest, TheWaitingTextWavesWithoutAFrameAndTheFramedEditLightsWithFocus)
{
    // Only red moves; green and blue stay at 0xF0. Red is 240 times the sine of the angle in
    // degrees: 0 at 0, 119 (0x77) at 30 and 240 (0xF0) at 90.
    EXPECT_EQ(CRyNetWaitWindow::WaveColour(0), 0xFF00F0F0u);
    EXPECT_EQ(CRyNetWaitWindow::WaveColour(30), 0xFF77F0F0u);  // trunc(240 x 0.5) = 119
    EXPECT_EQ(CRyNetWaitWindow::WaveColour(90), 0xFFF0F0F0u);
    CRyNetWaitWindow wait;
    ASSERT_TRUE(wait.Create(POINT{10, 10}, 20066, &owner_));
    // The list where a window's frame would be drawn stays empty.
    EXPECT_EQ(wait.GetDrawLink(CRyBaseWindow::LIST_WINDOW)->GetPrimitiveCount(), 0);
    std::vector<int> phases;
    for (int tick = 0; tick < 31; ++tick) {
        // The phase is read before the timer runs, so phases[n] is the phase after n ticks. It
        // takes 31 rounds to reach phases[30], where the wave repeats after 30 x 16 = 480 ms.
        phases.push_back(wait.GetPhase());
        wait.OnTimer(16);
    }
    EXPECT_EQ(phases[1], 174);
    EXPECT_EQ(phases[30], phases[0]);
    wait.Destroy();

    CRyFrameEdit edit(16);
    ASSERT_TRUE(edit.Create(RECT{10, 40, 200, 70}, CDxWindow::STYLE_FOCUSABLE | CDxWindow::STYLE_BORDER, 40, &owner_));
    edit.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    ASSERT_NE(edit.GetHighlight(), nullptr);
    // The highlight exists from creation but stays hidden: activating the window does not give it
    // the focus.
    EXPECT_FALSE(edit.GetHighlight()->IsVisible());
    edit.SetFocus();
    EXPECT_TRUE(edit.GetHighlight()->IsVisible());
    const RECT panel = edit.GetPanel()->GetRect();
    // The panel's rectangle counts from the edit box's own corner. The box is 200 - 10 = 190 wide,
    // and the panel keeps 4 pixels free on each side.
    EXPECT_EQ(panel.left, 4);
    EXPECT_EQ(panel.right, 190 - 4);
    owner_.SetFocus();
    windows_.SetFocusWindow(nullptr);
    EXPECT_FALSE(edit.GetHighlight()->IsVisible());
    edit.Destroy();
}

// Real pixels: a yes/no box in its frame with its two buttons showing the
// pictures of their faces. RYO_PIXEL_DIR keeps the frame as a PNG.
using MessageBoxPixelsTest = draw2dtest::OnOpenGL<MessageBoxTest>;

TEST_F(MessageBoxPixelsTest, TheQuestionShowsItsTextAndBothButtonFaces)
{
    CYesNoWindow question;
    ASSERT_TRUE(question.Create(30, &owner_, u"Weigh anchor?"));
    question.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    const d3d9test::Pixels frame = DrawWindowFrames(2, "ui_yesno_box");
    // The generated face pictures of yes (139) and no (142), pixel for
    // pixel; the two differ.
    const std::uint32_t faces[2] = {139, 142};
    int yw = 0, yh = 0;
    // The yes picture is kept outside the loop so that the second button's picture can be compared
    // with it.
    const std::vector<std::uint32_t> yes = datagen::GeneratedStillPixels(5, 0, faces[0], yw, yh);
    int differing = 0;
    for (int index : {0, 1}) {
        RECT r;
        question.GetButton(index).GetWindowRect(&r);
        int w = 0, h = 0;
        const std::vector<std::uint32_t> face = datagen::GeneratedStillPixels(5, 0, faces[index], w, h);
        // The sizes are asserted before any pixel is read. Both pictures being 24 x 24 is also
        // what keeps the reads from the yes picture in range.
        ASSERT_EQ(w, 24);
        ASSERT_EQ(h, 24);
        int misses = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t want = face[static_cast<std::size_t>(y * w + x)];
                // The picture is stored row by row and shown unscaled, so each of its pixels is
                // looked up at the same offset from the button's corner.
                misses += frame.at(static_cast<UINT>(r.left + x), static_cast<UINT>(r.top + y)) != want;
                if (index == 1) differing += yes.at(static_cast<std::size_t>(y * w + x)) != want;
            }
        EXPECT_EQ(misses, 0) << index;
    }
    // More than 72 of the 576 pixels must differ. If the two faces looked alike, a match could not
    // show that each button has its own face.
    EXPECT_GT(differing, 24 * 24 / 8);
    question.Destroy();
}

}  // namespace
