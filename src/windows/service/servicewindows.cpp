#include "windows/service/servicewindows.h"

#include <any>
#include <memory>

#include "game/commands/commandwindowfactory.h"
#include "ui/windowmanager.h"
#include "windows/service/advicewindows.h"
#include "windows/service/goldwindows.h"
#include "windows/service/insurancewindow.h"
#include "windows/service/investmentwindows.h"

namespace {

constexpr const char* kLeastClasses[] = {
    "CSDBoxWindow",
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

// A window of the record's type made from a copy of the opener's record,
// created top-level under the root window; none for another record.
template <class Window, class Record, class... Services>
void RegisterWindow(CCommandWindowFactory& factory, const char* windowClass, Services... services)
{
    factory.Register(windowClass, [services...](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
        const Record* record = std::any_cast<Record>(&init.record);
        if (!record) return nullptr;
        auto window = std::make_unique<Window>(services..., *record);
        if (!window->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
        return window;
    });
}

}  // namespace

void RegisterServiceWindows(CCommandWindowFactory& factory, const CGameCore* core, CRyMap* map)
{
    for (const char* windowClass : kLeastClasses) factory.RegisterLeast(windowClass);
    RegisterWindow<CSelectDepositGoldWindow, CSelectDepositGoldData>(factory, "CSelectDepositGoldWindow", core);
    RegisterWindow<CSelectAdviceWindow, CAdviceTownArray>(factory, "CSelectAdviceWindow", core);
    RegisterWindow<CSelectAdviceUnionWindow, CAdviceUnionNationArray>(factory, "CSelectAdviceUnionWindow", core);
    RegisterWindow<CSelectInsuranceWindow, CSelectInsuranceData>(factory, "CSelectInsuranceWindow", core);
    RegisterWindow<CSelectInvestmentWindow, CSelectInvestmentData>(factory, "CSelectInvestmentWindow", core, map);
    RegisterWindow<CSelectInvestmentRankWindow, CSelectInvestmentRankData>(factory, "CSelectInvestmentRankWindow", core,
                                                                           map);
    RegisterWindow<CSelectWithdrawGoldWindow, CSelectWithdrawGoldData>(factory, "CSelectWithdrawGoldWindow", core);
}
