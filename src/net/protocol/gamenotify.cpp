#include "net/protocol/gamenotify.h"

namespace {

IGameNotifyHandler* g_handlers[256] = {};

bool IsCategory(int category) { return category >= 0 && category < 256; }

}  // namespace

IGameNotifyHandler* SetGameNotifyHandler(int category, IGameNotifyHandler* handler)
{
    if (!IsCategory(category)) return nullptr;
    IGameNotifyHandler* previous = g_handlers[category];
    g_handlers[category] = handler;
    return previous;
}

IGameNotifyHandler* GetGameNotifyHandler(int category) { return IsCategory(category) ? g_handlers[category] : nullptr; }
