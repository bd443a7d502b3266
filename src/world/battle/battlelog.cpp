/*
 * Keeps short-lived text lines and turns them into shadowed text on a draw link. Lines enter
 * through AddLog, age in Update, become primitives in Layout and reach the device in Draw. Layout
 * needs both an attached scene and the enabled flag; without either it empties the list instead. A
 * shared dirty flag, raised by new lines, ageing and resets, tells Layout when to rebuild.
 */
#include "world/battle/battlelog.h"

#include <algorithm>
#include <cmath>

#include "data/gamecore.h"
#include "draw2d/drawprimitive.h"
#include "draw2d/rydrawlink.h"
#include "common/utf8.h"
#include "game/affairs/affairrecipes.h"
#include "net/tern/tern_log.h"

namespace {
// π / 6.5: the sine of the time left rises over the first 0.7 s of a line
// and falls over its last (× 768, held at 255).
constexpr float kFadeRate = 0.48332196f;
constexpr UINT kTextLayer = 1;
}  // namespace

CBattleLog& GetBattleLog() { return CBattleLog::Current(); }

CBattleLog::CBattleLog() = default;

CBattleLog::~CBattleLog()
{
    RemovePrimitives();
    if (m_pDrawLink && m_pRestore) m_pRestore->Unregister(m_pDrawLink.get());
}

BOOL CBattleLog::Attach(CGameScene* scene, const RECT& screen, CRestoreManager* restore)
{
    if (!scene) return FALSE;
    // The old link must leave the restore manager before the next assignment destroys it, or the
    // manager would keep a dangling pointer.
    if (m_pDrawLink && m_pRestore) m_pRestore->Unregister(m_pDrawLink.get());
    m_pScene = scene;
    m_pDrawLink = std::make_unique<CRyDrawLink>();
    m_pDrawLink->SetScreenRect(RECT{0, 0, screen.right - screen.left, screen.bottom - screen.top});
    m_pDrawLink->SetOriginXY(0, 0);
    m_pRestore = restore;
    if (m_pRestore) m_pRestore->Register(m_pDrawLink.get());
    Reset();
    m_bDirty = TRUE;
    return TRUE;
}

// A scene other than the attached one leaves the link in place, yet the lines are still cleared.
void CBattleLog::Detach(CGameScene* scene)
{
    if (scene && scene == m_pScene) {
        RemovePrimitives();
        if (m_pRestore && m_pDrawLink) m_pRestore->Unregister(m_pDrawLink.get());
        m_pDrawLink.reset();
        m_pRestore = nullptr;
        m_pScene = nullptr;
    }
    Reset();
    m_bDirty = FALSE;
}

// Switching either way drops the held lines, so a newly enabled log starts empty.
void CBattleLog::SetEnabled(BOOL enabled)
{
    Reset();
    m_bEnabled = enabled;
}

void CBattleLog::RemovePrimitives()
{
    if (m_pDrawLink) m_pDrawLink->RemoveAll(TRUE);
}

void CBattleLog::Reset()
{
    m_lines.clear();
    RemovePrimitives();
    m_bDirty = TRUE;
}

void CBattleLog::AddLog(const CString& text, DWORD colour)
{
    while (int(m_lines.size()) > kMaxHeldBeforeAdd) m_lines.pop_front();
    // The trimming above leaves at most 16 lines, so the list never exceeds 17 after an add.
    m_lines.push_back({colour, kLineSeconds, text});
    CStringA line;
    EncodeUtf8(text.GetString(), line);
    tern_log("Note: battle log: %s\n", line.GetString());
    m_bDirty = TRUE;
}

void CBattleLog::AddLogAndChat(const CString& text, DWORD colour)
{
    AddLog(text, colour);
    AddSystemMessage(text);
}

void CBattleLog::Update(float dt, BOOL battleActive)
{
    if (!battleActive || !m_bEnabled) {
        Reset();
        return;
    }
    for (auto it = m_lines.begin(); it != m_lines.end();) {
        // Alpha depends on the time left, so any held line forces a rebuild, as does the removal
        // of the last one.
        m_bDirty = TRUE;
        it->timeLeft -= dt;
        if (it->timeLeft < 0.0f)
            it = m_lines.erase(it);
        else
            ++it;
    }
}

// Height 600 gives 5 lines, 660 gives 8, and 700 or more gives 10; below 520 the result is zero or
// negative and Layout draws nothing.
int CBattleLog::VisibleLines(int height) { return std::min((height - 600) / kLineGap + 5, 10); }

// With 0.25 s left the sine is about 0.12, giving alpha 92; 6.25 s gives the same on the way in.
int CBattleLog::LineAlpha(float timeLeft) { return std::min(255, int(std::sin(timeLeft * kFadeRate) * 768.0f)); }

void CBattleLog::Layout(const RECT& screen, BOOL drawLines)
{
    if (!m_pScene || !m_pDrawLink || !m_bEnabled) {
        Reset();
        return;
    }
    const LONG width = screen.right - screen.left;
    const LONG height = screen.bottom - screen.top;
    const RECT& held = m_pDrawLink->GetScreenRect();
    if (held.right - held.left != width || held.bottom - held.top != height) m_bDirty = TRUE;
    if (!m_bDirty) return;
    RemovePrimitives();
    // The flag stays dirty here, so the text is built as soon as drawing is allowed again.
    if (!drawLines || m_lines.empty()) return;
    m_pDrawLink->SetScreenRect(RECT{0, 0, width, height});
    m_pDrawLink->SetOriginXY(0, 0);
    const int shown = VisibleLines(int(height));
    int y = int(height) - 194;
    // Keeps the top row fixed while the block fills downwards: at height 600 two lines sit at 326
    // and 346, five reach 406.
    if (int(m_lines.size()) < shown) y -= (shown - int(m_lines.size())) * kLineGap;
    int drawn = 0;
    for (auto it = m_lines.rbegin(); it != m_lines.rend() && drawn < shown; ++it, ++drawn) {
        // A negative sine (never for a held line) would give no alpha.
        const DWORD alpha = DWORD(std::max(0, LineAlpha(it->timeLeft)));
        // The line's own top byte is replaced by the alpha, and the black shadow fades with it.
        m_pDrawLink->AddShadowText(it->text.GetString(), kLineX, y, kTextLayer, alpha << 24 | (it->colour & 0xFFFFFFu),
                                   alpha << 24, -1);
        y -= kLineGap;
    }
    m_bDirty = FALSE;
}

void CBattleLog::Draw(C3DDevice* device)
{
    if (m_pScene && m_pDrawLink) m_pDrawLink->Draw(device);
}

CBattleLog::CBattleLog(CGameCoreSteps& steps)
{
    m_resetHold.Add(steps, EGameCoreStep::SeaBattleLogClear, [this] {
        Reset();
        return TRUE;
    });
}
