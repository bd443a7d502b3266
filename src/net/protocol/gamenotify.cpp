#include "net/protocol/gamenotify.h"

namespace {

bool IsCategory(int category) { return category >= 0 && category < CGameNotifyHandlers::CATEGORY_COUNT; }

}  // namespace

IGameNotifyHandler* CGameNotifyHandlers::Register(int category, IGameNotifyHandler* handler)
{
    if (!IsCategory(category)) return nullptr;
    IGameNotifyHandler* previous = m_handlers[category];
    m_handlers[category] = handler;
    return previous;
}

IGameNotifyHandler* CGameNotifyHandlers::Find(int category) const
{
    return IsCategory(category) ? m_handlers[category] : nullptr;
}
