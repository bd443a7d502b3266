// How the window families put their windows on the command window factory:
// a window is made from what the opener hands over and created top-level
// under the root window; a window whose creation fails, or an opener whose
// record is not of the window's type, makes none.
#pragma once

#include <any>
#include <memory>

#include "game/commands/commandwindowfactory.h"
#include "ui/windowmanager.h"

namespace windowreg {

// The window created top-level under the root window; null when it failed.
template <class Window>
std::unique_ptr<ICommandWindow> MadeTopLevel(std::unique_ptr<Window> window)
{
    if (!window->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
    return window;
}

// A window of the class made with the opener's init, created top-level.
template <class Window>
std::unique_ptr<ICommandWindow> MakeTopLevel(const SCommandWindowInit& init)
{
    return MadeTopLevel(std::make_unique<Window>(init));
}

// A window of the record's type made from the services and a copy of the
// opener's record, created top-level.
template <class Window, class Record, class... Services>
void RegisterWindow(CCommandWindowFactory& factory, const char* windowClass, Services... services)
{
    factory.Register(windowClass, [services...](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
        const Record* record = std::any_cast<Record>(&init.record);
        if (!record) return nullptr;
        return MadeTopLevel(std::make_unique<Window>(services..., *record));
    });
}

// A window made by make(record, init) from the opener's record of its
// type, created by the member create under the root window.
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

}  // namespace windowreg
