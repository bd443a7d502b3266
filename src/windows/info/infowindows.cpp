#include "windows/info/infowindows.h"

#include "game/model/commandwindowfactory.h"

namespace {

constexpr const char* kClasses[] = {
    "CCharaInfoWindow", "CChangeEquipWindow", "CBelongingsWindow", "CSkillInfoWindow", "CDiscoveryGenreWindow",
    "CMapInfoWindow",   "CQuestInfoWindow",   "CDiaryWindow",      "CGNBInfoWindow",   "CMakeQuickSlotWindow",
    "CUseItemWindow",   "CRyEnvironmentDlg",  "CShortcutDialog",
};

}  // namespace

void RegisterInfoWindows(CCommandWindowFactory& factory)
{
    for (const char* windowClass : kClasses) factory.RegisterLeast(windowClass);
}
