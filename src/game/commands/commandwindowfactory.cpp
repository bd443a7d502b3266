#include "game/commands/commandwindowfactory.h"

void CCommandWindowFactory::Register(const char* windowClass, Creator creator)
{
    m_creators[windowClass] = std::move(creator);
}

void CCommandWindowFactory::RegisterLeast(const char* windowClass, const char* baseClass)
{
    Register(windowClass, [baseClass](const SCommandWindowInit& init) {
        return std::make_unique<CLeastCommandWindow>(init, baseClass);
    });
}

BOOL CCommandWindowFactory::IsRegistered(const char* windowClass) const
{
    return m_creators.count(windowClass) ? TRUE : FALSE;
}

std::unique_ptr<ICommandWindow> CCommandWindowFactory::Create(const SCommandWindowInit& init) const
{
    const auto found = m_creators.find(init.windowClass ? init.windowClass : "");
    if (found == m_creators.end() || !found->second) return nullptr;
    return found->second(init);
}

CLeastCommandWindow::CLeastCommandWindow(const SCommandWindowInit& init, const char* baseClass)
    : m_init(init), m_strClass(init.windowClass), m_strBase(baseClass ? baseClass : "")
{
    m_init.windowClass = m_strClass.c_str();
}

BOOL CLeastCommandWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    m_answers.push_back({answer.operation, answer.serial, answer.result, answer.values, answer.records.size()});
    return m_bAccept;
}
