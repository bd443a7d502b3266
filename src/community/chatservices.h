// The chat line store, the main frame's chat window and the system message
// display, as start-up and the frame use them.
#pragma once

#include <memory>

#include "engine3d/device.h"
#include "win32/windef.h"

class CChatLineStore {
public:
    enum { LINE_BUFFER_SIZE = 0x6000 };
    // Allocates the line buffer; 0 when out of memory.
    int AllocateLineBuffer();
    // Allocates it again; false when out of memory.
    bool ResetBuffer();
    void ReleaseLines() { m_buffer.reset(); }
    const BYTE* GetBuffer() const { return m_buffer.get(); }

private:
    std::unique_ptr<BYTE[]> m_buffer;
};
CChatLineStore& GetChatLineStore();

class CChatWindow {
public:
    CChatWindow() = default;
    void Reset() {}
};

class CSystemMessageDisplay {
public:
    void Draw(C3DDevice&) {}
};
CSystemMessageDisplay& GetSystemMessageDisplay();
