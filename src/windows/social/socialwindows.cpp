#include "windows/social/socialwindows.h"

#include <cstring>
#include <utility>

namespace {

constexpr const char* kClasses[] = {
    "CPartyRecruitWindow",  "CPartyJoinWindow",     "CSelectLeaderWindow", "CSelectLayoffWindow",
    "CCompanyCreateWindow", "CCompanyWindow",       "CCompanyCareWindow",  "CCompanyMemberWindow",
    "CCompanyChangeWindow", "CCompanyApplyWindow",  "CFriendListWindow",   "CPlayerSearchWindow",
    "CStatusSettingWindow", "CChatRoomWindow",      "CMailWindow",         "CGMCallWindow",
    "CGMReportWindow",      "CGMEnvironmentWindow", "CGMReceptionWindow",
};

// The company member window in mode 1 under its own classes.
constexpr const char* kMemberWindowKinds[] = {"CCompanyLayoffWindow", "CCompanyLeaderWindow"};

struct SStages {
    int own;
    int partner;
};
constexpr SStages kStepStages[7] = {{0, 0}, {0, 1}, {1, 0}, {2, 2}, {2, 3}, {3, 2}, {3, 3}};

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

void RegisterSocialWindows(CCommandWindowFactory& factory, CTradeWindow::Announce announce)
{
    for (const char* windowClass : kClasses) factory.RegisterLeast(windowClass);
    for (const char* windowClass : kMemberWindowKinds) factory.RegisterLeast(windowClass, "CCompanyMemberWindow");
    factory.Register("CTradeWindow", [announce](const SCommandWindowInit& init) {
        return std::make_unique<CTradeWindow>(init, announce);
    });
}
