// The player's own discovery book (command 62): the genre window lists the
// genres with their counts and featured discovery, every genre opens, and
// the data window lists all discoveries of a genre with a note on those
// still available. Nothing is sent from these windows.
#pragma once

#include "windows/common/discoverywindows.h"
#include "windows/info/discoverycards.h"

class CDiscoveryDataWindow : public CDiscoveryListWindow {
    DECLARE_DYNAMIC(CDiscoveryDataWindow)
public:
    static const SDiscoveryFamily kFamily;
    CDiscoveryDataWindow(CDiscoveryGenreWindowBase* owner, BYTE genre, LONG excluded)
        : CDiscoveryListWindow(kFamily, owner, genre, excluded)
    {}
    ~CDiscoveryDataWindow() override;
};

class CDiscoveryGenreWindow : public CDiscoveryGenreWindowOf<CDiscoveryDataWindow> {
    DECLARE_DYNAMIC(CDiscoveryGenreWindow)
public:
    CDiscoveryGenreWindow(const CGameCore* core, CRySocket* socket, const CDiscoveryGenreDataArray& genres)
        : CDiscoveryGenreWindowOf(CDiscoveryDataWindow::kFamily, genres), m_cards(core, socket)
    {}
    ~CDiscoveryGenreWindow() override;
    void OnDestroy() override;
    // The card answers: the card list (DeliverDiscoveryCards) and a tab's
    // card ids (DeliverDiscoveryCard) for the card window.
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    // Opens the card window for the selected genre with the record's tab
    // flags and hides this window. No control calls it.
    BOOL OpenCards();
    CDiscoveryCardInfoWindow& GetCardWindow() { return m_cards; }

private:
    CDiscoveryCardInfoWindow m_cards;
};
