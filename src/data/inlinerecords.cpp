#include "data/inlinerecords.h"

#include <cmath>
#include <cstdint>

#include "data/charalist.h"
#include "data/fieldobjectlist.h"

CRyTownMapElement::CRyTownMapElement(LONG id, LONG centreX, LONG centreY, LONG radius)
    : m_nId(id), m_nCentreX(centreX), m_nCentreY(centreY), m_fRadius(static_cast<float>(radius))
{
    // The bounds keep the 32-bit sums of the map image's coordinates: an
    // element at the edge of the range wraps instead of overflowing.
    const DWORD ur = static_cast<DWORD>(radius);
    m_rcBounds.left = static_cast<LONG>(static_cast<DWORD>(centreX) - ur);
    m_rcBounds.top = static_cast<LONG>(static_cast<DWORD>(centreY) - ur);
    m_rcBounds.right = static_cast<LONG>(static_cast<DWORD>(centreX) + ur);
    m_rcBounds.bottom = static_cast<LONG>(static_cast<DWORD>(centreY) + ur);
}

LONG CRyTownMapArray::HitTest(POINT point) const
{
    const INT_PTR count = GetSize();
    for (INT_PTR i = 0; i < count; ++i) {
        const CRyTownMapElement& e = GetAt(i);
        if (!PtInRect(&e.m_rcBounds, point)) continue;
        // Inside the bounds both differences are at most the radius, so the
        // sum of squares stays far below the 32-bit limit for any element
        // a town map draws; it is taken in 64 bits all the same.
        const LONGLONG dx = LONGLONG(e.m_nCentreX) - point.x;
        const LONGLONG dy = LONGLONG(e.m_nCentreY) - point.y;
        const double distance = std::sqrt(static_cast<double>(dx * dx + dy * dy));
        if (distance <= e.m_fRadius) return e.m_nId;
    }
    return 0;
}

int CHitListParam::GetCharacterId() const { return m_pCharacter ? m_pCharacter->GetId() : 0; }

int CHitListParam::GetObjectId() const { return m_pFieldObject ? m_pFieldObject->GetId() : 0; }

void CHitList::AddHit(const CHitListParam& hit)
{
    if (hit.m_nRangeClass == 0) return;
    // Before the first hit that sorts after the new one.
    POSITION pos = m_hits.GetHeadPosition();
    while (pos) {
        const POSITION at = pos;
        const CHitListParam& h = m_hits.GetNext(pos);
        if (h.m_nRangeClass > hit.m_nRangeClass ||
            (h.m_nRangeClass == hit.m_nRangeClass && h.m_fDepth < hit.m_fDepth)) {
            m_hits.InsertBefore(at, hit);
            static_cast<CHitListParam&>(*this) = m_hits.GetHead();
            return;
        }
    }
    m_hits.AddTail(hit);
    static_cast<CHitListParam&>(*this) = m_hits.GetHead();
}

BOOL CHitList::HasSeveralHits() const
{
    if (m_hits.GetCount() < 2) return FALSE;
    int count = 0;
    for (POSITION pos = m_hits.GetHeadPosition(); pos && count < 2;)
        if (m_hits.GetNext(pos).m_nRangeClass != 3) ++count;
    return count == 2;
}
