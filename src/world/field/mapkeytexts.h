// The world map's texts the affairs quote: a key is a field's id, and its
// text the field's name (a company's home town, a place a notice names).
// The application registers it on the affair queue over its world map.
#pragma once

#include "game/affairs/affairoutlets.h"
#include "world/field/rymap.h"

class CMapKeyTexts final : public IAffairMapTexts {
public:
    explicit CMapKeyTexts(const CRyMap& map) : m_map(map) {}

    BOOL GetMapText(LONG key, CString& text) override { return m_map.GetKeyText(key, text) ? TRUE : FALSE; }

private:
    const CRyMap& m_map;
};
