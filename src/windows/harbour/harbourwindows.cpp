#include "windows/harbour/harbourwindows.h"

#include <any>
#include <memory>

#include "game/commands/commandwindowfactory.h"
#include "net/tern/tern_log.h"
#include "ui/windowmanager.h"
#include "windows/harbour/cruisinglicence.h"
#include "windows/harbour/departurewindow.h"
#include "windows/harbour/newshipwindow.h"
#include "data/datacontext.h"
#include "data/gamecore.h"
#include "windows/harbour/shipcargowindow.h"
#include "windows/harbour/shipequipwindow.h"
#include "windows/harbour/shipinfowindow.h"
#include "windows/harbour/shippartshop.h"
#include "windows/harbour/shippaint.h"
#include "windows/harbour/shipremodel.h"
#include "windows/harbour/shiprace.h"
#include "windows/harbour/supplywindow.h"
#include "windows/harbour/shipselectwindows.h"

namespace {

LONG ValueAt(const SCommandWindowInit& init, std::size_t index)
{
    return index < init.values.size() ? init.values[index] : 0;
}

// A ship window made from the opener's ships (none given: an empty list),
// created top-level under the root window; none for another record.
template <class Window, class Make>
void RegisterShipWindow(CCommandWindowFactory& factory, const char* windowClass, Make make)
{
    factory.Register(windowClass, [make](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
        const auto* ships = std::any_cast<CRyShipDataArray>(&init.record);
        if (!ships && init.record.has_value()) return nullptr;
        const CRyShipDataArray none;
        std::unique_ptr<Window> window = make(ships ? *ships : none, init);
        if (!window->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
        return window;
    });
}

// A window made from the opener's record of its kind, created centred under
// the root window; none for another record.
template <class Window, class Record>
void RegisterRecordWindow(CCommandWindowFactory& factory, const char* windowClass)
{
    factory.Register(windowClass, [](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
        const auto* record = std::any_cast<Record>(&init.record);
        if (!record) return nullptr;
        auto window = std::make_unique<Window>(*record);
        if (!window->CreateCentered(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
        return window;
    });
}

}  // namespace

void RegisterHarbourWindows(CCommandWindowFactory& factory, IShipNamePrompt* namePrompt)
{
    // The licence desk's permit: the held count, price and seller.
    factory.Register("CAutoCruisingLisenceInfoWindow",
                     [](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
                         const auto* data = std::any_cast<CAutoCruiseInfo>(&init.record);
                         if (!data) return nullptr;
                         auto window = std::make_unique<CAutoCruisingLisenceInfoWindow>(*data);
                         if (!window->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
                         return window;
                     });
    // The supply information: the window shows exactly four goods; fewer
    // cannot be shown.
    factory.Register("CSelectSupplyWindow", [](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
        const auto* data = std::any_cast<CSupplyData>(&init.record);
        if (!data || data->m_goods.GetSize() < 4) {
            tern_log("Note: supply information with %d goods not shown\n", data ? int(data->m_goods.GetSize()) : 0);
            return nullptr;
        }
        auto window = std::make_unique<CSelectSupplyWindow>(*data);
        if (!window->CreateCentered(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
        return window;
    });
    factory.Register("CShipRaceInfoWindow", [](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
        const auto* data = std::any_cast<CShipRaceInfoData>(&init.record);
        if (!data) return nullptr;
        auto window = std::make_unique<CShipRaceInfoWindow>(*data);
        if (!window->CreateCentered(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
        return window;
    });
    // The departure information: the fleet summary with its supply amounts,
    // the weather code as the value. Fewer than two amounts cannot be shown.
    factory.Register("CDepartureWindow", [](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
        const auto* record = std::any_cast<SDepartureRecord>(&init.record);
        if (!record || record->values.GetSize() < 2) {
            tern_log("Note: departure information with %d supply amounts not shown\n",
                     record ? int(record->values.GetSize()) : 0);
            return nullptr;
        }
        auto window = std::make_unique<CDepartureWindow>(record->ship, record->values, BYTE(ValueAt(init, 0)));
        if (!window->CreateCentered(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
        return window;
    });
    // The buy list's values: the count value, then the details-follow flag.
    RegisterShipWindow<CBuyShipWindow>(factory, "CBuyShipWindow", [](const CRyShipDataArray& ships, const auto& init) {
        return std::make_unique<CBuyShipWindow>(ships, ValueAt(init, 0), ValueAt(init, 1) != 0);
    });
    // The fleet lists' value: the details-follow flag.
    RegisterShipWindow<CSellShipWindow>(factory, "CSellShipWindow",
                                        [](const CRyShipDataArray& ships, const auto& init) {
                                            return std::make_unique<CSellShipWindow>(ships, ValueAt(init, 0) != 0);
                                        });
    RegisterShipWindow<CSelectCurrentShipWindow>(
        factory, "CSelectCurrentShipWindow", [](const CRyShipDataArray& ships, const auto& init) {
            return std::make_unique<CSelectCurrentShipWindow>(ships, ValueAt(init, 0) != 0);
        });
    // The cargo record; the values: the opening reply's value, then the
    // details-follow flag.
    factory.Register("CShipCargoWindow", [](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
        const auto* cargo = std::any_cast<CShipCargoData>(&init.record);
        if (!cargo) return nullptr;
        auto window = std::make_unique<CShipCargoWindow>(*cargo, ValueAt(init, 1) != 0);
        if (!window->CreateCentered(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
        return window;
    });
    // The fitting and the ship; the values: the owner's character id, then
    // the details-follow flag. At sea the window only shows the fitting.
    factory.Register("CShipEquipWindow", [](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
        const auto* record = std::any_cast<SShipEquipRecord>(&init.record);
        if (!record) return nullptr;
        const CGameCore* core = CDataContext::Current().GetGameCore();
        const BOOL atSea = core && core->IsAtSea();
        auto window = std::make_unique<CShipEquipWindow>(DWORD(ValueAt(init, 0)), record->equip, record->ship,
                                                         ValueAt(init, 1) != 0, atSea);
        if (!window->CreateCentered(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
        return window;
    });
    // The ship record; the value: the owner's character id.
    factory.Register("CShipInfoWindow",
                     [namePrompt](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
                         const auto* data = std::any_cast<CShipInfoWindowData>(&init.record);
                         if (!data) return nullptr;
                         auto window = std::make_unique<CShipInfoWindow>(DWORD(ValueAt(init, 0)), *data, namePrompt);
                         if (!window->CreateCentered(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
                         return window;
                     });
    RegisterRecordWindow<CNewShipWindow, CNewShipData>(factory, "CNewShipWindow");
    RegisterRecordWindow<CShipRemodelWindow, SShipRemodelRecord>(factory, "CShipRemodelWindow");
    RegisterRecordWindow<CShipRepairWindow, CShipRepairCost>(factory, "CShipRepairWindow");
    // The look windows' value: the offer value the request sends back.
    factory.Register("CShipPaintWindow", [](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
        auto window = std::make_unique<CShipPaintWindow>(DWORD(ValueAt(init, 0)));
        if (!window->CreateCentered(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
        return window;
    });
    factory.Register("CSailDesignWindow", [](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
        const auto* offer = std::any_cast<CSailDesignData>(&init.record);
        if (!offer) return nullptr;
        auto window = std::make_unique<CSailDesignWindow>(*offer, DWORD(ValueAt(init, 0)));
        if (!window->CreateCentered(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
        return window;
    });
    RegisterRecordWindow<CSelectShipPartBuyWindow, CSelectShipPartBuyData>(factory, "CSelectShipPartBuyWindow");
    RegisterRecordWindow<CSelectShipPartSellWindow, CSelectShipPartSellData>(factory, "CSelectShipPartSellWindow");
}
