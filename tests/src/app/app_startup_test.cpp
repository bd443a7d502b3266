// Start-up of the client: the order of the subsystems' start-up, the code and
// message of every failing step, the file-repair tool and the shut-down.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "app_fixture.h"
#include "draw2d/stillcache.h"
#include "ui/rybasewindow.h"
#include "graphics.h"
#include "music.h"
#include "tone_analysis.h"
#include "wave_banks.h"
#include "draw2d/screenfade.h"
#include "startup/titlescenes.h"
#include "data/wordcheck.h"
#include "draw2d/drawmanagers.h"
#include "engine3d/core/light.h"
#include "engine3d/device/vsemulator.h"
#include "net/protocol/worldconv.h"
#include "scenes/endscenes.h"
#include "scenes/fieldscenes.h"
#include "settings/options.h"
#include "startup/startupscenes.h"
#include "d3d9/d3d9_sim.h"
#include "dsound/vsndstr.h"
#include "win32/module.h"

namespace {

using S = EStartupStep;

TEST_F(AppTest, StartupMessageRunsEveryStepInOrderThenRequestsTheLogoMovie)
{
    Start();
    const std::vector<S> expected = {
        S::IndexClass0,    S::IndexClass3,      S::IndexClass2,     S::IndexClass4,    S::IndexClass5,
        S::CharaParts,     S::ShipModels,       S::GameTables,      S::SoundSettings,  S::SoundDevice,
        S::RenderSettings, S::DeviceCreate,     S::FileReader,      S::ResourceTypes,  S::ResourceCreators,
        S::DeviceCaps,     S::RestoreManager,   S::TextureSnapshot, S::ShowWindow,     S::ShortcutKeys,
        S::FontManager,    S::ImeAndWordChecks, S::FontCache,       S::NamePlateCache, S::GraphicManager,
        S::CursorManager,  S::ScreenAndWindows, S::EventManager,    S::StillCaches,    S::ChatWindow,
        S::WaveBanks,      S::DisableSpy,       S::DisplayMode,
    };
    ASSERT_EQ(app->steps.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(app->steps[i], expected[i]) << "step " << i << " is " << StartupStepName(app->steps[i]);
    // The work of the steps is done, not only their names passed: the game
    // tables are read, the sound settings reach the sound system, the sound
    // device and the Direct3D device are open, the resource manager has its
    // types, the shortcut keys are built, the forbidden lists are loaded (a
    // name of the generated list is refused) and the chat window exists.
    EXPECT_GT(app->GetGameCore().m_formatMaps[0].GetCount(), 0);
    EXPECT_TRUE(GetSoundSystem().IsOpen());
    EXPECT_EQ(GetSoundSystem().Get3dAlgorithm(), 1);  // the sound options' default
    EXPECT_TRUE(GetSoundSystem().IsMusicOn());
    EXPECT_NE(app->GetDevice().GetDevice(), nullptr);
    EXPECT_EQ(app->GetResourceManager().GetTypeCount(), 7u);
    EXPECT_TRUE(GetKeyStates().IsKeyKindDown(KEYIDX_ESCAPE) == FALSE);
    EXPECT_FALSE(IsAllowedName(u"GM"));
    EXPECT_FALSE(IsAllowedText(u"a BADWORD here"));
    EXPECT_NE(GetMainFrame()->GetChatWindow(), nullptr);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(app->GetFramePeriod(), 16u);
    EXPECT_EQ(app->GetNetworkInterval(), 200u);
    EXPECT_EQ(GetMainFrame()->GetPendingSceneId(), 1);
    EXPECT_NE(app->GetEventManager(), nullptr);
    EXPECT_NE(app->GetAppCursor(), nullptr);
    // The frame's class has no cursor of the game's: the system arrow, which
    // the frame replaces over its client area.
    WNDCLASSEXA frameClass{};
    ASSERT_TRUE(GetClassInfoExA(AfxGetInstanceHandle(), "Ryvalt Online Game MainFrame", &frameClass));
    EXPECT_EQ(frameClass.hCursor, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_NE(frameClass.hCursor, app->GetAppCursor());
    EXPECT_TRUE(IsWindowVisible(GetMainFrame()->m_hWnd));
    // The first frame step creates and starts the logo movie.
    Frame();
    ASSERT_NE(GetMainFrame()->GetScene(), nullptr);
    EXPECT_TRUE(GetMainFrame()->GetScene()->IsKindOf(RUNTIME_CLASS(CLogoMovieScene)));
    EXPECT_EQ(GetMainFrame()->GetPendingSceneId(), 0);
}

struct StepFailure {
    S step;
    DWORD code;
    const char* message;  // the format entry the box shows
};

class StartupFailureTest : public AppTest, public ::testing::WithParamInterface<StepFailure> {};

TEST_P(StartupFailureTest, FailingStepShowsItsCodeAndClosesTheFrame)
{
    const StepFailure& f = GetParam();
    refuse = f.step;
    ASSERT_TRUE(Init());
    Pump();
    // The frame closed itself: the loop ends.
    EXPECT_EQ(GetMainFrame(), nullptr);
    EXPECT_TRUE(quit);
    char expected[256];
    std::snprintf(expected, sizeof(expected), f.message, static_cast<unsigned>(f.code));
    ASSERT_EQ(Boxes().size(), 1u);
    // The code on the first line; a step that names what it was making
    // says so on the line under it.
    const std::string box = Boxes()[0];
    EXPECT_EQ(box.substr(0, box.find('\n')), expected);
    if (box.find('\n') != std::string::npos) {
        EXPECT_GT(box.size(), box.find('\n') + 1) << box;
    }
    // Nothing after the failing step ran.
    ASSERT_FALSE(app->steps.empty());
    EXPECT_EQ(app->steps.back(), f.step);
    EXPECT_EQ(app->GetFramePeriod(), 0u);
}

constexpr const char* kLoadFailed = "The game could not start. (error %08x)";
bool HasResetOp(const d3d9sim::Frame& f)
{
    for (const auto& c : f.commands)
        if (c.op == d3d9sim::Op::Reset) return true;
    return false;
}
constexpr const char* kGraphicsFailed = "The game's graphics could not be prepared. (error %08x)";
constexpr const char* kDeviceFailed =
    "The 3D device could not be created. Please check the graphics driver and the display settings. (error %08x)";

INSTANTIATE_TEST_SUITE_P(
    EveryLoadAndService, StartupFailureTest,
    ::testing::Values(
        StepFailure{S::IndexClass0, 0x10000001, kLoadFailed}, StepFailure{S::IndexClass3, 0x10000002, kLoadFailed},
        StepFailure{S::IndexClass2, 0x10000003, kLoadFailed}, StepFailure{S::IndexClass4, 0x10000004, kLoadFailed},
        StepFailure{S::IndexClass5, 0x10000008, kLoadFailed}, StepFailure{S::CharaParts, 0x10000005, kLoadFailed},
        StepFailure{S::ShipModels, 0x10000006, kLoadFailed}, StepFailure{S::GameTables, 0x10000007, kLoadFailed},
        StepFailure{S::DeviceCreate, 0x82000003, kDeviceFailed}, StepFailure{S::FileReader, 1, kLoadFailed},
        StepFailure{S::ResourceTypes, 2, kLoadFailed}, StepFailure{S::ResourceCreators, 3, kLoadFailed},
        StepFailure{S::ShortcutKeys, 0x20000001, kGraphicsFailed},
        StepFailure{S::FontManager, 0x20000002, kGraphicsFailed},
        StepFailure{S::FontCache, 0x20000003, kGraphicsFailed},
        StepFailure{S::NamePlateCache, 0x20000004, kGraphicsFailed},
        StepFailure{S::GraphicManager, 0x20000005, kGraphicsFailed},
        StepFailure{S::CursorManager, 0x20000006, kGraphicsFailed}));

// Real missing or damaged files give the same codes as refused steps.
struct FileFailure {
    const char* relative;  // removed, or cut to nothing
    bool cut;
    DWORD code;
};

class StartupFileTest : public AppTest, public ::testing::WithParamInterface<FileFailure> {};

TEST_P(StartupFileTest, MissingOrEmptyDataFileFailsWithItsCode)
{
    const FileFailure& f = GetParam();
    const std::filesystem::path file = datagen::ClientPath(dir.path(), f.relative);
    ASSERT_TRUE(std::filesystem::exists(file)) << f.relative;
    if (f.cut)
        std::filesystem::resize_file(file, 0);
    else
        std::filesystem::remove(file);
    ASSERT_TRUE(Init());
    Pump();
    char expected[128];
    std::snprintf(expected, sizeof(expected), kLoadFailed, static_cast<unsigned>(f.code));
    ASSERT_EQ(Boxes().size(), 1u);
    // The code, and under it the file and what is wrong with it.
    const std::string box = Boxes()[0];
    EXPECT_EQ(box.substr(0, box.find('\n')), expected);
    const std::string detail = box.find('\n') == std::string::npos ? "" : box.substr(box.find('\n') + 1);
    EXPECT_NE(detail.find(file.filename().string()), std::string::npos) << box;
    EXPECT_NE(detail.find(f.cut ? " cannot be read or is damaged" : " is missing"), std::string::npos) << box;
    EXPECT_EQ(GetMainFrame(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(DataTree, StartupFileTest,
                         ::testing::Values(FileFailure{"0001\\0000.tbl", false, 0x10000001},
                                           FileFailure{"0001\\0000.bin", true, 0x10000005},
                                           FileFailure{"0001\\0002.tbl", false, 0x10000003},
                                           FileFailure{"0001\\fi0000.tbl", false, 0x10000008},
                                           FileFailure{"0001\\0001.bin", false, 0x10000005},
                                           FileFailure{"0001\\0002.bin", true, 0x10000006},
                                           FileFailure{"0000\\local\\dt000001.bin", false, 0x10000007},
                                           FileFailure{"0000\\bin\\idata.bin", false, 0x10000007},
                                           FileFailure{"0000\\bin\\idata.bin", true, 0x10000007}));

// A ship model table that ends inside its spare words ends start-up with
// the table's code.
// A file that cannot be had is described by the system's reason, not as
// missing whenever it cannot be reached: a file in place of a folder on its
// way, a folder in place of the file, a loop of links.
TEST(StartupFileFailure, TheSystemsReasonIsNamed)
{
    testsupport::TempDir dir;
    const std::filesystem::path root = dir.path();
    std::filesystem::create_directories(root / "0000" / "local");
    std::ofstream(root / "0000" / "local" / "dt000001.bin") << "damaged";
    std::ofstream(root / "notafolder") << "x";
    std::filesystem::create_directories(root / "0000" / "bin" / "00000000.bin");
    std::filesystem::create_symlink(root / "loop", root / "loop");
    const struct {
        std::filesystem::path file;
        const char* why;
    } cases[] = {
        {root / "0000" / "local" / "dt000009.bin", "is missing"},
        {root / "notafolder" / "dt000001.bin", "cannot be opened: Not a directory"},
        {root / "0000" / "bin" / "00000000.bin", "is a folder, not a file"},
        {root / "loop" / "dt000001.bin", "cannot be opened: Too many levels of symbolic links"},
        {root / "0000" / "local" / "dt000001.bin", "cannot be read or is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        const CStringA text = CMMORPGBaseApp::DescribeFileFailure("the data table", c.file.string());
        EXPECT_EQ(std::string(text.GetString()), "the data table " + c.file.string() + " " + c.why);
    }
}

// Data the client plays on without is still named when it cannot be used:
// a package of a pack index cut in half, the forbidden words' offsets file
// replaced by a folder (and so the word list that needs it), each in a
// warning of its own; start-up goes on.
TEST_F(AppTest, UnusableOptionalDataIsNamedInAWarningEach)
{
    const std::filesystem::path package = datagen::ClientPath(dir.path(), "0001\\fi0000\\00000000.pak");
    ASSERT_TRUE(std::filesystem::exists(package));
    std::filesystem::resize_file(package, std::filesystem::file_size(package) / 2);
    const std::filesystem::path words = datagen::ClientPath(dir.path(), "0000\\bin\\00000000.bin");
    std::filesystem::remove(words);
    std::filesystem::create_directories(words);
    Start();
    EXPECT_NE(GetMainFrame(), nullptr) << "the client plays on";
    const std::string cut = std::filesystem::canonical(package).string();
    const std::string lines = ::testing::PrintToString(app->logLines);
    EXPECT_TRUE(app->LogHas("the data package " + cut + " is cut short")) << lines;
    EXPECT_TRUE(app->LogHas("the data file " + std::filesystem::canonical(words).string() + " is a folder, not a file"))
        << lines;
    EXPECT_TRUE(app->LogHas("the forbidden word list (")) << lines;
}

// A home where nothing can be kept: the documents folder's "VESK" is a file,
// so neither the mail boxes nor screenshots can be saved under it. Each is
// named in a warning with the system's reason; the profile beside the
// program can be written and is not named.
TEST_F(AppTest, WhatCannotBeKeptIsNamedInAWarningEach)
{
    const std::filesystem::path documents = dir / "documents";
    std::filesystem::create_directories(documents);
    std::ofstream(documents / "VESK") << "not a folder";
    std::optional<std::string> saved;
    if (const char* old = std::getenv("XDG_DOCUMENTS_DIR")) saved = old;
    setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    Start();
    if (saved)
        setenv("XDG_DOCUMENTS_DIR", saved->c_str(), 1);
    else
        unsetenv("XDG_DOCUMENTS_DIR");
    const std::string vesk = (documents / "VESK").string();
    const std::string lines = ::testing::PrintToString(app->logLines);
    EXPECT_TRUE(app->LogHas("the mail boxes cannot be saved: " + vesk)) << lines;
    EXPECT_TRUE(app->LogHas("screenshots cannot be saved: " + vesk)) << lines;
    EXPECT_TRUE(app->LogHas("Not a directory")) << lines;
    EXPECT_FALSE(app->LogHas("the settings (profile) cannot be saved")) << lines;
}

TEST_F(AppTest, AShipModelTableEndingInsideItsSpareWordsFailsStartup)
{
    const std::filesystem::path file = datagen::ClientPath(dir.path(), "0001\\0002.bin");
    const auto size = std::filesystem::file_size(file);
    std::filesystem::resize_file(file, size - 2);
    ASSERT_TRUE(Init());
    Pump();
    char expected[128];
    std::snprintf(expected, sizeof(expected), kLoadFailed, 0x10000006u);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(BoxCode(), expected);
    EXPECT_FALSE(BoxCause().empty());
}

TEST_F(AppTest, GlyphPagesLargerThanTheCardTakesFailTheTextCache)
{
    {
        platform::ScopedBackendChange smallCard(
            [](platform::Backend& b) { b.deviceProfile = d3d9sim::DeviceProfile::SmallCaps(); });
        ASSERT_TRUE(Init());
        Pump();
    }
    ASSERT_EQ(Boxes().size(), 1u);
    char expected[128];
    std::snprintf(expected, sizeof(expected), kGraphicsFailed, 0x20000003u);
    EXPECT_EQ(BoxCode(), expected);
    EXPECT_FALSE(BoxCause().empty());
}

TEST_F(AppTest, ABrokenCommonGraphicSetFailsItsStep)
{
    std::vector<datagen::GraphicBlock> blocks = datagen::GeneratedBlocks(0);
    blocks[2].height = 0;
    ASSERT_TRUE(datagen::WriteFileBytes(
        datagen::ClientPath(dir.path(), "0010\\local\\gm000000.bin"),
        datagen::MakePackedFile(datagen::MakeGraphicSetContent(datagen::GeneratedSprites(0), blocks))));
    ASSERT_TRUE(Init());
    Pump();
    ASSERT_EQ(Boxes().size(), 1u);
    char expected[128];
    std::snprintf(expected, sizeof(expected), kGraphicsFailed, 0x20000005u);
    EXPECT_EQ(BoxCode(), expected);
    EXPECT_FALSE(BoxCause().empty());
}

TEST_F(AppTest, ADamagedCursorFileFailsTheCursorStep)
{
    std::filesystem::resize_file(datagen::ClientPath(dir.path(), "0010\\0000\\00000001.bin"), 0);
    ASSERT_TRUE(Init());
    Pump();
    ASSERT_EQ(Boxes().size(), 1u);
    char expected[128];
    std::snprintf(expected, sizeof(expected), kGraphicsFailed, 0x20000006u);
    EXPECT_EQ(BoxCode(), expected);
    EXPECT_FALSE(BoxCause().empty());
}

TEST_F(AppTest, StartupLoadsTheGraphicSetsAndStillCachesAndExitReleasesThem)
{
    Start();
    CRyGraphicManager* graphics = GetRyGraphicManager();
    ASSERT_NE(graphics, nullptr);
    EXPECT_NE(graphics->GetTexture(318), nullptr);
    EXPECT_EQ(graphics->GetTexture((2u << 16) | 3), nullptr) << "no scene set before a scene asks";
    for (int i = 0; i <= 6; ++i) EXPECT_NE(GetStillCache(i), nullptr) << i;
    EXPECT_EQ(GetStillCache(7), nullptr);
    EXPECT_EQ(GetStillCache(2)->GetWidth(99, 900), 32);
    // A start-up scene: the start-up set and caches 7 and 8.
    GetMainFrame()->RequestScene(3, 0);
    Frame();
    EXPECT_EQ(graphics->GetSceneKind(), 1);
    EXPECT_NE(graphics->GetTexture((1u << 16) | 3), nullptr);
    EXPECT_NE(GetStillCache(7), nullptr);
    EXPECT_NE(GetStillCache(8), nullptr);
    // A main scene: the main set in place of the start-up set, 7 and 8 closed.
    app->GetMap().SetCurrentField(200);  // the generated town
    GetMainFrame()->RequestScene(11, 0);
    Frame();
    EXPECT_EQ(graphics->GetSceneKind(), 2);
    EXPECT_EQ(graphics->GetTexture((1u << 16) | 3), nullptr);
    EXPECT_NE(graphics->GetTexture((2u << 16) | 0x10A), nullptr);
    EXPECT_EQ(GetStillCache(7), nullptr);
    // The end logo: the logo set.
    GetMainFrame()->RequestScene(15, 0);
    Frame();
    EXPECT_EQ(graphics->GetSceneKind(), 3);
    EXPECT_NE(graphics->GetTexture((3u << 16) | 1), nullptr);
    // The error scene opens 7 and 8 again.
    GetMainFrame()->RequestScene(18, 0);
    Frame();
    EXPECT_NE(GetStillCache(7), nullptr);
    Exit();
    for (int i = 0; i < 13; ++i) EXPECT_EQ(GetStillCache(i), nullptr) << i;
    Shutdown();
    EXPECT_EQ(GetGraphicManager(), nullptr);
}

TEST_F(AppTest, AGameWindowWithButtonsIsDrawnAfterTheSceneAndSurvivesADeviceReset)
{
    Start();
    GetMainFrame()->RequestScene(3, 0);
    Frame();
    CRyBaseWindow window;
    ASSERT_TRUE(window.Create(RECT{100, 100, 300, 200}, CDxWindow::MODE_TOP, 0, 50, nullptr));
    const SButtonRow rows[] = {{{10, 10, 90, 40}, 1, 0, u"OK"}};
    window.AddButtons(rows, 1);
    window.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    IDirect3DDevice9* device = app->GetDevice().GetDevice();
    d3d9sim::Recorder* recorder = d3d9sim::GetRecorder(device);
    auto countWindowDraws = [&](const d3d9sim::Frame& f) {
        int frames = 0, faces = 0;
        for (const d3d9sim::DrawRecord& d : f.draws) {
            if (d.fvf == 0x104u && d.primitiveCount == 18u) ++frames;
            if (d.fvf == 0x104u && d.primitiveCount == 6u) ++faces;
        }
        return std::pair<int, int>{frames, faces};
    };
    Frame();
    ASSERT_FALSE(recorder->Completed().empty());
    EXPECT_EQ(countWindowDraws(recorder->Completed().back()), (std::pair<int, int>{1, 1}));
    // Lost, then reset by the frame step: drawn again with new buffers.
    d3d9sim::LoseDevice(device, 1);
    Frame();
    Frame();
    EXPECT_TRUE(HasResetOp(recorder->Completed().back()));
    EXPECT_EQ(countWindowDraws(recorder->Completed().back()), (std::pair<int, int>{1, 1}));
    window.Destroy();
}

TEST_F(AppTest, AnAdapterWithoutUsableModesStopsTheStartWithTheDeviceCode)
{
    d3d9sim::DeviceProfile none = d3d9sim::DeviceProfile::Default();
    none.modes.clear();
    const d3d9sim::DeviceProfile saved = d3d9sim::GetDeviceProfile();
    d3d9sim::SetDeviceProfile(none);
    ASSERT_TRUE(Init());
    Pump();
    d3d9sim::SetDeviceProfile(saved);
    ASSERT_EQ(Boxes().size(), 1u);
    char expected[256];
    std::snprintf(expected, sizeof(expected), kDeviceFailed, 0x82000003u);
    EXPECT_EQ(BoxCode(), expected);
    EXPECT_FALSE(BoxCause().empty());
}

TEST_F(AppTest, TheClientStartsOnTheFirstCombinationTheEnumerationOffers)
{
    // The first adapter's desktop runs in a format it offers no modes of, so
    // it cannot be used windowed; the second adapter can.
    d3d9sim::DeviceProfile profile = d3d9sim::DeviceProfile::Default();
    profile.desktop.Format = D3DFMT_R5G6B5;
    profile.modes.erase(std::remove_if(profile.modes.begin(), profile.modes.end(),
                                       [](const D3DDISPLAYMODE& m) { return m.Format == D3DFMT_R5G6B5; }),
                        profile.modes.end());
    d3d9sim::DeviceProfile second = d3d9sim::DeviceProfile::Default();
    second.description = "second adapter";
    profile.moreAdapters.push_back(second);
    const d3d9sim::DeviceProfile saved = d3d9sim::GetDeviceProfile();
    d3d9sim::SetDeviceProfile(profile);
    Start();
    d3d9sim::SetDeviceProfile(saved);
    EXPECT_TRUE(Boxes().empty());
    C3DDevice& device = app->GetDevice();
    ASSERT_NE(device.GetDevice(), nullptr);
    std::vector<SDeviceSettings> all;
    ASSERT_GT(device.EnumerateCombinations(all, device.GetRequirement()), 0);
    const auto first = std::find_if(all.begin(), all.end(), [](const SDeviceSettings& s) { return s.windowedCapable; });
    ASSERT_NE(first, all.end());
    const SDeviceSettings& chosen = device.GetWindowedSettings();
    EXPECT_TRUE(device.IsWindowed());
    EXPECT_EQ(chosen.adapter, 1u);
    EXPECT_EQ(chosen.adapter, first->adapter);
    EXPECT_EQ(chosen.format, first->format);
    EXPECT_EQ(chosen.behaviorFlags, first->behaviorFlags);
    // The full-screen choice stays on the first adapter.
    EXPECT_EQ(device.GetFullscreenSettings().adapter, 0u);
    D3DCAPS9 caps{};
    device.GetDevice()->GetDeviceCaps(&caps);
    EXPECT_EQ(caps.AdapterOrdinal, 1u);
}

TEST_F(AppTest, StartupLinksTheDeviceObjectsSetsTheStatesAndBuildsThePresetLights)
{
    Start();
    C3DDevice& device = app->GetDevice();
    // The palette pool, the vertex-shader emulator, the restore manager,
    // the graphic, accessory and cursor managers.
    EXPECT_EQ(device.GetDeviceMemoryCount(), 6);
    EXPECT_TRUE(device.GetPalettePool()->IsLinked());
    EXPECT_TRUE(device.GetDeviceEmulator()->IsLinked());
    EXPECT_EQ(device.GetDeviceEmulator()->GetFragmentCount(), 7);
    EXPECT_TRUE(app->GetRestoreManager().IsLinked());
    EXPECT_FLOAT_EQ(GetDefaultParallelLight()[0].colour.r, 0.376f);
    EXPECT_FLOAT_EQ(GetDefaultParallelLight2()[1].colour.r, 0.4f);
    EXPECT_EQ(GetDefaultParallelLight()[0].direction.w, 0.0f);
    EXPECT_EQ(device.GetCache().zFunc, static_cast<DWORD>(D3DCMP_LESSEQUAL));
    EXPECT_EQ(device.GetFirstStage(), 1u);
    // The main frame's window procedure runs behind the device's.
    EXPECT_EQ(device.GetFocusWindow(), GetMainFrame()->m_hWnd);
}

TEST_F(AppTest, FileRepairToolRunningRefusesStartWithItsMessage)
{
    HANDLE checker = CreateMutexA(nullptr, FALSE, "Ryvalt Online File Checker Mutex");
    ASSERT_NE(checker, nullptr);
    EXPECT_FALSE(Init());
    CloseHandle(checker);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "The file repair tool is running. Please try again after it has finished.");
    EXPECT_EQ(boxes.shown()[0].type & MB_ICONMASK, MB_ICONHAND);
}

TEST_F(AppTest, InitInstanceFailureShowsStartupStringWithCode)
{
    // A resource library that cannot be found: code 2.
    struct NoLibraryApp : CRecordingApp {
        const char* GetResourceLibraryName() override { return "Missing.dll"; }
    };
    app = std::make_unique<NoLibraryApp>();
    EXPECT_FALSE(app->InitInstance());
    ASSERT_EQ(Boxes().size(), 1u);
    // Before the resource library takes over, the program's own string.
    char text[512] = {};
    ASSERT_GT(LoadStringA(GetModuleHandleA(nullptr), 10001, text, sizeof(text)), 0);
    EXPECT_EQ(Boxes()[0], std::string(text) + "\n(00000002)");
}

// The sound device at start-up: the configured one, else the default after
// a warning that names it, else silence with both available flags off. A
// stream library that cannot be bound fails every open with its music.
TEST_F(AppTest, SoundDeviceOpensTheConfiguredTheDefaultOrNone)
{
    using platform::dsound::DeviceProfile;
    const std::string warning =
        "The sound device \"%s\" could not be opened. The default sound device is used "
        "instead.";
    struct Case {
        const char* name;
        const char* ini;
        std::vector<DeviceProfile> devices;
        const char* box;             // the device the warning names; null: none
        const char* opened;          // null: no device
        bool gappedLibrary = false;  // the stream library misses ordinal 12
    };
    const std::vector<DeviceProfile> two = {{"Main Out"}, {"Headset"}};
    const Case cases[] = {
        {"empty section keeps the defaults", "[sound]\n", two, nullptr, "Main Out"},
        {"the named device", "[sound]\ndevice_name= Headset \n", two, nullptr, "Headset"},
        {"blanks are no name", "[sound]\ndevice_name=   \n", two, nullptr, "Main Out"},
        {"an absent name", "[sound]\ndevice_name=Studio Monitor\n", two, "Studio Monitor", "Main Out"},
        {"an emulated device",
         "[sound]\ndevice_name=Old Card\n",
         {{"Main Out"}, {"Old Card", true}},
         "Old Card",
         "Main Out"},
        {"no 16-bit stereo output",
         "[sound]\ndevice_name=Mono\n",
         {{"Main Out"}, {"Mono", false, DSCAPS_PRIMARYSTEREO}},
         "Mono",
         "Main Out"},
        {"no usable device", "[sound]\nbgm=20\n", {{"Old Card", true}}, nullptr, nullptr},
        {"a stream library with a gap", "[sound]\ndevice_name=Headset\n", two, "Headset", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ScopedBackendChange output([&](platform::Backend& b) {
            b.soundOutput = platform::dsound::SoundOutput{};
            b.soundOutput.devices = c.devices;
        });
        dir.Write("RyOnline.ini", c.ini);
        if (c.gappedLibrary) {
            platform::ModuleDefinition gap = platform::dsound::StreamLibraryDefinition(257, 24);
            gap.exports.erase(gap.exports.begin() + 11);
            platform::RegisterModule(gap);
        }
        boxes.clear();
        ::testing::internal::CaptureStderr();
        Start();
        const std::string log = ::testing::internal::GetCapturedStderr();
        // The operator's log names the device opened, or says there is none.
        const std::string line = c.opened ? std::string("RyOnline: sound device: ") + c.opened
                                          : "RyOnline: no sound device: the client runs silent";
        EXPECT_NE(log.find(line + "\n"), std::string::npos) << log;
        std::vector<std::string> expected;
        if (c.box) {
            char text[256];
            std::snprintf(text, sizeof text, warning.c_str(), c.box);
            expected.push_back(text);
        }
        EXPECT_EQ(Boxes(), expected);
        CSoundSystem& sound = GetSoundSystem();
        CSoundOptions& options = GetSoundOptions();
        EXPECT_EQ(options.GetMovieSetting(), 1);
        if (c.opened) {
            EXPECT_TRUE(sound.IsOpen());
            EXPECT_EQ(sound.GetDeviceDescription(), c.opened);
            EXPECT_TRUE(options.IsMusicAvailable() && options.IsEffectsAvailable());
            // The defaults applied: steps of 13 are a gain of 0.65, music on.
            EXPECT_TRUE(sound.IsMusicOn());
            EXPECT_FLOAT_EQ(sound.GetMusicVolume(), 0.65f);
            EXPECT_FLOAT_EQ(sound.GetEffectVolume(), 0.65f);
        } else {
            EXPECT_FALSE(sound.IsOpen());
            EXPECT_FALSE(options.IsMusicAvailable());
            EXPECT_FALSE(options.IsEffectsAvailable());
            // Apply changed nothing: the music stays off at its first volume.
            EXPECT_FALSE(sound.IsMusicOn());
            EXPECT_FLOAT_EQ(sound.GetMusicVolume(), 1.0f);
        }
        Shutdown();
        platform::RegisterModule(platform::dsound::StreamLibraryDefinition(257, 24));
    }
}

// The running client with its sound captured from the loopback device into
// a WAV file: the title scene's music is heard as its generated tone, and a
// click on the start menu's first button as the press sound 1536 (the first
// tone of bank 0, which the fixed slot 6 holds).
TEST_F(AppTest, TheMusicAScenePlaysAndAButtonsPressSoundAreInTheCapture)
{
    const std::filesystem::path wav = dir / "capture.wav";
    platform::ScopedBackendChange output([&](platform::Backend& b) {
        b.soundOutput = platform::dsound::SoundOutput{};
        b.soundOutput.kind = platform::dsound::SoundOutput::Kind::Loopback;
        b.soundOutput.captureFile = wav.string();
    });
    Start();
    CSoundSystem& sound = GetSoundSystem();
    ASSERT_TRUE(sound.IsOpen());
    EXPECT_EQ(sound.GetDeviceDescription(), "OpenAL Soft Loopback");
    GetMainFrame()->RequestScene(3, 0);
    Frame();
    ASSERT_EQ(sound.GetBgmPlayer().GetCurrentNumber(), 2);
    ASSERT_TRUE(std::filesystem::exists(wav));
    // The capture runs in real time: a second of it once the music plays.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sound.GetBgmPlayer().GetState() != CSndStrPlayerEx::STATE_PLAYING &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto playing = std::filesystem::file_size(wav);
    while (std::filesystem::file_size(wav) < playing + 44100 * 4 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The start menu, faded in; its first button clicked with the mouse.
    GetMainFrame()->RequestScene(4, 0);
    Frame();
    auto* menu = dynamic_cast<CStartSelectScene*>(GetMainFrame()->GetScene());
    ASSERT_NE(menu, nullptr);
    for (int i = 0; i < 300 && !(menu->GetWindow().IsWindowVisible() && GetScreenFade().IsClear()); ++i) Frame();
    CDxWindow* button = menu->GetWindow().GetDlgItem(CStartSelectWindow::ID_PLAY);
    ASSERT_NE(button, nullptr);
    RECT r{};
    button->GetWindowRect(&r);
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    const auto clicked = std::filesystem::file_size(wav);
    GetMainFrame()->SendMessage(WM_MOUSEMOVE, 0, at);
    GetMainFrame()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    GetMainFrame()->SendMessage(WM_LBUTTONUP, 0, at);
    Frame();
    Frame();
    EXPECT_EQ(menu->GetWindow().GetChoice(), 0);
    while (std::filesystem::file_size(wav) < clicked + 44100 * 4 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Shutdown();
    std::ifstream in(wav, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), playing + 44100 * 4);
    // The left channel of 8192 frames from half a second after the music
    // started: 240 Hz, music 2's tone.
    const std::size_t from = static_cast<std::size_t>(playing) + 22050 * 4;
    double re = 0.0, im = 0.0, energy = 0.0;
    const double hz = datagen::MusicToneHz(2);
    for (std::size_t i = 0; i < 8192; ++i) {
        std::int16_t s = 0;
        std::memcpy(&s, bytes.data() + from + 4 * i, 2);
        re += s * std::cos(2.0 * M_PI * hz * static_cast<double>(i) / 44100.0);
        im += s * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / 44100.0);
        energy += static_cast<double>(s) * s;
    }
    ASSERT_GT(energy, 0.0);
    EXPECT_GT(2.0 * (re * re + im * im) / (8192.0 * energy), 0.8);

    // The press sound's 300 Hz: absent in the quarter second before the
    // click, loud in some 4096 frames of the second after it.
    ASSERT_GE(bytes.size(), clicked + 44100 * 4);
    const std::vector<std::int16_t> samples = testsupport::ReadCapture(wav);
    const std::size_t clickFrame = testsupport::CaptureFrameAt(clicked);
    const double pressHz = datagen::WaveToneHz(0, 0);
    EXPECT_LT(testsupport::ToneAmplitude(samples.data() + 2 * (clickFrame - 11025), 11025, pressHz), 0.005);
    EXPECT_GT(testsupport::LoudestTone(samples, clickFrame, clickFrame + 44100, pressHz), 0.05);
}

TEST_F(AppTest, MakersHookIsHeldOnlyWhileTheClientIsActive)
{
    Start();
    EXPECT_NE(app->GetHookHandle(), nullptr);
    app->OnActivateApp(FALSE);
    EXPECT_EQ(app->GetHookHandle(), nullptr);
    EXPECT_FALSE(app->IsActive());
    app->OnActivateApp(TRUE);
    EXPECT_NE(app->GetHookHandle(), nullptr);
    EXPECT_TRUE(app->IsActive());
}

TEST_F(AppTest, StartupTakesTheWorkAreaTheDeviceSelectionAndTheSystemMenu)
{
    dir.Write("RyOnline.ini", "[window]\nselect_device=0,0,1024,768,22,1\n");
    Start();
    const CAppDX3DDeviceRequirement& modes = GetModeListRequirement();
    EXPECT_EQ(modes.preferredWidth, 1920u);
    EXPECT_EQ(modes.preferredHeight, 1920u);
    RECT area{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    EXPECT_EQ(modes.workAreaWidth, area.right - area.left);
    RECT client{};
    GetClientRect(GetMainFrame()->m_hWnd, &client);
    EXPECT_EQ(client.right - client.left, 1024);
    EXPECT_EQ(client.bottom - client.top, 768);
    const D3DPRESENT_PARAMETERS& pp = app->GetDevice().GetPresentParameters();
    EXPECT_EQ(pp.BackBufferWidth, 1024u);
    EXPECT_EQ(pp.BackBufferHeight, 768u);
    EXPECT_TRUE(GetMenuState(GetSystemMenu(GetMainFrame()->m_hWnd, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
    char cls[64] = {};
    GetClassNameA(GetMainFrame()->m_hWnd, cls, sizeof(cls));
    EXPECT_STREQ(cls, "Ryvalt Online Game MainFrame");
}

TEST_F(AppTest, GmCallWrappersKeepTheRecordAndTheChatFlagTogether)
{
    app = std::make_unique<CRecordingApp>();
    app->AddGmCallKind(4);
    app->AddGmCallKind(9);
    app->SetGmCallNumber(77);
    app->BeginGmChat();
    EXPECT_EQ(app->IsGmChat(), 1);
    EXPECT_EQ(app->GetGmCallNumber(), 0);
    app->SetGmCallNumber(78);
    EXPECT_EQ(app->CloseGmCall(), 4);
    EXPECT_EQ(app->GetGmCallNumber(), 0);
    EXPECT_EQ(app->IsGmChat(), 1);
    EXPECT_EQ(app->EndGmChat(), 9);
    EXPECT_EQ(app->IsGmChat(), 0);
    EXPECT_EQ(app->EndGmChat(), 0);  // nothing queued any more
    app->SetGmAcceptTime(1234);
    app->SetGmCallState(3, 5);
    app->ResetGmCall();
    EXPECT_EQ(app->GetGmAcceptTime(), 0u);
    EXPECT_EQ(app->GetGmCallState(), 1);
}

TEST_F(AppTest, StartupSwitchesOffTheDirect3DDebugLayerWhenTheLibraryOffersIt)
{
    static int calls = 0;
    calls = 0;
    platform::ModuleDefinition d3d9;
    d3d9.fileName = "d3d9.dll";
    d3d9.exports = {{"DisableD3DSpy", reinterpret_cast<FARPROC>(+[] { ++calls; })}};
    platform::RegisterModule(d3d9);
    Start();
    EXPECT_EQ(calls, 1);
}

TEST_F(AppTest, ShutdownReleasesTheDeviceAndEveryDeviceObject)
{
    Start();
    Frame();
    IDirect3DDevice9* device = app->GetDevice().GetDevice();
    ASSERT_NE(device, nullptr);
    Exit();
    EXPECT_FALSE(GetSoundSystem().IsOpen());  // the application's own, closed at exit
    Shutdown();
    EXPECT_EQ(d3d9sim::LiveObjectCount(), 0);
}

}  // namespace

namespace {

TEST_F(AppTest, StartupLoadsTheForbiddenListsAndShutdownDropsThem)
{
    // The generated tree forbids the names "GM" and "ADMIN" and the word
    // "BADWORD".
    Start();
    EXPECT_FALSE(IsAllowedName(u"GM"));
    EXPECT_FALSE(IsAllowedName(u"ADMIN"));
    EXPECT_TRUE(IsAllowedName(u"Sailor"));
    EXPECT_FALSE(IsAllowedText(u"a BADWORD here"));
    EXPECT_EQ(MaskBadWords(u"a BADWORD here"), u"a XXXXXXX here");
    // The word list holds the words only, the name list the names only.
    EXPECT_TRUE(IsAllowedText(u"GM"));
    EXPECT_TRUE(IsAllowedName(u"BADWORD"));

    app->m_pMainWnd->DestroyWindow();
    app->m_pMainWnd = nullptr;
    app->ExitInstance();
    EXPECT_TRUE(app->GetDataContext().GetBadNameChecker().IsAllowed(u"GM"));
    EXPECT_TRUE(app->GetDataContext().GetBadWordChecker().IsAllowed(u"BADWORD"));
    app.reset();
}

}  // namespace

namespace {

// The frame's window rectangle.
RECT FrameRect()
{
    RECT rc{};
    GetWindowRect(GetMainFrame()->m_hWnd, &rc);
    return rc;
}

TEST_F(AppTest, TheFrameReopensWhereItWasClosedInsideTheWorkArea)
{
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    Start();
    const RECT first = FrameRect();
    const int width = first.right - first.left, height = first.bottom - first.top;
    ASSERT_GT(work.right - work.left, width + 100);
    ASSERT_GT(work.bottom - work.top, height + 60);

    struct Case {
        const char* name;
        POINT closedAt, expected;
    } cases[] = {
        {"inside", {work.left + 100, work.top + 60}, {work.left + 100, work.top + 60}},
        {"past the right edge", {work.right - width / 2, work.top + 10}, {work.right - width, work.top + 10}},
        {"off the screen",
         {work.right + 50, work.bottom + 50},
         {work.left + (work.right - work.left - width) / 2, work.top + (work.bottom - work.top - height) / 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!GetMainFrame()) Start();
        GetMainFrame()->SetWindowPos(nullptr, c.closedAt.x, c.closedAt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        Shutdown();
        // The new application keeps nothing of the last run: the position comes
        // from the saved settings.
        Start();
        const RECT now = FrameRect();
        EXPECT_EQ(now.left, c.expected.x);
        EXPECT_EQ(now.top, c.expected.y);
        EXPECT_EQ(now.right - now.left, width);
        Shutdown();
    }
}

}  // namespace
