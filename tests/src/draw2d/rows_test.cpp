// The row builders on a game draw list with the generated common set: where
// the frame, the amount and the coin of gold rows lie, the caps, rows
// without a still, the gauge rows' captions and gauges, and that a whole
// row goes by its id.
#include "draw2d/rows.h"
#include "draw2d/numbersprite.h"
#include "graphics_fixture.h"

namespace draw2dtest {
namespace {

class RowsTest : public GraphicsListFixture {
protected:
    std::vector<CDrawPrimitive*> Primitives() const
    {
        std::vector<CDrawPrimitive*> out;
        for (CDrawPrimitive* p = list_.First(); p; p = list_.Next(p)) out.push_back(p);
        return out;
    }
    static LONG Width(const WCHAR* text)
    {
        RECT r{};
        GetFontManager().MeasureText(text, &r, 0, 0, 0);
        return r.right;
    }
};

TEST_F(RowsTest, AGoldRowWithoutCaptionIs116WideWithTheAmountEndingAt94AndTheCoinAt98)
{
    const SGoldRow row{2000000000, nullptr, 0x51, 7, 0xFFFFFFFF, 0xFFFFFF00};
    CDrawPrimitive* coin = AddGoldRow(list_, row, 10, 20, 0);
    const std::vector<CDrawPrimitive*> all = Primitives();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->GetRect().left, 10);
    EXPECT_EQ(all[0]->GetRect().right, 126);
    EXPECT_EQ(all[0]->GetRect().bottom, 40);
    auto* amount = dynamic_cast<CGold8Poly*>(all[1]);
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->GetValue(), 100000000);
    EXPECT_EQ(amount->GetRect().right, 104);
    EXPECT_EQ(amount->GetRect().bottom, 38);
    EXPECT_EQ(coin, all[2]);
    EXPECT_EQ(coin->GetRect().left, 108);
    EXPECT_EQ(coin->GetRect().top, 22);
    for (CDrawPrimitive* p : all) {
        EXPECT_EQ(p->GetId(), 0x51u);
        EXPECT_EQ(p->GetUserValue(), 7u);
    }
    // The large row keeps amounts up to a milliard; a caption moves the
    // amount past it; the whole row goes by its id.
    AddLargeGoldRow(list_, SGoldRow{2000000000, u"Gold", 0x52, 0, 0xFFFFFFFF, 0xFFFFFF00}, 0, 100, 0);
    auto* large = dynamic_cast<CGold8Poly*>(Primitives()[5]);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->GetValue(), 1000000000);
    EXPECT_EQ(large->GetRect().right, Width(u"Gold") + 10 + 92);
    EXPECT_EQ(Primitives()[3]->GetRect().right, Width(u"Gold") + 124);
    list_.RemoveById(0x51, TRUE);
    EXPECT_EQ(list_.GetPrimitiveCount(), 4);
    // The right form puts the bottom-right corner at the point.
    list_.RemoveAll(TRUE);
    AddGoldRowRight(list_, row, 300, 200, 0);
    EXPECT_EQ(Primitives()[0]->GetRect().left, 300 - 116);
    EXPECT_EQ(Primitives()[0]->GetRect().top, 180);
}

TEST_F(RowsTest, GoldAmountsBeyondThirtyTwoSignedBitsShowTheirCap)
{
    // A purse is unsigned 32 bits: above the signed range it still shows
    // capped, never as a debt.
    struct Case {
        const char* name;
        CDrawPrimitive* (*add)(CRyDrawLink&, LONGLONG);
        int shown;
    };
    const Case cases[] = {
        {"gold row",
         [](CRyDrawLink& l, LONGLONG a) {
             return AddGoldRow(l, SGoldRow{a, nullptr, 1, 0, 0xFFFFFFFF, 0xFFFFFFFF}, 0, 0, 0);
         },
         100000000},
        {"icon gold row",
         [](CRyDrawLink& l, LONGLONG a) {
             return AddIconGoldRow(l, SIconGoldRow{a, kNoIcon, 1, 0, 0xFFFFFFFF}, 0, 0, 0);
         },
         100000000},
        {"large icon gold row",
         [](CRyDrawLink& l, LONGLONG a) {
             return AddLargeIconGoldRow(l, SIconGoldRow{a, kNoIcon, 1, 0, 0xFFFFFFFF}, 0, 0, 0);
         },
         1000000000},
        {"icon caption gold row",
         [](CRyDrawLink& l, LONGLONG a) {
             return AddIconCaptionGoldRow(l, SIconCaptionGoldRow{a, kNoIcon, nullptr, 1, 0, 0xFFFFFFFF, 0xFFFFFFFF}, 0,
                                          0, 0);
         },
         100000000},
    };
    for (const Case& c : cases)
        for (const LONGLONG amount : {LONGLONG(0x80000000u), LONGLONG(0xFFFFFFFFu), LONGLONG(6000000000)}) {
            SCOPED_TRACE(testing::Message() << c.name << " " << amount);
            list_.RemoveAll(TRUE);
            ASSERT_NE(c.add(list_, amount), nullptr);
            std::vector<int> shown;
            for (CDrawPrimitive* p : Primitives())
                if (const auto* gold = dynamic_cast<CGold8Poly*>(p)) shown.push_back(gold->GetValue());
            EXPECT_EQ(shown, std::vector<int>{c.shown});
        }
}

TEST_F(RowsTest, RowsWithoutStillsAndValueTextsTwoPixelsInsideTheFrame)
{
    // A still of cache 13 is none: frame and caption only.
    const SStillCaptionRow still{13, 0, 1, u"Cap", 1, 0, 0xFFFFFFFF, 0};
    ASSERT_NE(AddStillCaptionRow(list_, still, 0, 0, 0), nullptr);
    ASSERT_EQ(list_.GetPrimitiveCount(), 2);
    EXPECT_EQ(Primitives()[0]->GetRect().top, 10);
    EXPECT_EQ(Primitives()[0]->GetRect().right, 12 + Width(u"Cap"));
    EXPECT_EQ(Primitives()[1]->GetRect().left, 10);
    EXPECT_EQ(Primitives()[1]->GetRect().top, 12);
    list_.RemoveAll(TRUE);
    // With a still (cache 7, whose generated cells are 128 pixels wide) the
    // caption follows it.
    ASSERT_TRUE(OpenStillCaches7To8());
    AddStillCaptionRow(list_, SStillCaptionRow{7, 0, 1, u"Cap", 1, 0, 0xFFFFFFFF, 0}, 0, 0, 0);
    ASSERT_EQ(list_.GetPrimitiveCount(), 3);
    EXPECT_EQ(Primitives()[2]->GetRect().left, 10 + 128);
    list_.RemoveAll(TRUE);
    // The value's right edge lies 2 pixels inside the frame, icon or not.
    for (DWORD icon : {kNoIcon, DWORD{5}}) {
        const SIconCaptionValueRow row{icon, u"ab", u"123", 2, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
        CDrawPrimitive* value = AddIconCaptionValueRow(list_, row, 0, 0, 0);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->GetRect().right, Primitives()[0]->GetRect().right - 2) << icon;
        EXPECT_EQ(value->GetRect().bottom, 18);
        list_.RemoveAll(TRUE);
    }
}

TEST_F(RowsTest, GaugeRowsFormatTheirCaptionsAndFillTheirGauges)
{
    CDrawPrimitive* gauge = AddSailorGaugeRow(list_, SSailorGaugeRow{40, 50, 0xFF00FF00, 3, 9, 0xFFFFFFFF}, 0, 0, 0);
    auto* sailors = dynamic_cast<CRySailorBar*>(gauge);
    ASSERT_NE(sailors, nullptr);
    EXPECT_EQ(sailors->GetParam().maximum, 40u);
    EXPECT_EQ(sailors->GetParam().valueA, 40u);
    EXPECT_EQ(sailors->GetRect().top, 20);
    EXPECT_EQ(sailors->GetRect().right, 84);
    EXPECT_EQ(sailors->GetId(), 3u);
    // Frame, icon 187, caption " 50/ 40", gauge.
    ASSERT_EQ(list_.GetPrimitiveCount(), 4);
    const CDrawPrimitive* caption = Primitives()[2];
    EXPECT_EQ(caption->GetRect().right - caption->GetRect().left, Width(u" 50/ 40"));
    list_.RemoveAll(TRUE);
    auto* cargo =
        dynamic_cast<CRyCargoBar*>(AddCargoGaugeRow(list_, SCargoGaugeRow{700, 400, 2000, 4, 0, 0xFFFFFFFF}, 0, 0, 0));
    ASSERT_NE(cargo, nullptr);
    EXPECT_EQ(cargo->GetParam().capacity, 2000u);
    EXPECT_EQ(cargo->GetParam().loadA, 400u);
    EXPECT_EQ(cargo->GetParam().loadB, 700u);
    const CDrawPrimitive* cargoCaption = Primitives()[2];
    EXPECT_EQ(cargoCaption->GetRect().right - cargoCaption->GetRect().left, Width(u"999/999"));
}

}  // namespace
}  // namespace draw2dtest
