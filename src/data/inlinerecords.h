// Small records kept apart from the code that uses them: the town map's
// place elements with their point test, and the result of a pick under the
// cursor. (The sound options are the settings' CSoundOptions.)
#pragma once

#include "mfc/collections.h"
#include "win32/windef.h"

class CCoreCharacter;
class CCoreFieldObject;

// ---- Town map ---------------------------------------------------------------

// One marked place of the town map panel, in the pixels of the panel's map
// rectangle.
class CRyTownMapElement {
public:
    CRyTownMapElement() = default;
    // An element as the world map data reads it: the radius becomes a float
    // and the bounds are the centre plus and minus the radius.
    CRyTownMapElement(LONG id, LONG centreX, LONG centreY, LONG radius);

    LONG m_nId = 0;
    LONG m_nCentreX = 0;
    LONG m_nCentreY = 0;
    float m_fRadius = 0.0f;
    RECT m_rcBounds = {0, 0, 0, 0};
};

class CRyTownMapArray : public CArray<CRyTownMapElement, const CRyTownMapElement&> {
public:
    // The id of the first element whose bounds (right and bottom edges
    // excluded) and circle hold the point; 0 when none does.
    LONG HitTest(POINT point) const;
};

// ---- Pick results -----------------------------------------------------------

// One hit of a pick: a character or a field object.
class CHitListParam {
public:
    CHitListParam() = default;
    void Clear() { *this = CHitListParam(); }
    // The hit character's id; 0 when the hit is not a character.
    int GetCharacterId() const;
    // The hit field object's id; 0 when the hit is not a field object.
    int GetObjectId() const;

    // View-space z of a field object's position (negative in front of the
    // camera; nearer is closer to 0); 0 for a character.
    float m_fDepth = 0.0f;
    // 1, 2 or 3 from near to far as the own character's controller rates the
    // distance; 0 is no hit.
    int m_nRangeClass = 0;
    CCoreCharacter* m_pCharacter = nullptr;
    CCoreFieldObject* m_pFieldObject = nullptr;
};

// The result of one pick: the front hit and every hit, ordered by range class
// ascending and, within a class, by depth descending (nearest first).
class CHitList : public CHitListParam {
public:
    CHitList() : m_hits(10) { Clear(); }

    // Zeroes the front hit and empties the list.
    void Clear()
    {
        CHitListParam::Clear();
        m_hits.RemoveAll();
    }
    // Puts a hit into its place in the order (after hits equal in both keys)
    // and makes the head of the list the front hit. A hit of range class 0 is
    // not a hit and is not added.
    void AddHit(const CHitListParam& hit);
    // Non-zero when the list holds at least two hits whose range class is not 3.
    BOOL HasSeveralHits() const;

    const CList<CHitListParam, const CHitListParam&>& GetHits() const { return m_hits; }

private:
    CList<CHitListParam, const CHitListParam&> m_hits;
};
