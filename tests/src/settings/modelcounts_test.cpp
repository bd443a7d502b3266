// The field renderers' character counts as the render settings give them:
// "tex_model" and "visible_model" of "render_d", limited to 10..100 with a
// negative value read as a large one.
#include <gtest/gtest.h>

#include <string>

#include "settings/options.h"
#include "test_support.h"
#include "win32/profile.h"

namespace {

class ModelCountsTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetProfileFile((dir / "client.ini").string()); }
    void TearDown() override
    {
        platform::SetProfileFile("");
        GetGameOptions().SetTexturedModels(25);
        GetGameOptions().SetVisibleModels(50);
    }
    testsupport::TempDir dir;
};

TEST_F(ModelCountsTest, CountsAreReadWithinTenToAHundred)
{
    struct Case {
        const char* written;  // null: the key is missing
        int texModel, visibleModel;
    } cases[] = {
        {nullptr, 25, 50}, {"5", 10, 10}, {"500", 100, 100}, {"-1", 100, 100}, {"37", 37, 37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written ? c.written : "missing");
        WriteProfileStringA("render_d", "tex_model", c.written);
        WriteProfileStringA("render_d", "visible_model", c.written);
        GetGameOptions().ReadRenderS();
        EXPECT_EQ(GetGameOptions().GetTexturedModels(), c.texModel);
        EXPECT_EQ(GetGameOptions().GetVisibleModels(), c.visibleModel);
    }
}

}  // namespace
