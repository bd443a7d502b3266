// The chat log over the store: only visible lines own text primitives, the
// view follows new lines at the bottom and stays when scrolled up, the kind
// and speaker filters, and the drawn colours on the OpenGL backend.
#include "community/chatlogwindow.h"

#include <gtest/gtest.h>

#include <string>

#include "../ui/window_fixture.h"
#include "chat_line.h"
#include "community/chatservices.h"
#include "data/clientflags.h"
#include "draw2d/imagefont.h"
#include "ui/ryscroll.h"

namespace {

using chattest::ChatLine;

class ChatLogTest : public uitest::RyBaseWindowTest {
protected:
    void SetUp() override
    {
        RyBaseWindowTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(store().ResetBuffer());
        owner_ = Make(RECT{0, 0, 620, 420}, 0);
        const SScrollInfo info{0, 0, 0, 20};
        ASSERT_TRUE(scroll_.Create(RECT{588, 40, 604, 120}, 13000, &info, owner_));
        ASSERT_TRUE(log_.Create(&scroll_, owner_));
        SetHeight(96);
        log_.ShowWindow(CDxWindow::SHOW_NOACTIVATE);
    }
    void TearDown() override
    {
        log_.Destroy();
        scroll_.Destroy();
        GetClientFlags().Set(0x10000, FALSE);
        RyBaseWindowTest::TearDown();
    }
    void SetHeight(int height) { log_.MoveWindow(8, 32, 576, height); }
    CChatLineStore& store() { return services_.GetLineStore(); }
    int TextPrimitives() const
    {
        int n = 0;
        const CRyDrawLink* list = log_.GetDrawLink(CRyBaseWindow::LIST_CLIENT);
        for (CDrawPrimitive* p = list->First(); p; p = list->Next(p)) n += dynamic_cast<CImageFont*>(p) ? 1 : 0;
        return n;
    }

    CChatServices services_;
    uitest::CFramedWindow* owner_ = nullptr;
    CRyScrollV scroll_;
    CChatLogWindow log_;
};

TEST_F(ChatLogTest, OnlyVisibleLinesHoldTextPrimitives)
{
    EXPECT_EQ(store().RegisterLogWindow(&log_), 0);  // registered when it was made
    for (int i = 0; i < 500; ++i)
        store().AddChatLine(ChatLine(u"", u"line " + std::u16string(1, char16_t(u'0' + i % 10))));
    log_.OnUpdate(0);
    // At the least chat height the log is 96 pixels: five lines.
    EXPECT_EQ(log_.GetDisplayParts().size(), 5u);
    EXPECT_EQ(TextPrimitives(), 5);
    EXPECT_EQ(log_.GetContentRect().bottom, 500 * 20 - 4);
    SetHeight(296);  // the greatest chat height: fifteen
    log_.OnUpdate(0);
    EXPECT_EQ(log_.GetDisplayParts().size(), 15u);
    EXPECT_EQ(TextPrimitives(), 15);
    // The newest line is among them, the oldest is not.
    EXPECT_EQ(log_.GetDisplayParts().count(store().GetLines().back().m_dwId), 1u);
    EXPECT_EQ(log_.GetDisplayParts().count(store().GetLines().front().m_dwId), 0u);
}

TEST_F(ChatLogTest, TheViewFollowsAtTheBottomAndStaysWhenScrolledUp)
{
    for (int i = 0; i < 20; ++i) store().AddChatLine(ChatLine(u"", u"x"));
    const int bottom = 20 * 20 - 4 - 96;
    EXPECT_EQ(scroll_.GetPos(), bottom);
    store().AddChatLine(ChatLine(u"", u"x"));
    EXPECT_EQ(scroll_.GetPos(), bottom + 20);  // followed the new line
    scroll_.SetScrollPos(0);
    log_.OnScrollChanged();
    store().AddChatLine(ChatLine(u"", u"x"));
    EXPECT_EQ(scroll_.GetPos(), 0);  // stayed
    // Switching lists shows the newest lines.
    store().AddChatLine(ChatLine(u"", u"p", 3, 3));
    log_.SelectList(0);
    EXPECT_EQ(scroll_.GetPos(), 23 * 20 - 4 - 96);
    log_.SelectList(1);
    EXPECT_EQ(scroll_.GetPos(), 0);
    EXPECT_EQ(log_.CollectShownLines().size(), 1u);
}

TEST_F(ChatLogTest, EvictedLinesLoseTheirParts)
{
    store().AddChatLine(ChatLine(u"", std::u16string(12000, u'e')));
    scroll_.SetScrollPos(0);  // the oldest lines in view
    log_.OnScrollChanged();
    log_.OnUpdate(0);
    const DWORD oldest = store().GetLines().front().m_dwId;
    ASSERT_EQ(log_.GetDisplayParts().count(oldest), 1u);
    store().AddChatLine(ChatLine(u"", std::u16string(500, u'n')));
    EXPECT_EQ(log_.GetDisplayParts().count(oldest), 0u);
    EXPECT_TRUE(log_.IsDirty());
}

TEST_F(ChatLogTest, KindAndSpeakerFilters)
{
    store().AddChatLine(ChatLine(u"", u"shout", 1, 3));
    store().AddChatLine(ChatLine(u">> Ann", u"a\nb", 6, 1));  // with its continuation line
    store().AddChatLine(ChatLine(u"Anne", u"c", 0, 1));
    store().AddChatLine(ChatLine(u"room2:Ann", u"d", 5, 9));
    GetClientFlags().Set(0x10000, TRUE);
    EXPECT_EQ(log_.CollectShownLines().size(), 4u);  // shouts hidden from "All" only
    log_.SelectList(1);
    EXPECT_EQ(log_.CollectShownLines().size(), 1u);
    log_.SelectList(0);
    store().SetSpeakerFilter(CString(u"Ann"));
    std::u16string texts;
    for (const auto& [id, line] : log_.CollectShownLines()) {
        const CString t = store().GetTextPart(*line);
        texts += std::u16string(t.GetString(), size_t(t.GetLength())) + u"|";
    }
    EXPECT_EQ(texts, u"\uFF1Aa|b|\uFF1Ad|");
}

using ChatLogPixelsTest = draw2dtest::OnOpenGL<ChatLogTest>;

TEST_F(ChatLogPixelsTest, ShoutSayAndTranslucentLinesInTheirColours)
{
    store().AddChatLine(ChatLine(u"", u"\u2588\u2588\u2588\u2588", 1, 1));     // shout
    store().AddChatLine(ChatLine(u"", u"\u2588\u2588\u2588\u2588", 0, 1));     // say
    store().AddChatLine(ChatLine(u"", u"\u2588\u2588\u2588\u2588", 0, 1, 1));  // translucent say
    log_.OnUpdate(0);
    const d3d9test::Pixels frame = DrawWindowFrames(2, "chat_log_colours");
    RECT rc;
    log_.GetClientScreenRect(&rc);
    // Lines bottom up: the newest at 40, then 20, the oldest at 0; the
    // middle row of each and a pixel well inside the block glyphs.
    const auto at = [&](int lineTop) { return frame.at(UINT(rc.left + 4), UINT(rc.top + lineTop + 8)); };
    const auto background = frame.at(UINT(rc.left + 300), UINT(rc.top + 48));
    EXPECT_EQ(at(0), 0xFFD480FFu);
    EXPECT_EQ(at(20), 0xFFFFFFFFu);
    const auto blend = [&](int shift) {
        const int bg = int((background >> shift) & 0xFF);
        return (bg * 0x66 + 0xFF * 0x99 + 127) / 255;
    };
    const std::uint32_t translucent = at(40);
    for (int shift : {0, 8, 16}) EXPECT_NEAR(int((translucent >> shift) & 0xFF), blend(shift), 2) << shift;
}

}  // namespace
