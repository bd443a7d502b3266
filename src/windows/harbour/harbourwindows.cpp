#include "windows/harbour/harbourwindows.h"

#include "game/commands/commandwindowfactory.h"

namespace {

constexpr const char* kClasses[] = {
    "CBuyShipWindow",
    "CSellShipWindow",
    "CSelectCurrentShipWindow",
    "CSelectShipPartBuyWindow",
    "CSelectShipPartSellWindow",
    "CSelectSupplyWindow",
    "CShipRepairWindow",
    "CShipPaintWindow",
    "CSailDesignWindow",
    "CNewShipWindow",
    "CShipRemodelWindow",
    "CDepartureWindow",
    "CShipEquipWindow",
    "CShipCargoWindow",
    "CShipRaceInfoWindow",
    "CAutoCruisingLisenceInfoWindow",
    "CShipInfoWindow",
};

}  // namespace

void RegisterHarbourWindows(CCommandWindowFactory& factory)
{
    for (const char* windowClass : kClasses) factory.RegisterLeast(windowClass);
}
