#include "windows/service/servicewindows.h"

#include "game/commands/commandwindowfactory.h"

namespace {

constexpr const char* kClasses[] = {
    "CSelectDepositGoldWindow",
    "CSelectWithdrawGoldWindow",
    "CSDBoxWindow",
    "CSelectInsuranceWindow",
    "CSelectEmploySailorWindow",
    "CSelectFireSailorWindow",
    "CSelectInvestmentWindow",
    "CSelectInvestmentRankWindow",
    "CSelectAdviceWindow",
    "CSelectAdviceUnionWindow",
    "CSelectFortuneWindow",
    "CSelectPeruseWindow",
    "CSelectJobWindow",
    "CSelectSkillLearnWindow",
    "CSelectSkillForgetWindow",
    "CSelectQuestWindow",
    "CQuestGiveItemWindow",
    "CQuestMessageWindow",
    "CSelectReportGenreWindow",
    "CSelectDiscoveryTalkGenreWindow",
    "CAssistantRecruitWindow",
    "CAssistantInfoWindow",
    "CAssistantChangePositionWindow",
    "CAssistantAutosailWindow",
    "CChangeAssistantEquipWindow",
};

}  // namespace

void RegisterServiceWindows(CCommandWindowFactory& factory)
{
    for (const char* windowClass : kClasses) factory.RegisterLeast(windowClass);
}
