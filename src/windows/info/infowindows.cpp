#include "windows/info/infowindows.h"

#include <memory>

#include "game/commands/commandwindowfactory.h"
#include "ui/shortcutdialog.h"
#include "ui/windowmanager.h"
#include "windows/info/environmentdlg.h"

namespace {

constexpr const char* kClasses[] = {
    "CCharaInfoWindow",      "CChangeEquipWindow",   "CBelongingsWindow", "CSkillInfoWindow",
    "CDiscoveryGenreWindow", "CMapInfoWindow",       "CQuestInfoWindow",  "CDiaryWindow",
    "CGNBInfoWindow",        "CMakeQuickSlotWindow", "CUseItemWindow",
};

}  // namespace

void RegisterInfoWindows(CCommandWindowFactory& factory, IEnvironmentHost* environmentHost)
{
    for (const char* windowClass : kClasses) factory.RegisterLeast(windowClass);
    // The shortcut dialog, a top-level window under the root window.
    factory.Register("CShortcutDialog", [](const SCommandWindowInit&) -> std::unique_ptr<ICommandWindow> {
        auto dialog = std::make_unique<CShortcutDialog>();
        if (!dialog->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
        return dialog;
    });
    // The settings dialog, a top-level window under the root window.
    factory.Register("CRyEnvironmentDlg",
                     [environmentHost](const SCommandWindowInit&) -> std::unique_ptr<ICommandWindow> {
                         auto dialog = std::make_unique<CRyEnvironmentDlg>(environmentHost);
                         if (!dialog->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
                         return dialog;
                     });
}
