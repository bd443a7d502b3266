#include "draw2d/effecttable.h"

#include <cstring>

namespace {

// Rows 0, 1 and 123 as the program has them; the rows the effect engine
// uses (116 to 138 and 165 to 179 for spells and hits, 244 for the fixed
// model) name effect data row - 6 with texture set 2; every other row names
// no effect.
struct SEffectTable {
    SHORT rows[kEffectTableRowCount][11];
    SEffectTable()
    {
        for (auto& row : rows) {
            const SHORT none[11] = {-1, 0, 0, 0, 0, -1, 0, -1, 0, -1, 0};
            std::memcpy(row, none, sizeof(none));
        }
        auto engine = [&](DWORD r) {
            rows[r][0] = static_cast<SHORT>(r - 6);
            rows[r][1] = 2;
        };
        for (DWORD r = 116; r <= 138; ++r) engine(r);
        for (DWORD r = 165; r <= 179; ++r) engine(r);
        engine(244);
        rows[1][0] = 0;
        rows[1][1] = 1;
        rows[123][5] = 823;
        rows[123][7] = 824;
    }
};

}  // namespace

BOOL GetGraphicTableEntry(DWORD index, SHORT row[11])
{
    static const SEffectTable table;
    if (index >= kEffectTableRowCount || !row) return FALSE;
    std::memcpy(row, table.rows[index], sizeof(table.rows[index]));
    return TRUE;
}
