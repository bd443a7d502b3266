// Result notices in the running client: an item affair the test game server
// sends for the own character queues its notice through the affair queue and
// the application's outlets; the field's frames slide it in, hold it and
// remove it after its 4.2 s, and a click after its first 0.6 s removes it
// early.
#include <unistd.h>

#include "app_fixture.h"
#include "events/eventmanager.h"
#include "framework/gameframe.h"
#include "game/affairs/affairstack.h"
#include "settings/options.h"
#include "queued_sounds.h"

namespace {

constexpr int kOwnId = 0x01000010;

class ResultNoticeAppTest : public AppTest {
protected:
    // The server's found-item affair (172) of one plain item 111 for the own
    // character, taken by the next frame.
    void SendFoundItem()
    {
        const int queued = GetAffairStack().GetCount();
        ASSERT_TRUE(fieldServer->Push({testsupport::Hex("65 33 01 00 00 10 00 AC 06 6F 00 00 00 01 00")}));
        CRySocket& sock = *app->GetGameSocket();
        for (int i = 0; i < 3000 && GetAffairStack().GetCount() == queued; ++i) {
            sock.Flush();
            sock.Poll(1);
            usleep(1000);
        }
        ASSERT_EQ(GetAffairStack().GetCount(), queued + 1);
        Frame();
    }
    // The head notice's frame in the flow manager's draw list, or null.
    static CWindowBrush* NoticeFrame()
    {
        CRyDrawLink* link = GetFlowManager().GetDrawLink();
        if (!link) return nullptr;
        for (CDrawPrimitive* p = link->First(); p; p = link->Next(p))
            if (auto* brush = dynamic_cast<CWindowBrush*>(p); brush && brush->GetStyle() == 7) return brush;
        return nullptr;
    }
    static bool Played(int sound) { return IsQueuedOrPlaying(sound); }
};

TEST_F(ResultNoticeAppTest, AFoundItemSlidesInHoldsAndEndsOrIsClickedAway)
{
    EnterLandAs(kOwnId);
    if (HasFatalFailure()) return;
    const RECT& window = CGameMainFrame::GetWindowRectSetting();
    const int W = window.right - window.left, H = window.bottom - window.top;
    SendFoundItem();
    if (HasFatalFailure()) return;
    CFlowManager& flows = GetFlowManager();
    ASSERT_EQ(flows.GetCount(), 1);
    const CFlowBase* notice = flows.GetNotice(0);
    EXPECT_EQ(notice->GetText(), CString(u"Item obtained"));
    // Queued, not yet drawn: its sound waits.
    EXPECT_FALSE(Played(1538));
    const int w = notice->GetWidth(), h = notice->GetHeight();
    EXPECT_EQ(h, 80);

    // The first frame: at the right edge, and the sound plays.
    Frame();
    ASSERT_NE(NoticeFrame(), nullptr);
    EXPECT_GT(NoticeFrame()->GetRect().left, W - 10);
    EXPECT_EQ(NoticeFrame()->GetRect().top, (H - h) / 4);
    EXPECT_TRUE(Played(1538));
    // Held in the middle, a quarter of the way down.
    for (int i = 0; i < 10; ++i) Frame(100);
    ASSERT_NE(NoticeFrame(), nullptr);
    EXPECT_EQ(NoticeFrame()->GetRect().left, (W - w) / 2);
    EXPECT_EQ(NoticeFrame()->GetRect().top, (H - h) / 4);
    // Still there at 4.1 s, leaving to the left; gone after 4.2 s.
    for (int i = 0; i < 31; ++i) Frame(100);
    ASSERT_EQ(flows.GetCount(), 1);
    ASSERT_NE(NoticeFrame(), nullptr);
    EXPECT_LT(NoticeFrame()->GetRect().left, 0);
    Frame(150);
    EXPECT_EQ(flows.GetCount(), 0);
    EXPECT_EQ(NoticeFrame(), nullptr);

    // Another: a click in its first 0.6 s leaves it, one after removes it.
    SendFoundItem();
    if (HasFatalFailure()) return;
    ASSERT_EQ(flows.GetCount(), 1);
    for (int i = 0; i < 3; ++i) Frame(100);
    GetMainFrame()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    GetMainFrame()->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(flows.GetCount(), 1);
    for (int i = 0; i < 4; ++i) Frame(100);
    GetMainFrame()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    GetMainFrame()->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(flows.GetCount(), 0);
    Frame();
    EXPECT_EQ(NoticeFrame(), nullptr);
}

}  // namespace
