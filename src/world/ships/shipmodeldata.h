// The sea-battle object list, the battle effects and the battle target
// record, as the field scenes update and draw them.
// Placeholder: they hold the least behaviour the frame step needs until sea
// battles are built.
#pragma once

#include <algorithm>
#include <deque>
#include <set>
#include <vector>

#include "common/currentcontext.h"
#include "mfc/string.h"

#include "engine3d/device/device.h"
#include "win32/windef.h"

class CGameScene;

// The sea battle's on-screen message list: each line is shown for 6.5
// seconds; while more than 16 are held the oldest goes first.
class CBattleObjectList : public CCurrentContext<CBattleObjectList> {
public:
    static constexpr DWORD kLineMs = 6500;
    static constexpr size_t kMaxLines = 16;
    struct SLine {
        CString strText;
        LONG nValue = 0;
        DWORD dwShownAt = 0;
    };

    void FrameUpdate(C3DDevice&);
    void Draw(C3DDevice&) {}
    // The field scene's frame work; until sea-battle objects are held it is
    // only counted.
    void Update(float /*elapsed*/) { ++m_nSceneUpdates; }
    unsigned GetSceneUpdateCount() const { return m_nSceneUpdates; }
    // The sea-battle objects in the sea scene's passes: the water's mirror,
    // what shows through it, and the frame's own pass. None are held until
    // sea battles are drawn; the passes are counted.
    enum { PASS_REFLECTION, PASS_REFRACTION, PASS_MAIN, PASS_COUNT };
    void DrawSeaBattleObjects(C3DDevice&, int pass)
    {
        if (pass >= 0 && pass < PASS_COUNT) ++m_nPassDraws[pass];
    }
    unsigned GetPassDrawCount(int pass) const { return pass >= 0 && pass < PASS_COUNT ? m_nPassDraws[pass] : 0; }
    unsigned GetFrameCount() const { return m_nFrames; }
    // The sea scene the sea-battle objects belong to while it is ready;
    // removing another scene leaves the list as it is.
    void TakeScene(CGameScene* scene) { m_pScene = scene; }
    void RemoveScene(CGameScene* scene)
    {
        if (m_pScene == scene) m_pScene = nullptr;
    }
    CGameScene* GetScene() const { return m_pScene; }
    void AddLine(const CString& text, LONG value);
    // As AddLine, and the text goes to the chat log too.
    void AddLineAndSystem(const CString& text, LONG value);
    // Lines older than their time are dropped.
    void Expire(DWORD now);
    const std::deque<SLine>& GetLines() const { return m_lines; }
    void Clear() { m_lines.clear(); }

private:
    unsigned m_nFrames = 0;
    CGameScene* m_pScene = nullptr;
    unsigned m_nSceneUpdates = 0;
    unsigned m_nPassDraws[PASS_COUNT] = {};
    std::deque<SLine> m_lines;
};
CBattleObjectList& GetBattleObjectList();

// The effects of the sea battles (shots, hits, sinking ships) and the scene
// they are shown in.
// Placeholder: until sea battles show effects it only holds the scenes it
// was given.
class CBattleEffectManager : public CCurrentContext<CBattleEffectManager> {
public:
    void AddScene(CGameScene* scene)
    {
        if (!HasScene(scene)) m_scenes.push_back(scene);
    }
    void RemoveScene(CGameScene* scene) { std::erase(m_scenes, scene); }
    bool HasScene(const CGameScene* scene) const
    {
        return std::find(m_scenes.begin(), m_scenes.end(), scene) != m_scenes.end();
    }
    // The field scene's frame work; only counted until the effects exist.
    void Update(float /*elapsed*/) { ++m_nUpdates; }
    unsigned GetUpdateCount() const { return m_nUpdates; }

private:
    std::vector<CGameScene*> m_scenes;
    unsigned m_nUpdates = 0;
};
CBattleEffectManager& GetBattleEffectManager();
// The sea battle's target record: the characters the player's side has
// fired at, which the sea renderer keeps drawing while no battle runs. The
// field scene updates it each frame and clears it when it goes.
// Placeholder: until the sea battle fills it the record holds the ids it is
// given; the frame work is only counted.
class CBattleTargetInfo : public CCurrentContext<CBattleTargetInfo> {
public:
    void Add(LONG id) { m_ids.insert(id); }
    BOOL Contains(LONG id) const { return m_ids.count(id) != 0; }
    void Clear() { m_ids.clear(); }
    void Update(float /*elapsed*/) { ++m_nUpdates; }
    size_t GetCount() const { return m_ids.size(); }
    unsigned GetUpdateCount() const { return m_nUpdates; }

private:
    std::set<LONG> m_ids;
    unsigned m_nUpdates = 0;
};
CBattleTargetInfo& GetBattleTargetInfo();
