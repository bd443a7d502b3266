// The sea battle's log: short lines at the lower left of the screen, the
// newest at the bottom, each fading in, shown for six and a half seconds
// and fading out. The sea scene attaches it while it runs, the sea battle
// enables it while it runs; the battle notices and the own fire feed it.
#pragma once

#include <list>
#include <memory>

#include "common/currentcontext.h"
#include "data/gamecoresteps.h"
#include "mfc/string.h"
#include "win32/windef.h"

class C3DDevice;
class CGameCore;
class CGameScene;
class CRestoreManager;
class CRyDrawLink;

class CBattleLog : public CCurrentContext<CBattleLog> {
public:
    struct CLog {
        DWORD colour = 0;
        float timeLeft = 0.0f;
        CString text;
    };
    static constexpr float kLineSeconds = 6.5f;
    static constexpr int kMaxHeldBeforeAdd = 16;
    static constexpr int kLineX = 12;
    static constexpr int kLineGap = 20;

    CBattleLog();
    // Empties itself in the game core's reset and unload, where the sea
    // battle ends.
    explicit CBattleLog(CGameCoreSteps& steps);
    ~CBattleLog();

    // The sea scene running: the draw list is made for the screen and
    // registered with the restore manager. Always TRUE for a scene.
    BOOL Attach(CGameScene* scene, const RECT& screen, CRestoreManager* restore);
    void Detach(CGameScene* scene);
    void SetEnabled(BOOL enabled);
    BOOL IsEnabled() const { return m_bEnabled; }
    void Reset();
    void AddLog(const CString& text, DWORD colour);
    // As AddLog, and the text goes to the chat as a system line.
    void AddLogAndChat(const CString& text, DWORD colour);
    // The ageing step; battleActive says whether a sea battle runs.
    void Update(float dt, BOOL battleActive);
    // Rebuilds the text primitives for the game screen; drawLines is the
    // client flag that shows the log.
    void Layout(const RECT& screen, BOOL drawLines);
    void Draw(C3DDevice* device);

    const std::list<CLog>& GetLines() const { return m_lines; }
    CGameScene* GetScene() const { return m_pScene; }
    CRyDrawLink* GetDrawLink() const { return m_pDrawLink.get(); }
    BOOL IsDirty() const { return m_bDirty; }

    // Lines shown at a screen height, and the alpha of a line by its time
    // left.
    static int VisibleLines(int height);
    static int LineAlpha(float timeLeft);

private:
    void RemovePrimitives();

    BOOL m_bDirty = TRUE;
    BOOL m_bEnabled = FALSE;
    std::list<CLog> m_lines;
    CGameScene* m_pScene = nullptr;
    std::unique_ptr<CRyDrawLink> m_pDrawLink;
    CRestoreManager* m_pRestore = nullptr;
    // Its steps in the game core's reset and unload, withdrawn when it ends.
    CGameCoreStepHold m_resetHold;
};

CBattleLog& GetBattleLog();
