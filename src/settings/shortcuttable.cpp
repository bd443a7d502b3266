/*
 * Keeps action codes in a map keyed by key-up flag, key and exact modifier set, and checks its
 * key-down entries against the pressed-key set to tell whether an action is being held.
 */
#include "settings/shortcuttable.h"

#include "user/winuser.h"

void CShortcutKeyTable::SetAction(BOOL keyUp, UINT key, UINT modifiers, int action)
{
    // Any nonzero keyUp is stored as TRUE, so 1 and 2 reach the same entry.
    const auto k = std::make_tuple(keyUp ? TRUE : FALSE, key, modifiers);
    if (action == 0)
        m_bindings.erase(k);
    else
        m_bindings[k] = action;
}

int CShortcutKeyTable::GetAction(BOOL keyUp, UINT key, UINT modifiers) const
{
    const auto it = m_bindings.find(std::make_tuple(keyUp ? TRUE : FALSE, key, modifiers));
    return it == m_bindings.end() ? 0 : it->second;
}

UINT CShortcutKeyTable::CurrentModifiers()
{
    UINT m = 0;
    // A negative result means the key is down; Ctrl with Alt gives 1 | 4 = 5.
    if (GetKeyState(VK_CONTROL) < 0) m |= MOD_CTRL;
    if (GetKeyState(VK_SHIFT) < 0) m |= MOD_SHIFT;
    if (GetKeyState(VK_MENU) < 0) m |= MOD_ALT;
    return m;
}

CShortcutKeyTable& GetShortcutKeyTable() { return CShortcutKeyTable::Current(); }

CPressedKeySet& GetPressedKeySet() { return CPressedKeySet::Current(); }

BOOL CShortcutKeyTable::IsActionKeyDown(int action) const
{
    // The modifiers are ignored: a key bound with MOD_CTRL counts as held without Ctrl.
    for (const auto& [binding, bound] : m_bindings)
        if (bound == action && !std::get<0>(binding) && GetPressedKeySet().GetState(std::get<1>(binding)) != 0)
            return TRUE;
    return FALSE;
}
