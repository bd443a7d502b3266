#include "app/staticglobals.h"

#include "app/typeids.h"

// Everything below is one unit so that its initialisers run in the order
// written; the application object and the other rows live with their owners
// and are built on first use or as part of the application's start-up.

namespace {
int g_rowOrder[35] = {};
int g_built = 0;

DWORD Row(int row, DWORD value)
{
    if (row > 0 && row < 35 && g_rowOrder[row] == 0) g_rowOrder[row] = ++g_built;
    return value;
}

DWORD EngineNumber()
{
    Row(27, 0);
    return NewTypeNumber();
}
}  // namespace

namespace typeids {
// Row 1.
const DWORD CRyFixModel = Row(1, NewTypeNumber());
// Row 4.
const DWORD CRyCharacterModel = Row(4, NewTypeNumber());
const DWORD CRyCharacterClothObject = NewTypeNumber();
const DWORD CRyCharacterPonytailObject = NewTypeNumber();
const DWORD CRyGroundAttachment = NewTypeNumber();
// Row 12.
const DWORD CRyShipModel = Row(12, NewTypeNumber());
// Row 27.
const DWORD EngineClasses[ENGINE_CLASS_COUNT] = {
    EngineNumber(), EngineNumber(), EngineNumber(), EngineNumber(), EngineNumber(), EngineNumber(),
    EngineNumber(), EngineNumber(), EngineNumber(), EngineNumber(), EngineNumber(), EngineNumber(),
    EngineNumber(), EngineNumber(), EngineNumber(), EngineNumber(), EngineNumber(), EngineNumber(),
    EngineNumber(), EngineNumber(), EngineNumber(), EngineNumber(), EngineNumber(),
};
}  // namespace typeids

int GetStaticGlobalsRowOrder(int row) { return row > 0 && row < 35 ? g_rowOrder[row] : 0; }
