// The command windows the openers create, made by class: the application
// fills one factory with the window classes of the window families and the
// command controller's host creates through it. A class nobody registered
// opens no window.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "game/commands/commandwindow.h"

class CCommandWindowFactory {
public:
    using Creator = std::function<std::unique_ptr<ICommandWindow>(const SCommandWindowInit&)>;

    // A class and how it is made (a later registration replaces it).
    void Register(const char* windowClass, Creator creator);
    BOOL IsRegistered(const char* windowClass) const;
    // The window of the init's class, or null for an unknown class or a
    // creation that failed.
    std::unique_ptr<ICommandWindow> Create(const SCommandWindowInit& init) const;

private:
    std::map<std::string, Creator> m_creators;
};
