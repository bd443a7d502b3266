// A device fixture with a model data creator on its device (write-only
// buffers) that makes models from generated files; no model may be left
// alive at the end.
#pragma once

#include "../device/device_fixture.h"
#include "engine3d/models/modeldata.h"
#include "models.h"

namespace enginetest {

class ModelFixture : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        creator.SetDevice(&device_);
        creator.SetUsage(D3DUSAGE_WRITEONLY);
    }
    void TearDown() override
    {
        device_.SetCamera(nullptr);
        EXPECT_EQ(CModelData::GetLiveModelCount(), 0);
        DeviceFixture::TearDown();
    }
    // The model of a file, or null when the creator refuses it.
    CModelData* Make(const datagen::Bytes& file)
    {
        CMemoryBlockFile in(file.data(), static_cast<DWORD>(file.size()));
        return static_cast<CModelData*>(creator.CreateFromFile(in));
    }
    CModelData* Make(const datagen::XkmdModel& model) { return Make(datagen::MakeXkmd(model)); }

    CModelDataCreator creator;
};

}  // namespace enginetest
