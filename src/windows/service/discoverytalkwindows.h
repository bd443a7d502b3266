// The discovery talk and report windows: the player picks one of his
// discoveries by genre and tells the command target about it (command 4)
// or reports it (command 32). The two families are twins of the shared
// discovery windows, each with its own classes.
#pragma once

#include "windows/common/discoverywindows.h"

class CSelectDiscoveryTalkWindow : public CDiscoveryListWindow {
    DECLARE_DYNAMIC(CSelectDiscoveryTalkWindow)
public:
    static const SDiscoveryFamily kFamily;
    CSelectDiscoveryTalkWindow(CDiscoveryGenreWindowBase* owner, BYTE genre, LONG excluded)
        : CDiscoveryListWindow(kFamily, owner, genre, excluded)
    {}
    ~CSelectDiscoveryTalkWindow() override;
};

class CSelectDiscoveryTalkGenreWindow : public CDiscoveryGenreWindowOf<CSelectDiscoveryTalkWindow> {
    DECLARE_DYNAMIC(CSelectDiscoveryTalkGenreWindow)
public:
    explicit CSelectDiscoveryTalkGenreWindow(const CDiscoveryGenreDataArray& genres)
        : CDiscoveryGenreWindowOf(CSelectDiscoveryTalkWindow::kFamily, genres)
    {}
    ~CSelectDiscoveryTalkGenreWindow() override;
};

class CSelectReportWindow : public CDiscoveryListWindow {
    DECLARE_DYNAMIC(CSelectReportWindow)
public:
    static const SDiscoveryFamily kFamily;
    CSelectReportWindow(CDiscoveryGenreWindowBase* owner, BYTE genre, LONG excluded)
        : CDiscoveryListWindow(kFamily, owner, genre, excluded)
    {}
    ~CSelectReportWindow() override;
};

class CSelectReportGenreWindow : public CDiscoveryGenreWindowOf<CSelectReportWindow> {
    DECLARE_DYNAMIC(CSelectReportGenreWindow)
public:
    explicit CSelectReportGenreWindow(const CDiscoveryGenreDataArray& genres)
        : CDiscoveryGenreWindowOf(CSelectReportWindow::kFamily, genres)
    {}
    ~CSelectReportGenreWindow() override;
};
