// The librarian's window: the books the character lets the player read, in
// a grid of book images, for one fee. The player picks a book and reads it;
// the choice goes to the command controller, which sends it and ends the
// command.
#pragma once

#include "game/model/peruse.h"
#include "ui/commandwindow.h"
#include "ui/selectgrid.h"

class CGameCore;

class CGridPeruseItem : public CSelectGridItem {
public:
    static constexpr D3DCOLOR kGrey = 0xFF909090;
    CGridPeruseItem(const CBookData* book, DWORD index);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    const CBookData& GetBook() const { return *m_pBook; }
    // The still number of a book's image.
    static DWORD StillOf(LONG bookId);

private:
    const CBookData* m_pBook;
};

// Shows its own copy of the books; a cell's user data is its index there.
class CGridPeruseChild : public CSelectGridChild {
    DECLARE_DYNAMIC(CGridPeruseChild)
public:
    CGridPeruseChild() : CSelectGridChild(50, 50, 48, 48) {}
    ~CGridPeruseChild() override;
    void SetBooks(const CBookDataList& books);
    const CBookData* GetBook(int index) const;
    void OnHoverItem(CSelectGridItem* item) override;

private:
    std::vector<CBookData> m_books;
};

class CSelectPeruseWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CSelectPeruseWindow)
public:
    enum { WINDOW_ID = 30013, ID_READ = 12000, ID_CANCEL = 12001, ID_GRID = 20035 };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    enum : DWORD { ID_FEE = 0x80000000u, ID_PURSE = 0x90000000u };
    static constexpr D3DCOLOR kShort = 0xFFFF8080;

    CSelectPeruseWindow(const CGameCore* core, const CPeruseData& data);
    ~CSelectPeruseWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CSelectPeruseWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;

    BOOL CanRead() const;
    void Submit();
    CGridPeruseChild& GetGrid() { return m_grid; }

private:
    void UpdateOkButton();
    DWORD Purse() const;

    const CGameCore* m_pCore;
    LONGLONG m_llFee;
    CBookDataList m_books;
    CGridPeruseChild m_grid;
};
