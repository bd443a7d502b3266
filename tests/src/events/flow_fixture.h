// The flow manager attached to a scene over the game window fixture: the
// generated data tree loaded into a game core (items, discoveries, fortunes,
// messages), the generated still caches open and the effect ring emptied.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ui/window_fixture.h"
#include "data/datacontext.h"
#include "data/gamecore.h"
#include "datagen.h"
#include "draw2d/stillcache.h"
#include "events/flowmanager.h"
#include "framework/gamescene.h"
#include "queued_sounds.h"

namespace flowtest {

// The generated tables hold one record each, numbered 100 + the table's place
// in data file 4: the plain item 111, the discovery 128 and the fortune 129.
constexpr LONG kItem = 111;
constexpr LONG kDiscovery = 128;
constexpr BYTE kFortune = 129;

template <class Base>
class FlowFixtureOn : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (this->HasFatalFailure() || this->IsSkipped()) return;
        std::string error;
        ASSERT_TRUE(datagen::WriteDataTree(this->dir_.path(), error)) << error;
        context_.SetGameCore(&core_);
        ASSERT_TRUE(core_.LoadData());
        this->UseGeneratedStillCaches();
        ASSERT_TRUE(OpenBaseStillCaches());
        ASSERT_EQ(flows_.Attach(&scene_), 0);
        TakeQueuedSoundIds();
    }
    void TearDown() override
    {
        flows_.Detach(&scene_);
        CloseAllStillCaches();
        context_.SetGameCore(nullptr);
        Base::TearDown();
    }

    // The primitives of the flow manager's draw list of a type.
    template <class T>
    std::vector<T*> Drawn() const
    {
        std::vector<T*> out;
        CRyDrawLink* link = flows_.GetDrawLink();
        if (!link) return out;
        for (CDrawPrimitive* p = link->First(); p; p = link->Next(p))
            if (auto* t = dynamic_cast<T*>(p)) out.push_back(t);
        return out;
    }
    // The panel frame (window brush of style 7) of the head notice, or null.
    CWindowBrush* Frame() const
    {
        for (CWindowBrush* b : Drawn<CWindowBrush>())
            if (b->GetStyle() == 7) return b;
        return nullptr;
    }
    int CountSprites(DWORD graphic) const
    {
        int n = 0;
        for (CSprite* s : Drawn<CSprite>())
            if (!dynamic_cast<CStillSprite*>(s) && s->GetGraphicId() == graphic) ++n;
        return n;
    }
    std::vector<std::pair<DWORD, DWORD>> Stills() const
    {
        std::vector<std::pair<DWORD, DWORD>> out;
        for (CStillSprite* s : Drawn<CStillSprite>()) out.push_back({s->GetGroup(), s->GetNumber()});
        return out;
    }
    std::vector<DWORD> Numbers() const
    {
        std::vector<DWORD> out;
        for (CNumPoly8* n : Drawn<CNumPoly8>()) out.push_back(n->GetValue());
        return out;
    }
    CDataContext context_;
    CGameCore core_;
    CGameScene scene_;
    CFlowManager flows_;
};

using FlowTest = FlowFixtureOn<uitest::RyBaseWindowTest>;

}  // namespace flowtest
