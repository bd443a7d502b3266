/*
 * Checks the free functions and small value types behind the services: region lookup by code page,
 * clamped percentages, account dates, version texts, module paths, display modes, scene music and
 * the event HUD. Nearly all the tests walk a table of inputs and expected results and print the
 * failing row. The region and date tests own a CDataContext and set its code page or server date
 * first, because the functions under test take that state from the current context and not from
 * their arguments. The rest depend only on the values they are given or on the running module's
 * folder.
 */
#include "app/services/services.h"
#include "data/datacontext.h"
#include "data/accountinfo.h"

#include <gtest/gtest.h>

#include "win32/codepage.h"

// Code pages without a region of their own, here 1252 and 65001, share the last region, index 4,
// and its product code.
TEST(Regions, CodePageGivesRegionProductAndPages)
{
    const struct {
        UINT codePage;
        int region;
        DWORD product;
    } cases[] = {
        {932, 0, 501301}, {949, 1, 503861}, {950, 2, 502581}, {936, 3, 506431}, {1252, 4, 1000504}, {65001, 4, 1000504},
    };
    // The calls without an argument, GetRegionIndex() and Is936(), follow the code page set on
    // this object, so it has to live through the whole loop.
    CDataContext context;
    for (const auto& c : cases) {
        EXPECT_EQ(GetRegionIndex(c.codePage), c.region) << c.codePage;
        EXPECT_EQ(GetProductCode(c.codePage), c.product) << c.codePage;
        context.SetCodePage(c.codePage);
        EXPECT_EQ(GetRegionIndex(), c.region);
        EXPECT_EQ(Is936(), c.codePage == 936 ? TRUE : FALSE);
        // Is936() and IsNot936() must disagree for whichever page is set, so a change to one has
        // to be matched in the other.
        EXPECT_NE(Is936(), IsNot936());
        EXPECT_STREQ(GetRegionalPageAddress(RegionalPage::Account),
                     GetRegionalPageAddress(RegionalPage::Account, c.region));
    }
    // Code page 0 means that none is chosen: GetAppCodePage() then answers with the system's ANSI
    // page from GetACP().
    context.SetCodePage(0);
    EXPECT_EQ(GetAppCodePage(), GetACP());
    EXPECT_STRNE(GetRegionalPageAddress(RegionalPage::Information, 0),
                 GetRegionalPageAddress(RegionalPage::Information, 1));
    // A region index outside the table, 99 here, gets the address of region 4 instead of reading
    // past the end.
    EXPECT_STREQ(GetRegionalPageAddress(RegionalPage::Play, 99), GetRegionalPageAddress(RegionalPage::Play, 4));
}

// Results stay within 0 to 1000, or 0 to 250 for PercentOf250 and 0 to 100 for RatioPercent. For
// example 900 plus 20 percent is 1080 and gives 1000, 60 percent of 500 is 300 and gives 250, and
// 3 of 2 is 150 percent and gives 100. Fractions are cut off, so 1 of 3 gives 33, and a zero
// divisor gives 0.
TEST(Percentages, ClampToTheirLimits)
{
    const struct {
        // The functions share one signature, so a single table can drive them all through this
        // pointer. The product 2000000000 * 100 does not fit 32 bits and needs a wider type inside
        // the function.
        int (*op)(int, int);
        int a, p, expected;
    } cases[] = {
        {PercentAbove, 100, 20, 120},  {PercentAbove, 900, 20, 1000},
        {PercentAbove, 100, -150, 0},  {PercentAbove, 2000000000, 100, 1000},  // no wrap in the product
        {PercentBelow, 200, 30, 140},  {PercentBelow, 200, 150, 0},
        {PercentBelow, 2000, 0, 1000}, {PercentOf, 500, 50, 250},
        {PercentOf, 5000, 50, 1000},   {PercentOf, -5, 50, 0},
        {PercentOf250, 500, 40, 200},  {PercentOf250, 500, 60, 250},
        {RatioPercent, 1, 3, 33},      {RatioPercent, 3, 2, 100},
        {RatioPercent, -1, 2, 0},      {RatioPercent, 5, 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.op(c.a, c.p), c.expected) << c.a << " " << c.p;
    EXPECT_EQ(MaxInt(-3, 2), 2);
    EXPECT_EQ(MinInt(-3, 2), -3);
}

// The status compares the record's day with the server's day and with the day after it. From
// 2008/2/28 the next day is Feb 29, so March 1 is already LATER, while in 2007 the same pair is
// TOMORROW. The dates 2999/12/31 and 1900/1/1 are markers with a status of their own and do not
// count as a far future or a past day.
TEST(AccountDates, StatusAgainstTheServersDay)
{
    const struct {
        int server[3];
        int record[3];
        int status;
    } cases[] = {
        {{2008, 2, 28}, {2008, 3, 1}, ACCOUNT_DATE_LATER},  // leap year: Feb 29 comes first
        {{2008, 2, 28}, {2008, 2, 29}, ACCOUNT_DATE_TOMORROW},
        {{2008, 2, 29}, {2008, 3, 1}, ACCOUNT_DATE_TOMORROW},
        {{2007, 2, 28}, {2007, 3, 1}, ACCOUNT_DATE_TOMORROW},
        {{1900, 2, 28}, {1900, 3, 1}, ACCOUNT_DATE_TOMORROW},  // century, not leap
        {{2000, 2, 28}, {2000, 3, 1}, ACCOUNT_DATE_LATER},     // 400-year leap
        {{2008, 4, 30}, {2008, 5, 1}, ACCOUNT_DATE_TOMORROW},
        {{2008, 4, 30}, {2008, 4, 31}, ACCOUNT_DATE_LATER},  // no April 31: the next day is May 1
        {{2008, 12, 31}, {2009, 1, 1}, ACCOUNT_DATE_TOMORROW},
        {{2008, 12, 31}, {2009, 1, 2}, ACCOUNT_DATE_LATER},
        {{2008, 6, 15}, {2008, 6, 15}, ACCOUNT_DATE_TODAY},
        {{2008, 6, 15}, {2008, 6, 14}, ACCOUNT_DATE_PAST},
        {{2008, 6, 15}, {2007, 12, 31}, ACCOUNT_DATE_PAST},
        {{2008, 6, 15}, {2008, 7, 1}, ACCOUNT_DATE_LATER},
        {{2008, 6, 15}, {2999, 12, 31}, ACCOUNT_DATE_NO_END},
        {{2008, 6, 15}, {1900, 1, 1}, ACCOUNT_DATE_NOT_SET},
    };
    CDataContext context;
    for (const auto& c : cases) {
        // The server stands at 12:00:00 and the record at 23:59:59, yet equal dates give TODAY and
        // June 14 against June 15 gives PAST: the time of day takes no part in the status.
        context.SetServerDate({c.server[0], c.server[1], c.server[2], 12, 0, 0});
        CAccountInfo info;
        info.SetDate(c.record[0], c.record[1], c.record[2], 23, 59, 59);
        EXPECT_EQ(info.GetDateStatus(), c.status) << c.server[0] << "/" << c.server[1] << "/" << c.server[2] << " vs "
                                                  << c.record[0] << "/" << c.record[1] << "/" << c.record[2];
    }
    EXPECT_EQ(CAccountInfo(1).GetDateStatus(), ACCOUNT_DATE_NOT_SET);  // never set
    EXPECT_EQ(DaysInMonth(2008, 2), 29);
    // 2100 divides by 100 but not by 400, so its February has 28 days.
    EXPECT_EQ(DaysInMonth(2100, 2), 28);
    // A month outside 1 to 12 has 0 days, which callers can use as a validity check.
    EXPECT_EQ(DaysInMonth(2008, 13), 0);
}

TEST(AccountDates, ServerDateAndFormatting)
{
    CDataContext context;
    context.SetServerDate({2009, 3, 4, 5, 6, 7});
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    GetServerDate(&y, &mo, &d, &h, &mi, &s);
    EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s}), (std::vector<int>{2009, 3, 4, 5, 6, 7}));
    // Null pointers are skipped, so a caller may ask for just the parts it wants.
    GetServerDate(nullptr, &mo, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(mo, 3);

    CAccountInfo info(1);
    EXPECT_EQ(info.m_nKind, 1);
    EXPECT_STREQ(info.FormatDate().GetString(), "----/--/--");
    info.SetDate(2999, 12, 31, 0, 0, 0);
    // The no-end date is printed with the same dashes as a date that was never set, so the text
    // alone cannot tell the two apart.
    EXPECT_STREQ(info.FormatDate().GetString(), "----/--/--");
    info.SetDate(2009, 3, 14, 0, 0, 0);
    // Month and day are padded with a space to two places, not with a zero, which keeps the width
    // at ten characters.
    EXPECT_STREQ(info.FormatDate().GetString(), "2009/ 3/14");
    info.SetValues(5, 6);
    info.m_strText = "notice";
    // The copy has to carry the rate values, the date and the text, since records are put into
    // arrays by value.
    const CAccountInfo copy = info;
    EXPECT_EQ(copy.m_nRateQuotient, 5);
    EXPECT_EQ(copy.m_nRateRemainder, 6);
    EXPECT_EQ(copy.m_nDay, 14);
    EXPECT_STREQ(copy.m_strText.GetString(), "notice");
}

// Record ids are 10000 plus the index, so 3 gives 10003, and the main version has the fixed id
// 10100.
TEST(VersionSetting, IdsAndFormatting)
{
    EXPECT_EQ(CRyOVersionSetting::GetVersionRecordId(3), 10003u);
    EXPECT_EQ(CRyOVersionSetting::GetMainVersionRecordId(), 10100u);
    // A version packs three parts as major * 1000000 + minor * 1000 + rest. The text shows the
    // major part and the minor part in three digits and drops the rest: 12345678 becomes 12.345
    // and 999 becomes 0.000. The largest DWORD must not turn negative.
    const struct {
        DWORD version;
        const char* text;
    } cases[] = {{0, "0.000"}, {1002003, "1.002"}, {12345678, "12.345"}, {999, "0.000"}, {4294967295u, "4294.967"}};
    for (const auto& c : cases) EXPECT_EQ(CRyOVersionSetting::FormatVersion(c.version), CString(c.text)) << c.text;
}

TEST(ModulePaths, FolderKeepsItsBackslashAndSubfoldersGetOne)
{
    const CStringA folder = GetModuleFolder();
    // This must stop the test on an empty folder, because the next check indexes the last
    // character at length - 1.
    ASSERT_GT(folder.GetLength(), 0);
    EXPECT_EQ(folder[folder.GetLength() - 1], '\\');
    // The folder already ends in a backslash, so a file name is simply appended. A subfolder gets
    // a backslash only if it lacks one, and an empty subfolder adds nothing, which avoids doubled
    // separators.
    EXPECT_EQ(MakeModulePath("RyOnline.id"), folder + "RyOnline.id");
    EXPECT_EQ(MakeModulePath("a.bin", "0000"), folder + "0000\\a.bin");
    EXPECT_EQ(MakeModulePath("a.bin", "0000\\"), folder + "0000\\a.bin");
    EXPECT_EQ(MakeModulePath("a.bin", ""), folder + "a.bin");
}

// A windowed wish takes the exact windowed match, then the first windowed entry, and turns to
// full-screen entries only when the fallback is allowed. A full-screen wish takes its match or
// else entry 0, even if that entry is windowed and no fallback is allowed.
TEST(DisplayModes, SelectionPerWantedModeAndFallback)
{
    // The last entry has the wanted size but 23 instead of 22 in its third field, so it must not
    // count as a match.
    const SDisplayModeEntry fs800{800, 600, 22, FALSE}, fs1024{1024, 768, 22, FALSE}, win800{800, 600, 22, TRUE},
        win1024{1024, 768, 22, TRUE}, fs1024x16{1024, 768, 23, FALSE};
    const struct {
        std::vector<SDisplayModeEntry> modes;
        SWantedDisplayMode wanted;
        BOOL fallback;
        // Index into modes, or -1 when nothing can be chosen. Callers have to test for -1 before
        // they index the list.
        int expected;
    } cases[] = {
        {{}, {800, 600, 22, TRUE}, TRUE, -1},
        {{fs800, win800, win1024}, {1024, 768, 22, TRUE}, FALSE, 2},  // windowed match
        {{fs800, fs1024, win800}, {1024, 768, 22, FALSE}, FALSE, 1},  // full-screen match
        {{fs1024, win800}, {1024, 768, 22, TRUE}, FALSE, 1},          // first windowed entry
        {{fs800, fs1024}, {1024, 768, 22, TRUE}, FALSE, -1},          // no windowed entry, no fallback
        {{fs800, fs1024}, {1024, 768, 22, TRUE}, TRUE, 1},            // the matching full-screen entry
        {{fs800, fs1024x16}, {1024, 768, 22, TRUE}, TRUE, 0},         // else the first entry
        {{win800, fs800}, {1024, 768, 22, FALSE}, FALSE, 0},          // full screen: the first entry
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(SelectDisplayMode(cases[i].modes, cases[i].wanted, cases[i].fallback), cases[i].expected) << i;
}

TEST(DisplayModes, FramePlacementOnAModeChange)
{
    EXPECT_EQ(GetDisplayModeChange(TRUE, TRUE), DisplayModeChange::WindowedToWindowed);
    EXPECT_EQ(GetDisplayModeChange(TRUE, FALSE), DisplayModeChange::WindowedToFullScreen);
    EXPECT_EQ(GetDisplayModeChange(FALSE, TRUE), DisplayModeChange::FullScreenToWindowed);
    EXPECT_EQ(GetDisplayModeChange(FALSE, FALSE), DisplayModeChange::FullScreenToFullScreen);

    // The placed frame is the client size plus the extra size: 800 + 8 = 808 wide and 600 + 27 =
    // 627 high. Only its corner is limited, to 32 px before the right and bottom edges of the work
    // area: 1280 - 32 = 1248 and 1000 - 32 = 968. The rest of the frame may reach beyond the work
    // area.
    const RECT work{0, 0, 1280, 1000};
    const struct {
        RECT frame;
        RECT placed;
    } places[] = {
        {{100, 50, 500, 400}, {100, 50, 100 + 808, 50 + 627}},          // stays
        {{1270, 990, 1300, 1100}, {1248, 968, 1248 + 808, 968 + 627}},  // pulled 32 px inside
        {{-50, -20, 100, 100}, {-50, -20, -50 + 808, -20 + 627}},       // left and top are not clamped
    };
    for (const auto& c : places) {
        const RECT r = PlaceWindowedFrame(c.frame, work, 800, 600, 8, 27);
        // RECT has no equality operator, so the four sides are compared as vectors, which also
        // print readably on failure.
        EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<LONG>{c.placed.left, c.placed.top, c.placed.right, c.placed.bottom}));
    }
    // Half of 627 is cut to 313, hence top 512 - 313 = 199. On 640 x 480 the centre would give 320
    // - 404 = -84, and the corner is held at 0 so that the title bar stays reachable.
    const struct {
        RECT frame;
        RECT centred;
    } centres[] = {
        {{0, 0, 1280, 1024}, {236, 199, 236 + 808, 199 + 627}},  // 640 - 404, 512 - 313
        {{0, 0, 640, 480}, {0, 0, 808, 627}},                    // not above or left of 0
    };
    for (const auto& c : centres) {
        const RECT r = RecentreWindowedFrame(c.frame, 800, 600, 8, 27);
        EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<LONG>{c.centred.left, c.centred.top, c.centred.right, c.centred.bottom}));
    }
}

TEST(MainSceneMusic, BattleWeatherAndGuards)
{
    using A = SMainSceneMusicAction;
    // The starting point for the cases: main scene current, sea flag set, no battle and no storm.
    // By itself it yields Nothing, so any action comes from the change a case makes.
    SMainSceneMusicState base;
    base.mainSceneCurrent = TRUE;
    base.playerStateFlags = PLAYER_STATE_SEA;
    const struct {
        const char* name;
        void (*change)(SMainSceneMusicState&);
        A::Kind kind;
        int piece;
    } cases[] = {
        {"calm", [](SMainSceneMusicState&) {}, A::Nothing, 0},
        {"no main scene",
         [](SMainSceneMusicState& s) {
             // The guard cases also start a sea battle, which would cross-fade by itself. Getting
             // Nothing therefore shows that the guard is decided before the battle.
             s.mainSceneCurrent = FALSE;
             s.seaBattle = TRUE;
         },
         A::Nothing, 0},
        {"event holds music",
         [](SMainSceneMusicState& s) {
             s.eventHoldsMusic = TRUE;
             s.seaBattle = TRUE;
         },
         A::Nothing, 0},
        {"no state flag",
         [](SMainSceneMusicState& s) {
             s.playerStateFlags = 0x40;
             s.seaBattle = TRUE;
         },
         A::Nothing, 0},
        {"sea battle",
         [](SMainSceneMusicState& s) {
             s.seaBattle = TRUE;
             // The piece for a sea battle comes from the state, 24 here. The flag 0x10 case leaves
             // the field at its default and gets 23.
             s.seaBattleMusic = 24;
         },
         A::CrossFade, 24},
        {"flag 0x10",
         [](SMainSceneMusicState& s) {
             s.playerStateFlags = PLAYER_STATE_MUSIC;
             s.seaBattle = TRUE;
         },
         A::CrossFade, 23},
        {"land battle",
         [](SMainSceneMusicState& s) {
             s.landBattleRunning = TRUE;
             // Weather 4 alone would stop the music, but a running land battle comes first and
             // cross-fades to piece 27.
             s.weatherCondition = 4;
         },
         A::CrossFade, 27},
        {"storm", [](SMainSceneMusicState& s) { s.weatherCondition = 4; }, A::Stop, 0},
        {"heavy storm", [](SMainSceneMusicState& s) { s.weatherCondition = 5; }, A::Stop, 0},
        {"rain", [](SMainSceneMusicState& s) { s.weatherCondition = 3; }, A::Nothing, 0},
    };
    for (const auto& c : cases) {
        SMainSceneMusicState s = base;
        c.change(s);
        const A a = ChooseMainSceneMusic(s);
        EXPECT_EQ(a.kind, c.kind) << c.name;
        EXPECT_EQ(a.piece, c.piece) << c.name;
        // Only a Stop carries a fade time. A CrossFade and Nothing leave it at 0.
        EXPECT_EQ(a.fadeMs, c.kind == A::Stop ? WEATHER_MUSIC_FADE_MS : 0u) << c.name;
    }
}

// Fields 0, 6, 7 and 8 keep the HUD even while a script runs. On the other fields tried, 1 and 9,
// it is blocked only if the event both exists and is running; either one alone is not enough.
TEST(EventHud, BlockedOnlyOffSeaAndPortWhileAScriptRuns)
{
    const struct {
        int field;
        BOOL exists, running, blocked;
    } cases[] = {
        {0, TRUE, TRUE, FALSE}, {6, TRUE, TRUE, FALSE}, {7, TRUE, TRUE, FALSE},  {8, TRUE, TRUE, FALSE},
        {1, TRUE, TRUE, TRUE},  {9, TRUE, TRUE, TRUE},  {1, FALSE, TRUE, FALSE}, {1, TRUE, FALSE, FALSE},
    };
    for (const auto& c : cases) EXPECT_EQ(IsEventBlockingHud(c.field, c.exists, c.running), c.blocked) << c.field;
}
