// The wait box of the start-up scenes: its size around the text, centred on
// its parent; the colour wave along the glyphs, which one id set twice does
// not restart and which comes back to its phase after 30 ticks.
#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "draw2d/fontmanager.h"
#include "draw2d/imagefont.h"
#include "startup/communicatedialog.h"
#include "../ui/window_fixture.h"
#include "text_tables.h"

namespace {

class CommunicateDialogTest : public uitest::OwnedWindowTest {
protected:
    void SetUp() override
    {
        OwnedWindowTest::SetUp();
        if (HasFatalFailure()) return;
        MakeOwner(RECT{200, 100, 600, 400});
        CDataContext::Current().SetGameMessageMap(0, Messages());
    }
    void TearDown() override
    {
        CDataContext::Current().SetGameMessageMap(0, nullptr);
        OwnedWindowTest::TearDown();
    }
    // 2027 a short word, 2028 a longer line.
    static const CFormatMessageMap* Messages()
    {
        static const CFormatMessageMap* const map = [] {
            const auto bytes = datagen::MakeMessageTable(
                {{2027, {datagen::Lit(u"...")}}, {2028, {datagen::Lit(u"Connecting to the server")}}}, 6);
            auto* loaded = new CFormatMessageMap;
            loaded->LoadFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
            return loaded;
        }();
        return map;
    }
    static RECT Extent(int id)
    {
        RECT r{};
        GetFontManager().MeasureText(FormatGameMessage(static_cast<DWORD>(id)), &r, 0, -1, -1);
        return r;
    }
};

TEST_F(CommunicateDialogTest, TheBoxIsSizedByItsTextAndCentredOnItsParent)
{
    CCommunicateDialog box;
    ASSERT_TRUE(box.Create(&owner_));
    EXPECT_EQ(box.GetMessageId(), -1);
    EXPECT_FALSE(box.IsWindowVisible());
    RECT r = box.GetRect();
    EXPECT_EQ(r.right - r.left, 64);
    EXPECT_EQ(r.bottom - r.top, 32);
    EXPECT_EQ((r.left + r.right) / 2, 400);
    EXPECT_EQ((r.top + r.bottom) / 2, 250);
    // A short one-line text (20 x 16 gives 64 x 48): at least 64 wide, its
    // height + 32 high.
    const int id = 2027;
    const RECT text = Extent(id);
    ASSERT_LE(text.right - text.left, 32);
    ASSERT_GT(text.bottom - text.top, 0);
    box.SetMessage(id);
    r = box.GetRect();
    EXPECT_EQ(r.right - r.left, 64);
    EXPECT_EQ(r.bottom - r.top, text.bottom - text.top + 32);
    EXPECT_EQ(r.left, 200 + (400 - 64) / 2);
    EXPECT_EQ(r.top, 100 + (300 - (r.bottom - r.top)) / 2);
    ASSERT_NE(box.GetTextPrimitive(), nullptr);
    EXPECT_EQ(box.GetTextPrimitive()->GetId(), 0x80000000u);
    // -1 forgets the id; the same text can then be set again.
    box.SetMessage(-1);
    EXPECT_EQ(box.GetMessageId(), -1);
    box.Destroy();
}

TEST_F(CommunicateDialogTest, TheWaveRunsSixDegreesATickAndTheSameIdKeepsIt)
{
    struct Case {
        int degrees;
        D3DCOLOR upper, lower;
    };
    // v = trunc(255 sin(p)); upper (v, (v / 6 - 43) mod 256, 255), lower (v, 255, 255).
    const Case table[] = {
        {0, 0xFF00D5FF, 0xFF00FFFF},  {6, 0xFF1AD9FF, 0xFF1AFFFF},   {30, 0xFF7FEAFF, 0xFF7FFFFF},
        {90, 0xFFFEFFFF, 0xFFFEFFFF}, {174, 0xFF1AD9FF, 0xFF1AFFFF}, {180, 0xFF00D5FF, 0xFF00FFFF},
    };
    for (const Case& c : table) {
        EXPECT_EQ(CCommunicateDialog::UpperWaveColour(c.degrees), c.upper) << c.degrees;
        EXPECT_EQ(CCommunicateDialog::LowerWaveColour(c.degrees), c.lower) << c.degrees;
    }

    CCommunicateDialog box;
    ASSERT_TRUE(box.Create(&owner_));
    box.SetMessage(2028);
    EXPECT_EQ(box.GetPhase(), 180);
    // Hidden: no wave.
    box.OnTimer(16);
    EXPECT_EQ(box.GetPhase(), 180);
    box.ShowWindow(CDxWindow::SHOW_NOACTIVATE);
    CImageFont* text = box.GetTextPrimitive();
    ASSERT_NE(text, nullptr);
    ASSERT_GE(text->GetGlyphCount(), 2);
    box.OnTimer(16);
    EXPECT_EQ(box.GetPhase(), 174);
    const SImageFontGlyph first = *text->GetGlyph(0);
    // Glyph g runs from phase 180 + 6 g to 6 degrees on (mod 180): corners
    // upper-left, upper-right, lower-left, lower-right.
    for (int g = 0; g < 2; ++g) {
        const int from = (180 + 6 * g) % 180, to = (from + 6) % 180;
        const D3DCOLOR* corners = text->GetGlyph(g)->colours;
        EXPECT_EQ(corners[0], CCommunicateDialog::UpperWaveColour(from)) << g;
        EXPECT_EQ(corners[1], CCommunicateDialog::UpperWaveColour(to)) << g;
        EXPECT_EQ(corners[2], CCommunicateDialog::LowerWaveColour(from)) << g;
        EXPECT_EQ(corners[3], CCommunicateDialog::LowerWaveColour(to)) << g;
    }
    // The same id again does not restart the wave.
    box.SetMessage(2028);
    EXPECT_EQ(box.GetPhase(), 174);
    // 30 ticks of 6 degrees: the same place of the wave again.
    for (int tick = 1; tick < 30; ++tick) box.OnTimer(16);
    EXPECT_EQ(box.GetPhase() % 180, 0);
    box.OnTimer(16);
    for (int corner = 0; corner < 4; ++corner) EXPECT_EQ(text->GetGlyph(0)->colours[corner], first.colours[corner]);
    box.Destroy();
}

}  // namespace
