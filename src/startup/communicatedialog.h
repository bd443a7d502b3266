// The small framed box the start-up scenes show while they wait for a server
// answer: one line of text by message id, with a colour wave running along
// it so the player sees the client is alive.
#pragma once

#include <string>

#include "ui/rybasewindow.h"

class CImageFont;

class CCommunicateDialog : public CRyBaseWindow {
    DECLARE_DYNAMIC(CCommunicateDialog)
public:
    enum { ID_WAIT_BOX = 10005, TEXT_TAG = 0x80000000 };

    CCommunicateDialog() = default;
    ~CCommunicateDialog() override;

    using CRyBaseWindow::Create;
    // Hidden, 64 x 32, centred on the parent.
    BOOL Create(CDxWindow* parent);
    // -1 forgets the current id (the caller hides the box); the current id
    // again changes nothing; any other id sets its text, sizes the box to it
    // and restarts the wave.
    void SetMessage(int messageId);
    // Window-brush style 8, colour -1.
    void BuildFrame() override;
    // One step of the wave while the box is shown and has a text.
    void OnTimer(DWORD ms) override;
    void ReleaseDrawLinks() override;

    // The corner colours of the wave at a phase in degrees: the upper one
    // (red v, green ((v / 6) - 43) mod 256, blue 255) and the lower one (red
    // v, green and blue 255), v = trunc(255 x sin(phase)).
    static D3DCOLOR UpperWaveColour(int degrees);
    static D3DCOLOR LowerWaveColour(int degrees);

    int GetMessageId() const { return m_nMessageId; }
    int GetPhase() const { return m_nPhase; }
    const std::u16string& GetText() const { return m_text; }
    CImageFont* GetTextPrimitive() const { return m_pText; }

private:
    // A rectangle of the size centred on the parent (the screen for the
    // desktop or none).
    static RECT CentredOn(const CDxWindow* parent, LONG width, LONG height);

    int m_nMessageId = -1;
    std::u16string m_text;
    CImageFont* m_pText = nullptr;
    int m_nPhase = 0;
};
