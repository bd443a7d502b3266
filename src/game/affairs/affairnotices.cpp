/*
 * Turns a notice type number into a fixed reaction by looking up one row of a constant table and
 * performing the parts that row fills in. The table holds only message, sound and effect ids.
 * ShowTypedNotice turns message ids into text and hands everything on to the affair helpers. No
 * state is kept between calls, so repeating a type repeats its whole reaction.
 */
#include "game/affairs/affairnotices.h"

#include "data/formatmsg.h"
#include "game/affairs/affairrecipes.h"

namespace {

// Marks an empty column. It must stay distinct from 0, because the tests below treat any other
// value, zero included, as an id to use.
constexpr LONG kNo = -1;
// The state effects of a row: none, 218 on land and 219 at sea, or 204.
enum EEffect : BYTE { NO_EFFECT, EFFECT_218, EFFECT_204 };

// One type: a sailor notice (message, the sound attached to it), a system
// line, a sound played at once and a state effect.
struct STypedNotice {
    LONG sailor;
    // Read only when sailor is set. It travels with that notice, and kNo is passed along as -1.
    LONG sailorSound;
    LONG message;
    // Independent of the sailor notice, so it also plays for rows without one, such as type 7. No
    // row fills both sound columns.
    LONG sound;
    EEffect effect;
};

// Rows are found by position alone, so they must stay in type order; the numbers in front are just
// labels. Raising TYPED_NOTICE_COUNT without adding a row leaves a zero-filled one, whose zeros
// count as ids rather than as empty columns.
constexpr STypedNotice kTypes[TYPED_NOTICE_COUNT] = {
    /* 1 */ {5201, 1552, kNo, kNo, EFFECT_218},
    /* 2 */ {5202, 1540, kNo, kNo, NO_EFFECT},
    /* 3 */ {5203, kNo, kNo, kNo, NO_EFFECT},
    /* 4 */ {5204, kNo, kNo, kNo, NO_EFFECT},
    /* 5 */ {5205, kNo, kNo, kNo, NO_EFFECT},
    /* 6 */ {5206, kNo, kNo, kNo, NO_EFFECT},
    /* 7 */ {kNo, kNo, 5216, 1552, EFFECT_218},
    /* 8 */ {5207, kNo, kNo, kNo, NO_EFFECT},
    /* 9 */ {5208, kNo, kNo, kNo, NO_EFFECT},
    /* 10 */ {5209, 1552, 5217, kNo, EFFECT_218},
    /* 11 */ {5210, 1552, 5217, kNo, EFFECT_218},
    /* 12 */ {5211, kNo, kNo, kNo, NO_EFFECT},
    /* 13 */ {5212, 1540, kNo, kNo, NO_EFFECT},
    /* 14 */ {5213, kNo, kNo, kNo, NO_EFFECT},
    /* 15 */ {5214, kNo, kNo, kNo, NO_EFFECT},
    /* 16 */ {5215, 1540, kNo, kNo, NO_EFFECT},
    /* 17 */ {5219, 1552, kNo, kNo, EFFECT_218},
    /* 18 */ {kNo, kNo, 5231, 1552, EFFECT_218},
    /* 19 */ {5220, kNo, 5232, kNo, NO_EFFECT},
    /* 20 */ {5221, kNo, 5232, kNo, NO_EFFECT},
    /* 21 */ {5222, kNo, kNo, 1540, NO_EFFECT},
    /* 22 */ {5223, 1540, 5233, kNo, NO_EFFECT},
    /* 23 */ {5224, 1540, 5234, kNo, NO_EFFECT},
    /* 24 */ {5225, 1540, 5235, kNo, NO_EFFECT},
    /* 25 */ {5226, 1540, 5235, kNo, NO_EFFECT},
    /* 26 */ {5227, 1552, 1302, kNo, EFFECT_218},
    /* 27 */ {5228, 1540, kNo, kNo, NO_EFFECT},
    /* 28 */ {5229, kNo, 5236, kNo, NO_EFFECT},
    /* 29 */ {5230, kNo, 5237, kNo, NO_EFFECT},
    /* 30 */ {kNo, kNo, 5238, 1540, NO_EFFECT},
    /* 31 */ {5239, kNo, kNo, 1540, NO_EFFECT},
    /* 32 */ {5240, kNo, kNo, kNo, NO_EFFECT},
    /* 33 */ {kNo, kNo, 5253, 1540, NO_EFFECT},
    /* 34 */ {5241, kNo, 5254, 3334, EFFECT_204},
    /* 35 */ {5242, kNo, 5254, 3334, EFFECT_204},
    /* 36 */ {5243, kNo, kNo, 1540, NO_EFFECT},
    /* 37 */ {5244, kNo, 5255, 1540, NO_EFFECT},
    /* 38 */ {5245, kNo, 5256, 1552, EFFECT_218},
    /* 39 */ {5246, kNo, kNo, 1540, NO_EFFECT},
    /* 40 */ {5247, kNo, kNo, 1540, NO_EFFECT},
    /* 41 */ {5248, kNo, kNo, 1540, NO_EFFECT},
    /* 42 */ {5249, kNo, kNo, kNo, NO_EFFECT},
    /* 43 */ {kNo, kNo, 5258, 1540, NO_EFFECT},
    /* 44 */ {5250, kNo, kNo, kNo, NO_EFFECT},
    /* 45 */ {kNo, kNo, 5260, 1540, NO_EFFECT},
    /* 46 */ {5251, kNo, 5261, 1552, EFFECT_218},
    /* 47 */ {5262, kNo, kNo, 1540, NO_EFFECT},
    /* 48 */ {5263, kNo, kNo, kNo, NO_EFFECT},
    /* 49 */ {kNo, kNo, 5265, 1552, EFFECT_218},
    /* 50 */ {kNo, kNo, 5266, 1552, EFFECT_218},
    /* 51 */ {5264, kNo, 5267, 1540, NO_EFFECT},
    /* 52 */ {kNo, kNo, 5257, 1552, EFFECT_218},
};

}  // namespace

void ShowTypedNotice(CCoreCharacter& character, int type)
{
    // Must come before the lookup, since type 0 would give index -1 and type 53 would give index
    // 52, one past the last row.
    if (type < 1 || type > TYPED_NOTICE_COUNT) return;
    const STypedNotice& row = kTypes[type - 1];
    if (row.sailor != kNo)
        ShowAffairNotice(EFlowNotice::Sailor, FormatGameMessage(static_cast<DWORD>(row.sailor)),
                         static_cast<int>(row.sailorSound));
    if (row.message != kNo) AddSystemMessage(FormatGameMessage(static_cast<DWORD>(row.message)));
    if (row.sound != kNo) PlayAffairSoundEffect(static_cast<int>(row.sound));
    switch (row.effect) {
    // Both ids are handed over; the choice between land and sea is not made here.
    case EFFECT_218: StartAffairEffect(character, 218, 219); break;
    case EFFECT_204: StartAffairEffect(character, 204); break;
    case NO_EFFECT: break;
    }
}
