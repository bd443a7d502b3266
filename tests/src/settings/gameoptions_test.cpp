// The graphics options: the recommended settings a device's abilities give,
// the profile's requested values with their limits, the effective values the
// renderers read, the ocean presets and their saving, the gamma and the video
// memory measure.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "../engine3d/device/device_fixture.h"
#include "d3d9/ddraw.h"
#include "settings/options.h"
#include "test_support.h"
#include "win32/profile.h"

namespace {

// These tests write keys into a temporary profile file, load CGameOptions against a simulated
// device, and compare three sets of values: the recommended ones for the device, the requested
// ones from the profile and the effective ones after the device's limits. The fixture's Load gives
// the fixed order for this: device profile, display settings, device, then the remaining settings.
// Keys must be in the profile before Load runs. The saving tests go the other way, calling
// SaveDynamicSettings and reading the file back through Stored. The user folder test needs no
// device settings and steers the lookup with an environment variable.
constexpr int kUnset = -77;

// GetProfileIntA returns an unsigned number, so the cast is what turns a stored -1, or the default
// kUnset, back into a negative value. A result of kUnset means the key is absent, since no test
// expects -77 as a stored value.
int Stored(const char* section, const char* key) { return static_cast<int>(GetProfileIntA(section, key, kUnset)); }

// The profile is taken by value, so a caller can pass a shared preset and get a changed copy. The
// two ids are what separates listed from unlisted adapters in the recommended table.
d3d9sim::DeviceProfile WithAdapter(d3d9sim::DeviceProfile p, DWORD vendor, DWORD device)
{
    p.vendorId = vendor;
    p.deviceId = device;
    return p;
}

class GameOptionsTest : public enginetest::DeviceFixture {
protected:
    void SetUp() override
    {
        // The profile is redirected before the base class sets up and is released only after the
        // base class has torn down, so profile access in either step goes to the temporary folder.
        platform::SetProfileFile((dir / "client.ini").string());
        DeviceFixture::SetUp();
    }
    void TearDown() override
    {
        DeviceFixture::TearDown();
        platform::SetProfileFile("");
    }
    // The options of a new device from the profile, after the start-up's
    // two loads.
    DevicePtr Load(CGameOptions& options, const d3d9sim::DeviceProfile& profile)
    {
        // The simulated device profile has to be in place first, because LoadDisplaySettings runs
        // before there is a device and MakeDevice then builds one from the same profile.
        d3d9sim::SetDeviceProfile(profile);
        options.LoadDisplaySettings();
        DevicePtr device = MakeDevice(profile);
        // LoadSettings needs a live device for its limits. If creation fails it is skipped and the
        // null pointer goes back to the caller, which asserts on it before reading any option.
        if (device) options.LoadSettings(*device);
        return device;
    }
    testsupport::TempDir dir;
};

// The values of the recommended table that tell devices apart.
struct SRecommended {
    // Every member must stay an int and keep this order. The case rows fill the struct by
    // position, and the test walks it as 17 consecutive ints starting at videoMemory. A new member
    // therefore needs a value in each row and in the matching place of the copy built from the
    // recommended settings.
    int videoMemory;
    int texture2D, texture3D, noCompression, renderTarget;
    int oceanType, shoal, wave, reflect, refract, sun, oceanTexture;
    int farClip, shadow, sway, terrain, sky;
};

TEST_F(GameOptionsTest, EachKindOfDeviceGetsItsRecommendedTable)
{
    const auto lowMemory = [] {
        d3d9sim::DeviceProfile p = WithAdapter(d3d9sim::DeviceProfile::Default(), 0x10DE, 0x0400);
        // A shift by 20 turns 16 into 16 MB in bytes. With the 5 MB of the screen this gives the
        // 21 in the expected row.
        p.videoMemoryBytes = 16u << 20;
        return p;
    };
    const auto noDxt = [] {
        d3d9sim::DeviceProfile p = WithAdapter(d3d9sim::DeviceProfile::Default(), 0x10DE, 0x0400);
        p.dxtTextures = false;
        return p;
    };
    const auto failingQuery = [] {
        d3d9sim::DeviceProfile p = WithAdapter(d3d9sim::DeviceProfile::Default(), 0x10DE, 0x0400);
        // The expected result is 64 and not 69: when the query fails, the screen's 5 MB is not
        // added to the fallback.
        p.videoMemoryQuery = false;
        return p;
    };
    const auto noDirectDraw = [] {
        d3d9sim::DeviceProfile p = WithAdapter(d3d9sim::DeviceProfile::Default(), 0x10DE, 0x0400);
        p.directDraw = false;
        return p;
    };
    // 128 MB of video memory and a 1280 x 1024 x 32 screen (5 MB): 133.
    const struct {
        const char* name;
        d3d9sim::DeviceProfile profile;
        SRecommended want;
    } cases[] = {
        {"unlisted adapter with shader 2.0",
         WithAdapter(d3d9sim::DeviceProfile::Default(), 0x10DE, 0x0400),
         {133, 1, 1, 0, D3DFMT_A8R8G8B8, 1, 2, 2, 2, 2, 3, 0, 5, 1, 1, 3, 1}},
        {"listed NVIDIA adapter: no statistical ocean recommended",
         WithAdapter(d3d9sim::DeviceProfile::Default(), 0x10DE, 0x0322),
         {133, 1, 1, 0, D3DFMT_A8R8G8B8, 0, 2, 2, 2, 2, 3, 0, 5, 1, 1, 3, 1}},
        {"listed Intel adapter without hardware vertex processing",
         WithAdapter(d3d9sim::DeviceProfile::NoHardwareTnL(), 0x8086, 0x2582),
         {133, 1, 1, 0, D3DFMT_A8R8G8B8, 1, 2, 2, 2, 2, 3, 0, 5, 1, 1, 3, 1}},
        {"weak device: software vertex processing on another adapter",
         WithAdapter(d3d9sim::DeviceProfile::NoHardwareTnL(), 0x10DE, 0x0400),
         {133, 2, 2, 0, D3DFMT_A8R8G8B8, 0, 0, 2, 1, 1, 0, 0, 0, 0, 0, 1, 0}},
        // A4R4G4B4 is tried first but the adapter renders into no such target.
        {"low video memory (16 + 5 MB)",
         lowMemory(),
         {21, 2, 2, 0, D3DFMT_A8R8G8B8, 1, 2, 2, 2, 2, 3, 1, 0, 0, 0, 1, 1}},
        {"no DXT3", noDxt(), {133, 1, 1, 1, D3DFMT_A8R8G8B8, 1, 2, 2, 2, 2, 3, 0, 5, 1, 1, 3, 1}},
        {"failing memory query counts as 64 MB",
         failingQuery(),
         {64, 1, 1, 0, D3DFMT_A8R8G8B8, 1, 2, 2, 2, 2, 3, 0, 5, 1, 1, 3, 1}},
        {"no DirectDraw counts as 64 MB",
         noDirectDraw(),
         {64, 1, 1, 0, D3DFMT_A8R8G8B8, 1, 2, 2, 2, 2, 3, 0, 5, 1, 1, 3, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGameOptions options;
        DevicePtr device = Load(options, c.profile);
        ASSERT_TRUE(device);
        EXPECT_EQ(options.GetVideoMemory(), c.want.videoMemory);
        SGameSettings r;
        options.GetRecommended(*device, r);
        // The member order of SRecommended is repeated here from SGameSettings, whose names differ
        // in places, such as skyShader for sky. Two swapped entries would still compile and would
        // only show up as wrong field numbers below.
        const SRecommended got{options.GetVideoMemory(),
                               r.texture2D,
                               r.texture3DSize,
                               r.noCompression,
                               r.renderTarget,
                               r.oceanType,
                               r.oceanShoal,
                               r.oceanWave,
                               r.oceanReflect,
                               r.oceanRefract,
                               r.oceanSun,
                               r.oceanTexture,
                               r.farClip,
                               r.shadow,
                               r.sway,
                               r.terrainDetail,
                               r.skyShader};
        // Comparing through int pointers reports each difference by its position, counted from
        // zero: "field 5" is oceanType and "field 12" is farClip.
        const int* g = &got.videoMemory;
        const int* w = &c.want.videoMemory;
        for (size_t i = 0; i < sizeof(SRecommended) / sizeof(int); ++i) EXPECT_EQ(g[i], w[i]) << "field " << i;
        // Empty sections: the effective values are the recommended ones.
        const SGameSettings& e = options.GetEffective();
        EXPECT_EQ(e.texture3DSize, c.want.texture3D);
        EXPECT_EQ(e.oceanType, c.want.oceanType);
        EXPECT_EQ(e.oceanSun, c.want.sun);
        EXPECT_EQ(e.farClip, c.want.farClip);
        EXPECT_EQ(e.terrainDetail, c.want.terrain);
        EXPECT_EQ(e.deviceReset, 2);
        // Far clip levels are steps of 5000 on top of a base of 25000, so level 5 gives 50000 and
        // level 0 gives 25000.
        EXPECT_EQ(options.GetFarClipDistance(), 5000.0f * static_cast<float>(5 + c.want.farClip));
    }
}

TEST_F(GameOptionsTest, ProfileValuesAreReadWithinTheirLimitsAndUsedWithinTheDevicesOwn)
{
    const struct {
        const char* section;
        const char* key;
        const char* written;
        // The pointer to member lets one row check the same field in both the requested and the
        // effective settings.
        int SGameSettings::*field;
        // The two differ when a value is limited only at use. A seafov of 9 stays 9 as requested
        // and is used as 2, and a fontsample of -1 is kept but used as 10. Keys such as farclip
        // are already limited when read, so 9 gives 5 in both. A tex_model of -3 lands on the
        // upper limit of 100, not the lower one of 10.
        int requested, effective;
    } cases[] = {
        {"render_s", "3dtexsize", "7", &SGameSettings::texture3DSize, 2, 2},
        {"render_s", "3dtexsize", "-1", &SGameSettings::texture3DSize, 0, 0},
        {"render_d", "tex_model", "5", &SGameSettings::modelTexture, 10, 10},
        {"render_d", "tex_model", "500", &SGameSettings::modelTexture, 100, 100},
        {"render_d", "tex_model", "-3", &SGameSettings::modelTexture, 100, 100},
        {"render_d", "visible_model", "5", &SGameSettings::visibleModels, 10, 10},
        {"render_d", "farclip", "9", &SGameSettings::farClip, 5, 5},
        {"render_d", "fontsample", "-1", &SGameSettings::fontSample, -1, 10},
        {"render_d", "fontsample", "7", &SGameSettings::fontSample, 7, 7},
        {"render_d", "seafov", "9", &SGameSettings::seaFov, 9, 2},
        {"render_d", "shootrange", "-4", &SGameSettings::shootRange, -4, 0},
    };
    const d3d9sim::DeviceProfile profile = WithAdapter(d3d9sim::DeviceProfile::Default(), 0x10DE, 0x0400);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.written);
        WriteProfileStringA(c.section, c.key, c.written);
        CGameOptions options;
        DevicePtr device = Load(options, profile);
        ASSERT_TRUE(device);
        EXPECT_EQ(options.GetRequested().*c.field, c.requested);
        EXPECT_EQ(options.GetEffective().*c.field, c.effective);
        // A null value deletes the key, so the next row starts without it and sees only its own
        // setting.
        WriteProfileStringA(c.section, c.key, nullptr);
    }
    // "maxlod" is an 8-bit value: 260 reads as 4 and is used as 3.
    WriteProfileStringA("render_s", "maxlod", "260");
    CGameOptions options;
    DevicePtr device = Load(options, profile);
    ASSERT_TRUE(device);
    EXPECT_EQ(options.GetRequested().terrainDetail, 4);
    EXPECT_EQ(options.GetTerrainDetail(), 3);
}

TEST_F(GameOptionsTest, GammaGivesTheDeviceItsRampStep)
{
    const struct {
        const char* written;
        // The steps follow 96 + 1.6 x gamma: 0 gives 96, 100 gives 256 and 200 gives 416. A
        // written 250 gives the same 416, so the gamma stops rising at 200.
        WORD step;
    } cases[] = {{"100", 256}, {"0", 96}, {"250", 416}, {"200", 416}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        WriteProfileStringA("render_d", "gamma", c.written);
        CGameOptions options;
        DevicePtr device = Load(options, d3d9sim::DeviceProfile::Default());
        ASSERT_TRUE(device);
        D3DGAMMARAMP ramp{};
        device->GetDevice()->GetGammaRamp(0, &ramp);
        EXPECT_EQ(ramp.red[1], c.step);
        // Entry 255 is 255 times the step, held at the top of a WORD. A step of 256 gives 65280,
        // but 416 would give 106080 and, without the limit, wrap round to 40544.
        EXPECT_EQ(ramp.blue[255], static_cast<WORD>(std::min(255 * c.step, 65535)));
        EXPECT_EQ(device->GetGammaValue(), c.step);
    }
}

// Profiles with the six ocean keys at 3 and the preset given.
TEST_F(GameOptionsTest, OceanPresetsDecideWhetherTheSixKeysAreReadAndWritten)
{
    // The order must match the array that GetOceanValues fills, because values, names and table
    // columns are paired by index.
    static const char* const kKeys[6] = {"ocean_type",    "ocean_shoal",   "ocean_wave",
                                         "ocean_reflect", "ocean_refract", "ocean_sun"};
    const struct {
        const char* preset;
        // Presets 0, 1 and 2 bring their own six values and ignore the keys. Presets 3 and -1 take
        // the values from the keys, but only 3 writes them back on saving.
        int values[6];  // requested after reading
        bool written;
    } cases[] = {
        {"0", {0, 0, 1, 0, 0, 1}, false}, {"1", {0, 2, 2, 2, 2, 2}, false},  {"2", {1, 2, 3, 3, 3, 4}, false},
        {"3", {1, 1, 3, 3, 3, 3}, true},  {"-1", {1, 1, 3, 3, 3, 3}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("ocean_set=") + c.preset);
        // A null key name removes the whole section, so nothing saved by the previous preset can
        // be read by this one.
        WriteProfileStringA("render_d", nullptr, nullptr);
        WriteProfileStringA("render_d", "ocean_set", c.preset);
        WriteProfileStringA("render_d", "ocean_type", "1");
        // Type and shoal are written as 1 and the other four as 3, which gives {1, 1, 3, 3, 3, 3}
        // when the keys are read. No fixed preset has that combination, so the result shows which
        // source was used.
        for (int i = 1; i < 6; ++i) WriteProfileStringA("render_d", kKeys[i], i == 1 ? "1" : "3");
        CGameOptions options;
        DevicePtr device = Load(options, d3d9sim::DeviceProfile::Default());
        ASSERT_TRUE(device);
        int values[6];
        options.GetOceanValues(values);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(values[i], c.values[i]) << kKeys[i];

        // The section is emptied again before saving. Any key found afterwards was written by
        // SaveDynamicSettings and is not left over from the input above.
        WriteProfileStringA("render_d", nullptr, nullptr);
        options.SaveDynamicSettings("render_d");
        EXPECT_EQ(Stored("render_d", "ocean_set"), std::atoi(c.preset));
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(Stored("render_d", kKeys[i]), c.written ? c.values[i] : kUnset) << kKeys[i];
        // The gamma is saved whatever the preset, which also shows that saving took place in the
        // rows where no ocean key is written.
        EXPECT_NE(Stored("render_d", "gamma"), kUnset);
        // The dialog never writes the start-up section.
        EXPECT_EQ(Stored("render_s", "3dtexsize"), kUnset);
    }
}

TEST_F(GameOptionsTest, StatisticalOceanWithoutPixelShaderTwoBecomesSimpleAndIsSavedSo)
{
    // Preset 3 is needed for the ocean_type key to count at all, both when loading and when
    // saving.
    WriteProfileStringA("render_d", "ocean_set", "3");
    WriteProfileStringA("render_d", "ocean_type", "2");
    CGameOptions options;
    DevicePtr device = Load(options, d3d9sim::DeviceProfile::Shader14());
    ASSERT_TRUE(device);
    EXPECT_EQ(options.GetEffective().oceanType, 1);
    // The fallback changes the requested value as well as the effective one, and so the file ends
    // up with 1 in place of the 2 written above. Missing render targets are handled differently:
    // there the requested levels stay untouched.
    EXPECT_EQ(options.GetRequested().oceanType, 1);
    EXPECT_EQ(options.GetOceanValues().type, 1);
    options.SaveDynamicSettings("render_d");
    EXPECT_EQ(Stored("render_d", "ocean_type"), 1);
}

TEST_F(GameOptionsTest, WithoutARenderTargetFormatOceanLevelsAndLandMirrorsAreOff)
{
    for (const char* sun : {"4", "0"}) {
        SCOPED_TRACE(std::string("ocean_sun=") + sun);
        // All keys are written again on each pass, so the second pass differs from the first only
        // in its sun level.
        WriteProfileStringA("render_d", "ocean_set", "3");
        WriteProfileStringA("render_d", "ocean_shoal", "2");
        WriteProfileStringA("render_d", "ocean_wave", "3");
        WriteProfileStringA("render_d", "ocean_reflect", "3");
        WriteProfileStringA("render_d", "ocean_refract", "3");
        WriteProfileStringA("render_d", "ocean_sun", sun);
        WriteProfileStringA("render_d", "landreflect", "1");
        WriteProfileStringA("render_d", "landrefract", "1");
        CGameOptions options;
        DevicePtr device = Load(options, d3d9sim::DeviceProfile::NoRenderTargets());
        ASSERT_TRUE(device);
        const SGameSettings& e = options.GetEffective();
        EXPECT_EQ(e.renderTarget, 0);
        EXPECT_EQ(e.oceanShoal + e.oceanWave + e.oceanReflect + e.oceanRefract, 0);
        // The sun does not go off with the other levels: 4 drops to 1, and a sun that was already
        // 0 stays 0.
        EXPECT_EQ(e.oceanSun, sun[0] == '0' ? 0 : 1);
        EXPECT_EQ(e.landReflect + e.landRefract, 0);
        // The requested values stay as the profile has them.
        EXPECT_EQ(options.GetRequested().oceanWave, 3);
        EXPECT_EQ(options.GetRequested().landReflect, 1);
    }
}

TEST_F(GameOptionsTest, UserFoldersLieUnderTheDocumentsFolderOrAreRefused)
{
    struct Env {
        explicit Env(const std::string& value)
        {
            // The old value is copied into a string before setenv runs, because the pointer from
            // getenv may no longer be valid after the variable changes.
            if (const char* old = std::getenv("XDG_DOCUMENTS_DIR")) saved = old;
            setenv("XDG_DOCUMENTS_DIR", value.c_str(), 1);
        }
        ~Env()
        {
            // An optional keeps a variable that was unset apart from one that was set but empty,
            // so the environment returns to exactly what it was. As a destructor this also runs
            // when a failed ASSERT leaves the test early.
            if (saved)
                setenv("XDG_DOCUMENTS_DIR", saved->c_str(), 1);
            else
                unsetenv("XDG_DOCUMENTS_DIR");
        }
        std::optional<std::string> saved;
    };
    const std::filesystem::path documents = dir / "docs";
    // One options object serves both blocks. The second lookup fails although the first succeeded,
    // so the documents folder is taken from the environment anew and not remembered.
    CGameOptions options;
    {
        Env env(documents.string());
        CStringA path;
        ASSERT_EQ(options.GetUserFolder(CGameOptions::USER_FOLDER_SCREENSHOT, path, TRUE), 1);
        // The returned path uses Windows separators, while the next check looks for the same
        // folder by its path on the host. The test never creates the documents folder itself, so
        // the call has to make every level.
        EXPECT_TRUE(std::string(path.GetString()).ends_with("\\ScreenShot")) << path.GetString();
        EXPECT_TRUE(std::filesystem::is_directory(documents / "VESK" / "Ze Vizuvo Du" / "ScreenShot"));
    }
    {
        // A documents folder that cannot exist (below a file).
        const std::filesystem::path file = dir / "plain";
        std::FILE* f = std::fopen(file.string().c_str(), "wb");
        ASSERT_TRUE(f);
        std::fclose(f);
        // No folder can be made below a regular file, whatever the rights of the account running
        // the test, so this failure is dependable.
        Env env((file / "docs").string());
        CStringA path;
        EXPECT_EQ(options.GetUserFolder(CGameOptions::USER_FOLDER_MAIL, path, TRUE), 0);
    }
}

}  // namespace
