#include "windows/social/socialwindows.h"

#include <any>
#include <cstring>
#include <memory>
#include <utility>

#include "ui/windowmanager.h"
#include "windows/social/companyoffice.h"
#include "windows/social/crewwindows.h"
#include "windows/social/mailwindows.h"
#include "windows/social/partywindows.h"

namespace {

struct SStages {
    int own;
    int partner;
};
constexpr SStages kStepStages[7] = {{0, 0}, {0, 1}, {1, 0}, {2, 2}, {2, 3}, {3, 2}, {3, 3}};

// A window created top-level under the root window; null when it failed.
template <class Window>
std::unique_ptr<ICommandWindow> MadeTopLevel(std::unique_ptr<Window> window)
{
    if (!window->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
    return window;
}

// A window of the record's type made from a copy of the opener's record;
// none for another record.
template <class Window, class Record, class... Services>
void RegisterWindow(CCommandWindowFactory& factory, const char* windowClass, Services... services)
{
    factory.Register(windowClass, [services...](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
        const Record* record = std::any_cast<Record>(&init.record);
        if (!record) return nullptr;
        return MadeTopLevel(std::make_unique<Window>(services..., *record));
    });
}

}  // namespace

CTradeWindow::CTradeWindow(const SCommandWindowInit& init, Announce announce)
    : CLeastCommandWindow(init), m_announce(std::move(announce))
{
    if (init.values.size() > 1) m_dwPartner = DWORD(init.values[1]);
}

BOOL CTradeWindow::GetStepStages(int step, int& ownStage, int& partnerStage)
{
    if (step < 1 || step > 7) return FALSE;
    ownStage = kStepStages[step - 1].own;
    partnerStage = kStepStages[step - 1].partner;
    return TRUE;
}

int CTradeWindow::GetStepBackMessage(int ownNow, int partnerBefore, int partnerNow)
{
    if (partnerNow >= partnerBefore || ownNow < partnerNow) return 0;
    if (partnerNow <= 1) return 3421;
    if (partnerNow == 2) return 3422;
    return 0;
}

void CTradeWindow::ApplyStep(int step)
{
    int own = 0;
    int partner = 0;
    if (!GetStepStages(step, own, partner)) return;
    const int partnerBefore = m_nPartnerStage;
    m_nOwnStage = own;
    m_nPartnerStage = partner;
    const int message = GetStepBackMessage(own, partnerBefore, partner);
    if (message && m_announce) m_announce(message, m_dwPartner);
}

BOOL CTradeWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    const BOOL taken = CLeastCommandWindow::OnWindowAnswer(answer);
    if (std::strcmp(answer.operation, "DeliverTradeStep") == 0 && !answer.values.empty())
        ApplyStep(int(answer.values[0]));
    else if (std::strcmp(answer.operation, "EndTrade") == 0)
        m_bTradeFlag = FALSE;
    return taken;
}

void RegisterSocialWindows(CCommandWindowFactory& factory, CTradeWindow::Announce announce, const CGameCore* core,
                           SCompanyWindowServices company)
{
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
        if (const auto* running = std::any_cast<std::shared_ptr<CPartyRecruit>>(&init.record); running && *running)
            notice = **running;
        else if (const auto* given = std::any_cast<CPartyRecruit>(&init.record))
            notice = *given;
        return MadeTopLevel(std::make_unique<CPartyRecruitWindow>(core, notice));
    });
    if (!company.core) company.core = core;
    RegisterMailWindows(factory, SMailWindowServices{company.mail, company.lists, company.core});
    RegisterCompanyWindows(factory, std::move(company));
    factory.Register("CTradeWindow", [announce](const SCommandWindowInit& init) {
        return std::make_unique<CTradeWindow>(init, announce);
    });
}
