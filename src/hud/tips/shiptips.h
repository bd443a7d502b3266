// Tips of the parts fitted to ships (armour, cannons, emblems, figureheads,
// sails, special equipment, each also with a price), of the cannon in use in
// a sea battle and of a ship claim.
//
// What the static records hold, as these tips read them: a cannon's ten
// values are the ammunition id, the gun value, the gun factor, the values of
// rows 9569, 9570, 9571 and 9572, its mount, the gauge maximum and its range
// step; extra armour holds values A and B and the maximum; a figurehead
// values A to D and the maximum; a sail values A, B, C and the maximum;
// special equipment its kind, its value and the maximum.
#pragma once

#include "hud/tips/detailinfo.h"

struct SArmorTipData : CDetailInfoBase::CDetailData {
    LONG itemId = 0;
    BYTE valueA = 0, valueB = 0, current = 0;
    WORD skillId = 0;
    SArmorTipData() = default;
    SArmorTipData(const CDataExtraArmor& record, BYTE current, WORD skillId);
};
struct SArmorGoldTipData : CDetailInfoBase::CDetailData {
    LONG itemId = 0;
    BYTE valueA = 0, valueB = 0;
    LONGLONG price = 0;
    BYTE current = 0;
    WORD skillId = 0;
    SArmorGoldTipData() = default;
    SArmorGoldTipData(const CDataExtraArmor& record, LONGLONG price, BYTE current, WORD skillId);
};
struct SCannonTipData : CDetailInfoBase::CDetailData {
    LONG itemId = 0;
    BYTE current = 0;
    LONG ammoId = 0;
    WORD gunValue = 0;
    BYTE gunFactor = 0;
    WORD value9569 = 0;
    BYTE value9570 = 0, value9572 = 0, value9571 = 0;
    WORD skillId = 0;
    // The part's own cannon value, beside the table's.
    BYTE cannonValue = 0;
    SCannonTipData() = default;
    SCannonTipData(const CDataCannon& record, BYTE current, WORD skillId);
};
struct SCannonGoldTipData : CDetailInfoBase::CDetailData {
    LONG itemId = 0;
    LONGLONG price = 0;
    BYTE current = 0;
    LONG ammoId = 0;
    WORD gunValue = 0;
    BYTE gunFactor = 0;
    WORD value9569 = 0;
    BYTE value9570 = 0, value9571 = 0, value9572 = 0;
    WORD skillId = 0;
    BYTE cannonValue = 0;
    SCannonGoldTipData() = default;
    SCannonGoldTipData(const CDataCannon& record, LONGLONG price, BYTE current, WORD skillId);
};
struct SCannonBattleTipData : CDetailInfoBase::CDetailData {
    LONG cannonId = 0;
    LONG ammoId = 0;
};
struct SEmblemTipData : CDetailInfoBase::CDetailData {
    LONG itemId = 0;
    WORD skillId = 0;
    SEmblemTipData() = default;
    SEmblemTipData(const CDataSailEmblem& record, WORD skillId);
};
struct SEmblemGoldTipData : CDetailInfoBase::CDetailData {
    LONG itemId = 0;
    LONGLONG price = 0;
    WORD skillId = 0;
    SEmblemGoldTipData() = default;
    SEmblemGoldTipData(const CDataSailEmblem& record, LONGLONG price, WORD skillId);
};
struct SFigureHeadTipData : CDetailInfoBase::CDetailData {
    LONG itemId = 0;
    BYTE values[4] = {0, 0, 0, 0};
    BYTE current = 0;
    WORD skillId = 0;
    SFigureHeadTipData() = default;
    SFigureHeadTipData(const CDataFigureHead& record, BYTE current, WORD skillId);
};
struct SFigureHeadGoldTipData : CDetailInfoBase::CDetailData {
    LONG itemId = 0;
    BYTE values[4] = {0, 0, 0, 0};
    LONGLONG price = 0;
    BYTE current = 0;
    WORD skillId = 0;
    SFigureHeadGoldTipData() = default;
    SFigureHeadGoldTipData(const CDataFigureHead& record, LONGLONG price, BYTE current, WORD skillId);
};
struct SSailTipData : CDetailInfoBase::CDetailData {
    LONG itemId = 0;
    BYTE current = 0;
    WORD valueA = 0, valueB = 0;
    BYTE valueC = 0;
    WORD skillId = 0;
    SSailTipData() = default;
    SSailTipData(const CDataSail& record, BYTE current, WORD skillId);
};
struct SSailGoldTipData : CDetailInfoBase::CDetailData {
    LONG itemId = 0;
    LONGLONG price = 0;
    BYTE current = 0;
    WORD valueA = 0, valueB = 0;
    BYTE valueC = 0;
    WORD skillId = 0;
    SSailGoldTipData() = default;
    SSailGoldTipData(const CDataSail& record, LONGLONG price, BYTE current, WORD skillId);
};
struct SSpEquipTipData : CDetailInfoBase::CDetailData {
    LONG itemId = 0;
    BYTE kind = 255;
    WORD value = 0;
    BYTE current = 0;
    WORD skillId = 0;
    SSpEquipTipData() = default;
    SSpEquipTipData(const CDataSpecialEquip& record, BYTE current, WORD skillId);
};
struct SSpEquipGoldTipData : CDetailInfoBase::CDetailData {
    LONG itemId = 0;
    BYTE kind = 255;
    WORD value = 0;
    LONGLONG price = 0;
    BYTE current = 0;
    WORD skillId = 0;
    SSpEquipGoldTipData() = default;
    SSpEquipGoldTipData(const CDataSpecialEquip& record, LONGLONG price, BYTE current, WORD skillId);
};
struct SShipClaimTipData : CDetailInfoBase::CDetailData {
    CString shipName;
    LONG shipKindId = 0;
    WORD values[8] = {};
};

RYO_TIP_CLASS(CDetailInfoArmor, SArmorTipData);
RYO_TIP_CLASS(CDetailInfoArmorGold, SArmorGoldTipData);
RYO_TIP_CLASS(CDetailInfoCannon, SCannonTipData);
RYO_TIP_CLASS(CDetailInfoCannonGold, SCannonGoldTipData);
RYO_TIP_CLASS(CDetailInfoCannonBattle, SCannonBattleTipData);
RYO_TIP_CLASS(CDetailInfoEmblem, SEmblemTipData);
RYO_TIP_CLASS(CDetailInfoEmblemGold, SEmblemGoldTipData);
RYO_TIP_CLASS(CDetailInfoFigureHead, SFigureHeadTipData);
RYO_TIP_CLASS(CDetailInfoFigureHeadGold, SFigureHeadGoldTipData);
RYO_TIP_CLASS(CDetailInfoSail, SSailTipData);
RYO_TIP_CLASS(CDetailInfoSailGold, SSailGoldTipData);
RYO_TIP_CLASS(CDetailInfoSpEquip, SSpEquipTipData);
RYO_TIP_CLASS(CDetailInfoSpEquipGold, SSpEquipGoldTipData);
RYO_TIP_CLASS(CDetailInfoShipClaim, SShipClaimTipData);

// The title of a special equipment kind: messages 30025 to 30029 for kinds
// 0 to 4, empty otherwise.
CString GetSpEquipKindText(int kind);
