// The player's own discovery book (command 62): the genre window lists the
// genres with their counts and featured discovery, every genre opens, and
// the data window lists all discoveries of a genre with a note on those
// still available. Nothing is sent from these windows.
#pragma once

#include "windows/common/discoverywindows.h"

class CDiscoveryDataWindow : public CDiscoveryListWindow {
    DECLARE_DYNAMIC(CDiscoveryDataWindow)
public:
    static const SDiscoveryFamily kFamily;
    CDiscoveryDataWindow(CDiscoveryGenreWindowBase* owner, BYTE genre, LONG excluded)
        : CDiscoveryListWindow(kFamily, owner, genre, excluded)
    {
    }
    ~CDiscoveryDataWindow() override;
};

class CDiscoveryGenreWindow : public CDiscoveryGenreWindowOf<CDiscoveryDataWindow> {
    DECLARE_DYNAMIC(CDiscoveryGenreWindow)
public:
    explicit CDiscoveryGenreWindow(const CDiscoveryGenreDataArray& genres)
        : CDiscoveryGenreWindowOf(CDiscoveryDataWindow::kFamily, genres)
    {
    }
    ~CDiscoveryGenreWindow() override;
    // The card answers have no window to go to: taken and dropped.
    BOOL OnWindowAnswer(const SCommandWindowAnswer&) override { return TRUE; }
};
