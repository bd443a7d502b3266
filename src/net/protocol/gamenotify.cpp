/*
 * Keeps one handler pointer per category and passes a notice to the handler registered for its
 * category. CNoticeRegistration fills the slots when it is constructed and gives them up when it
 * is destroyed. The slots hold plain pointers, so a handler has to outlive its registration.
 */
#include "net/protocol/gamenotify.h"

#include "net/tern/tern_log.h"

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

bool CGameNotifyHandlers::Dispatch(const SGameNotice& notice) const
{
    IGameNotifyHandler* handler = Find(notice.category);
    if (!handler) return false;
    handler->OnGameNotice(notice);
    return true;
}

CNoticeRegistration::CNoticeRegistration(CGameNotifyHandlers& handlers, IGameNotifyHandler& handler,
                                         std::initializer_list<int> categories)
    : m_handlers(handlers), m_handler(handler)
{
    for (int category : categories) {
        // Register ignores such a category too; skipping it keeps m_categories to the slots really
        // taken.
        if (!IsCategory(category)) continue;
        // The replaced handler is not remembered: after destruction the slot is null and does not
        // return to the earlier one.
        m_handlers.Register(category, &m_handler);
        m_categories.push_back(category);
    }
}

CNoticeRegistration::~CNoticeRegistration()
{
    for (int category : m_categories)
        if (m_handlers.Find(category) == &m_handler) m_handlers.Register(category, nullptr);
}

void noticeroute::ReportOtherObject(const SGameNotice& notice)
{
    tern_log("Error: notice %d/%d carries another object than its handler reads; ignored\n", notice.category,
             notice.subtype);
}
