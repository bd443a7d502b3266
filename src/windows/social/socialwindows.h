// The command windows of the player's dealings with others: parties,
// companies, friends, the player search, status, chat rooms, mail, the GM
// windows and the trade between two players (tradewindow.h), with the
// company windows (companywindows.h).
#pragma once

#include <functional>

#include "game/commands/commandwindowfactory.h"
#include "windows/social/companywindows.h"
#include "windows/social/tradewindow.h"

// The family's window classes, registered on the application's factory; the
// trade window announces through announce.
class CGameCore;

// The family's windows on the factory; the tavern and party windows read
// the own character through the core, the company windows work with the
// application's mirrored lists and socket.
void RegisterSocialWindows(CCommandWindowFactory& factory, CTradeWindow::Announce announce,
                           const CGameCore* core = nullptr, SCompanyWindowServices company = {});
