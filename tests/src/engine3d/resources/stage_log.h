// The load stages a profiler watches, written down as the makers report
// them while the log lives: "texture(" on a stage's begin, ")texture " on
// its end.
#pragma once

#include <string>

#include "engine3d/resources/loadstages.h"

namespace enginetest {

class StageLog final : public ILoadStageWatch {
public:
    std::string events;
    void OnStageBegin(ELoadStage stage) override { events += Name(stage) + "("; }
    void OnStageEnd(ELoadStage stage) override { events += ")" + Name(stage) + " "; }

private:
    static std::string Name(ELoadStage stage) { return stage == ELoadStage::Texture ? "texture" : "model"; }
    CCurrentRegistration<ILoadStageWatch> m_current{this};
};

}  // namespace enginetest
