/*
 * Shows one line of text in a small box and runs colours through its glyphs. SetMessage formats
 * the text by id, resizes and recentres the box and replaces the text primitive in the client draw
 * list. OnTimer then recolours that primitive from m_nPhase. Both reach it through m_pText, which
 * ReleaseDrawLinks clears, so a tick without a text does nothing.
 */
#include "startup/communicatedialog.h"

#include <algorithm>
#include <cmath>

#include "data/formatmsg.h"
#include "draw2d/fontmanager.h"
#include "ui/windowmanager.h"

IMPLEMENT_DYNAMIC(CCommunicateDialog, CRyBaseWindow)

namespace {

constexpr DWORD kBoxStyle = 128;
constexpr int kPhaseStep = 6;

}  // namespace

CCommunicateDialog::~CCommunicateDialog() { EndFromDestructor(); }

RECT CCommunicateDialog::CentredOn(const CDxWindow* parent, LONG width, LONG height)
{
    RECT ref{};
    CDxWindowManager& windows = CDxWindowManager::GetInstance();
    if (parent && parent != windows.GetRootWindow())
        parent->GetWindowRect(&ref);
    else
        windows.GetDesktopRect(&ref);
    RECT r;
    r.left = ref.left + (ref.right - ref.left - width) / 2;
    r.top = ref.top + (ref.bottom - ref.top - height) / 2;
    r.right = r.left + width;
    r.bottom = r.top + height;
    return r;
}

BOOL CCommunicateDialog::Create(CDxWindow* parent)
{
    m_nMessageId = -1;
    return CDxWindow::Create(CentredOn(parent, 64, 32), MODE_TOP, kBoxStyle, ID_WAIT_BOX, parent);
}

void CCommunicateDialog::BuildFrame() { SetFrameBrush(8, 0xFFFFFFFF); }

void CCommunicateDialog::ReleaseDrawLinks()
{
    CRyBaseWindow::ReleaseDrawLinks();
    m_pText = nullptr;
}

void CCommunicateDialog::SetMessage(int messageId)
{
    // Only the id is forgotten and the old text stays in the list; the same id given next is
    // therefore built again in full.
    if (messageId == -1) {
        m_nMessageId = -1;
        return;
    }
    if (messageId == m_nMessageId) return;
    const WCHAR* text = FormatGameMessage(static_cast<DWORD>(messageId));
    m_text = text ? text : u"";
    RECT extent{};
    GetFontManager().MeasureText(m_text.c_str(), &extent, 0, -1, -1);
    // The 32 leaves 16 pixels on each side, matching the text's position at 16, 16: a text 100
    // wide gives a box of 132. Small texts keep the 64 x 32 minimum.
    const LONG width = std::max<LONG>(extent.right - extent.left + 32, 64);
    const LONG height = std::max<LONG>(extent.bottom - extent.top + 32, 32);
    SetWindowRect(CentredOn(GetParent(), width, height));
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        if (m_pText) list->Remove(m_pText, TRUE);
        m_pText = list->AddShadowText(m_text.c_str(), 16, 16, 1, 0xFFFFFFFF, 0xFF000000, -1);
        if (m_pText) m_pText->SetId(TEXT_TAG);
    }
    m_nPhase = 180;
    m_nMessageId = messageId;
}

namespace {

// trunc(255 x sin(degrees)), with the wave's own degree factor.
int WaveLevel(int degrees) { return static_cast<int>(std::trunc(255.0 * std::sin(degrees * 0.017453292))); }

}  // namespace

D3DCOLOR CCommunicateDialog::UpperWaveColour(int degrees)
{
    const int v = WaveLevel(degrees);
    // At 30 degrees v is 127, so green is 21 - 43 = -22, which the mask wraps to 234.
    const int green = ((v / 6) - 43) & 0xFF;
    return 0xFF0000FFu | static_cast<D3DCOLOR>(v & 0xFF) << 16 | static_cast<D3DCOLOR>(green) << 8;
}

D3DCOLOR CCommunicateDialog::LowerWaveColour(int degrees)
{
    const int v = WaveLevel(degrees);
    return 0xFF00FFFFu | static_cast<D3DCOLOR>(v & 0xFF) << 16;
}

void CCommunicateDialog::OnTimer(DWORD)
{
    if (!m_pText || !IsWindowVisible()) return;
    int q = m_nPhase;
    for (int g = 0; g < m_pText->GetGlyphCount(); ++g) {
        const D3DCOLOR upperFirst = UpperWaveColour(q), lowerFirst = LowerWaveColour(q);
        // The next phase colours this glyph's second corners and the next glyph's first ones, so
        // neighbours join without a step.
        q = (q + kPhaseStep) % 180;
        const D3DCOLOR corners[4] = {upperFirst, UpperWaveColour(q), lowerFirst, LowerWaveColour(q)};
        m_pText->SetGlyphColours(g, corners);
    }
    // Glyph g shows the phase m_nPhase + 6g, so lowering the start moves the wave towards the
    // later glyphs.
    m_nPhase -= kPhaseStep;
    if (m_nPhase < 0) m_nPhase += 180;
    m_pText->SetDirty(TRUE);
}
