#include "community/chatservices.h"

#include <new>

int CChatLineStore::AllocateLineBuffer() { return ResetBuffer() ? 1 : 0; }

bool CChatLineStore::ResetBuffer()
{
    m_buffer.reset(new (std::nothrow) BYTE[LINE_BUFFER_SIZE]());
    return m_buffer != nullptr;
}

CChatLineStore& GetChatLineStore()
{
    static CChatLineStore store;
    return store;
}

CSystemMessageDisplay& GetSystemMessageDisplay()
{
    static CSystemMessageDisplay display;
    return display;
}
