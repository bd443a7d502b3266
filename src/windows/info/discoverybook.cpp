#include "windows/info/discoverybook.h"

IMPLEMENT_DYNAMIC(CDiscoveryDataWindow, CDiscoveryListWindow)
IMPLEMENT_DYNAMIC(CDiscoveryGenreWindow, CDiscoveryGenreWindowBase)

const SDiscoveryFamily CDiscoveryDataWindow::kFamily = {62, 30100, 100, 20, 3101, FALSE, TRUE};

CDiscoveryDataWindow::~CDiscoveryDataWindow() { EndFromDestructor(); }
CDiscoveryGenreWindow::~CDiscoveryGenreWindow() { EndFromDestructor(); }
