// Tips of plain text: a message of the text table, a text given by the
// caller (the button tip of kind 30 in its own frame), several lines, and
// an amount of money.
#pragma once

#include "hud/tips/detailinfo.h"

struct SStringTipData : CDetailInfoBase::CDetailData {
    LONG messageId = -1;
};
struct STextTipData : CDetailInfoBase::CDetailData {
    CString text;
    STextTipData() = default;
    explicit STextTipData(const CString& text) : text(text) {}
};
struct STipTextData : STextTipData {
    using STextTipData::STextTipData;
};
struct SStringsTipData : CDetailInfoBase::CDetailData {
    std::vector<CString> lines;
};
struct SGoldTipData : CDetailInfoBase::CDetailData {
    LONGLONG amount = 0;
    LONG flag = 0;
};

RYO_TIP_CLASS(CDetailInfoString, SStringTipData);
RYO_TIP_CLASS(CDetailInfoStringEx, STextTipData);
RYO_TIP_CLASS(CDetailInfoStrings, SStringsTipData);
RYO_TIP_CLASS(CDetailInfoGold, SGoldTipData);

// The HUD buttons' text tip: the text in frame style 6.
class CDetailInfoTip final : public CDetailInfoOf<STipTextData> {
public:
    void BuildFrame() override { BuildFrameStyle(6); }

protected:
    void AddContent(CRyDrawLink& list) override;
};
