// The started application passes its services to the pieces built beside it:
// the code page, the game core's host, the chat command host, the display
// mode and the settings.
#include "app_fixture.h"

#include "app/services.h"
#include "data/mempack.h"

TEST_F(AppTest, LocalisationCodePageReachesRegionDataRegionAndSocket)
{
    // The program's localisation record holds code page 936; the system's is
    // different, so each of these only shows 936 when start-up passed it on.
    SetAppCodePage(0);
    SetDataRegion(4);
    ASSERT_TRUE(Init());
    EXPECT_EQ(app->GetCodePage(), 936u);
    EXPECT_EQ(GetAppCodePage(), 936u);
    EXPECT_EQ(GetRegionIndex(), 3);
    EXPECT_EQ(GetDataRegion(), RegionFromCodePage(936));
    EXPECT_EQ(app->GetSocket()->GetCodePage(), 936u);
    EXPECT_TRUE(app->Is936());

    // A later change goes the same way.
    app->SetCodePage(949);
    EXPECT_EQ(GetAppCodePage(), 949u);
    EXPECT_EQ(GetDataRegion(), 1);
    EXPECT_EQ(app->GetGameSocket()->GetCodePage(), 949u);
}
