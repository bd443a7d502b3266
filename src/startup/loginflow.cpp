/*
 * Copies the character list and the making data out of the answers, each call replacing what the
 * one before it stored.
 */
#include "startup/loginflow.h"

void CLoginFlow::SetCharacters(const CArray<CGameCharacterInfo>& entries)
{
    m_characters.clear();
    m_characters.reserve(static_cast<size_t>(entries.GetSize()));
    for (INT_PTR i = 0; i < entries.GetSize(); ++i) m_characters.push_back(entries[i]);
}

void CLoginFlow::SetMakingData(const BYTE* data, DWORD size)
{
    if (data && size)
        m_making.assign(data, data + size);
    else
        m_making.clear();
}
