/*
 * Fills the command window factory with the makers of the social windows and the trade window,
 * each under its class name. Simple windows go through RegisterWindow, the recruit and trade
 * windows through lambdas, and the mail and company windows through their own registration
 * functions. The lambdas hold raw core and socket pointers, so both objects must outlive any use
 * of the makers.
 */
#include "windows/social/socialwindows.h"

#include <any>
#include <cstring>
#include <memory>
#include <utility>

#include "ui/windowmanager.h"
#include "windows/common/windowregistration.h"
#include "windows/social/companyoffice.h"
#include "windows/social/crewwindows.h"
#include "windows/social/mailwindows.h"
#include "windows/social/partywindows.h"

using windowreg::MadeTopLevel;
using windowreg::RegisterWindow;

void RegisterSocialWindows(CCommandWindowFactory& factory, CTradeWindow::Announce announce, const CGameCore* core,
                           SCompanyWindowServices company)
{
    // Taken out first because company is moved from before the trade window's lambda captures the
    // socket.
    CRySocket* const socket = company.socket;
    RegisterWindow<CSelectEmploySailorWindow, CSelectEmploySailorData>(factory, "CSelectEmploySailorWindow", core);
    RegisterWindow<CSelectFireSailorWindow, CSelectFireSailorData>(factory, "CSelectFireSailorWindow");
    RegisterWindow<CSelectFortuneWindow, CFortuneData>(factory, "CSelectFortuneWindow", core);
    RegisterWindow<CSelectLeaderWindow, CPartyMemberItemArray>(factory, "CSelectLeaderWindow");
    RegisterWindow<CSelectLayoffWindow, CPartyMemberItemArray>(factory, "CSelectLayoffWindow");
    RegisterWindow<CPartyJoinWindow, CPartyRecruitData>(factory, "CPartyJoinWindow", core);
    // From the party menu without a notice (a fresh one), from the party's
    // answer with the running notice.
    factory.Register("CPartyRecruitWindow", [core](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
        CPartyRecruit notice;
        // The pointer form of any_cast gives null on another type instead of throwing, so an
        // absent record, an unrelated one or an empty shared_ptr leaves the default notice.
        if (const auto* running = std::any_cast<std::shared_ptr<CPartyRecruit>>(&init.record); running && *running)
            notice = **running;
        else if (const auto* given = std::any_cast<CPartyRecruit>(&init.record))
            notice = *given;
        return MadeTopLevel(std::make_unique<CPartyRecruitWindow>(core, notice));
    });
    // Must precede both calls below, which pass company.core on; a core already set in company
    // wins over the parameter.
    if (!company.core) company.core = core;
    RegisterMailWindows(factory, SMailWindowServices{company.mail, company.lists, company.core});
    // Comes after the mail registration, which still reads company's members.
    RegisterCompanyWindows(factory, std::move(company));
    factory.Register("CTradeWindow", [announce, core, socket](const SCommandWindowInit& init) {
        return MadeTopLevel(std::make_unique<CTradeWindow>(init, announce, core, socket));
    });
}
