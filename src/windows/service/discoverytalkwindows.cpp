/*
 * Defines the talk and report window families, which hand different SDiscoveryFamily records to
 * the same shared base classes.
 */
#include "windows/service/discoverytalkwindows.h"

IMPLEMENT_DYNAMIC(CSelectDiscoveryTalkWindow, CDiscoveryListWindow)
IMPLEMENT_DYNAMIC(CSelectDiscoveryTalkGenreWindow, CDiscoveryGenreWindowBase)
IMPLEMENT_DYNAMIC(CSelectReportWindow, CDiscoveryListWindow)
IMPLEMENT_DYNAMIC(CSelectReportGenreWindow, CDiscoveryGenreWindowBase)

const SDiscoveryFamily CSelectDiscoveryTalkWindow::kFamily = {4, 30052, 1, 58, 4101, FALSE, FALSE};
const SDiscoveryFamily CSelectReportWindow::kFamily = {32, 30050, 1, 48, 3902, TRUE, FALSE};

// Called in the derived destructor because virtual calls made later, from a base destructor, no
// longer reach this class's overrides.
CSelectDiscoveryTalkWindow::~CSelectDiscoveryTalkWindow() { EndFromDestructor(); }
CSelectDiscoveryTalkGenreWindow::~CSelectDiscoveryTalkGenreWindow() { EndFromDestructor(); }
CSelectReportWindow::~CSelectReportWindow() { EndFromDestructor(); }
CSelectReportGenreWindow::~CSelectReportGenreWindow() { EndFromDestructor(); }
