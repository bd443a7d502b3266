// The paint and sail design windows opened through the command controller's
// openers on the own character: the palette positions of the colour
// indexes, the act button that follows the difference from the ship's own
// look, the sail design offer's cells, variants and styles, the requests
// the test game server receives, and the swatch colour drawn on the OpenGL
// backend.
#include "windows/harbour/shippaint.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "graphics.h"
#include "harbour_fixture.h"

namespace {

// The generated sprite's colour modulated by the swatch colour, channel by
// channel.
std::uint32_t Modulated(std::uint32_t sprite, std::uint32_t colour)
{
    std::uint32_t out = 0xFF000000u;
    for (int shift : {0, 8, 16}) out |= (((sprite >> shift) & 0xFF) * ((colour >> shift) & 0xFF) / 0xFF) << shift;
    return out;
}

bool Near(std::uint32_t a, std::uint32_t b)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
    return true;
}

class ShipLookWindowTest : public harbourtest::HarbourWindowTest {
protected:
    void SetUp() override
    {
        HarbourWindowTest::SetUp();
        if (HasFatalFailure()) return;
        static const CFormatMessageMap* const messages =
            testsupport::MakeNumberedMessages({3709, 3710, 3721, 9509, 9510, 9511, 9565});
        CDataContext::Current().SetGameMessageMap(0, messages);
    }
    // The ship in use: type 3, material 1, rig index 2, design d, variant
    // v, style s, colours c1 and c2; the style may change unless denied.
    void OwnLook(BYTE design, BYTE variant, BYTE style, BYTE c1, BYTE c2, bool styleAllowed = true)
    {
        SCharaValues& v = core_.GetMyCharacter()->m_values;
        const BYTE look[8] = {3, 1, 2, design, variant, style, c1, c2};
        for (int i = 0; i < 8; ++i) v.byShipLook[i] = look[i];
        v.nShipItem[0] = styleAllowed ? 1000001 : 0;
    }
    CShipPaintWindow* OpenPaint(DWORD offerValue)
    {
        if (!controller_.OpenShipPaintWindow(80, {}, {LONG(offerValue)})) return nullptr;
        Frames(2);
        return Window<CShipPaintWindow>(CShipPaintWindow::WINDOW_ID);
    }
    CSailDesignWindow* OpenSail(DWORD styles, std::initializer_list<std::array<BYTE, 2>> pairs, DWORD offerValue = 7)
    {
        CSailDesignData offer;
        offer.SetStyleCount(styles);
        std::vector<std::array<BYTE, 2>> list(pairs);
        BYTE raw[8][2] = {};
        for (std::size_t i = 0; i < list.size(); ++i) raw[i][0] = list[i][0], raw[i][1] = list[i][1];
        offer.SetDesigns(raw, int(list.size()));
        if (!controller_.OpenSailDesignWindow(79, offer, {LONG(offerValue)})) return nullptr;
        Frames(2);
        return Window<CSailDesignWindow>(CSailDesignWindow::WINDOW_ID);
    }
    // A selector's click at (column, row) as the selector posts it.
    void Pick(CDxWindow& window, int selector, int column, int row)
    {
        window.PostCommand(selector, 0, column | row << 16);
        Settle();
    }
    void Close()
    {
        controller_.EndCommand();
        Settle();
    }
};

TEST_F(ShipLookWindowTest, ColourIndexesMarkTheirPaletteCellsAndClicksStoreTheirIndexes)
{
    struct Case {
        BYTE colour;
        POINT cell;
    };
    const Case cases[] = {{1, {0, 1}}, {10, {9, 1}}, {11, {0, 2}}, {30, {9, 3}}, {0, {0, 0}}};
    for (const Case& c : cases) {
        OwnLook(0, 0, 0, c.colour, 1);
        CShipPaintWindow* window = OpenPaint(5);
        ASSERT_NE(window, nullptr) << int(c.colour);
        ASSERT_TRUE(window->IsBuilt());
        const POINT marked = window->GetSelector(0).GetSelectedCell();
        EXPECT_EQ(marked.x, c.cell.x) << int(c.colour);
        EXPECT_EQ(marked.y, c.cell.y) << int(c.colour);
        Close();
    }
    // A click on row 2, column 4 stores 15; the row-0 button stores 0.
    OwnLook(0, 0, 0, 1, 1);
    CShipPaintWindow* window = OpenPaint(5);
    ASSERT_NE(window, nullptr);
    Pick(*window, CShipPaintWindow::ID_COLOUR2, 4, 2);
    EXPECT_EQ(shiplook::Colour2(window->GetLook()), 15);
    EXPECT_EQ(shiplook::Colour1(window->GetLook()), 1);
    Pick(*window, CShipPaintWindow::ID_COLOUR1, 0, 0);
    EXPECT_EQ(shiplook::Colour1(window->GetLook()), 0);
}

TEST_F(ShipLookWindowTest, PaintIsOfferedOnlyForOtherColoursAndSendsThemAfterTheOfferValue)
{
    OwnLook(0, 0, 0, 4, 12);
    CShipPaintWindow* window = OpenPaint(0x01020304);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(ActEnabled(*window));
    // The ship's own colours chosen again: nothing changes.
    Pick(*window, CShipPaintWindow::ID_COLOUR1, 3, 1);
    Pick(*window, CShipPaintWindow::ID_COLOUR2, 1, 2);
    EXPECT_FALSE(ActEnabled(*window));
    // A change and back.
    Pick(*window, CShipPaintWindow::ID_COLOUR1, 5, 3);
    EXPECT_TRUE(ActEnabled(*window));
    Pick(*window, CShipPaintWindow::ID_COLOUR1, 3, 1);
    EXPECT_FALSE(ActEnabled(*window));
    // Colour 1 = 26, colour 2 = 12: 17/4 code 80 on the own character,
    // the offer value, then colour 1 and colour 2; the state flag 8 of the
    // own character is cleared and the controller waits.
    core_.GetMyCharacter()->SetDetailLoaded(4);
    Pick(*window, CShipPaintWindow::ID_COLOUR1, 5, 3);
    ASSERT_TRUE(ActEnabled(*window));
    window->PostCommand(CShipPaintWindow::ID_PAINT, 0, 0);
    Settle();
    EXPECT_EQ(Window<CShipPaintWindow>(CShipPaintWindow::WINDOW_ID), nullptr);
    EXPECT_TRUE(controller_.IsWaiting());
    EXPECT_FALSE(core_.GetMyCharacter()->HasStateFlag(8));
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Blank(sent[0]), "11 04 00 50 SS SS 00 01 00 00 01 01 02 03 04 1A 0C");
}

TEST_F(ShipLookWindowTest, TheSwatchOfRowTwoColumnFourIsDrawnInItsColour)
{
    OwnLook(0, 0, 0, 15, 1);
    CShipPaintWindow* window = OpenPaint(5);
    ASSERT_NE(window, nullptr);
    windows_.Update();
    const d3d9test::Pixels p = DrawWindowFrames(2, "ship_paint_swatches");
    const auto cells =
        uitest::Drawn(window->GetSelector(0).GetDrawLink(CRyBaseWindow::LIST_CLIENT), CStyleSelectChild::CELL_ID);
    ASSERT_EQ(cells.size(), 31u);
    // In drawing order: row 0's button, then rows 1 to 3; row 2 column 4 is
    // the fifteenth swatch.
    const uitest::SDrawn& swatch = cells[15];
    EXPECT_EQ(swatch.colour, 0xFF217584u);
    const CDrawPrimitive* sprite = nullptr;
    const CDrawPrimitiveLink* list = window->GetSelector(0).GetDrawLink(CRyBaseWindow::LIST_CLIENT);
    int index = 0;
    for (CDrawPrimitive* q = list->First(); q; q = list->Next(q))
        if (q->GetId() == CStyleSelectChild::CELL_ID && index++ == 15) sprite = q;
    ASSERT_NE(sprite, nullptr);
    // The swatch sprite of the generated set is a disc of its own colour,
    // which the swatch colour tints.
    const RECT r = sprite->GetScreenRect();
    const std::uint32_t expected = Modulated(datagen::SpriteColour(0, 430), 0xFF217584u);
    const std::uint32_t drawn = p.at(UINT((r.left + r.right) / 2), UINT((r.top + r.bottom) / 2));
    EXPECT_TRUE(Near(drawn, expected)) << std::hex << drawn << " " << expected;
    // Its neighbour on the right is another colour.
    EXPECT_FALSE(Near(p.at(UINT((r.left + r.right) / 2 + 24), UINT((r.top + r.bottom) / 2)), expected));
}

TEST_F(ShipLookWindowTest, TheFirstCellIsDesignZeroWithTenVariantsAndVariantsFollowTheDesign)
{
    // Nothing offered: design 0 with 10 variants alone; variant 7 stays.
    OwnLook(0, 7, 1, 0, 0);
    CSailDesignWindow* window = OpenSail(2, {});
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetGrid().GetCount(), 1);
    EXPECT_EQ(window->GetGrid().GetCurSel(), 0);
    ASSERT_TRUE(window->GetVariantSelector().HasParentOrChild());
    EXPECT_EQ(window->GetVariantSelector().GetParam(9, 0), 9u);
    EXPECT_EQ(window->GetVariantSelector().GetSelectedCell().x, 7);
    // The design picture of cell 0 is still (2, 4, 1).
    const auto* picture = dynamic_cast<const CStillSprite*>(
        window->GetGrid().GetItemAt(0)->GetPrim(CGridSailDesignItem::PART_PICTURE).primitive);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetGroup(), 4u);
    EXPECT_EQ(picture->GetNumber(), 1u);
    Close();

    // Design 5 with 3 variants while the variant is 7: variant 2, the third
    // button; design 6 with no variants: no selector, the variant kept.
    OwnLook(0, 7, 1, 0, 0);
    window = OpenSail(2, {{5, 3}, {6, 0}});
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetGrid().GetCount(), 3);
    window->PostCommand(CSailDesignWindow::ID_GRID, CSelectGridChild::CODE_SELECT, 1);
    Settle();
    EXPECT_EQ(shiplook::Design(window->GetLook()), 5);
    EXPECT_EQ(shiplook::Variant(window->GetLook()), 2);
    ASSERT_TRUE(window->GetVariantSelector().HasParentOrChild());
    EXPECT_EQ(window->GetVariantSelector().GetSelectedCell().x, 2);
    EXPECT_TRUE(ActEnabled(*window));
    window->PostCommand(CSailDesignWindow::ID_GRID, CSelectGridChild::CODE_SELECT, 2);
    Settle();
    EXPECT_EQ(shiplook::Design(window->GetLook()), 6);
    EXPECT_EQ(shiplook::Variant(window->GetLook()), 2);
    EXPECT_FALSE(window->GetVariantSelector().HasParentOrChild());
}

TEST_F(ShipLookWindowTest, ADesignNotOnOfferShowsCellZeroAndKeepsTheLook)
{
    OwnLook(9, 4, 1, 0, 0);
    CSailDesignWindow* window = OpenSail(2, {{5, 3}});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetGrid().GetCurSel(), 0);
    EXPECT_EQ(shiplook::Design(window->GetLook()), 9);
    EXPECT_EQ(shiplook::Variant(window->GetLook()), 4);
    EXPECT_FALSE(window->GetVariantSelector().HasParentOrChild());
    EXPECT_FALSE(ActEnabled(*window));
    // Its own design among several: the last cell with that id.
    Close();
    OwnLook(5, 1, 1, 0, 0);
    window = OpenSail(2, {{5, 3}, {2, 2}, {5, 4}});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetGrid().GetCurSel(), 3);
    EXPECT_FALSE(ActEnabled(*window));
}

TEST_F(ShipLookWindowTest, StylesFollowTheirCountAndPermission)
{
    struct Case {
        DWORD styles;
        bool allowed;
        bool selector, enabled, note;
    };
    const Case cases[] = {{3, true, true, true, false}, {3, false, true, false, false}, {0, true, false, false, true}};
    for (const Case& c : cases) {
        OwnLook(0, 0, 1, 0, 0, c.allowed);
        CSailDesignWindow* window = OpenSail(c.styles, {});
        ASSERT_NE(window, nullptr) << c.styles;
        CStyleSelectChild& style = window->GetStyleSelector();
        EXPECT_EQ(bool(style.HasParentOrChild()), c.selector) << c.styles;
        if (c.selector) {
            EXPECT_EQ(bool(style.IsSelectorEnabled()), c.enabled) << c.styles;
            EXPECT_EQ(style.GetSelectedCell().x, 1);
        }
        EXPECT_EQ(uitest::ShowsMessage(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), 3721), c.note) << c.styles;
        Close();
    }
}

TEST_F(ShipLookWindowTest, TheSailDesignRequestCarriesStyleDesignAndVariant)
{
    OwnLook(0, 0, 0, 0, 0);
    CSailDesignWindow* window = OpenSail(3, {{4, 5}}, 0x0A0B0C0D);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(ActEnabled(*window));
    Pick(*window, CSailDesignWindow::ID_STYLE, 2, 0);
    window->PostCommand(CSailDesignWindow::ID_GRID, CSelectGridChild::CODE_SELECT, 1);
    Settle();
    Pick(*window, CSailDesignWindow::ID_VARIANT, 3, 0);
    ASSERT_TRUE(ActEnabled(*window));
    window->PostCommand(CSailDesignWindow::ID_SET, 0, 0);
    Settle();
    EXPECT_EQ(Window<CSailDesignWindow>(CSailDesignWindow::WINDOW_ID), nullptr);
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Blank(sent[0]), "11 04 00 4F SS SS 00 01 00 00 01 0A 0B 0C 0D 02 04 03");
}

}  // namespace
