// The kinds of result notice: their refusals, sizes and what each draws,
// through the factories and the one dispatch of the affairs' notices.
#include <climits>
#include <cmath>
#include <cstring>

#include "draw2d/fontmanager.h"
#include "flow_fixture.h"

namespace {

using flowtest::FlowTest;
using flowtest::kDiscovery;
using flowtest::kFortune;
using flowtest::kItem;

// Expected sizes are taken from the live font manager rather than fixed pixel counts, so the size
// checks hold whatever font metrics the fixture loads. Subtracting the edges gives the extent
// wherever the measured rectangle starts.
SIZE Measured(const WCHAR* text)
{
    RECT r{};
    GetFontManager().MeasureText(text, &r, 0, -1, -1);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// A bazaar record of count entries, repeating four: the plain item 111 of
// 5, the supplies 1400100 of 5, 1400200 of 0 and 1400300 of 7.
std::vector<BYTE> BazaarRecord(LONG count)
{
    // 204 bytes is exactly 140 + 8 * 8: the count sits at byte 8, and eight pairs of item id and
    // quantity, 8 bytes a pair, start at byte 140.
    std::vector<BYTE> record(204, 0);
    // The count is stored unchecked, so a caller can make it disagree with the eight entries
    // present, as the cases with 12, 100 and -1 do.
    std::memcpy(record.data() + 8, &count, 4);
    const LONG entries[4][2] = {{kItem, 5}, {1400100, 5}, {1400200, 0}, {1400300, 7}};
    for (int i = 0; i < 8; ++i) std::memcpy(record.data() + 140 + 8 * i, entries[i % 4], 8);
    return record;
}

// Each factory answers a request it cannot show with null, and callers must expect that. An id of
// 0 is refused here, while a non-zero id without a record is accepted, as the discovery 9999 and
// the fortune 7 show in later tests.
TEST_F(FlowTest, TheKindsRefuseWhatTheyCannotShow)
{
    EXPECT_EQ(flows_.AddSentence(nullptr), nullptr);
    EXPECT_EQ(flows_.AddSentence(u""), nullptr);
    EXPECT_EQ(flows_.AddCenterImage(8), nullptr);
    // UINT(-1) is the largest unsigned value, so the range check has to hold at the far end as
    // well as at 8, just past the highest kind drawn in the centre image test.
    EXPECT_EQ(flows_.AddCenterImage(UINT(-1)), nullptr);
    EXPECT_EQ(flows_.AddQuestGold(0), nullptr);
    EXPECT_EQ(flows_.AddDiscoverGold(0), nullptr);
    EXPECT_EQ(flows_.AddGetGold(nullptr), nullptr);
    EXPECT_EQ(flows_.AddDiscover(0, 100, TRUE), nullptr);
    EXPECT_EQ(flows_.AddItemGet(0, 0, 1), nullptr);
    EXPECT_EQ(flows_.AddItemDB(0, 1), nullptr);
    EXPECT_EQ(flows_.AddLost(0, 0), nullptr);
    EXPECT_EQ(flows_.AddLostItem(0, u"x"), nullptr);
    EXPECT_EQ(flows_.AddDestroyItem(0, u"x"), nullptr);
    EXPECT_EQ(flows_.AddLostTrade(0, 1, u"x"), nullptr);
    EXPECT_EQ(flows_.AddAppropriate(0, 0, 1, 1, u"x"), nullptr);
    EXPECT_EQ(flows_.AddLandBattleResult(0, 0, TRUE), nullptr);
    EXPECT_EQ(flows_.AddLandBattleSupplyResult(0, -3), nullptr);
    // A refused notice hurries nobody.
    CFlowBase* shown = flows_.AddProductFail();
    // Two seconds is well inside the 4.2 s life, so the notice is still up when the empty sentence
    // is refused. Its end time and the count of 1 together show that the refusal left the list
    // untouched.
    flows_.Update(2.0f);
    EXPECT_EQ(flows_.AddSentence(u""), nullptr);
    EXPECT_FLOAT_EQ(shown->GetEndTime(), 4.2f);
    EXPECT_EQ(flows_.GetCount(), 1);
    // The supply type 0 of an item-get needs no item id.
    EXPECT_NE(flows_.AddItemGet(2, 0, 3), nullptr);
}

// The size is a 24 pixel border plus 56 for each column and row. Three entries give 24 + 3 * 56 =
// 192 by 24 + 56 = 80; the fifth entry opens a second row, 24 + 2 * 56 = 136 high, while the width
// stays at four columns, 248. A count of -1 is taken as 0 and leaves the bare border, 24 by 24.
TEST_F(FlowTest, ABazaarShowsAtMostItsEightEntriesInRowsOfFour)
{
    struct Case {
        LONG count;
        int width, height, icons;
        // With three entries the plain item's 5 is not drawn, the first supply's 5 is and the
        // second supply's 0 is not, which leaves {5}. The order follows the entries.
        std::vector<DWORD> quantities;  // of the special kinds above 0 only
    };
    const Case cases[] = {
        {1, 80, 80, 1, {}},
        {3, 192, 80, 3, {5}},
        {4, 248, 80, 4, {5, 7}},
        {5, 248, 136, 5, {5, 7}},
        {8, 248, 136, 8, {5, 7, 5, 7}},
        {12, 248, 136, 8, {5, 7, 5, 7}},  // more than the record holds: its 8
        {-1, 24, 24, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // Attaching again gives the case an empty manager. Without it the notices of earlier cases
        // would still be in the draw list and add to the icons and numbers counted below.
        ASSERT_EQ(flows_.Attach(&scene_), 0);
        const std::vector<BYTE> record = BazaarRecord(c.count);
        CFlowBase* notice = flows_.AddBazaar(record.data(), record.size());
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->GetWidth(), c.width);
        EXPECT_EQ(notice->GetHeight(), c.height);
        // The primitives are read after an update, since that is what brings the draw list up to
        // the notice's current state. One second is past the fade-in and well before the end.
        flows_.Update(1.0f);
        EXPECT_EQ(Stills().size(), size_t(c.icons));
        EXPECT_EQ(Numbers(), c.quantities);
    }
    // A record cut short reads as empty past its end.
    ASSERT_EQ(flows_.Attach(&scene_), 0);
    // Cut to 150 bytes, the record keeps its count and the first entry (bytes 140 to 147) but just
    // two bytes of the second. The width still comes from the count of 5, so it stays at four
    // columns.
    const std::vector<BYTE> record = BazaarRecord(5);
    CFlowBase* shortRecord = flows_.AddBazaar(record.data(), 150);
    ASSERT_NE(shortRecord, nullptr);
    EXPECT_EQ(shortRecord->GetWidth(), 248);
    // With no bytes at all the count itself reads as 0, which gives the same bare border as a
    // negative count.
    EXPECT_EQ(flows_.AddBazaar(nullptr, 0)->GetWidth(), 24);
}

TEST_F(FlowTest, CountsShowAsEachKindAsks)
{
    struct Case {
        const char* what;
        // The call is wrapped in a function so that it runs inside the loop, after the case's own
        // attach. Calling the factories while the table is built would put all notices into one
        // manager.
        std::function<CFlowBase*()> add;
        std::vector<DWORD> numbers;
    };
    // The rule for small counts differs by kind: an item record hides a 1, an item get shows 1 but
    // hides 0, and the appropriate notice shows both counts even at 0.
    const Case cases[] = {
        {"item record of 1: no number", [&] { return flows_.AddItemDB(kItem, 1); }, {}},
        {"item record of 2", [&] { return flows_.AddItemDB(kItem, 2); }, {2}},
        {"item get of 1", [&] { return flows_.AddItemGet(0, kItem, 1); }, {1}},
        {"item get of 0", [&] { return flows_.AddItemGet(1, kItem, 0); }, {}},
        {"supply get", [&] { return flows_.AddItemGet(2, 1, 7); }, {7}},
        {"lost trade", [&] { return flows_.AddLostTrade(kItem, 3, u"Gone"); }, {3}},
        {"appropriate: both counts, 0 as well",
         [&] { return flows_.AddAppropriate(kItem, 1400100, 0, 4, u"x"); },
         {0, 4}},
        {"product", [&] { return flows_.AddProduct(kItem, 6); }, {6}},
        {"catch", [&] { return flows_.AddCatchFish(kItem, 0, u"Fish"); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(flows_.Attach(&scene_), 0);
        ASSERT_NE(c.add(), nullptr);
        flows_.Update(1.0f);
        EXPECT_EQ(Numbers(), c.numbers);
    }
    // The supply icon of type 1.
    ASSERT_EQ(flows_.Attach(&scene_), 0);
    // A first argument of 2 makes the second a supply type instead of an item id, so type 1
    // selects still 1400200 of group 14.
    flows_.AddItemGet(2, 1, 7);
    flows_.Update(1.0f);
    EXPECT_EQ(Stills(), (std::vector<std::pair<DWORD, DWORD>>{{14, 1400200}}));
    const SIZE text = Measured(flows_.GetNotice(0)->GetText().GetString());
    EXPECT_EQ(flows_.GetNotice(0)->GetWidth(), text.cx + 96);
}

TEST_F(FlowTest, SizesFollowTheTextsAndPictures)
{
    const SIZE news = Measured(u"Fair winds");
    // A font that measured nothing would make the width formulas below hold trivially, so the test
    // stops here if the text has no width.
    ASSERT_GT(news.cx, 0);
    struct Case {
        const char* what;
        std::function<CFlowBase*()> add;
        int width, height;
    };
    // Null and empty texts differ for the appropriate notice: null gives 80 high, while an empty
    // text keeps its 16 pixel gap and gives 80 + 0 + 16 = 96. The other floors work by maximum: a
    // sentence is 40 high until its text exceeds 16, and a sailor notice 80 until its text exceeds
    // 48. An event's minimum applies to the text width before the 32 of border, so 400 gives 432
    // and INT_MAX is held to 2048 + 32. A second lost row adds 64 to the height.
    const Case cases[] = {
        {"appropriate without a text", [&] { return flows_.AddAppropriate(kItem, 0, 1, 1, nullptr); }, 180, 80},
        {"appropriate with an empty text", [&] { return flows_.AddAppropriate(kItem, 0, 1, 1, u""); }, 180, 96},
        {"appropriate with a text", [&] { return flows_.AddAppropriate(kItem, 0, 1, 1, u"Fair winds"); },
         std::max<int>(180, news.cx + 32), 80 + news.cy + 16},
        {"sentence", [&] { return flows_.AddSentence(u"Fair winds"); }, news.cx + 32, std::max<int>(news.cy + 24, 40)},
        {"sailor", [&] { return flows_.AddSailor(u"Fair winds"); }, 88 + news.cx, std::max<int>(news.cy + 32, 80)},
        {"gold without text", [&] { return flows_.AddGetGold(u""); }, 88, 80},
        {"quest gold", [&] { return flows_.AddQuestGold(500); }, 212, 80},
        {"birth", [&] { return flows_.AddBirth(kItem, u"Fair winds"); }, 88 + news.cx, 96},
        {"lost item", [&] { return flows_.AddLostItem(kItem, u"Fair winds"); }, news.cx + 96, 80},
        {"event without a picture", [&] { return flows_.AddEvent(u"Fair winds", 13, 0, -1, 0, 0, -1, 0); },
         32 + news.cx, 80},
        {"event's minimum text width", [&] { return flows_.AddEvent(u"Fair winds", 13, 0, -1, 0, 400, -1, 0); }, 432,
         80},
        // Layout values of any size: the width stays what a screen holds, the
        // line gap leaves the size as it is.
        {"event's minimum width beyond any screen",
         [&] { return flows_.AddEvent(u"Fair winds", 13, 0, -1, 0, INT_MAX, -1, INT_MAX); }, 32 + 2048, 80},
        {"event's negative minimum width and gap",
         [&] { return flows_.AddEvent(u"Fair winds", 13, 0, -1, 0, INT_MIN, -1, INT_MIN); }, 32 + news.cx, 80},
        // A 32 x 32 still of cache 3: its width, 16 between picture and text,
        // and at least 48 of height.
        {"event with a picture", [&] { return flows_.AddEvent(u"Fair winds", 3, 0, 0, 5, 0, -1, 0); },
         32 + 32 + news.cx + 16, 32 + 48},
        {"two lost rows", [&] { return flows_.AddLost(kItem, 250); }, -1, 144},
        {"one lost row", [&] { return flows_.AddLost(0, 250); }, -1, 80},
        {"supply results", [&] { return flows_.AddLandBattleSupplyResult(3, 1); }, -1, 144},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(flows_.Attach(&scene_), 0);
        CFlowBase* notice = c.add();
        ASSERT_NE(notice, nullptr);
        // A width of -1 marks a notice whose text comes from the message table. The two-row lost
        // notice has its width checked separately after the loop.
        if (c.width >= 0) {
            EXPECT_EQ(notice->GetWidth(), c.width);
        }
        EXPECT_EQ(notice->GetHeight(), c.height);
        EXPECT_FLOAT_EQ(notice->GetEndTime(), 4.2f);
    }
    // The appropriate notice with an empty text draws none.
    ASSERT_EQ(flows_.Attach(&scene_), 0);
    flows_.AddAppropriate(kItem, 0, 1, 1, u"");
    flows_.Update(1.0f);
    EXPECT_TRUE(Drawn<CImageFont>().empty());
    // The lost notice's rows: the item's and the gold's message texts.
    ASSERT_EQ(flows_.Attach(&scene_), 0);
    CFlowBase* lost = flows_.AddLost(kItem, 250);
    const SIZE goldRow = Measured(u"Lost 250 gold");
    const SIZE itemRow = Measured(u"Lost Item");
    // The wider of the two rows decides the width, so both are measured and the 96 is added once.
    EXPECT_EQ(lost->GetWidth(), std::max(goldRow.cx, itemRow.cx) + 96);
    flows_.Update(1.0f);
    EXPECT_EQ(Drawn<CImageFont>().size(), 2u);
}

TEST_F(FlowTest, CentreImagesAndTheirSharedPairs)
{
    // Kinds 1 and 6 must give the same pair, stills 10 and 11. The comparison also fixes the
    // drawing order, with both copies of one still before the next.
    struct Case {
        UINT kind;
        std::vector<std::pair<DWORD, DWORD>> stills;  // solid and glow copy of each
    };
    const Case cases[] = {
        {0, {{3, 0}, {3, 0}, {3, 1}, {3, 1}}},
        {1, {{3, 10}, {3, 10}, {3, 11}, {3, 11}}},
        {6, {{3, 10}, {3, 10}, {3, 11}, {3, 11}}},
        {7, {{3, 20}, {3, 20}, {3, 21}, {3, 21}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_EQ(flows_.Attach(&scene_), 0);
        ASSERT_NE(flows_.AddCenterImage(c.kind), nullptr);
        flows_.Update(1.0f);
        EXPECT_EQ(Stills(), c.stills);
        // No frame: it does not slide.
        EXPECT_EQ(Frame(), nullptr);
    }
}

TEST_F(FlowTest, ADiscoveryShowsItsNameStarsAndLivesLonger)
{
    // A star is filled for each started 200: 200 still gives one and 201 gives two, 800 gives four
    // and 801 five. Zero counts as one star, and the result is held between 0 and 5 even at the
    // integer limits.
    struct Case {
        LONG stars;
        int filled;
    };
    // The counts at the ends of the numbers: none filled below, all above.
    const Case cases[] = {{0, 1},   {1, 1},    {200, 1},   {201, 2},     {800, 4},
                          {801, 5}, {1000, 5}, {-1000, 0}, {INT_MIN, 0}, {INT_MAX, 5}};
    const SIZE name = Measured(u"Discovery");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stars);
        ASSERT_EQ(flows_.Attach(&scene_), 0);
        CFlowBase* notice = flows_.AddDiscover(kDiscovery, c.stars, TRUE);
        ASSERT_NE(notice, nullptr);
        // The name counts as at least 160 wide and 24 high, which gives the smallest size of 160 +
        // 56 = 216 by 24 + 218 = 242.
        EXPECT_EQ(notice->GetWidth(), name.cx >= 160 ? name.cx + 56 : 216);
        EXPECT_EQ(notice->GetHeight(), name.cy < 24 ? 242 : name.cy + 218);
        EXPECT_FLOAT_EQ(notice->GetEndTime(), 5.2f);
        flows_.Update(1.0f);
        EXPECT_EQ(CountSprites(231), c.filled);
        // Filled and empty stars must add up to five, so a clamping error shows in one of the two
        // counts.
        EXPECT_EQ(CountSprites(232), 5 - c.filled);
        // The picture of the discovery in the frame of style 10.
        EXPECT_EQ(Stills(), (std::vector<std::pair<DWORD, DWORD>>{{0, DWORD(kDiscovery)}}));
    }
    // The generated record's badge value (5) names no badge.
    EXPECT_EQ(CountSprites(131324) + CountSprites(131325) + CountSprites(131326) + CountSprites(131327), 0);
    // Badge value 2: its sprite and a glow copy, 108 right of the picture
    // frame's left and 58 below its top; none without the badge flag.
    core_.m_tables.m_discoveries.Find(DWORD(kDiscovery))->m_e = 2;
    for (BOOL flag : {TRUE, FALSE}) {
        SCOPED_TRACE(flag);
        ASSERT_EQ(flows_.Attach(&scene_), 0);
        ASSERT_NE(flows_.AddDiscover(kDiscovery, 1, flag), nullptr);
        flows_.Update(1.0f);
        EXPECT_EQ(CountSprites(131325), flag ? 2 : 0);
        const CWindowBrush* picture = nullptr;
        for (CWindowBrush* b : Drawn<CWindowBrush>())
            if (b->GetStyle() == 10) picture = b;
        ASSERT_NE(picture, nullptr);
        for (CSprite* s : Drawn<CSprite>()) {
            if (s->GetGraphicId() != 131325) continue;
            // Both copies are checked against the same offset, so the glow has to lie exactly over
            // the badge. With the flag off no sprite matches and the loop checks nothing.
            EXPECT_EQ(s->GetRect().left, picture->GetRect().left + 108);
            EXPECT_EQ(s->GetRect().top, picture->GetRect().top + 58);
        }
    }

    // An id without a record: size 0, still shown for its 5.2 s.
    ASSERT_EQ(flows_.Attach(&scene_), 0);
    CFlowBase* absent = flows_.AddDiscover(9999, 500, FALSE);
    ASSERT_NE(absent, nullptr);
    EXPECT_EQ(absent->GetWidth(), 0);
    EXPECT_EQ(absent->GetHeight(), 0);
    // 5.1 s is just short of the 5.2 s life and the next step reaches 5.3 s, so the two updates
    // bracket the moment of removal.
    flows_.Update(5.1f);
    EXPECT_EQ(flows_.GetCount(), 1);
    flows_.Update(0.2f);
    EXPECT_EQ(flows_.GetCount(), 0);
}

TEST_F(FlowTest, ASentencesLowerEdgeShimmersEightDegreesPerFrame)
{
    ASSERT_NE(flows_.AddSentence(u"Fair winds"), nullptr);
    int phase = 0;
    // Thirty frames of 0.05 s make 1.5 s, which covers the fade-in ending at 0.6 s and the phase
    // wrapping below zero twice, at frames 1 and 23.
    for (int frame = 0; frame < 30; ++frame) {
        SCOPED_TRACE(frame);
        flows_.Update(0.05f);
        const std::vector<CImageFont*> texts = Drawn<CImageFont>();
        ASSERT_EQ(texts.size(), 1u);
        ASSERT_GT(texts[0]->GetGlyphCount(), 0);
        const float elapsed = 0.05f * float(frame + 1);
        const float fade = elapsed < 0.6f ? elapsed * 1.6666666f : 1.0f;
        // The fade is squared before scaling: at 0.3 s it is about 0.5, so the alpha is int(0.25 *
        // 255) = 63.
        const D3DCOLOR alpha = D3DCOLOR(int(fade * fade * 255.0f)) << 24;
        // The blue part moves between 160 and 240. At phase 172 the sine is about 0.139, which
        // gives 160 + 11 = 171. The value fits the low byte, so it can be combined with the alpha
        // and the 0xFFFF00 by a plain or.
        const int b = 160 + int(80.0 * std::sin(phase * 3.14159265358979323846 / 180.0));
        for (int g = 0; g < texts[0]->GetGlyphCount(); ++g) {
            const D3DCOLOR* corners = texts[0]->GetGlyph(g)->colours;
            EXPECT_EQ(corners[0], alpha | 0xFFFFF0u);
            EXPECT_EQ(corners[1], alpha | 0xFFFFF0u);
            EXPECT_EQ(corners[2], alpha | 0xFFFF00u | D3DCOLOR(b));
            EXPECT_EQ(corners[3], alpha | 0xFFFF00u | D3DCOLOR(b));
        }
        phase -= 8;
        // Wrapping by 180 instead of 360 keeps the phase in the half circle where the sine is not
        // negative, so the blue never drops below 160. After 0 comes 172, and after 4 comes 176.
        if (phase < 0) phase += 180;
    }
}

TEST_F(FlowTest, AnEventsTextStaysOpaqueAndAFortuneDimsTheScreen)
{
    ASSERT_NE(flows_.AddEvent(u"Fair winds", 13, 0, -1, 0, 0, -1, 0), nullptr);
    // 0.2 s lies inside the fade-in, the one stretch where a translucent frame and an opaque text
    // can be told apart.
    flows_.Update(0.2f);
    ASSERT_NE(Frame(), nullptr);
    EXPECT_LT(Frame()->GetColour() >> 24, 255u);
    ASSERT_EQ(Drawn<CImageFont>().size(), 1u);
    EXPECT_EQ(Drawn<CImageFont>()[0]->GetColour(), 0xFFFFFFFFu);

    // The fortune: s = sin(180 t / life); screen alpha up to 128, band up
    // to 204, text up to 255 from 384 s.
    ASSERT_EQ(flows_.Attach(&scene_), 0);
    CFlowBase* fortune = flows_.AddFortune(kFortune);
    ASSERT_NE(fortune, nullptr);
    const SIZE name = Measured(u"Fortune"), text = Measured(u"About Fortune");
    EXPECT_EQ(fortune->GetWidth(), std::max<int>({name.cx, text.cx, 36}));
    EXPECT_EQ(fortune->GetHeight(), name.cy + text.cy + 80);
    float at = 0.0f;
    for (float t : {0.1f, 0.3f, 2.1f, 4.0f}) {
        SCOPED_TRACE(t);
        // The update takes a step, not a time, so the difference from the last checkpoint is
        // passed.
        flows_.Update(t - at);
        at = t;
        // At 0.1 s the sine is about 0.075, giving alphas near 19, 19 and 28, below their limits.
        // At 2.1 s, half the life, it is 1 and all three limits apply. The alphas are truncated
        // from float times, hence the tolerance of 1.
        const double s = std::sin(3.14159265358979323846 * t / 4.2);
        std::vector<CFlatTile*> tiles;
        // The search by type also returns derived classes, so sprites and patch brushes are
        // dropped to leave the two plain tiles: the screen's first, then the band's.
        for (CFlatTile* tile : Drawn<CFlatTile>())
            if (!dynamic_cast<CSprite*>(tile) && !dynamic_cast<CPatchBrush*>(tile)) tiles.push_back(tile);
        ASSERT_EQ(tiles.size(), 2u);
        EXPECT_NEAR(int(tiles[0]->GetColour() >> 24), std::min(int(s * 255), 128), 1);
        EXPECT_EQ(tiles[0]->GetColour() & 0xFFFFFF, 0u);
        EXPECT_EQ(tiles[0]->GetRect().right, 800);
        EXPECT_NEAR(int(tiles[1]->GetColour() >> 24), std::min(int(s * 255), 204), 1);
        // The band sits above the middle, with three tenths of the free height over it: a notice
        // 120 high would start at 480 * 3 / 10 = 144.
        EXPECT_EQ(tiles[1]->GetRect().top, (600 - fortune->GetHeight()) * 3 / 10);
        ASSERT_EQ(Drawn<CImageFont>().size(), 2u);
        EXPECT_NEAR(int(Drawn<CImageFont>()[0]->GetColour() >> 24), std::min(int(s * 384), 255), 1);
    }
    EXPECT_EQ(Stills(), (std::vector<std::pair<DWORD, DWORD>>{{9, DWORD(kFortune)}}));
    // A fortune without a record only dims.
    ASSERT_EQ(flows_.Attach(&scene_), 0);
    CFlowBase* unknown = flows_.AddFortune(7);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->GetWidth(), 0);
    flows_.Update(2.0f);
    EXPECT_TRUE(Drawn<CImageFont>().empty());
    // This count is not filtered, so it also shows that no sprite or brush derived from the tile
    // was drawn beside the two.
    EXPECT_EQ(Drawn<CFlatTile>().size(), 2u);
}

TEST_F(FlowTest, TheAffairsNoticesReachTheirKinds)
{
    struct Case {
        const char* what;
        SAffairNotice notice;
        int width, height;
        const WCHAR* text;
    };
    // The two sounds are given different values so that the checks below would notice them being
    // swapped or dropped on the way to the notice.
    const auto make = [](EFlowNotice kind, const WCHAR* text, std::vector<LONG> values) {
        SAffairNotice n;
        n.kind = kind;
        n.text = text;
        n.values = std::move(values);
        n.sound = 0x602;
        n.sound2 = 0x802;
        return n;
    };
    const SIZE got = Measured(u"Item obtained");
    const SIZE recorded = Measured(u"Item recorded");
    // The values stand in the order of the matching factory's arguments, so {0, kItem, 2} acts as
    // AddItemGet(0, kItem, 2). The appropriate case is 96 high, not 80, because its text arrives
    // empty rather than null.
    const Case cases[] = {
        {"item get", make(EFlowNotice::ItemGet, u"", {0, kItem, 2}), got.cx + 96, 80, u"Item obtained"},
        {"item record", make(EFlowNotice::ItemDB, u"", {kItem, 1}), recorded.cx + 96, 80, u"Item recorded"},
        {"quest gold", make(EFlowNotice::QuestGold, u"", {900}), 212, 80, u""},
        {"discovery gold", make(EFlowNotice::DiscoverGold, u"", {900}), 212, 80, u""},
        {"appropriate", make(EFlowNotice::Appropriate, u"", {kItem, 0, 1, 1}), 180, 96, u""},
        {"destroyed item", make(EFlowNotice::DestroyItem, u"Broken", {kItem}), Measured(u"Broken").cx + 96, 80,
         u"Broken"},
        {"land battle", make(EFlowNotice::LandBattleResult, u"", {0, kItem, 1}), Measured(u"Won Item").cx + 96, 80,
         u"Won Item"},
        // Values missing from the record read as 0.
        {"too few values", make(EFlowNotice::Discover, u"", {kDiscovery}), 216, 242, u"Discovery"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(flows_.Attach(&scene_), 0);
        CFlowBase* notice = flows_.AddResultNotice(c.notice);
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->GetWidth(), c.width);
        EXPECT_EQ(notice->GetHeight(), c.height);
        EXPECT_EQ(notice->GetText(), CStringW(c.text));
        EXPECT_EQ(notice->GetSound(), 0x602);
        EXPECT_EQ(notice->GetSecondSound(), 0x802);
    }
    // The bazaar's record bytes and their clamped count.
    ASSERT_EQ(flows_.Attach(&scene_), 0);
    SAffairNotice bazaar;
    bazaar.kind = EFlowNotice::Bazaar;
    // The count of 100 is held to the eight entries, two rows, hence the height of 136. No sound
    // is set on this record, and the notice must then report none.
    bazaar.record = BazaarRecord(100);
    CFlowBase* notice = flows_.AddResultNotice(bazaar);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->GetHeight(), 136);
    EXPECT_EQ(notice->GetSound(), FLOW_NO_SOUND);
}

}  // namespace
