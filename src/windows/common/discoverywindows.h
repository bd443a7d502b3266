// The discovery windows shared by the talk, report and discovery book
// families: the genre list child, the rank stars, the genre window (genre
// list, counts and featured discovery; opens the discovery window of a
// genre) and the discovery window (loads a genre's discoveries through the
// discovery store, lists them with picture, rank stars and description).
// Each family is the same pair of windows configured by its own values; the
// family's classes derive from these so that each keeps its own run-time
// class.
#pragma once

#include <memory>

#include "game/model/discovery.h"
#include "ui/commandwindow.h"
#include "ui/rylistbox.h"
#include "ui/rytextbox.h"
#include "ui/selectlist.h"

class CRyDrawLink;
struct CDiscoveryElement;

// The number of filled stars (of five) for a rank value.
int GetFilledRankStars(int value);
// The rank stars at (x, y): frame ends 460 and 462, the stretched middle
// 461 and five stars 231 (filled) or 232, all with the given id.
void AddRankStars(CRyDrawLink& list, int x, int y, int value, DWORD id);

class CListDiscoveryGenreItem : public CSelectListItem {
public:
    static constexpr D3DCOLOR kWhite = 0xFFFFFFFF, kGrey = 0xFF909090;
    explicit CListDiscoveryGenreItem(const CDiscoveryGenreData* genre);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;
    const CDiscoveryGenreData& GetGenre() const { return *m_pGenre; }

private:
    const CDiscoveryGenreData* m_pGenre;
};

class CListDiscoveryGenreChild : public CListBaseChild {
    DECLARE_DYNAMIC(CListDiscoveryGenreChild)
public:
    enum { ROW_HEIGHT = 48, MIN_ROW_WIDTH = 244, NAME_OFFSET = 52 };
    CListDiscoveryGenreChild() : CListBaseChild(ROW_HEIGHT) {}
    ~CListDiscoveryGenreChild() override;
    // A copy of the genres, one row each in their order; the scroll
    // position kept (at most its new maximum).
    void Fill(const CDiscoveryGenreDataArray& genres);
    const CDiscoveryGenreData* GetSelectedGenre() const;
    const CDiscoveryGenreDataArray& GetGenres() const { return m_genres; }

private:
    CDiscoveryGenreDataArray m_genres;
};

// What tells the three families apart.
struct SDiscoveryFamily {
    int commandCode;        // 4 talk, 32 report, 62 the discovery book
    int discoveryWindowId;  // 30052, 30050, 30100
    DWORD openFace;         // face of the genre window's open button
    int bannerImage, bannerText;
    BOOL enterOpens;  // Enter in the genre list opens, in the list box chooses
    BOOL book;        // every genre opens; entries only shown, never chosen
};

class CDiscoveryGenreWindowBase;

class CDiscoveryListWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CDiscoveryListWindow)
public:
    enum { ID_CHOOSE = 12000, ID_BACK = 12001, ID_LIST = 14000, ID_TEXT = 17011 };
    int GetCloseCommandId() const override { return ID_BACK; }
    enum : DWORD { ID_DETAILS = 0x80000000u };
    static constexpr D3DCOLOR kExcludedNote = 0xFFFF8080, kBookExcluded = 0xFFF2F279, kBookListed = 0xFF80FFFF;
    enum { TEXT_EXCLUDED = 780, TEXT_LISTED = 779 };

    CDiscoveryListWindow(const SDiscoveryFamily& family, CDiscoveryGenreWindowBase* owner, BYTE genre, LONG excluded);
    ~CDiscoveryListWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create();
    int Close(int withSound) override;
    void OnCreate() override;
    void OnDestroy() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;

    // The answer to a choice: 0 refused; else the chosen discovery is used
    // up in the store, the list is rebuilt and the window closes itself
    // when nothing is left.
    int OnChoiceAnswer(BOOL success);

    BYTE GetGenre() const { return m_byGenre; }
    BOOL IsBuilt() const { return m_bBuilt; }
    BOOL IsChoicePending() const;
    CRyListBox& GetList() { return m_list; }
    CRyTextBox& GetText() { return m_text; }
    const CDiscoveryElement* GetSelectedElement() const;

private:
    void Build();
    void FillList();
    void DrawDetails();
    void Choose();
    void EnableControl(int id, BOOL on);

    SDiscoveryFamily m_family;
    CDiscoveryGenreWindowBase* m_pOwner;
    BYTE m_byGenre;
    LONG m_nExcluded;
    BOOL m_bBuilt = FALSE;
    DWORD m_dwChosen = 0;
    int m_nSavedImage = -1, m_nSavedText = -1;
    CRyListBox m_list;
    CRyTextBox m_text;
};

class CDiscoveryGenreWindowBase : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CDiscoveryGenreWindowBase)
public:
    enum { WINDOW_ID = 30099, ID_OPEN = 12000, ID_CLOSE = 12001, ID_GENRES = 20038 };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    enum : DWORD { ID_DETAILS = 0x80000000u, ID_PICTURE = 0x90000000u, ID_TIP = 0x10000000u };
    enum { TIP_DX = -7, TIP_DY = 22 };
    static constexpr D3DCOLOR kWhite = 0xFFFFFFFF, kZero = 0xFFFF8080;

    CDiscoveryGenreWindowBase(const SDiscoveryFamily& family, const CDiscoveryGenreDataArray& genres);
    ~CDiscoveryGenreWindowBase() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    int Close(int withSound) override;
    void OnCreate() override;
    void OnDestroy() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    // Opens the selected genre's discovery window (when it may be opened).
    void OpenGenre();
    const CDiscoveryGenreDataArray& GetGenres() const { return m_genres; }
    CListDiscoveryGenreChild& GetGenreList() { return m_list; }
    CDiscoveryListWindow* GetDiscoveryWindow() { return m_pDiscovery.get(); }
    const SDiscoveryFamily& GetFamily() const { return m_family; }

protected:
    // The family's discovery window class.
    virtual std::unique_ptr<CDiscoveryListWindow> MakeDiscoveryWindow(BYTE genre, LONG excluded) = 0;

private:
    void DrawGenreDetails();
    // The featured discovery's name beside its picture while the mouse is
    // on it.
    void UpdateTip();
    void ReturnFromDiscovery();
    BOOL CanOpen(const CDiscoveryGenreData* genre) const;

    SDiscoveryFamily m_family;
    CDiscoveryGenreDataArray m_genres;
    CListDiscoveryGenreChild m_list;
    std::unique_ptr<CDiscoveryListWindow> m_pDiscovery;
};

// The family's pair: T names the discovery window class.
template <class DiscoveryWindow>
class CDiscoveryGenreWindowOf : public CDiscoveryGenreWindowBase {
public:
    using CDiscoveryGenreWindowBase::CDiscoveryGenreWindowBase;

protected:
    std::unique_ptr<CDiscoveryListWindow> MakeDiscoveryWindow(BYTE genre, LONG excluded) override
    {
        return std::make_unique<DiscoveryWindow>(this, genre, excluded);
    }
};
