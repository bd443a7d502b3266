// Controls of item cells and rows under an owner window that records their
// notifications: a mouse that is both the platform's cursor and the cursor
// manager's, and test items built of one hit-testable tile each.
#pragma once

#include <memory>

#include "draw2d/drawmanagers.h"
#include "ui/selectgrid.h"
#include "ui/selectlist.h"
#include "user/winuser.h"
#include "window_fixture.h"

namespace uitest {

// A cell of one 40 x 40 tile that shifts while selected and counts for hit
// testing; grey while disabled.
class CTileItem : public CSelectGridItem {
public:
    explicit CTileItem(DWORD data, BOOL disabled = FALSE)
    {
        static constexpr SPartDef kParts[] = {{0, 0, CItemParts::PART_HITTEST | CItemParts::PART_MOVES}};
        m_dwUser = data;
        SetDisabled(disabled);
        SetPrims(kParts, 1);
    }
    void BuildParts(const RECT& cell, CRyDrawLink* list) override
    {
        if (Place(cell, list)) return;
        ClearPrims();
        POINT at;
        GetPrimPos(&at, 0);
        GetPrim(0).primitive =
            list->AddFlatTile(RECT{at.x, at.y, at.x + 40, at.y + 40}, 6, IsDisabled() ? 0xFF909090 : 0xFF3060C0);
    }
};

// A row of one text.
class CTextRow : public CSelectListItem {
public:
    CTextRow(DWORD data, const WCHAR* text, BOOL disabled = FALSE) : m_text(text)
    {
        static constexpr SPartDef kParts[] = {{0, 0, 0}};
        m_dwUser = data;
        SetDisabled(disabled);
        SetPrims(kParts, 1);
    }
    void BuildParts(const RECT& rect, CRyDrawLink* list) override
    {
        if (Place(rect, list)) return;
        ClearPrims();
        POINT at;
        GetPrimPos(&at, 0);
        GetPrim(0).primitive = list->AddTextAt(m_text, at, 6, 0xFFFFFFFF, -1);
    }

private:
    const WCHAR* m_text;
};

class ItemControlTest : public OwnedWindowTest {
protected:
    // The mouse at a screen point, then the frame step's hover and queue.
    void MouseAt(POINT screen)
    {
        SetCursorPos(screen.x, screen.y);
        GetCursorManager().SetPosition(device_, screen);
        windows_.Update();
    }
    template <class Control>
    static POINT ScreenOf(Control& control, POINT client)
    {
        control.ClientToScreen(&client);
        return client;
    }
};

// The fixture of one control under test, made by the test, under an owner
// window over the screen (with the generated still caches when asked).
template <class Control, bool StillCaches = false>
class ControlTest : public ItemControlTest {
protected:
    void SetUp() override
    {
        ItemControlTest::SetUp();
        if (HasFatalFailure()) return;
        MakeOwner(RECT{0, 0, 800, 600}, StillCaches);
    }
    void TearDown() override
    {
        control_.reset();
        ItemControlTest::TearDown();
    }

    std::unique_ptr<Control> control_;
};

}  // namespace uitest
