// The discovery card window: the player's discovery cards by tab, a list of
// card names and the drawn card of the selected one. It loads a tab's card
// ids and then its cards from the server, 50 at a time, and keeps what it
// loaded per tab for its life. The discovery book owns it; no control of
// the book opens it.
#pragma once

#include <map>

#include "game/model/discovery.h"
#include "ui/commandwindow.h"
#include "ui/rylistbox.h"

class CDxWindow;
class CGameCore;
class CRySocket;

class CDiscoveryCardInfoWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CDiscoveryCardInfoWindow)
public:
    enum { WINDOW_ID = 30117, ID_CLOSE = 12000, ID_TAB_FIRST = 12001, TAB_BUTTONS = 4, TABS = 5, ID_LIST = 14000 };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    enum { BATCH = 50, CODE_CARDS = 63 };
    enum : DWORD { ID_CARD = 0x20000000u, ID_LOADING = 0x40000000u, ID_FRAME = 0x80000000u };

    CDiscoveryCardInfoWindow(const CGameCore* core, CRySocket* socket) : m_pCore(core), m_pSocket(socket) {}
    ~CDiscoveryCardInfoWindow() override;

    using CCommandBaseWindow::Create;
    // Under the parent, which hears (30117, 0) when it closes.
    BOOL Create(CDxWindow* parent, BYTE genre, const LONG* tabFlags);
    int Close(int withSound) override;
    void OnCreate() override;
    void OnDestroy() override;
    void OnSize(int moved, int resized) override;
    void OnTimer(DWORD ms) override;
    void OnCommand(int id, int code, int value) override;

    // The card answer: 1 taken or ignored, 0 refused (the command ends).
    int MergeCards(const CDiscoveryCardDataArray& cards, int serial, int result);
    // The card ids of a tab: kept under its tab id, current for the
    // selected tab.
    void SetCardIds(const CDiscoveryCardIDData& ids, int serial);
    void SelectTab(int index);

    int GetTabIndex() const { return m_nTab; }
    BOOL IsBuilt() const { return m_bBuilt; }
    const CDiscoveryCardDataArray& GetCards() const { return m_cards; }
    const CDiscoveryCardIDData& GetIds() const { return m_ids; }
    CRyListBox& GetList() { return m_list; }

private:
    void DrawAll();
    void DrawCard();
    void EnableTabs();
    void ResetForLoading();
    CDiscoveryCardDataArray& StoredCards(BYTE tab);

    const CGameCore* m_pCore;
    CRySocket* m_pSocket;
    CDxWindow* m_pParent = nullptr;
    BYTE m_byGenre = 0;
    LONG m_nTabFlags[TABS] = {};
    BOOL m_bBuilt = FALSE;
    BOOL m_bIdsReceived = FALSE;
    int m_nTab = -1;
    int m_nSerial = -1;
    CDiscoveryCardIDData m_ids;
    CDiscoveryCardDataArray m_cards;
    std::map<BYTE, CDiscoveryCardIDData> m_idMap;
    std::map<BYTE, CDiscoveryCardDataArray> m_cardMap;
    CRyListBox m_list;
    int m_nSavedImage = -1, m_nSavedText = -1;
};
