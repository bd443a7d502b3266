/*
 * Checks quest requirements, adds up contest results for the two sides and looks up quest texts
 * and an icon. The contest totals share one summing helper and differ in the base and score arrays
 * passed to it.
 */
#include "game/model/questitems.h"

#include <algorithm>

#include "data/formatmsg.h"

namespace {

constexpr LONG kFixedItem = 1501000;

DWORD SumScores(DWORD base, const DWORD scores[CONTEST_MEMBERS], DWORD members)
{
    // The cap keeps the loop inside the score array whatever member count is given.
    const DWORD count = std::min<DWORD>(members, CONTEST_MEMBERS);
    DWORD total = base;
    for (DWORD i = 0; i < count; ++i) total += scores[i];
    return total;
}

}  // namespace

BOOL CQuestItem::AreItemsFilled() const
{
    // An item id of 0 marks an unused slot, which needs no count.
    for (const SQuestRequiredItem& item : m_required)
        if (item.m_dwItem != 0 && item.m_dwCount == 0) return FALSE;
    return TRUE;
}

DWORD CContestData::RowTotal(int side, int row) const
{
    const DWORD* counts = m_sides[side].m_dwRows[row];
    return counts[0] + counts[1] + counts[2];
}

DWORD CContestData::RowPoints(int side, int row) const
{
    const DWORD* counts = m_sides[side].m_dwRows[row];
    // Counts of 4, 2 and 1 give 4 + 4 + 3 = 11.
    return counts[0] + 2 * counts[1] + 3 * counts[2];
}

DWORD CContestData::TotalA(int side) const
{
    // Side 0 takes base 1 and the other side base 3; TotalB uses 2 and 4.
    return SumScores(m_dwBase[side == 0 ? 1 : 3], m_sides[side].m_dwScoresA, m_sides[side].m_dwMembers);
}

DWORD CContestData::TotalB(int side) const
{
    return SumScores(m_dwBase[side == 0 ? 2 : 4], m_sides[side].m_dwScoresB, m_sides[side].m_dwMembers);
}

BOOL GetFixedItemIcon(SStillImageKey& key) { return MakeItemStillKey(kFixedItem, key); }

CString GetQuestTypeText(int type)
{
    if (type < 0 || type > 4) return CString();
    // Types 0 to 4 map to consecutive messages, 30054 to 30058.
    return CString(FormatGameMessage(DWORD(30054 + type)));
}
