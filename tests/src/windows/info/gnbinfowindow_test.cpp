// The ranking board opened by the contest push (109/50) from the test game
// server through the command routing: which phases show points, the shares
// and the verdict, the allies' widening of a side's header, the top scorers,
// the window's width, the detail tips and the button that ends the command.
#include "windows/info/gnbinfowindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../../game/lists/wire_message.h"
#include "../../ui/command_window_fixture.h"
#include "game/routing/commandrouting.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/worldtips.h"
#include "draw2d/gauges.h"
#include "ui/itemparts.h"
#include "windows/info/infowindows.h"

namespace {

constexpr int kGnbInfoWindow = CGNBInfoWindow::WINDOW_ID;

struct SPhase {
    DWORD a[3], b[3];
    DWORD scorer = 0, score = 0;
    BYTE icon = 0;
    std::string name;
};

struct SContest {
    BYTE nationA = 1, nationB = 2;
    std::vector<BYTE> alliesA, alliesB;
    BYTE phaseCount = 0, phaseState = 0, flags = 0;
    std::vector<SPhase> phases;  // the blocks the message carries
    BYTE share = 50;
};

std::vector<BYTE> ContestMessage(const SContest& c)
{
    Wire w;
    w.U8(109).U8(50).U16(7);
    w.U8(c.nationA).U8(unsigned(c.alliesA.size()));
    for (BYTE a : c.alliesA) w.U8(a);
    w.U8(c.nationB).U8(unsigned(c.alliesB.size()));
    for (BYTE a : c.alliesB) w.U8(a);
    w.U16(300).U8(4).U8(5).U8(c.phaseCount).U8(c.phaseState).U8(c.flags).U8(0);
    for (const SPhase& p : c.phases) {
        for (int j = 0; j < 3; ++j) w.U32(p.a[j]).U32(p.b[j]);
        w.U32(p.scorer).U32(p.score).U8(p.icon).Text(p.name);
    }
    w.U8(c.share);
    w.U16(1000).U16(2000).U16(3000).U16(4000);
    for (std::size_t i = 0; i < c.alliesA.size(); ++i) w.U16(100).U16(200);
    for (std::size_t i = 0; i < c.alliesB.size(); ++i) w.U16(300).U16(400);
    return w.b;
}

class GnbInfoWindowTest : public uitest::CommandWindowTest {
protected:
    class Sink : public ISocketNotifySink {
    public:
        IGameNotifyHandler* handler = nullptr;
        void OnSocketNotify(const SGameNotice& notice) override
        {
            if (handler && notice.category == 109) handler->OnGameNotice(notice);
        }
    };

    void SetUp() override
    {
        CommandWindowTest::SetUp();
        if (HasFatalFailure()) return;
        static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages(
            {12,  13,  15,  16,  17,  18,  749, 750, 752, 753, 755, 791, 876, 880, 881, 882,
             883, 884, 885, 886, 887, 888, 889, 890, 891, 892, 893, 894, 897, 898, 901});
        CDataContext::Current().SetGameMessageMap(0, messages);
        Factory([&](CCommandWindowFactory& f) { RegisterInfoWindows(f, &core_); });
        sink_.handler = &routing_;
        sock_.SetNotifySink(&sink_);
    }
    void TearDown() override
    {
        sock_.SetNotifySink(nullptr);
        CommandWindowTest::TearDown();
    }
    CGNBInfoWindow* Push(const SContest& contest)
    {
        EXPECT_TRUE(server_.Push({ContestMessage(contest)}));
        EXPECT_TRUE(PollUntil([&] {
            windows_.Update();
            return Window<CGNBInfoWindow>(kGnbInfoWindow) != nullptr;
        }));
        return Window<CGNBInfoWindow>(kGnbInfoWindow);
    }
    void CloseBoard()
    {
        controller_.EndCommand();
        windows_.Update();
    }
    static std::vector<uitest::SDrawn> Client(CGNBInfoWindow* window)
    {
        return uitest::ReadDrawList(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT));
    }
    // The texts of a row at y, left to right.
    static std::vector<std::u16string> RowTexts(const std::vector<uitest::SDrawn>& drawn, LONG y)
    {
        std::vector<std::u16string> out;
        for (const auto& d : drawn)
            if (!d.text.empty() && d.rect.top == y) out.push_back(d.text);
        return out;
    }
    static std::u16string Points(int value)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%5d", value);
        return std::u16string(text, text + std::strlen(text));
    }

    CCommandRouting routing_{controller_, &core_};
    Sink sink_;
};

const SPhase kPhase0{{1, 2, 3}, {4, 0, 1}, 0, 0, 0, ""};              // points 14 and 7
const SPhase kPhase1{{0, 0, 10}, {5, 5, 5}, 0, 0, 0, ""};             // points 30 and 30
const SPhase kPhaseHuge{{0, 0, 0x2AAAAAAA}, {4, 0, 1}, 0, 0, 0, ""};  // points 2147483646 and 7

TEST_F(GnbInfoWindowTest, PhasesShowPointsOnlyOnceKnown)
{
    struct SCase {
        BYTE count, state;
        std::vector<SPhase> blocks;
        // The texts of the total row and phase rows 0, 1, 2 after their caption.
        std::vector<std::u16string> total, rows[3];
    };
    const std::u16string none = u"15:0/0";
    const SCase cases[] = {
        {1, 1, {kPhase0}, {Points(14), Points(7)}, {{Points(14), Points(7)}, {none, none}, {none, none}}},
        {1,
         2,
         {kPhase0, kPhase1},
         {Points(44), Points(37)},
         {{Points(14), Points(7)}, {Points(30), Points(30)}, {none, none}}},
        {0, 0, {}, {none, none}, {{none, none}, {none, none}, {none, none}}},
        // Points near the largest number in two phases: the total holds at
        // the largest.
        {1,
         2,
         {kPhaseHuge, kPhaseHuge},
         {Points(2147483647), Points(14)},
         {{Points(2147483646), Points(7)}, {Points(2147483646), Points(7)}, {none, none}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(int(c.count) * 10 + c.state);
        SContest contest;
        contest.phaseCount = c.count;
        contest.phaseState = c.state;
        contest.phases = c.blocks;
        auto* window = Push(contest);
        ASSERT_NE(window, nullptr);
        const auto drawn = Client(window);
        auto afterCaption = [&](LONG y) {
            auto texts = RowTexts(drawn, y);
            if (!texts.empty()) texts.erase(texts.begin());
            return texts;
        };
        EXPECT_EQ(afterCaption(254), c.total);
        for (int p = 0; p < 3; ++p) EXPECT_EQ(afterCaption(282 + 22 * p), c.rows[p]) << "phase " << p;
        // No count anywhere: both shares read 18.
        const std::vector<std::u16string> shares = RowTexts(drawn, 142);
        const bool noCounts = c.blocks.empty();
        EXPECT_EQ(std::count(shares.begin(), shares.end(), std::u16string(u"18:0/0")), noCounts ? 2 : 0);
        CloseBoard();
    }
}

TEST_F(GnbInfoWindowTest, VerdictFollowsShareAndState)
{
    struct SCase {
        BYTE share, state;
        int message;
    };
    const SCase cases[] = {{50, 1, 889}, {50, 3, 894}, {85, 1, 885}, {15, 1, 885}, {70, 3, 892}, {30, 1, 887}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(int(c.share) * 10 + c.state);
        SContest contest;
        contest.phaseCount = 1;
        contest.phaseState = c.state;
        // From state 2 the message carries phase 1 as well.
        contest.phases = c.state >= 2 ? std::vector<SPhase>{kPhase0, kPhase1} : std::vector<SPhase>{kPhase0};
        contest.share = c.share;
        auto* window = Push(contest);
        ASSERT_NE(window, nullptr);
        const auto verdict = RowTexts(Client(window), 120);
        ASSERT_EQ(verdict.size(), 1u);
        EXPECT_EQ(uitest::NumberedMessageId(verdict[0]), c.message);
        // The share row: message 17 with each side's share.
        const auto shares = RowTexts(Client(window), 142);
        ASSERT_EQ(shares.size(), 3u);
        EXPECT_EQ(shares[1],
                  u"17:" + std::u16string(1, u'0' + c.share / 10) + std::u16string(1, u'0' + c.share % 10) + u"/0");
        CloseBoard();
    }
}

TEST_F(GnbInfoWindowTest, FourAlliesWidenTheHeaderAndTheWindowFitsTheColumns)
{
    auto headerWidth = [&](std::vector<BYTE> allies) {
        SContest contest;
        contest.alliesA = allies;
        auto* window = Push(contest);
        EXPECT_NE(window, nullptr);
        if (!window) return LONG(0);
        LONG width = 0;
        int flags = 0;
        for (const auto& d : Client(window)) {
            if (d.graphic == 386 && d.rect.left == 16 && d.rect.top == 16) width = d.rect.right - d.rect.left;
            if (d.rect.top == 18 && d.graphic >= 0 && d.stillGroup < 0) ++flags;
        }
        // Side A's flag and its allies', side B's flag.
        EXPECT_EQ(flags, 2 + int(allies.size()));
        // W = Z + X + 316, with the widths of the image font.
        auto m = [](DWORD id) { return MeasureTextWidth(FormatGameMessage(id)); };
        const int x = std::max({m(882), m(883), m(884)});
        const int l = std::max(m(881), m(791)), p = std::max(m(16), x);
        const int z = std::max({MeasureTextWidth(window->VerdictText().GetString()), l + 194, p + 194});
        EXPECT_EQ(window->GetWidth(), z + x + 316);
        RECT frame{};
        window->GetWindowRect(&frame);
        EXPECT_EQ(frame.right - frame.left, z + x + 316);
        CloseBoard();
        return width;
    };
    const LONG alone = headerWidth({});
    const LONG allied = headerWidth({3, 4, 5, 6});
    EXPECT_EQ(allied - alone, 102 + MeasureTextWidth(FormatGameMessage(12)) + MeasureTextWidth(FormatGameMessage(13)));
}

TEST_F(GnbInfoWindowTest, OnlyPhasesWithAScorerFillTheirList)
{
    SContest contest;
    contest.phaseCount = 2;
    contest.phaseState = 1;
    SPhase first = kPhase0, second = kPhase1;
    first.scorer = 0;
    second.scorer = 77;
    second.score = 950;
    second.icon = 3;
    second.name = "Ana";
    contest.phases = {first, second};
    auto* window = Push(contest);
    ASSERT_NE(window, nullptr);
    std::vector<int> scorerStills;
    std::vector<std::u16string> names;
    for (const auto& d : Client(window)) {
        if (d.stillGroup == 99) scorerStills.push_back(d.stillNumber);
        if (d.text == u"Ana") names.push_back(d.text);
    }
    EXPECT_EQ(scorerStills, std::vector<int>{504});
    EXPECT_EQ(names.size(), 1u);
    EXPECT_TRUE(uitest::ShowsMessage(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), 897));
}

TEST_F(GnbInfoWindowTest, RowTipsCarryTheSideOrThePhaseCounts)
{
    CDetailInfoManager manager;
    SContest contest;
    contest.alliesA = {9};
    contest.phaseCount = 1;
    contest.phaseState = 2;
    contest.phases = {kPhase0, kPhase1};
    auto* window = Push(contest);
    ASSERT_NE(window, nullptr);
    const RECT anchor{10, 10, 60, 30};

    window->OpenRowTip(CGNBInfoWindow::USER_TOTAL_A, anchor);
    const auto* sideTip = dynamic_cast<const CDetailInfoOf<SGnbTipData>*>(manager.GetTip());
    ASSERT_NE(sideTip, nullptr);
    const SGnbTipData* side = &sideTip->GetData();
    ASSERT_EQ(side->elements.size(), 2u);
    EXPECT_EQ(side->elements[0].nationId, 1);
    EXPECT_EQ(side->elements[0].valueA, 1000);
    EXPECT_EQ(side->elements[1].nationId, 9);
    EXPECT_EQ(side->elements[1].valueB, 200);

    window->OpenRowTip(CGNBInfoWindow::USER_PHASE_FIRST + 1, anchor);
    const auto* phaseTip = dynamic_cast<const CDetailInfoOf<SGnbPhaseTipData>*>(manager.GetTip());
    ASSERT_NE(phaseTip, nullptr);
    const SGnbPhaseTipData* phase = &phaseTip->GetData();
    EXPECT_EQ(phase->currentPhase, 1);
    EXPECT_EQ(std::vector<LONG>(phase->valuesA, phase->valuesA + 3), (std::vector<LONG>{0, 0, 10}));
    EXPECT_EQ(std::vector<LONG>(phase->valuesB, phase->valuesB + 3), (std::vector<LONG>{5, 5, 5}));

    window->OpenRowTip(CGNBInfoWindow::USER_PHASE_TOTAL, anchor);
    phaseTip = dynamic_cast<const CDetailInfoOf<SGnbPhaseTipData>*>(manager.GetTip());
    ASSERT_NE(phaseTip, nullptr);
    phase = &phaseTip->GetData();
    EXPECT_EQ(std::vector<LONG>(phase->valuesA, phase->valuesA + 3), (std::vector<LONG>{1, 2, 13}));
    EXPECT_EQ(std::vector<LONG>(phase->valuesB, phase->valuesB + 3), (std::vector<LONG>{9, 5, 6}));

    // Counts that add past the largest number hold at the largest.
    CloseBoard();
    const SPhase most{{0x7FFFFFFF, 0, 0}, {4, 0, 1}, 0, 0, 0, ""};
    contest.phases = {most, most};
    window = Push(contest);
    ASSERT_NE(window, nullptr);
    window->OpenRowTip(CGNBInfoWindow::USER_PHASE_TOTAL, anchor);
    phaseTip = dynamic_cast<const CDetailInfoOf<SGnbPhaseTipData>*>(manager.GetTip());
    ASSERT_NE(phaseTip, nullptr);
    phase = &phaseTip->GetData();
    EXPECT_EQ(std::vector<LONG>(phase->valuesA, phase->valuesA + 3), (std::vector<LONG>{2147483647, 0, 0}));
    EXPECT_EQ(std::vector<LONG>(phase->valuesB, phase->valuesB + 3), (std::vector<LONG>{8, 0, 2}));
}

TEST_F(GnbInfoWindowTest, ButtonEndsTheCommand)
{
    auto* window = Push(SContest{});
    ASSERT_NE(window, nullptr);
    window->OnCommand(CGNBInfoWindow::ID_CLOSE, 0, 0);
    windows_.Update();
    EXPECT_EQ(Window<CGNBInfoWindow>(kGnbInfoWindow), nullptr);
}

TEST_F(GnbInfoWindowTest, RateBarShowsEachSidesShareInItsColourOnOpenGL)
{
    SContest contest;
    contest.share = 30;
    auto* window = Push(contest);
    ASSERT_NE(window, nullptr);
    const CRyDrawLink* list = window->GetDrawLink(CRyBaseWindow::LIST_CLIENT);
    const CRyRateBar* bar = nullptr;
    for (CDrawPrimitive* p = list->First(); p && !bar; p = list->Next(p)) bar = dynamic_cast<const CRyRateBar*>(p);
    ASSERT_NE(bar, nullptr);
    const RECT rect = bar->GetRect();
    ASSERT_EQ(rect.right - rect.left, CGNBInfoWindow::kRateBarWidth);
    ASSERT_EQ(rect.bottom - rect.top, 4);
    const d3d9test::Pixels p = DrawWindowFrames(2, "windows_gnb_rate_bar");
    POINT at{rect.left, rect.top + 2};
    window->ClientToScreen(&at);
    // The fill sprite tinted by the side's colour: side A over its 30 %
    // (55 pixels), side B over the rest (read away from the blended edges).
    const std::uint32_t fill = datagen::SpriteColour(0, CGaugeTile::kFill);
    const auto tinted = [&](D3DCOLOR colour) {
        std::uint32_t out = 0;
        for (int shift : {0, 8, 16}) out |= (((fill >> shift) & 0xFF) * ((colour >> shift) & 0xFF) / 0xFF) << shift;
        return out;
    };
    const auto near = [](std::uint32_t a, std::uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 3) return false;
        return true;
    };
    const int split = CGNBInfoWindow::kRateBarWidth * 30 / 100;
    for (int x : {split / 3, split / 2, split - 18}) {
        const std::uint32_t got = p.at(UINT(at.x + x), UINT(at.y)) & 0xFFFFFF;
        EXPECT_TRUE(near(got, tinted(CGNBInfoWindow::kShareA))) << x << " " << std::hex << got;
    }
    for (int x : {split + 18, 120, CGNBInfoWindow::kRateBarWidth - 24}) {
        const std::uint32_t got = p.at(UINT(at.x + x), UINT(at.y)) & 0xFFFFFF;
        EXPECT_TRUE(near(got, tinted(CGNBInfoWindow::kShareB))) << x << " " << std::hex << got;
    }
}

}  // namespace
