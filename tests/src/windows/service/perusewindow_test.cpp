// The librarian's window opened as the book list answer opens it: the
// books' pictures, which books and purses allow reading, and the request
// the read button sends.
#include "windows/service/perusewindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quest_window_fixture.h"

namespace {

// A book as the cases need it: its id and whether it may be read.
struct SBook {
    LONG id;
    bool available;
};

// Availability fills both byValue and nFlag, so a book here is either fully readable or fully
// grey. The order of the vector is kept and decides the grid positions.
CPeruseData Books(LONGLONG fee, const std::vector<SBook>& books)
{
    CPeruseData data;
    data.llAmount = fee;
    for (const SBook& b : books) {
        CBookData book;
        book.nBook = b.id;
        book.byValue = b.available ? 1 : 0;
        book.nFlag = b.available ? 1 : 0;
        data.books.AddTail(book);
    }
    return data;
}

class PeruseWindowTest : public questtest::RoutedWindowTest {
protected:
    // Code 40 returns as 0x28 in the request. The window may be null after a failed open, so
    // callers check it.
    CSelectPeruseWindow* OpenBooks(LONGLONG fee, const std::vector<SBook>& books)
    {
        EXPECT_EQ(Open(&CCommandController::OpenSelectPeruseWindow, 40, Books(fee, books)), 1);
        return Window<CSelectPeruseWindow>(CSelectPeruseWindow::WINDOW_ID);
    }
    static bool CanClickRead(CSelectPeruseWindow& window)
    {
        CDxWindow* read = window.GetDlgItem(CSelectPeruseWindow::ID_READ);
        return read && read->IsWindowEnabled();
    }
};

TEST_F(PeruseWindowTest, ReadingNeedsAnAvailableBookAndThePurseForTheFee)
{
    // Reading needs both conditions at once. A purse of 9 fails against a fee of 10, while an
    // empty purse meets a fee of 0, so the test is purse >= fee and not a purse above zero.
    struct SCase {
        const char* name;
        LONG purse;
        LONGLONG fee;
        std::vector<SBook> books;
        bool canRead;
    };
    const SCase cases[] = {
        {"no books", 100, 10, {}, false},
        {"an available book", 100, 10, {{19, true}}, true},
        {"a grey book", 100, 10, {{19, false}}, false},
        {"a purse below the fee", 9, 10, {{19, true}}, false},
        {"a fee of 0 with an empty purse", 0, 0, {{19, true}}, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The purse is set before opening, so the window sees it when it first decides on the
        // button and the fee's colour.
        SetPurse(c.purse);
        CSelectPeruseWindow* window = OpenBooks(c.fee, c.books);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetGrid().GetCount(), int(c.books.size()));
        // The first book is selected at once, even a grey one. An empty grid has the selection -1.
        EXPECT_EQ(window->GetGrid().GetCurSel(), c.books.empty() ? -1 : 0);
        EXPECT_EQ(CanClickRead(*window), c.canRead);
        // The fee is red while the purse is short of it.
        const auto fee = uitest::Drawn(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), CSelectPeruseWindow::ID_FEE);
        bool red = false;
        for (const auto& d : fee) red = red || d.colour == CSelectPeruseWindow::kShort;
        // The fee's colour depends on the purse alone: a grey book with enough money leaves it
        // uncoloured.
        EXPECT_EQ(red, c.purse < c.fee);
        // A double click reads only what the button would.
        window->PostCommand(CSelectPeruseWindow::ID_GRID, CSelectGridChild::CODE_DOUBLE_CLICK, 0);
        Settle();
        // Taking the request also empties the queue, so a later case that expects none starts from
        // zero.
        if (c.canRead)
            EXPECT_EQ(TakeRequests(1).size(), 1u);
        else
            EXPECT_EQ(PendingRequestCount(), 0u);
        // Cases that sent nothing still have their window open, so the command is ended here
        // before the next one opens.
        controller_.EndCommand();
        windows_.Update();
    }
}

TEST_F(PeruseWindowTest, BooksShowTheirPicturesAndGreyOnesAreGrey)
{
    // The fee of 0 rules out the purse as a reason for grey, which leaves the third book's own
    // state.
    CSelectPeruseWindow* window = OpenBooks(0, {{19, true}, {25, true}, {28, false}, {7, true}});
    ASSERT_NE(window, nullptr);
    std::vector<int> stills;
    std::vector<D3DCOLOR> colours;
    for (const auto& d : uitest::ReadDrawList(window->GetGrid().GetItemList()))
        if (d.stillNumber >= 0) {
            // Entries without a picture are skipped, so both vectors hold one value for each book
            // in grid order.
            stills.push_back(d.stillNumber);
            colours.push_back(d.colour);
        }
    // The pictures follow from the book ids and not from the position: 19 gives 307, 25 gives 302,
    // 28 gives 306 and 7 gives 301.
    EXPECT_EQ(stills, (std::vector<int>{307, 302, 306, 301}));
    EXPECT_EQ(colours, (std::vector<D3DCOLOR>{0xFFFFFFFF, 0xFFFFFFFF, CGridPeruseItem::kGrey, 0xFFFFFFFF}));
    // The grey book can be chosen but not read.
    window->GetGrid().SetCurSel(2);
    window->PostCommand(CSelectPeruseWindow::ID_GRID, CSelectGridChild::CODE_SELECT, 2);
    Settle();
    EXPECT_FALSE(CanClickRead(*window));
}

TEST_F(PeruseWindowTest, ReadSendsTheBookAndEndsTheCommand)
{
    SetPurse(50);
    // The id 0x1234 has two different bytes, so the request shows both that it is sent in 16 bits
    // and that the high byte comes first.
    CSelectPeruseWindow* window = OpenBooks(20, {{7, true}, {0x1234, true}});
    ASSERT_NE(window, nullptr);
    // Row 0 is selected on opening, so choosing row 1 proves that the request follows the
    // selection.
    window->GetGrid().SetCurSel(1);
    window->PostCommand(CSelectPeruseWindow::ID_GRID, CSelectGridChild::CODE_SELECT, 1);
    // Select and read are posted together and settled once, so they have to be handled in the
    // order posted.
    window->PostCommand(CSelectPeruseWindow::ID_READ, 0, 0);
    Settle();
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // 17/4 code 40, the serial, the librarian (kind 0), the 16-bit book id.
    const std::string hex = testsupport::ToHex(sent[0]);
    EXPECT_EQ(hex.substr(0, 11), "11 04 00 28");
    // Offset 18 is the start of byte 6, which leaves out the serial in bytes 4 and 5.
    EXPECT_EQ(hex.substr(18), "00 01 00 00 02 12 34");
    EXPECT_EQ(controller_.FindWindow(CSelectPeruseWindow::WINDOW_ID), nullptr);
}

TEST_F(PeruseWindowTest, CancelEndsTheCommandWithoutARequest)
{
    // This book could be read for free, so the absence of a request comes from cancelling and not
    // from a disabled button.
    CSelectPeruseWindow* window = OpenBooks(0, {{7, true}});
    ASSERT_NE(window, nullptr);
    window->PostCommand(CSelectPeruseWindow::ID_CANCEL, 0, 0);
    Settle();
    EXPECT_EQ(controller_.FindWindow(CSelectPeruseWindow::WINDOW_ID), nullptr);
    EXPECT_EQ(PendingRequestCount(), 0u);
}

}  // namespace
