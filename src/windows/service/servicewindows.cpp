/*
 * Ties the service windows' class names to makers on the command window factory, so a command that
 * names a window and brings its payload gets the right window. Plain windows go through
 * RegisterWindow with the extra constructor arguments. Windows that need values from the opener,
 * the item look function or another creation method go through RegisterMade with a lambda of their
 * own. RegisterServiceWindows is the one entry point and calls the skill and assistant groups in
 * turn. Nothing is opened here: the lambdas run later, when a window is asked for.
 */
#include "windows/service/servicewindows.h"

#include <any>
#include <functional>
#include <memory>

#include "game/commands/commandwindowfactory.h"
#include "ui/windowmanager.h"
#include "windows/common/windowregistration.h"
#include "windows/service/advicewindows.h"
#include "windows/service/assistantautosail.h"
#include "windows/service/assistantinfo.h"
#include "windows/service/assistantposition.h"
#include "windows/service/assistantrecruit.h"
#include "windows/service/discoverytalkwindows.h"
#include "windows/service/goldwindows.h"
#include "windows/service/insurancewindow.h"
#include "windows/service/investmentwindows.h"
#include "windows/service/jobwindow.h"
#include "windows/service/perusewindow.h"
#include "windows/service/presentwindow.h"
#include "windows/service/questgivewindows.h"
#include "windows/service/questwindow.h"
#include "windows/service/sdboxwindow.h"
#include "windows/service/skillwindows.h"

using windowreg::RegisterMade;
using windowreg::RegisterWindow;

namespace {

// The teacher's skill windows: the opener's values are the held and the
// largest skill counts.
template <class Window>
void RegisterSkillWindow(CCommandWindowFactory& factory, const char* windowClass, const CGameCore* core)
{
    // The cast picks the Create overload that takes just the parent. It points at the base class,
    // since both skill windows share that method and differ only in the layout it asks for.
    RegisterMade<CSkillDataArray>(
        factory, windowClass,
        [core](const CSkillDataArray& skills, const SCommandWindowInit& init) {
            // A missing value counts as 0, so the size is tested before each read. Values {12, 30}
            // give held 12 and maximum 30; {12} alone gives 12 and 0, and the learn window then
            // refuses every skill because 12 is not below 0.
            const int held = init.values.size() > 0 ? int(init.values[0]) : 0;
            const int maximum = init.values.size() > 1 ? int(init.values[1]) : 0;
            return std::make_unique<Window>(core, skills, held, maximum);
        },
        static_cast<BOOL (CSelectSkillWindowBase::*)(CDxWindow*)>(&CSelectSkillWindowBase::Create));
}

void RegisterSkillWindows(CCommandWindowFactory& factory, const CGameCore* core)
{
    RegisterSkillWindow<CSelectSkillLearnWindow>(factory, "CSelectSkillLearnWindow", core);
    RegisterSkillWindow<CSelectSkillForgetWindow>(factory, "CSelectSkillForgetWindow", core);
    // The job master's window: the opener's values are the player's values
    // A, B and C.
    RegisterMade<CCopyableList<CJobItemList>>(
        factory, "CSelectJobWindow",
        [core](const CJobItemList& jobs, const SCommandWindowInit& init) {
            // The loop stops at three values or at the end of the list, whichever comes first: {5,
            // 7} becomes 5, 7, 0. The array lives only until this lambda returns, so the window
            // may use the pointer during construction but must not keep it.
            LONG values[3] = {0, 0, 0};
            for (std::size_t k = 0; k < 3 && k < init.values.size(); ++k) values[k] = init.values[k];
            return std::make_unique<CSelectJobWindow>(core, jobs, values);
        },
        static_cast<BOOL (CSelectJobWindow::*)(CDxWindow*)>(&CSelectJobWindow::Create));
}

// The hired assistant's windows.
void RegisterAssistantWindows(CCommandWindowFactory& factory, const CGameCore* core,
                              const std::function<int(LONG itemId)>& itemLooks)
{
    RegisterWindow<CAssistantRecruitWindow, CAssistantList>(factory, "CAssistantRecruitWindow", core);
    RegisterWindow<CAssistantAutosailWindow, CAssistantAutosailData>(factory, "CAssistantAutosailWindow", core);
    // Needs a maker of its own because the constructor takes itemLooks as a third argument. The
    // function is captured by value, as the caller's reference may be to a temporary such as the
    // default {}.
    RegisterMade<CAssistantInfoData>(
        factory, "CAssistantInfoWindow",
        [core, itemLooks](const CAssistantInfoData& data, const SCommandWindowInit&) {
            return std::make_unique<CAssistantInfoWindow>(core, data, itemLooks);
        },
        static_cast<BOOL (CAssistantInfoWindow::*)(CDxWindow*)>(&CAssistantInfoWindow::Create));
    // The equipment window lives inside the information window, which
    // creates it; the factory never makes one alone.
    factory.Register("CChangeAssistantEquipWindow",
                     [](const SCommandWindowInit&) -> std::unique_ptr<ICommandWindow> { return nullptr; });
    RegisterWindow<CAssistantChangePositionWindow, CAssistantPositionData>(factory, "CAssistantChangePositionWindow",
                                                                           core);
}

}  // namespace

// The makers hold core as a bare pointer, so it has to stay valid for as long as the factory can
// still make one of these windows.
void RegisterServiceWindows(CCommandWindowFactory& factory, const CGameCore* core, CRyMap* map,
                            const std::function<int(LONG itemId)>& itemLooks)
{
    RegisterWindow<CSelectDepositGoldWindow, CSelectDepositGoldData>(factory, "CSelectDepositGoldWindow", core);
    RegisterWindow<CSelectAdviceWindow, CAdviceTownArray>(factory, "CSelectAdviceWindow", core);
    RegisterWindow<CSelectAdviceUnionWindow, CAdviceUnionNationArray>(factory, "CSelectAdviceUnionWindow", core);
    RegisterWindow<CSelectInsuranceWindow, CSelectInsuranceData>(factory, "CSelectInsuranceWindow", core);
    RegisterWindow<CSelectInvestmentWindow, CSelectInvestmentData>(factory, "CSelectInvestmentWindow", core, map);
    RegisterWindow<CSelectInvestmentRankWindow, CSelectInvestmentRankData>(factory, "CSelectInvestmentRankWindow", core,
                                                                           map);
    RegisterWindow<CSelectWithdrawGoldWindow, CSelectWithdrawGoldData>(factory, "CSelectWithdrawGoldWindow", core);
    // This window is created through CreateAt, unlike the other RegisterMade windows here, which
    // use the Create that takes a parent.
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
            // The empty test must come first, or values[0] would be read from an empty list. No
            // value and 0 both give FALSE; another number, such as 2, gives TRUE.
            return std::make_unique<CQuestGiveItemWindow>(data, !init.values.empty() && init.values[0] != 0);
        },
        static_cast<BOOL (CQuestGiveItemWindow::*)(CDxWindow*)>(&CQuestGiveItemWindow::Create));
    RegisterWindow<CQuestMessageWindow, CQuestMessageData>(factory, "CQuestMessageWindow", core);
    RegisterWindow<CSelectPresentWindow, CIndexPackArray>(factory, "CSelectPresentWindow");
    RegisterWindow<CSelectPeruseWindow, CPeruseData>(factory, "CSelectPeruseWindow", core);
    // The opener's first value says whether the details follow unasked.
    RegisterMade<CSDBoxData>(
        factory, "CSDBoxWindow",
        [core](const CSDBoxData& data, const SCommandWindowInit& init) {
            // Without a first value the window is told that no details follow. The cast below is
            // needed because the class also brings in the base's Create, which leaves the name
            // overloaded.
            return std::make_unique<CSDBoxWindow>(core, data, !init.values.empty() && init.values[0] != 0);
        },
        static_cast<BOOL (CSDBoxWindow::*)(CDxWindow*)>(&CSDBoxWindow::Create));
    RegisterSkillWindows(factory, core);
    RegisterAssistantWindows(factory, core, itemLooks);
    // Both genre windows take the same payload type, so the registered name alone decides which of
    // them a command opens.
    RegisterWindow<CSelectDiscoveryTalkGenreWindow, CDiscoveryGenreDataArray>(factory,
                                                                              "CSelectDiscoveryTalkGenreWindow");
    RegisterWindow<CSelectReportGenreWindow, CDiscoveryGenreDataArray>(factory, "CSelectReportGenreWindow");
}
