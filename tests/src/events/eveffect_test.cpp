// Timed effects of the event windows, update by update: what each reports to
// its sink, when it ends, and its references.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/eveffect.h"

namespace {

// Records each report with the effect's value at that moment.
class CRecordingSink : public IEvEffectSink {
public:
    // The sink is a local of each test, so it keeps no count and Release must not delete it.
    LONG AddRef() override { return 0; }
    LONG Release() override { return 0; }
    HRESULT OnEffectStart(IEvEffect* effect) override { return Record("start", effect); }
    HRESULT OnEffectStep(IEvEffect* effect) override { return Record("step", effect); }
    HRESULT OnEffectEnd(IEvEffect* effect) override { return Record("end", effect); }

    // One record serves every kind of effect: value holds a fade's value or a flash's state, x and
    // y a shake's or slide's position. Fields that do not apply stay 0.
    struct SReport {
        std::string what;
        LONG value;
        LONG x;
        LONG y;
    };
    std::vector<SReport> reports;
    std::vector<LONG> Steps() const
    {
        std::vector<LONG> out;
        for (const SReport& r : reports)
            if (r.what == "step") out.push_back(r.value);
        return out;
    }
    std::vector<std::string> Kinds() const
    {
        std::vector<std::string> out;
        for (const SReport& r : reports) out.push_back(r.what);
        return out;
    }

private:
    // Reads the effect while it is reporting, so a later update cannot change what was recorded.
    HRESULT Record(const char* what, IEvEffect* effect)
    {
        SReport r{what, 0, 0, 0};
        // A cross-cast from the sink's interface to the object behind it. The casts below give
        // null for the other kinds and leave their fields alone.
        auto* object = dynamic_cast<CObject*>(effect);
        if (auto* fade = dynamic_cast<CEvFadeEffect*>(object)) r.value = fade->GetValue();
        if (auto* flash = dynamic_cast<CEvFlashEffect*>(object)) r.value = flash->GetState();
        if (auto* shake = dynamic_cast<CEvShakeEffect*>(object)) {
            r.x = shake->GetPosition().x;
            r.y = shake->GetPosition().y;
        }
        if (auto* slide = dynamic_cast<CEvSlideEffect*>(object)) {
            r.x = slide->GetPosition().x;
            r.y = slide->GetPosition().y;
        }
        reports.push_back(r);
        return -1;  // failures are not examined
    }
};

// Sets a flag when deleted.
class CWatchedWait : public CEvWaitEffect {
public:
    // Key 5 and no sink, which the lifetime test relies on.
    CWatchedWait(bool* deleted) : CEvWaitEffect(5, nullptr), m_deleted(deleted) {}
    ~CWatchedWait() override { *m_deleted = true; }

private:
    // Written by the destructor, so the flag must outlive the object.
    bool* m_deleted;
};

TEST(EvEffect, AFadeOfNoTimeShowsTheStartThenTheEnd)
{
    CRecordingSink sink;
    auto* fade = new CEvFadeEffect(0, &sink);
    // Duration 0, from 0 to 255. The first update shows the start value although the time is
    // already up; the end comes with the second.
    fade->Init(0, 0, 255);
    fade->Update(16);
    EXPECT_EQ(sink.Kinds(), (std::vector<std::string>{"start", "step"}));
    EXPECT_EQ(sink.Steps(), (std::vector<LONG>{0}));
    EXPECT_TRUE(fade->IsRunning());
    fade->Update(16);
    EXPECT_EQ(sink.Kinds(), (std::vector<std::string>{"start", "step", "step", "end"}));
    EXPECT_EQ(sink.Steps(), (std::vector<LONG>{0, 255}));
    EXPECT_FALSE(fade->IsRunning());
    // A stopped effect reports nothing more.
    fade->Update(16);
    EXPECT_EQ(sink.reports.size(), 4u);
    // An effect is created with one reference, so this single Release deletes it.
    fade->Release();
}

TEST(EvEffect, AFadeOver300MsAt16MsUpdatesEndsInTheUpdateThatFinds304)
{
    CRecordingSink sink;
    auto* fade = new CEvFadeEffect(1, &sink);
    fade->Init(300, 0, 255);
    EXPECT_TRUE(fade->IsRising());
    int updates = 0;
    // The bound of 100 makes a fade that does not end fail the count below instead of hanging the
    // run.
    while (fade->IsRunning() && updates < 100) {
        fade->Update(16);
        ++updates;
    }
    // 255 * 16 / 300 = 13.6 rounds to 14; 255 * 32 / 300 = 27.2 to 27; the
    // 20th update starts at 304 ms and ends the fade.
    const std::vector<LONG> steps = sink.Steps();
    // Fatal, because the lines below index up to steps[19].
    ASSERT_EQ(updates, 20);
    ASSERT_EQ(steps.size(), 20u);
    EXPECT_EQ(steps[0], 0);
    EXPECT_EQ(steps[1], 14);
    EXPECT_EQ(steps[2], 27);
    EXPECT_EQ(steps[18], 245);  // 288 ms: 244.8
    EXPECT_EQ(steps[19], 255);
    EXPECT_EQ(sink.reports.back().what, "end");
    // Twenty updates of 16 ms would make 320, but the update that ends the fade adds no time: 19 *
    // 16 = 304.
    EXPECT_EQ(fade->GetElapsed(), 304);
    fade->Release();
}

TEST(EvEffect, AFlashTogglesAtTheFirstUpdateAtLeastAnIntervalAfterTheLast)
{
    CRecordingSink sink;
    auto* flash = new CEvFlashEffect(3, &sink);
    // Lasts 1000 ms with an interval of 300.
    flash->Init(1000, 300, TRUE, TRUE);
    // Updates of 16 ms: elapsed 0, 16, ..., 304 is the first at 300 or more.
    std::vector<LONG> toggledAt;
    // No state seen yet; it keeps the first report from counting as a toggle.
    LONG last = -1;
    for (int i = 0; i < 100 && flash->IsRunning(); ++i) {
        // Read before the update, which moves the elapsed time on.
        const LONG at = flash->GetElapsed();
        flash->Update(16);
        const LONG state = sink.Steps().back();
        if (last != -1 && state != last) toggledAt.push_back(at);
        last = state;
    }
    EXPECT_EQ(sink.Steps().front(), 1);
    // At least three, since the end may add one: the state goes 1, 0, 1, 0 and the final 1 differs
    // from the last 0.
    ASSERT_GE(toggledAt.size(), 3u);
    EXPECT_EQ(toggledAt[0], 304);
    EXPECT_EQ(toggledAt[1], 608);
    EXPECT_EQ(toggledAt[2], 912);
    // The end shows the final state.
    EXPECT_FALSE(flash->IsRunning());
    EXPECT_EQ(sink.Steps().back(), 1);
    flash->Release();
}

TEST(EvEffect, AShakeSwingsOutAndBackAndEndsAtItsOrigin)
{
    CRecordingSink sink;
    auto* shake = new CEvShakeEffect(4, &sink);
    // 100 ms with a swing every 30 ms, around (50, 60), by 10 in x and 0 in y. So x is 50 until 30
    // ms, then 60, 40, 60, and 50 again at the end.
    shake->Init(100, 30, 50, 60, 10, 0);
    std::vector<std::pair<LONG, LONG>> at;  // (elapsed, x) per update
    while (shake->IsRunning()) {
        const LONG elapsed = shake->GetElapsed();
        shake->Update(10);
        // In the last update this is the "end" report, which already has the origin.
        at.push_back({elapsed, sink.reports.back().x});
    }
    const std::vector<std::pair<LONG, LONG>> expected = {{0, 50},  {10, 50}, {20, 50}, {30, 60}, {40, 60}, {50, 60},
                                                         {60, 40}, {70, 40}, {80, 40}, {90, 60}, {100, 50}};
    EXPECT_EQ(at, expected);
    EXPECT_EQ(sink.reports.back().what, "end");
    EXPECT_EQ(sink.reports.back().y, 60);
    shake->Release();
}

TEST(EvEffect, ASlideMovesInProportionAndEndsAtTheTarget)
{
    CRecordingSink sink;
    auto* slide = new CEvSlideEffect(14, &sink);
    slide->Init(100, 0, -112, 200, 0);
    // The updates find 0, 50 and 100 ms elapsed: the start, half way at (100, -56), and the
    // target.
    for (int i = 0; i < 3; ++i) slide->Update(50);
    std::vector<std::pair<LONG, LONG>> seen;
    for (const auto& r : sink.reports)
        if (r.what == "step") seen.push_back({r.x, r.y});
    EXPECT_EQ(seen, (std::vector<std::pair<LONG, LONG>>{{0, -112}, {100, -56}, {200, 0}}));
    EXPECT_FALSE(slide->IsRunning());
    slide->Release();
}

TEST(EvEffect, AnEndlessFlashEndsOnlyWhenStoppedAndThenWithoutAnEnd)
{
    CRecordingSink sink;
    auto* marker = new CEvFlashEffect(16, &sink);
    marker->Init(-1, 500, TRUE, TRUE);
    // 100 seconds in all, far past the interval, so a duration of -1 is seen not to run out.
    for (int i = 0; i < 1000; ++i) marker->Update(100);
    EXPECT_TRUE(marker->IsRunning());
    EXPECT_EQ(sink.reports.size(), 1001u);  // the start and a step each
    marker->SetRunning(FALSE);
    marker->Update(100);
    EXPECT_FALSE(marker->IsRunning());
    EXPECT_EQ(sink.reports.size(), 1001u);
    for (const auto& r : sink.reports) EXPECT_NE(r.what, "end");
    marker->Release();
}

TEST(EvEffect, AnEffectLivesUntilItsLastReferenceGoes)
{
    bool deleted = false;
    auto* wait = new CWatchedWait(&deleted);
    wait->Init(50);
    EXPECT_EQ(wait->GetRefCount(), 1);
    wait->AddRef();
    EXPECT_EQ(wait->GetRefCount(), 2);
    wait->Release();
    EXPECT_FALSE(deleted);
    // Without a sink it still runs its time.
    wait->Update(30);
    wait->Update(30);
    EXPECT_TRUE(wait->IsRunning());
    // The earlier updates found 0 and 30 ms elapsed; this one finds 60, past the 50 of Init, and
    // ends the wait.
    wait->Update(30);
    EXPECT_FALSE(wait->IsRunning());
    EXPECT_EQ(wait->GetKey(), 5);
    wait->Release();
    EXPECT_TRUE(deleted);
}

}  // namespace
