// The quest giver's two other windows. The give-item window lists the
// belongings the quest giver would take (opened with their keys only; their
// details are fetched 17 at a time) and the items chosen so far; clicking a
// cell moves the item between the two grids, and giving hands the chosen
// keys to the command controller. The message window shows one message of
// the quest giver with a picture and a name.
#pragma once

#include <vector>

#include "game/model/questgive.h"
#include "ui/commandwindow.h"
#include "ui/rytextbox.h"
#include "ui/selectgrid.h"
#include "windows/common/detailfetch.h"

class CGameCore;

class CGridQuestGiveItem : public CSelectGridItem {
public:
    static constexpr D3DCOLOR kGrey = 0xFF909090;
    CGridQuestGiveItem(const CQuestGiveItem* entry, DWORD index);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    const CQuestGiveItem& GetEntry() const { return *m_pEntry; }

private:
    const CQuestGiveItem* m_pEntry;
};

// Shows its own sorted copy of a list; a cell's user data is its index in
// that copy.
class CGridQuestGiveChild : public CSelectGridChild {
    DECLARE_DYNAMIC(CGridQuestGiveChild)
public:
    CGridQuestGiveChild() : CSelectGridChild(50, 50, 48, 48) {}
    ~CGridQuestGiveChild() override;
    // The list copied and sorted, the scroll position kept (at most its new
    // maximum).
    void Refill(const CQuestGiveItemArray& entries);
    const CQuestGiveItem* GetEntry(DWORD index) const;
    const CQuestGiveItemArray& GetEntries() const { return m_entries; }
    void OnHoverItem(CSelectGridItem* item) override;

private:
    CQuestGiveItemArray m_entries;
};

class CQuestGiveItemWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CQuestGiveItemWindow)
public:
    enum { WINDOW_ID = 30042, ID_GIVE = 12000, ID_CLOSE = 12001, ID_CANDIDATES = 10060, ID_CHOSEN = 10061 };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    enum : DWORD { ID_COUNT = 0x80000000u };
    enum { BATCH = 17 };

    // detailsFollow: the server sends the candidates' details unasked.
    CQuestGiveItemWindow(const CQuestGiveItemData& data, BOOL detailsFollow);
    ~CQuestGiveItemWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CQuestGiveItemWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    // 1 taken (or not the window's), 0 refused: the command ends.
    int MergeDetails(const CQuestGiveItemArray& entries, int serial, int result);
    // Moves the entry of the key from one list to the other.
    void MoveToChosen(const CItemID& key);
    void MoveBack(const CItemID& key);
    void Give();

    BOOL IsBuilt() const { return m_bBuilt; }
    const CQuestGiveItemArray& GetCandidates() const { return m_candidates; }
    const CQuestGiveItemArray& GetChosen() const { return m_chosen; }
    CGridQuestGiveChild& GetCandidateGrid() { return m_candidateGrid; }
    CGridQuestGiveChild& GetChosenGrid() { return m_chosenGrid; }

private:
    int RequestDetails(const std::vector<int>& batch);
    void Build();
    void Refresh();
    static void Move(CQuestGiveItemArray& from, CQuestGiveItemArray& to, const CItemID& key);

    CQuestGiveItemArray m_candidates;
    CQuestGiveItemArray m_chosen;
    LONG m_nGiveId = 0;
    int m_nRequired = 0;
    BOOL m_bBuilt = FALSE;
    CDetailFetch m_fetch{*this, BATCH};
    CGridQuestGiveChild m_candidateGrid;
    CGridQuestGiveChild m_chosenGrid;
};

class CQuestMessageWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CQuestMessageWindow)
public:
    enum { WINDOW_ID = 30041, ID_OK = 12000, ID_TEXT = 17011 };
    enum { KIND_BASE_ITEM = 4, KIND_ITEM = 5 };

    CQuestMessageWindow(const CGameCore* core, const CQuestMessageData& data);
    ~CQuestMessageWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CQuestMessageWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;

    // The still number of a person type 0 to 12; 0 for any other.
    static DWORD PersonStill(LONG type);
    CRyTextBox& GetText() { return m_text; }

private:
    const CGameCore* m_pCore;
    CQuestMessageData m_data;
    int m_nTextHeight = 84;
    CRyTextBox m_text;
};
