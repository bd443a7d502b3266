// The result notice queue: the order and life of the notices, the hurry of
// the waiting ones, the sounds of the first drawn frame, the slide and fade of
// the panel and the skip rule.
#include <cmath>

#include "flow_fixture.h"

namespace {

using flowtest::FlowTest;

constexpr int kW = 800, kH = 600;

TEST_F(FlowTest, NoticesQueuedInOneFrameShowOneAfterAnotherAndSoundWhenFirstDrawn)
{
    CFlowBase* first = CFlowManager::SetSound(flows_.AddProductFail(), 0x602);
    CFlowBase* second = CFlowManager::SetSecondSound(flows_.AddProductFail(), 0x90B);
    CFlowBase* third = CFlowManager::SetSound(flows_.AddProductFail(), 0x613);
    CFlowManager::SetSecondSound(third, 0xD04);
    ASSERT_EQ(flows_.GetCount(), 3);
    // Neither of the first two had been drawn: both end at 2.2 s.
    EXPECT_FLOAT_EQ(first->GetEndTime(), 2.2f);
    EXPECT_FLOAT_EQ(second->GetEndTime(), 2.2f);
    EXPECT_FLOAT_EQ(third->GetEndTime(), 4.2f);
    // Queueing plays nothing.
    EXPECT_TRUE(TakeSounds().empty());

    flows_.Update(0.1f);
    EXPECT_EQ(flows_.GetNotice(0), first);
    EXPECT_EQ(TakeSounds(), (std::vector<int>{0x602}));
    flows_.Update(0.1f);
    EXPECT_TRUE(TakeSounds().empty());
    // The waiting ones keep their time.
    EXPECT_EQ(second->GetElapsed(), 0.0f);

    // Past its end the first goes and the second is drawn in the same frame.
    flows_.Update(2.1f);
    ASSERT_EQ(flows_.GetCount(), 2);
    EXPECT_EQ(flows_.GetNotice(0), second);
    EXPECT_EQ(TakeSounds(), (std::vector<int>{0x90B}));
    flows_.Update(2.3f);
    ASSERT_EQ(flows_.GetCount(), 1);
    EXPECT_EQ(TakeSounds(), (std::vector<int>{0x613, 0xD04}));
    flows_.Update(4.3f);
    EXPECT_EQ(flows_.GetCount(), 0);
    EXPECT_EQ(flows_.GetDrawLink()->GetPrimitiveCount(), 0);
}

TEST_F(FlowTest, ANewNoticeHurriesTheOneOnScreenByHowLongItWasShown)
{
    struct Case {
        float shown, endAfter;
    };
    // 0: not drawn yet; in the first 1.2 s: 0.6 in, 1.0 held, 0.6 out; later:
    // fades out now; already fading out: unchanged.
    const Case cases[] = {{0.0f, 2.2f}, {1.0f, 2.2f}, {1.2f, 2.2f}, {2.0f, 2.6f}, {3.8f, 4.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        ASSERT_EQ(flows_.Attach(&scene_), 0);
        CFlowBase* shown = flows_.AddProductFail();
        if (c.shown > 0.0f) flows_.Update(c.shown);
        ASSERT_NE(flows_.AddProductFail(), nullptr);
        EXPECT_NEAR(shown->GetEndTime(), c.endAfter, 1e-5f);
    }
}

TEST_F(FlowTest, ThePanelSlidesInHoldsAQuarterDownAndSlidesOutWhileItFades)
{
    // A bazaar notice of two entries: 136 x 80.
    BYTE record[204] = {};
    record[8] = 2;
    CFlowBase* notice = flows_.AddBazaar(record, sizeof record);
    ASSERT_NE(notice, nullptr);
    const int w = notice->GetWidth(), h = notice->GetHeight();
    ASSERT_EQ(w, 136);
    ASSERT_EQ(h, 80);
    struct Case {
        float t;
        int x;
        float fade;
    };
    const int xc = (kW - w) / 2;
    const Case cases[] = {
        {0.0f, kW, 0.0f},  // just off the right edge
        {0.3f, kW - int(0.25f * (kW - xc)), 0.5f},
        {0.6f, xc, 1.0f},
        {2.0f, xc, 1.0f},
        {3.6f, xc, 1.0f},
        {3.9f, int(0.25f * (xc + w)) - w, 0.5f},
        {4.19f, -w, 0.0f},  // at its end: just past the left edge
    };
    float at = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        flows_.Update(c.t - at);
        at = c.t;
        ASSERT_EQ(flows_.GetCount(), 1);
        CWindowBrush* frame = Frame();
        ASSERT_NE(frame, nullptr);
        const RECT r = frame->GetRect();
        EXPECT_NEAR(r.left, c.x, 1);
        EXPECT_EQ(r.top, (kH - h) / 4);
        EXPECT_EQ(r.right - r.left, w);
        EXPECT_EQ(r.bottom - r.top, h);
        const int alpha = int(frame->GetColour() >> 24);
        EXPECT_NEAR(alpha, int(std::pow(c.fade, 3.0f) * 255.0f), 1);
        EXPECT_EQ(frame->GetColour() & 0xFFFFFF, 0xFFFFFFu);
    }
    flows_.Update(0.01f);
    EXPECT_EQ(flows_.GetCount(), 0);
}

TEST_F(FlowTest, ANoticeIsSkippedOnlyAfterItsSkipTime)
{
    // Nothing to skip.
    EXPECT_EQ(flows_.Skip(), 0);
    struct Case {
        bool fortune;
        float shown;
        int skipped;
    };
    // 0.6 s for every kind; 0.66 of its life (2.772 s) for a fortune.
    const Case cases[] = {
        {false, 0.0f, 0}, {false, 0.5f, 0}, {false, 0.61f, 1}, {false, 3.0f, 1},
        {true, 0.61f, 0}, {true, 2.7f, 0},  {true, 2.8f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.fortune ? "fortune " : "") << c.shown);
        ASSERT_EQ(flows_.Attach(&scene_), 0);
        ASSERT_NE(c.fortune ? flows_.AddFortune(flowtest::kFortune) : flows_.AddProductFail(), nullptr);
        if (c.shown > 0.0f) flows_.Update(c.shown);
        EXPECT_EQ(flows_.Skip(), c.skipped);
        EXPECT_EQ(flows_.GetCount(), 1 - c.skipped);
    }
}

TEST_F(FlowTest, OnlyTheAttachedSceneDetachesAndNothingIsQueuedWithoutIt)
{
    ASSERT_NE(flows_.AddProductFail(), nullptr);
    CGameScene other;
    flows_.Detach(&other);
    EXPECT_EQ(flows_.GetScene(), &scene_);
    EXPECT_EQ(flows_.GetCount(), 1);
    ASSERT_NE(flows_.GetDrawLink(), nullptr);
    // The draw list survives a device reset through the restore manager.
    EXPECT_EQ(restore_.GetListCount(), 1);

    flows_.Detach(&scene_);
    EXPECT_EQ(flows_.GetScene(), nullptr);
    EXPECT_EQ(flows_.GetCount(), 0);
    EXPECT_EQ(flows_.GetDrawLink(), nullptr);
    EXPECT_EQ(restore_.GetListCount(), 0);
    // Detached, every factory refuses and the update and draw do nothing.
    EXPECT_EQ(flows_.AddProductFail(), nullptr);
    EXPECT_EQ(flows_.AddSentence(u"News"), nullptr);
    SAffairNotice sailor;
    sailor.kind = EFlowNotice::Sailor;
    sailor.text = u"Ahoy";
    EXPECT_EQ(flows_.AddResultNotice(sailor), nullptr);
    flows_.Update(0.1f);
    flows_.Draw(device_);
    EXPECT_EQ(flows_.Skip(), 0);
    // Setting the sound of a refused notice is harmless.
    EXPECT_EQ(CFlowManager::SetSound(nullptr, 0x602), nullptr);
}

}  // namespace
