// The stages of making device resources from file data that a profiler can
// time: a texture set from its image (parsing, pixel conversion and the
// device textures) and a model from its image (its vertex and index buffers
// and records). A watch attaches by holding a CCurrentRegistration of
// ILoadStageWatch as its last member; with none registered a stage costs the
// look-up of the registration alone.
//
// The makers mark their whole work, so a stage may enclose file reads (a
// texture loaded from an open file) or another stage; the watch sorts that
// out. Stages begin and end on the thread that makes the resource.
#pragma once

#include "common/currentcontext.h"

enum class ELoadStage { Texture, Model };

class ILoadStageWatch {
public:
    virtual void OnStageBegin(ELoadStage stage) = 0;
    virtual void OnStageEnd(ELoadStage stage) = 0;

protected:
    ~ILoadStageWatch() = default;
};

// Tells the registered watch, if any, of one stage while it lives.
class CLoadStageScope {
public:
    explicit CLoadStageScope(ELoadStage stage) : m_pWatch(CCurrentRegistration<ILoadStageWatch>::Find()), m_stage(stage)
    {
        if (m_pWatch) m_pWatch->OnStageBegin(m_stage);
    }
    ~CLoadStageScope()
    {
        if (m_pWatch) m_pWatch->OnStageEnd(m_stage);
    }
    CLoadStageScope(const CLoadStageScope&) = delete;
    CLoadStageScope& operator=(const CLoadStageScope&) = delete;

private:
    ILoadStageWatch* m_pWatch;
    ELoadStage m_stage;
};
