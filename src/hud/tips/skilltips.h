// Tips of skills (name, description, use with level and cost, use by a
// hired assistant) and of the name and description of a job, a recipe, a
// ship kind, a ship material and a drink.
#pragma once

#include "hud/tips/detailinfo.h"

struct SSkillTipData : CDetailInfoBase::CDetailData {
    LONG skillId = 0;
};
struct SSkillUseTipData : CDetailInfoBase::CDetailData {
    LONG skillId = 0, level = 0;
    // 0: the skill can be used.
    LONG refusal = 0;
    WORD valueA = 0, valueB = 0;
};
struct SSkillAssistantTipData : CDetailInfoBase::CDetailData {
    LONG skillId = 0, nameMode = 0, state = 0;
    LONG unshown = -1;
    LONG valueA = 0, valueB = 0, valueC = 0;
    LONG position = -1;
    LONG count = 0;
};
struct SJobTipData : CDetailInfoBase::CDetailData {
    LONG jobId = 0;
};
struct SRecipeTipData : CDetailInfoBase::CDetailData {
    LONG recipeId = 0;
};
struct SShipKindTipData : CDetailInfoBase::CDetailData {
    LONG shipKindId = 0;
};
struct SShipMaterialTipData : CDetailInfoBase::CDetailData {
    LONG materialId = 0;
};
struct SDrinkTipData : CDetailInfoBase::CDetailData {
    LONG drinkId = 0;
    BYTE drinkKind = 0;
};

RYO_TIP_CLASS(CDetailInfoSkillExp, SSkillTipData);
RYO_TIP_CLASS(CDetailInfoSkillUse, SSkillUseTipData);
RYO_TIP_CLASS(CDetailInfoSkillName, SSkillTipData);
RYO_TIP_CLASS(CDetailInfoSkillAssistant, SSkillAssistantTipData);
RYO_TIP_CLASS(CDetailInfoJobExp, SJobTipData);
RYO_TIP_CLASS(CDetailInfoRecipeExp, SRecipeTipData);
RYO_TIP_CLASS(CDetailInfoShipExp, SShipKindTipData);
RYO_TIP_CLASS(CDetailInfoShipMaterialExp, SShipMaterialTipData);
RYO_TIP_CLASS(CDetailInfoDrinkExp, SDrinkTipData);
