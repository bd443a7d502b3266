/*
 * Runs a queue of timed notices over the attached scene. Queue appends at the back and hurries
 * those ahead; Update ages only the front one, removes it past its end and has the front one
 * refill the draw list, which Draw then puts on the device. A frame therefore needs Update before
 * Draw.
 */
#include "events/flowmanager.h"

#include <cstring>

#include "framework/gameframe.h"
#include "settings/options.h"
#include "ui/rybasewindow.h"

namespace {

// The game screen as (0, 0, width, height).
RECT FlowScreenRect()
{
    const RECT& window = CGameMainFrame::GetWindowRectSetting();
    return RECT{0, 0, window.right - window.left, window.bottom - window.top};
}

LONG ReadLongAt(const BYTE* data, size_t size, size_t offset)
{
    // Data too short for the whole four bytes reads as 0; memcpy allows an offset that is not
    // aligned.
    if (!data || offset + 4 > size) return 0;
    DWORD v = 0;
    std::memcpy(&v, data + offset, 4);
    return static_cast<LONG>(v);
}

}  // namespace

// ---- The notice base ------------------------------------------------------------

void CFlowBase::Draw(const RECT&, CRyDrawLink&, float)
{
    if (m_wSound != FLOW_NO_SOUND) {
        PlaySoundEffect(m_wSound, 0);
        m_wSound = FLOW_NO_SOUND;
    }
    if (m_wSound2 != FLOW_NO_SOUND) {
        PlaySoundEffect(m_wSound2, 0);
        m_wSound2 = FLOW_NO_SOUND;
    }
}

void CFlowBase::Hurry()
{
    const float t = m_fElapsed;
    // Once started and already fading out, it keeps its end.
    if (t > 0.0f && m_fEndTime - 0.6f < t) return;
    // Past 1.2 seconds the end lies 0.6 ahead, so the slide-out begins at once: at t = 3 the end
    // becomes 3.6. A younger or waiting notice gets 2.2 in all and still slides in and holds
    // first.
    m_fEndTime = t <= 1.2f ? 2.2f : t + 0.6f;
}

POINT CFlowBase::GetPlacement(const RECT& screen, float* fade) const
{
    const int W = screen.right - screen.left;
    const int H = screen.bottom - screen.top;
    const int w = m_nWidth, h = m_nHeight;
    const float t = m_fElapsed, e = m_fEndTime;
    const int xc = (W - w) / 2;
    float a = 1.0f;
    int x = xc;
    if (t < 0.6f) {
        // With W = 800 and w = 200, xc is 300: at t = 0.3, g is about 0.5 and x about 800 - 0.25 *
        // 500 = 675.
        const float g = t * 1.6666666f;
        a = g;
        x = W - static_cast<int>(g * g * static_cast<float>(W - xc));
    } else if (t > e - 0.6f) {
        const float l = (e - t) * 1.6666666f;
        a = l;
        // Here l falls from 1 to 0, taking x from xc to -w, just past the left edge.
        x = static_cast<int>(l * l * static_cast<float>(xc + w)) - w;
    }
    if (fade) *fade = a;
    return POINT{x, (H - h) / 4};
}

SFlowBazaarRecord ReadFlowBazaarRecord(const BYTE* data, size_t size)
{
    SFlowBazaarRecord record;
    const LONG count = ReadLongAt(data, size, 8);
    record.count = count < 0 ? 0 : (count > SFlowBazaarRecord::kMaxEntries ? SFlowBazaarRecord::kMaxEntries : count);
    for (int i = 0; i < SFlowBazaarRecord::kMaxEntries; ++i) {
        // Entries start at byte 140, 8 bytes each, so the last ends at 204. All eight are read
        // whatever the count says.
        const size_t at = 140 + static_cast<size_t>(i) * 8;
        record.entries[i].item = ReadLongAt(data, size, at);
        record.entries[i].quantity = ReadLongAt(data, size, at + 4);
    }
    return record;
}

// ---- The manager ----------------------------------------------------------------

CFlowManager::~CFlowManager() { ReleaseLink(); }

void CFlowManager::ReleaseLink()
{
    if (m_pLink) DeleteWindowList(m_pLink);
    m_pLink = nullptr;
}

int CFlowManager::Attach(CGameScene* scene)
{
    // A scene that starts while another is still attached takes its place.
    ReleaseLink();
    m_pScene = scene;
    m_notices.clear();
    m_pLink = NewWindowList(FlowScreenRect());
    m_pLink->SetOriginXY(0, 0);
    return 0;
}

void CFlowManager::Detach(CGameScene* scene)
{
    // The scene test keeps a late call from a replaced scene from dropping the list of the one
    // attached since.
    if (!m_pLink || scene != m_pScene) return;
    ReleaseLink();
    m_pScene = nullptr;
    m_notices.clear();
}

void CFlowManager::Update(float seconds)
{
    if (!IsAttached()) return;
    // Cleared even when the queue is empty, or Draw would keep showing the last notice.
    m_pLink->RemoveAll(TRUE);
    if (m_notices.empty()) return;
    m_notices.front()->m_fElapsed += seconds;
    if (m_notices.front()->m_fElapsed > m_notices.front()->m_fEndTime) {
        // The successor is drawn in this same frame without being aged; the overshoot is not
        // carried over.
        m_notices.pop_front();
        if (m_notices.empty()) return;
    }
    const RECT screen = FlowScreenRect();
    m_pLink->SetScreenRect(screen);
    m_pLink->SetOriginXY(0, 0);
    m_notices.front()->Draw(screen, *m_pLink, seconds);
}

void CFlowManager::Draw(C3DDevice& device)
{
    if (IsAttached()) m_pLink->Draw(&device);
}

int CFlowManager::Skip()
{
    if (m_notices.empty()) return 0;
    const CFlowBase& head = *m_notices.front();
    if (head.GetSkipTime() > head.m_fElapsed) return 0;
    m_notices.pop_front();
    // The removed notice's primitives go with it.
    if (m_pLink) m_pLink->RemoveAll(TRUE);
    return 1;
}

CFlowBase* CFlowManager::SetSound(CFlowBase* notice, WORD sound)
{
    if (notice) notice->m_wSound = sound;
    return notice;
}

CFlowBase* CFlowManager::SetSecondSound(CFlowBase* notice, WORD sound)
{
    if (notice) notice->m_wSound2 = sound;
    return notice;
}

CFlowBase* CFlowManager::Queue(std::unique_ptr<CFlowBase> notice, bool ok)
{
    if (!notice || !ok) return nullptr;
    // Runs before the push, so the new notice keeps its full time. The returned pointer does not
    // own the notice and is valid only while it stays queued.
    for (auto& waiting : m_notices) waiting->Hurry();
    m_notices.push_back(std::move(notice));
    return m_notices.back().get();
}

CFlowManager& GetFlowManager() { return CFlowManager::Current(); }
