// Tips of character equipment: all its values, the same with a price, and
// the name alone.
//
// What the equipment record holds, as these tips read them: its third and
// fourth values are the maxima of the values of rows 9072 and 9073, its
// fifth the gauge maximum.
#pragma once

#include "hud/tips/detailinfo.h"

class CEquipData;

struct SEquipTipData : CDetailInfoBase::CDetailData {
    LONG itemId = 0;
    BYTE grade = 0, current = 0;
    LONG value9069 = 0;
    BYTE value9071 = 0, value9072 = 0, value9073 = 0;
    WORD skillId = 0;
    BYTE type = 255;
    LONG value605 = 0;
    BYTE classId = 0;
    std::vector<LONG> skillIds, skillLevels;
    SEquipTipData() = default;
    // The piece's values and the entries of its skill pack that name a
    // skill, in pack order.
    explicit SEquipTipData(const CEquipData& equip);
};
struct SEquipGoldTipData : SEquipTipData {
    LONGLONG price = 0;
    SEquipGoldTipData() = default;
    explicit SEquipGoldTipData(const CEquipData& equip);
};
struct SEquipNameTipData : CDetailInfoBase::CDetailData {
    LONG itemId = 0;
};

RYO_TIP_CLASS(CDetailInfoEquip, SEquipTipData);
RYO_TIP_CLASS(CDetailInfoEquipGold, SEquipGoldTipData);
RYO_TIP_CLASS(CDetailInfoEquipName, SEquipNameTipData);

// Graphics 135 to 139 for item kinds 1 to 5, otherwise 134 (the equipment
// type graphic of the interface tables).
int GetEquipKindGraphicId(int kind);
// Message 9005 for grade 1, 9006 above.
CString GetEquipSuffixText(int grade);
// Messages 30077 to 30079 for types 0 to 2, empty otherwise (the equipment
// state text of the interface tables).
CString GetTypeText(int type);
