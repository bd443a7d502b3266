#include "windows/service/servicewindows.h"

#include <any>
#include <memory>

#include "game/commands/commandwindowfactory.h"
#include "ui/windowmanager.h"
#include "windows/service/advicewindows.h"
#include "windows/service/goldwindows.h"
#include "windows/service/insurancewindow.h"
#include "windows/service/investmentwindows.h"
#include "windows/service/presentwindow.h"
#include "windows/service/questgivewindows.h"
#include "windows/service/questwindow.h"
#include "windows/service/sdboxwindow.h"

namespace {

constexpr const char* kLeastClasses[] = {
    "CSelectPeruseWindow",
    "CSelectJobWindow",
    "CSelectSkillLearnWindow",
    "CSelectSkillForgetWindow",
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

// A window made by make(record, init) from the opener's record of its
// type, created by create under the root window; none for another record.
template <class Record, class Make, class CreateFn>
void RegisterMade(CCommandWindowFactory& factory, const char* windowClass, Make make, CreateFn create)
{
    factory.Register(windowClass, [make, create](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
        const Record* record = std::any_cast<Record>(&init.record);
        if (!record) return nullptr;
        auto window = make(*record, init);
        if (!((*window).*create)(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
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
    RegisterMade<CSelectQuestData>(
        factory, "CSelectQuestWindow",
        [core](const CSelectQuestData& data, const SCommandWindowInit&) {
            return std::make_unique<CSelectQuestWindow>(core, data);
        },
        &CSelectQuestWindow::CreateAt);
    // The opener's first value says whether the details follow unasked.
    RegisterMade<CQuestGiveItemData>(
        factory, "CQuestGiveItemWindow",
        [](const CQuestGiveItemData& data, const SCommandWindowInit& init) {
            return std::make_unique<CQuestGiveItemWindow>(data, !init.values.empty() && init.values[0] != 0);
        },
        static_cast<BOOL (CQuestGiveItemWindow::*)(CDxWindow*)>(&CQuestGiveItemWindow::Create));
    RegisterWindow<CQuestMessageWindow, CQuestMessageData>(factory, "CQuestMessageWindow", core);
    RegisterWindow<CSelectPresentWindow, CIndexPackArray>(factory, "CSelectPresentWindow");
    // The opener's first value says whether the details follow unasked.
    RegisterMade<CSDBoxData>(
        factory, "CSDBoxWindow",
        [core](const CSDBoxData& data, const SCommandWindowInit& init) {
            return std::make_unique<CSDBoxWindow>(core, data, !init.values.empty() && init.values[0] != 0);
        },
        static_cast<BOOL (CSDBoxWindow::*)(CDxWindow*)>(&CSDBoxWindow::Create));
}
