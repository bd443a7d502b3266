// The 2D texture formats the game options choose from what the card takes.
#include "../engine3d/device/device_fixture.h"
#include "settings/options.h"

namespace {

// Runs one check on three simulated cards, where the test parameter counts how many 2D formats the
// device profile refuses and also picks the row of expected answers.
class Options2DFormatTest : public enginetest::DeviceFixture, public ::testing::WithParamInterface<int> {
protected:
    d3d9sim::DeviceProfile Profile() const override
    {
        d3d9sim::DeviceProfile p = d3d9sim::DeviceProfile::Default();
        if (GetParam() >= 1) p.refusedTextureFormats.push_back(D3DFMT_A8R8G8B8);
        if (GetParam() >= 2) p.refusedTextureFormats.push_back(D3DFMT_A4R4G4B4);
        return p;
    }
};

TEST_P(Options2DFormatTest, PreferredAndReducedFormatsFallBackToWhatTheCardTakes)
{
    struct Want {
        D3DFORMAT preferred, reduced;
    };
    // Row 1 has lost A8R8G8B8, so the preferred format drops to the reduced one. Row 2 has lost
    // A4R4G4B4 too, and both end at A1R5G5B5.
    const Want wants[] = {
        {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4}, {D3DFMT_A4R4G4B4, D3DFMT_A4R4G4B4}, {D3DFMT_A1R5G5B5, D3DFMT_A1R5G5B5}};
    EXPECT_EQ(CGameOptions::GetPreferred2DFormat(device_), wants[GetParam()].preferred);
    EXPECT_EQ(CGameOptions::GetReduced2DFormat(device_), wants[GetParam()].reduced);
}

INSTANTIATE_TEST_SUITE_P(Cards, Options2DFormatTest, ::testing::Values(0, 1, 2));

}  // namespace
