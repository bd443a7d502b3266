// Tips of people and places: a character in sight or in the party, a
// player of a community list, the friendship with the nations, the nations
// of a contest and its phases, a town, the days at sea with the weather,
// and a sailor.
#pragma once

#include "hud/tips/detailinfo.h"

class CSailor;

struct SCharaTipData : CDetailInfoBase::CDetailData {
    LONG characterId = 0;
};
struct SPlayersTipData : CDetailInfoBase::CDetailData {
    BYTE nation = 0;
    CString name;
    BYTE jobId = 0, level = 0;
    LONG placeKey = 0;
    CString comment;
};
struct SFriendshipTipData : CDetailInfoBase::CDetailData {
    struct SElement {
        LONG nationId = 0, level = 0;
    };
    std::vector<SElement> elements;
};
struct SGnbTipData : CDetailInfoBase::CDetailData {
    struct CDataElement {
        LONG nationId = 0, valueA = 0, valueB = 0;
    };
    std::vector<CDataElement> elements;
};
struct SGnbPhaseTipData : CDetailInfoBase::CDetailData {
    LONG nationA = 0, nationB = 0, phaseLimit = 0, currentPhase = 0, state = 0, subIndex = 0;
    LONG valuesA[3] = {0, 0, 0};
    LONG valuesB[3] = {0, 0, 0};
};
struct STownTipData : CDetailInfoBase::CDetailData {
    // Read only while the tip is built; null shows no name.
    const WCHAR* townName = nullptr;
    LONG state = 3;
    LONG nationId = 0;
};
struct SSailDayTipData : CDetailInfoBase::CDetailData {
    LONG days = 0, placeKey = 0, weather = 0;
};
struct SSailorTipData : CDetailInfoBase::CDetailData {
    BYTE kind = 0;
    WORD valueA = 0, valueB = 0;
    SSailorTipData() = default;
    // The kind and the sailor's two values in tenths.
    explicit SSailorTipData(const CSailor& sailor);
};

RYO_TIP_CLASS(CDetailInfoChara, SCharaTipData);
RYO_TIP_CLASS(CDetailInfoPlayers, SPlayersTipData);
RYO_TIP_CLASS(CDetailInfoGnb, SGnbTipData);
RYO_TIP_CLASS(CDetailInfoGnbPhase, SGnbPhaseTipData);
RYO_TIP_CLASS(CDetailInfoTown, STownTipData);
RYO_TIP_CLASS(CDetailInfoSailDay, SSailDayTipData);
RYO_TIP_CLASS(CDetailInfoSailor, SSailorTipData);

// Always above its anchor, 4 pixels from it, whatever the screen.
class CDetailInfoFriendship final : public CDetailInfoOf<SFriendshipTipData> {
protected:
    void AddContent(CRyDrawLink& list) override;
    void Place() override;
};

// The text of a place key (a town's name), empty without one.
CString GetCharacterMapString(LONG placeKey);
