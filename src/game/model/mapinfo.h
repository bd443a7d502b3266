// The world map information window's data: the sea areas and the towns the
// server marks for the player, each town with three small values.
#pragma once

#include "mfc/collections.h"
#include "win32/windef.h"

class CMapInfo {
public:
    enum { AREAS = 50, TOWNS = 300 };

    struct STown {
        LONG nTownId = 0;  // 1..300
        LONG nValueA = 0;  // 0..3
        LONG nFlag = 0;    // 0 or 1
        LONG nValueB = 0;  // 0..31
    };

    // Town id to its town.
    class CTownMap : public CMap<int, int, STown, STown&> {
    public:
        CTownMap() : CMap(10) {}
        CTownMap(const CTownMap& other) : CTownMap() { Copy(other); }
        CTownMap& operator=(const CTownMap& other)
        {
            Copy(other);
            return *this;
        }
        // Exactly the entries of other.
        void Copy(const CTownMap& other);
    };

    // The set of area numbers (each maps to itself).
    class CAreaMap : public CMap<int, int, int, int&> {
    public:
        CAreaMap() : CMap(10) {}
        CAreaMap(const CAreaMap& other) : CAreaMap() { Copy(other); }
        CAreaMap& operator=(const CAreaMap& other)
        {
            Copy(other);
            return *this;
        }
        void Copy(const CAreaMap& other);
    };

    CTownMap m_towns;
    CAreaMap m_areas;
};
