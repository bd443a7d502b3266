/*
 * Replaces the entries of one town or area map with those of another, for the copy constructors
 * and assignments.
 */
#include "game/model/mapinfo.h"

namespace {

template <class Map, class Value>
void CopyMap(Map& to, const Map& from)
{
    // Copying a map onto itself would otherwise empty it first.
    if (&to == &from) return;
    to.RemoveAll();
    int key = 0;
    Value value{};
    for (POSITION pos = from.GetStartPosition(); pos;) {
        from.GetNextAssoc(pos, key, value);
        to.SetAt(key, value);
    }
}

}  // namespace

void CMapInfo::CTownMap::Copy(const CTownMap& other) { CopyMap<CTownMap, STown>(*this, other); }
void CMapInfo::CAreaMap::Copy(const CAreaMap& other) { CopyMap<CAreaMap, int>(*this, other); }
