/*
 * Keeps one creator per window class name in a map and builds a window by looking that name up.
 */
#include "game/commands/commandwindowfactory.h"

void CCommandWindowFactory::Register(const char* windowClass, Creator creator)
{
    m_creators[windowClass] = std::move(creator);
}

BOOL CCommandWindowFactory::IsRegistered(const char* windowClass) const
{
    return m_creators.count(windowClass) ? TRUE : FALSE;
}

std::unique_ptr<ICommandWindow> CCommandWindowFactory::Create(const SCommandWindowInit& init) const
{
    const auto found = m_creators.find(init.windowClass ? init.windowClass : "");
    // An empty creator would throw when called, so it is treated like an unknown class.
    if (found == m_creators.end() || !found->second) return nullptr;
    return found->second(init);
}
