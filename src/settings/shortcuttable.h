// The shortcut key lookups and the pressed-key set: which key, with the
// current Ctrl, Shift and Alt state, gives which action code in the key-down
// and key-up tables, and which keys are held down. The application owns one
// of each; the accessors answer the current ones (common/currentcontext.h).
#pragma once

#include <map>
#include <tuple>

#include "common/currentcontext.h"
#include "win32/windef.h"

class CShortcutKeyTable : public CCurrentContext<CShortcutKeyTable> {
public:
    enum : UINT { MOD_CTRL = 1, MOD_SHIFT = 2, MOD_ALT = 4 };

    // Binds an action code (0 removes the binding).
    void SetAction(BOOL keyUp, UINT key, UINT modifiers, int action);
    void Clear() { m_bindings.clear(); }
    // The action bound to the key with these modifiers; 0 when none.
    int GetAction(BOOL keyUp, UINT key, UINT modifiers) const;
    // The Ctrl, Shift and Alt state of the keyboard now.
    static UINT CurrentModifiers();
    // A key bound to the action in the key-down table is held down.
    BOOL IsActionKeyDown(int action) const;

private:
    std::map<std::tuple<BOOL, UINT, UINT>, int> m_bindings;
};
CShortcutKeyTable& GetShortcutKeyTable();

// The keys held down, each with the value 0x8000.
class CPressedKeySet : public CCurrentContext<CPressedKeySet> {
public:
    enum : WORD { PRESSED = 0x8000 };
    void Add(UINT key) { m_keys.emplace(key, PRESSED); }
    void Remove(UINT key) { m_keys.erase(key); }
    void Clear() { m_keys.clear(); }
    WORD GetState(UINT key) const
    {
        const auto it = m_keys.find(key);
        return it == m_keys.end() ? 0 : it->second;
    }
    int GetCount() const { return static_cast<int>(m_keys.size()); }

private:
    std::map<UINT, WORD> m_keys;
};
CPressedKeySet& GetPressedKeySet();
