// The client program as a process: started headless on a generated data tree
// it opens its window, switches to the first scene and keeps stepping frames
// until it is asked to close; a second client started beside it is refused
// unless the settings allow several instances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/services/gameresources.h"
#include "app/services/services.h"
#include "app/services/versionrecord.h"
#include "../../platform/d3d9/gl_fixture.h"
#include "client_process.h"
#include "road_servers.h"
#include "common/base64.h"
#include "chara_making.h"
#include "datagen.h"
#include "graphics.h"
#include "interface_art.h"
#include "music.h"
#include "test_support.h"
#include "tone_analysis.h"
#include "wave_banks.h"
#include "xserver.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using apptest::Client;
using apptest::LoggedFrameSteps;

// A 24-bit bitmap the script's screenshot step saved: its size and the
// bytes of a pixel (blue, green, red); no pixels when it is no such bitmap.
struct SavedFrame {
    int width = 0;
    int height = 0;
    std::string file;
    explicit SavedFrame(const fs::path& path) : file(apptest::ReadText(path))
    {
        if (file.size() < 54 || file.compare(0, 2, "BM") != 0) return;
        std::int32_t w = 0, h = 0;
        std::memcpy(&w, file.data() + 18, 4);
        std::memcpy(&h, file.data() + 22, 4);
        if (w <= 0 || file.size() != 54 + Stride(w) * std::size_t(std::abs(h))) return;
        width = w;
        height = h;
    }
    static std::size_t Stride(int w) { return (std::size_t(w) * 3 + 3) & ~std::size_t(3); }
    int Rows() const { return std::abs(height); }
    // Rows run bottom up unless the height is negative.
    std::string At(int x, int y) const
    {
        const std::size_t row = height > 0 ? std::size_t(height - 1 - y) : std::size_t(y);
        return file.substr(54 + row * Stride(width) + std::size_t(x) * 3, 3);
    }
};

// How many pixels of a saved frame are not black, of how many.
struct BitmapLight {
    std::size_t lit = 0;
    std::size_t total = 0;
};
BitmapLight LitPixelsOf(const fs::path& path)
{
    const SavedFrame frame(path);
    BitmapLight light;
    for (int y = 0; y < frame.Rows(); ++y)
        for (int x = 0; x < frame.width; ++x) light.lit += frame.At(x, y) != std::string(3, '\0');
    light.total = std::size_t(frame.Rows()) * std::size_t(frame.width);
    return light;
}

class ClientProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(datagen::WriteDataTree(dir.path(), error)) << error;
        apptest::PlaceProgram(RYO_CLIENT_PROGRAM, dir.path());
        fs::create_directory(dir / "run");
        fs::permissions(dir / "run", fs::perms::owner_all);
    }
    testsupport::TempDir dir;
};

TEST_F(ClientProcessTest, RunsHeadlessOnTheGeneratedTreeUntilClosedAndRefusesASecondInstance)
{
    // The first's script presses a key after ten frames and logs the step,
    // which tells the test that frames were stepped.
    dir.Write("frames.txt", "wait-frames 10\nkey Left Shift\n");
    Client first(dir.path(), "first", {"RYO_INPUT_SCRIPT=" + (dir / "frames.txt").string()});
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(first.WaitFor("scene 1 (CLogoMovieScene) started")) << first.Log();

    // A second client beside it ends at once and leaves the first running.
    Client second(dir.path(), "second");
    ASSERT_TRUE(second.Started());
    EXPECT_GE(second.WaitExit(), 0) << second.Log();
    EXPECT_NE(second.Log().find("another instance is running"), std::string::npos) << second.Log();
    EXPECT_EQ(second.Log().find("scene 1"), std::string::npos);
    EXPECT_FALSE(first.HasExited());

    // The first keeps stepping frames until asked to close. A sanitized build
    // on a loaded machine steps slowly, so ask only for a handful of frames.
    EXPECT_TRUE(first.WaitFor("input script: step 2 done")) << first.Log();
    EXPECT_FALSE(first.HasExited());
    first.Terminate();
    EXPECT_EQ(first.WaitExit(), 0) << first.Log();
    const std::string log = first.Log();
    EXPECT_GT(LoggedFrameSteps(log), 5) << log;
    EXPECT_EQ(log.find("start-up failed"), std::string::npos) << log;
}

// The start-up road headless: the logo movie plays to its end, a scripted
// key skips the opening movie and the title follows.
TEST_F(ClientProcessTest, TheLogoPlaysToItsEndAKeySkipsTheOpeningAndTheTitleFollows)
{
    dir.Write("road.txt",
              "# the road run\n"
              "wait-scene 2\n"
              "wait-log scene 2 (COpeningMovieScene) started\n"
              "wait-frames 5\n"
              "key Space\n"
              "limit 1\n"
              "wait-scene 3\n");
    Client client(dir.path(), "road", {"RYO_INPUT_SCRIPT=" + (dir / "road.txt").string()});
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(client.WaitFor("scene 1 (CLogoMovieScene) started")) << client.Log();
    const auto logo = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.WaitFor("scene 2 (COpeningMovieScene) started")) << client.Log();
    const auto opening = std::chrono::steady_clock::now();
    // The whole logo movie of 2 s played.
    EXPECT_GE(opening - logo, 1800ms);
    ASSERT_TRUE(client.WaitFor("scene 3 (CStartScene) started")) << client.Log();
    // The opening is left within a second of the key, not at the end of
    // its two seconds: the script's limit fails a longer wait.
    client.Terminate();
    EXPECT_EQ(client.WaitExit(), 0) << client.Log();
    const std::string log = client.Log();
    EXPECT_EQ(log.find("start-up failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("input script failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("switch to scene"), std::string::npos) << log;
}

// A script with an exit step ends the client by itself: with status 0 when
// every step passed, else 1 with the failed step named by its number and line
// (a wait past its limit, a key without a name, a line not understood). Its
// screenshot step saves the finished frame as a bitmap.
TEST_F(ClientProcessTest, AScriptThatExitsEndsTheClientWithItsStepsStatus)
{
    struct Case {
        const char* script;
        int status;
        const char* line;
    } const cases[] = {
        // The second frame under the same name replaces the first.
        {"limit 60\nwait-scene 1\nscreenshot shot.bmp\nwait-log frame saved\nwait-frames 3\nscreenshot "
         "shot.bmp\nwait-log frame saved\nexit\n",
         0, "shutting down"},
        {"limit 2\nwait-scene 99\nexit\n", 1,
         "input script failed at step 2 (line 2: wait-scene 99): waited longer than 2 s"},
        {"# a key\nwait-frames 2\nkey NoSuchKey\nexit\n", 1,
         "input script failed at step 2 (line 3: key NoSuchKey): key NoSuchKey not given"},
        {"wait-frames 2\nwait-sceen 3\nexit\n", 1,
         "input script failed at step 2 (line 2: wait-sceen 3): line not understood"},
        // Ends before its exit step: closed from outside.
        {"wait-scene 99\nexit\n", 1, "the client ends at step 1 of 2, before the script's exit"},
    };
    int number = 0;
    for (const Case& c : cases) {
        const std::string name = "exit" + std::to_string(++number);
        dir.Write(name + ".txt", c.script);
        Client client(
            dir.path(), name,
            {"RYO_INPUT_SCRIPT=" + (dir / (name + ".txt")).string(), "RYO_INPUT_SHOTS=" + dir.path().string()});
        ASSERT_TRUE(client.Started());
        if (number == 5) {
            ASSERT_TRUE(client.WaitFor("scene 1 (CLogoMovieScene) started")) << client.Log();
            client.Terminate();
        }
        EXPECT_EQ(client.WaitExit(60s), c.status) << c.script << client.Log();
        EXPECT_NE(client.Log().find(c.line), std::string::npos) << c.script << client.Log();
    }
    // The first case's frame: a bitmap of the window's size.
    const std::string shot = apptest::ReadText(dir / "shot.bmp");
    ASSERT_GT(shot.size(), 54u);
    EXPECT_EQ(shot.substr(0, 2), "BM");
    std::int32_t width = 0, height = 0;
    std::memcpy(&width, shot.data() + 18, 4);
    std::memcpy(&height, shot.data() + 22, 4);
    EXPECT_GT(width, 0);
    EXPECT_NE(height, 0);
    EXPECT_EQ(shot.size(), 54u + std::size_t(((width * 3 + 3) & ~3) * std::abs(height)));
}

// The title comes out of the dark: a script that waits for the line saying
// so saves a frame of the title picture, not of the darkness the scene starts
// in (the tour's last frame, taken as the scene started, was black).
TEST_F(ClientProcessTest, TheTitleIsShownOnceItsLineIsLogged)
{
    dir.Write("title.txt",
              "wait-scene 2\n"
              "wait-log scene 2 (COpeningMovieScene) started\n"
              "wait-frames 5\n"
              "key Space\n"
              "wait-scene 3\n"
              "wait-log title shown\n"
              "screenshot title.bmp\n"
              "wait-log frame saved\n"
              "exit\n");
    Client client(dir.path(), "title",
                  {"RYO_INPUT_SCRIPT=" + (dir / "title.txt").string(), "RYO_INPUT_SHOTS=" + dir.path().string()});
    ASSERT_TRUE(client.Started());
    EXPECT_EQ(client.WaitExit(240s), 0) << client.Log();
    // Most of the picture is not black.
    const BitmapLight light = LitPixelsOf(dir / "title.bmp");
    ASSERT_GT(light.total, 0u) << client.Log();
    EXPECT_GT(light.lit, light.total / 2) << light.lit << " of " << light.total << " pixels";
}

TEST_F(ClientProcessTest, MultiInstanceSettingLetsASecondClientStart)
{
    dir.Write("RyOnline.ini", "[Special]\nMultiInstance=1\n");
    Client first(dir.path(), "first");
    ASSERT_TRUE(first.WaitFor("scene 1 (CLogoMovieScene) started")) << first.Log();
    Client second(dir.path(), "second");
    ASSERT_TRUE(second.WaitFor("scene 1 (CLogoMovieScene) started")) << second.Log();
    EXPECT_FALSE(first.HasExited());
    first.Terminate();
    second.Terminate();
    EXPECT_EQ(first.WaitExit(), 0) << first.Log();
    EXPECT_EQ(second.WaitExit(), 0) << second.Log();
}

// The program's own options answer at once and start nothing: help and
// version on standard output with status 0, an unknown option with one line
// and the help on standard error and status 2.
TEST_F(ClientProcessTest, HelpVersionAndAnUnknownOptionAnswerWithoutStarting)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* output;  // a pattern the whole standard output matches
        const char* error;   // one the whole standard error matches
    };
    const char* const help = "Usage: RyOnline \\[option \\.\\.\\.\\][\\s\\S]*--version[\\s\\S]*Exit status:[\\s\\S]*";
    const Case cases[] = {
        {{"--help"}, 0, help, ""},
        {{"-h"}, 0, help, ""},
        {{"/a:launcher", "--help"}, 0, help, ""},
        {{"--version"}, 0, "RyOnline [0-9]+\\.[0-9]+\n", ""},
        {{"--windowed"}, 2, "", "RyOnline: unknown option --windowed\n\n"},
        {{"-x"}, 2, "", "RyOnline: unknown option -x\n\n"},
        {{"-nologo", "--verbose", "--bogus", "--help"}, 2, "", "RyOnline: unknown option --bogus\n\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const std::string name = "options" + std::to_string(n++);
        Client client(dir.path(), name, {"RYO_LOG="}, c.arguments);
        ASSERT_TRUE(client.Started());
        EXPECT_EQ(client.WaitExit(), c.status) << client.Log();
        EXPECT_TRUE(std::regex_match(client.Output(), std::regex(c.output))) << client.Output();
        // An unknown option's line is followed by the whole help.
        const std::string error = client.Log();
        if (c.status == 2) {
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
            EXPECT_TRUE(std::regex_match(error.substr(std::strlen(c.error)), std::regex(help))) << error;
        } else {
            EXPECT_EQ(error, c.error);
        }
        // Nothing started: no run log was made.
        EXPECT_FALSE(fs::exists(client.RunLogFile()));
    }
}

// Every option the README's tables name is taken by its program: a
// run-client option by the script itself, argument and all, so that nothing
// of it goes on to the client; a client option before --help, which answers
// with status 0 only when every option before it is known.
TEST_F(ClientProcessTest, EveryOptionTheReadmeNamesIsAccepted)
{
    const std::string readme = apptest::ReadText(fs::path(RYO_SOURCE_DIR) / "README.md");
    const std::size_t options = readme.find("\n## Options\n");
    ASSERT_NE(options, std::string::npos);
    const std::size_t end = readme.find("\n## ", options + 1);
    std::istringstream section(readme.substr(options, end - options));
    // Rows "| `--a`, `--b ARG` | ... |" under a header row naming the program.
    std::vector<std::vector<std::string>> script, client;  // option and argument
    std::vector<std::vector<std::string>>* table = nullptr;
    const std::regex code("`([^`]*)`");
    for (std::string line; std::getline(section, line);) {
        if (line.rfind("| `run-client` |", 0) == 0)
            table = &script;
        else if (line.rfind("| `RyOnline` |", 0) == 0)
            table = &client;
        else if (table != nullptr && line.rfind("| `", 0) == 0) {
            const std::string cell = line.substr(2, line.find(" |", 2) - 2);
            for (std::sregex_iterator it(cell.begin(), cell.end(), code), last; it != last; ++it) {
                std::istringstream words((*it)[1].str());
                std::vector<std::string> option;
                for (std::string word; words >> word;) option.push_back(option.empty() ? word : "127.0.0.1:1");
                if (!option.empty() && option[0].rfind('-', 0) == 0) table->push_back(option);
            }
        }
    }
    ASSERT_GE(script.size(), 5u) << "the run-client table was not found";
    ASSERT_GE(client.size(), 3u) << "the RyOnline table was not found";

    for (const std::vector<std::string>& option : script) {
        SCOPED_TRACE("run-client " + option[0]);
        std::string command = "RYO_RUN_CHECK_OPTIONS=1 '" + std::string(RYO_SOURCE_DIR) + "/run-client'";
        for (const std::string& word : option) command += " '" + word + "'";
        FILE* pipe = popen((command + " 2>&1").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
        const int status = pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        if (option[0] != "--help") {
            EXPECT_NE(output.find("\nclient:\n"), std::string::npos) << output;
        }
    }
    int n = 0;
    for (std::vector<std::string> option : client) {
        SCOPED_TRACE("RyOnline " + option[0]);
        option.push_back("--help");
        Client program(dir.path(), "readme" + std::to_string(n++), {"RYO_LOG="}, option);
        ASSERT_TRUE(program.Started());
        EXPECT_EQ(program.WaitExit(), 0) << program.Log();
    }
}

// A data tree missing a table file: the start-up shows "The game could not
// start" and ends with status 1; its error line names the missing file, on
// the terminal and in the run log.
TEST_F(ClientProcessTest, AStartUpFailureNamesTheMissingFileAndEndsWithAFailureStatus)
{
    struct Case {
        const char* file;  // removed from the tree
        const char* code;
        const char* role;
    };
    const Case cases[] = {
        {"0001/0001.tbl", "10000002", "the pack index"},
        // The game core's bus stops, read after the static data tables.
        {"0000/bin/00000004.bin", "10000007", "the data table"},
    };
    const fs::path tree = fs::canonical(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(fs::exists(tree / c.file));
        const fs::path kept = tree / (std::string(c.file) + ".kept");
        fs::rename(tree / c.file, kept);
        Client client(dir.path(), "failing", {"RYO_LOG="});
        ASSERT_TRUE(client.Started());
        EXPECT_EQ(client.WaitExit(), 1) << client.Log();
        const std::string line = std::string("start-up failed with code ") + c.code + ": " + c.role + " " +
                                 (tree / c.file).string() + " is missing";
        const std::string terminal = client.Log();
        EXPECT_NE(terminal.find("RyOnline: error: " + line + "\n"), std::string::npos) << terminal;
        EXPECT_NE(terminal.find(std::string("The game could not start. (error ") + c.code + ")"), std::string::npos)
            << terminal;
        const std::string record = apptest::ReadText(client.RunLogFile());
        EXPECT_NE(record.find(" ERROR " + line + "\n"), std::string::npos) << record;
        fs::rename(kept, tree / c.file);
    }
}

// By default the terminal shows the start-up summary and the log file holds
// every line; --verbose shows every line on the terminal too.
TEST_F(ClientProcessTest, TheTerminalShowsTheSummaryAndTheRunLogEveryLine)
{
    dir.Write("frames.txt", "wait-frames 5\nkey Left Shift\n");
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "--verbose" : "by default");
        const std::vector<std::string> arguments =
            verbose ? std::vector<std::string>{"--verbose"} : std::vector<std::string>{};
        Client client(dir.path(), verbose ? "verbose" : "quiet",
                      {"RYO_LOG=", "RYO_INPUT_SCRIPT=" + (dir / "frames.txt").string()}, arguments);
        ASSERT_TRUE(client.Started());
        const fs::path runLog = client.RunLogFile();
        const auto logged = [&](const std::string& text) {
            for (int i = 0; i < 1800; ++i) {
                if (apptest::ReadText(runLog).find(text) != std::string::npos) return true;
                if (client.HasExited()) break;
                std::this_thread::sleep_for(50ms);
            }
            return apptest::ReadText(runLog).find(text) != std::string::npos;
        };
        ASSERT_TRUE(logged("input script: step 2 done")) << client.Log();
        client.Terminate();
        EXPECT_EQ(client.WaitExit(), 0) << client.Log();
        const std::string terminal = client.Log();
        const std::string record = apptest::ReadText(runLog);
        // The summary: the version with the log's place, the drawing back end.
        EXPECT_NE(terminal.find("RyOnline: RyOnline "), std::string::npos) << terminal;
        EXPECT_NE(terminal.find("; log " + runLog.string() + "\n"), std::string::npos) << terminal;
        EXPECT_NE(terminal.find("RyOnline: Direct3D 9 device: "), std::string::npos) << terminal;
        // Each line of the run log has its time and level.
        std::istringstream lines(record);
        int count = 0;
        for (std::string l; std::getline(lines, l); ++count)
            EXPECT_TRUE(
                std::regex_match(l, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} "
                                               "(DEBUG|INFO |NOTE |WARN |ERROR) .+")))
                << l;
        EXPECT_GT(count, 5);
        for (const char* info : {"scene 1 (CLogoMovieScene) started", "subsystems started", "shutting down after"}) {
            EXPECT_NE(record.find(std::string(" INFO  ") + info), std::string::npos) << info << record;
            EXPECT_EQ(terminal.find(info) != std::string::npos, verbose) << info << terminal;
        }
    }
}

#ifdef RYO_TESTSERVER_PROGRAM
// ---------------------------------------------------------------------------
// Reading the amounts a frame shows in digit sprites

// A frame saved by the client's screenshot step (a bitmap file of 24 or 32
// bits, rows bottom-up unless its height is negative), as ARGB rows.
d3d9test::Pixels ReadBitmapFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    d3d9test::Pixels out;
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return out;
    const auto u32 = [&b](std::size_t at) {
        return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
               std::uint32_t(b[at + 3]) << 24;
    };
    const std::uint32_t offset = u32(10);
    const int width = static_cast<int>(u32(18)), rawHeight = static_cast<int>(u32(22));
    const int bits = b[28] | b[29] << 8, height = std::abs(rawHeight), bytes = bits / 8;
    if ((bytes != 3 && bytes != 4) || width <= 0) return out;
    const std::size_t stride = (static_cast<std::size_t>(width) * bytes + 3) / 4 * 4;
    if (b.size() < offset + stride * static_cast<std::size_t>(height)) return out;
    out.width = static_cast<UINT>(width);
    out.height = static_cast<UINT>(height);
    for (int y = 0; y < height; ++y) {
        const std::size_t row = offset + stride * static_cast<std::size_t>(rawHeight > 0 ? height - 1 - y : y);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = &b[row + static_cast<std::size_t>(x * bytes)];
            out.argb.push_back(0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
        }
    }
    return out;
}

// The glyph sprites of the generated common set: where each draws its
// strokes and its outline.
struct DigitGlyph {
    char c;
    int width, height;
    std::vector<std::pair<int, int>> strokes, outline;
};

std::vector<DigitGlyph> GoldGlyphs()
{
    std::vector<DigitGlyph> out;
    for (int sprite : {328, 329, 330, 331, 332, 333, 334, 335, 336, 337, 338, 339,
                       526, 527, 528, 529, 530, 531, 532, 533, 534, 535, 536, 537}) {
        int w = 0, h = 0;
        const std::vector<std::uint32_t> texels = datagen::GeneratedSpritePixels(0, sprite, w, h);
        DigitGlyph g{datagen::GlyphSpriteCharacter(0, sprite), w, h, {}, {}};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t texel = texels[static_cast<std::size_t>(y * w + x)];
                if (texel == datagen::kGlyphStroke) g.strokes.emplace_back(x, y);
                if (texel == datagen::kGlyphOutline) g.outline.emplace_back(x, y);
            }
        out.push_back(std::move(g));
    }
    return out;
}

// The runs of glyphs the frame shows, left to right, as texts: a glyph is
// where all its stroke pixels have one bright colour (the colour the number
// is drawn in) and none of its outline pixels has it; glyphs that follow
// each other without a gap make one run.
std::vector<std::string> ReadNumbers(const d3d9test::Pixels& frame)
{
    const auto near = [](std::uint32_t a, std::uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 24) return false;
        return true;
    };
    struct Found {
        int y, x, width;
        char c;
        std::size_t strokes;
    };
    std::vector<Found> found;
    const std::vector<DigitGlyph> glyphs = GoldGlyphs();
    const int w = static_cast<int>(frame.width), h = static_cast<int>(frame.height);
    for (const DigitGlyph& g : glyphs)
        for (int y = 0; y + g.height <= h; ++y)
            for (int x = 0; x + g.width <= w; ++x) {
                const auto [sx, sy] = g.strokes.front();
                const std::uint32_t ink = frame.at(UINT(x + sx), UINT(y + sy));
                const int bright = std::max({int(ink >> 16 & 0xFF), int(ink >> 8 & 0xFF), int(ink & 0xFF)});
                if (bright < 0x80) continue;
                bool match = true;
                for (const auto& [px, py] : g.strokes)
                    if (!near(frame.at(UINT(x + px), UINT(y + py)), ink)) {
                        match = false;
                        break;
                    }
                for (std::size_t i = 0; match && i < g.outline.size(); ++i)
                    match = !near(frame.at(UINT(x + g.outline[i].first), UINT(y + g.outline[i].second)), ink);
                if (match) found.push_back({y, x, g.width, g.c, g.strokes.size()});
            }
    // Where two glyphs match at one place, the one with more strokes is it.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return std::tie(a.y, a.x, b.strokes) < std::tie(b.y, b.x, a.strokes);
    });
    std::vector<std::string> runs;
    const Found* last = nullptr;
    for (const Found& f : found) {
        if (last && last->y == f.y && last->x == f.x) continue;
        if (last && last->y == f.y && last->x + last->width == f.x)
            runs.back() += f.c;
        else
            runs.emplace_back(1, f.c);
        last = &f;
    }
    return runs;
}

// An amount as the gold glyphs show it: thousands apart with commas.
std::string WithThousands(long value)
{
    std::string digits = std::to_string(value), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// The numbers of the test world's line that starts with the word.
std::vector<long> WorldLine(const fs::path& world, const std::string& word)
{
    std::ifstream in(world);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string first;
        if (!(words >> first) || first != word) continue;
        std::vector<long> out;
        for (long v; words >> v;) out.push_back(v);
        return out;
    }
    return {};
}

bool Shows(const std::vector<std::string>& runs, const std::string& amount)
{
    return std::find(runs.begin(), runs.end(), amount) != runs.end();
}

std::string Joined(const std::vector<std::string>& runs)
{
    std::string out;
    for (const std::string& r : runs) out += "[" + r + "] ";
    return out;
}

using apptest::Base64;
using apptest::NameLoginServer;
using apptest::RoadServerOptions;
using apptest::TestServers;

// The login road headless against the test servers program: the title (a
// key), the start menu (play), the version check accepted with two
// information pages clicked through, the test account typed by clicking the
// on-screen keyboard's keys, the sign-in's first account taken by a double
// click, the open world of the login server's list, and the game login
// accepted by the test game server; the character selection lists the
// account's character, the remembered one is entered, the field entry
// darkens the screen and the land scene of its town comes into play in the
// game phase, with the login profile saved. There the server starts its two
// events, and the script plays the story through. The sound is captured from
// the loopback device into a WAV file all the way: the title's music, the
// press sound of the start menu's clicked button, the town's music and the
// story's music are heard as their generated tones.
TEST_F(ClientProcessTest, TheLoginRoadRunsFromTheTitleIntoTheGame)
{
    TestServers servers(dir.path(), RoadServerOptions(dir.path(), {"--road-events"}));
    int login = 0;
    ASSERT_NO_FATAL_FAILURE(NameLoginServer(dir, servers, &login));
    const std::string profile = (dir / "RyOnline.ini").string();

    const fs::path wav = dir / "road.wav";
    Client client(dir.path(), "road",
                  {"RYO_INPUT_SCRIPT=" + std::string(RYO_ROAD_SCRIPT), "RYO_SOUND_OUTPUT=capture:" + wav.string()});
    ASSERT_TRUE(client.Started());
    // The capture frame reached when the log said a line (it runs in real
    // time, so it is read as the line shows).
    const auto captured = [&] {
        std::error_code error;
        const std::uintmax_t bytes = fs::file_size(wav, error);
        return error ? std::size_t{0} : testsupport::CaptureFrameAt(bytes);
    };
    ASSERT_TRUE(client.WaitFor("scene 3 (CStartScene) started", 180s)) << client.Log();
    const std::size_t title = captured();
    EXPECT_NE(client.Log().find("sound device: OpenAL Soft Loopback"), std::string::npos) << client.Log();
    ASSERT_TRUE(client.WaitFor("scene 4 (CStartSelectScene) started", 180s)) << client.Log();
    const std::size_t menu = captured();
    ASSERT_TRUE(client.WaitFor("scene 5 (CStartInfoScene) started", 180s)) << client.Log();
    const std::size_t info = captured();
    ASSERT_TRUE(client.WaitFor("version check sent to 127.0.0.1:" + std::to_string(login), 60s)) << client.Log();
    ASSERT_TRUE(client.WaitFor("scene 6 (CAuthScene) started", 120s)) << client.Log();
    ASSERT_TRUE(client.WaitFor("scene 7 (CAccountSelectScene) started", 120s)) << client.Log();
    EXPECT_TRUE(servers.WaitFor("login got message 21, 17 bytes")) << servers.Log();
    EXPECT_TRUE(servers.WaitFor("login closed")) << servers.Log();
    ASSERT_TRUE(client.WaitFor("sign-in answered (0): 2 accounts", 120s)) << client.Log();
    EXPECT_TRUE(servers.WaitFor("web got /?a=Ofp+Ccaptain+Psail2sea")) << servers.Log();
    ASSERT_TRUE(client.WaitFor("scene 8 (CWorldSelectScene) started", 120s)) << client.Log();
    EXPECT_TRUE(servers.WaitFor("login got message 20")) << servers.Log();
    ASSERT_TRUE(client.WaitFor("scene 9 (CLoginWorldScene) started", 120s)) << client.Log();
    const std::string game = "127.0.0.1:" + std::to_string(servers.Port("game"));
    EXPECT_TRUE(client.WaitFor("world at " + game + " chosen")) << client.Log();
    ASSERT_TRUE(client.WaitFor("scene 10 (CCharaSelectScene) started", 120s)) << client.Log();
    EXPECT_NE(client.Log().find("game login sent to " + game), std::string::npos) << client.Log();
    EXPECT_TRUE(servers.WaitFor("game got category 1")) << servers.Log();
    // The list, then the enter request with the character's id.
    ASSERT_TRUE(servers.WaitFor("game got 10/3", 120s)) << servers.Log();
    ASSERT_TRUE(client.WaitFor("entering the game with character 257", 120s)) << client.Log();
    ASSERT_TRUE(servers.WaitFor("game got 10/2", 120s)) << servers.Log();
    ASSERT_TRUE(client.WaitFor("character 257 in the game (phase 3)", 120s)) << client.Log();
    ASSERT_TRUE(client.WaitFor("login profile saved", 120s)) << client.Log();
    ASSERT_TRUE(client.WaitFor("scene 11 (CLandScene) started", 120s)) << client.Log();
    const std::size_t land = captured();
    ASSERT_TRUE(client.WaitFor("field scene in play", 120s)) << client.Log();
    EXPECT_TRUE(servers.WaitFor("game got 14/1")) << servers.Log();
    // The server's events in the field: the quiet one ends at once with -1;
    // the story's page is clicked and its choice answered "Sail", so 21/2
    // brings the guide, whose details are asked; the story waits for the
    // guide's walk to its stop before it asks 21/4 and reports the answer.
    ASSERT_TRUE(client.WaitFor("event 5 started", 120s)) << client.Log();
    ASSERT_TRUE(client.WaitFor("event ended (report -1)", 120s)) << client.Log();
    ASSERT_TRUE(client.WaitFor("event 6 started", 120s)) << client.Log();
    const std::size_t story = captured();
    ASSERT_TRUE(servers.WaitFor("game got 21/2", 120s)) << servers.Log();
    ASSERT_TRUE(client.WaitFor("event ended (report 42)", 120s)) << client.Log();
    {
        // The guide's details were asked when it came into sight, before
        // the story placed it; the end report follows 21/4.
        ASSERT_TRUE(servers.WaitFor("game got 21/4", 60s)) << servers.Log();
        const auto reported = [&] {
            const std::string log = servers.Log();
            return log.find("game got 21/1", log.find("game got 21/4")) != std::string::npos;
        };
        for (int i = 0; i < 600 && !reported(); ++i) std::this_thread::sleep_for(100ms);
        const std::string log = servers.Log();
        const std::size_t started = log.find("game got 21/1");
        const std::size_t detail = log.find("game got 10/42", started);
        EXPECT_LT(detail, log.find("game got 21/2")) << log;
        EXPECT_TRUE(reported()) << log;
    }
    // F1 runs the function-key slot of the enter answer, the stance key
    // (10/11). The skill strip: the quick-slot list key asks for the list
    // (10/51); with the list open, F1 uses its first slot (10/67).
    ASSERT_TRUE(servers.WaitFor("game got 10/11,", 120s)) << servers.Log() << client.Log();
    ASSERT_TRUE(servers.WaitFor("game got 10/51", 120s)) << servers.Log() << client.Log();
    ASSERT_TRUE(servers.WaitFor("game got 10/67", 120s)) << servers.Log() << client.Log();
    {
        const std::string log = servers.Log();
        EXPECT_LT(log.find("game got 10/11,"), log.find("game got 10/51")) << log;
        EXPECT_EQ(log.find("game got 10/11,", log.find("game got 10/51")), std::string::npos)
            << "the list's F1 is the skill panel's" << log;
    }
    EXPECT_EQ(client.Log().find("cannot start"), std::string::npos) << client.Log();
    // Every text the road showed exists.
    EXPECT_EQ(client.Log().find("missing text:"), std::string::npos) << client.Log();
    // The profile holds the login section's entry.
    EXPECT_NE(apptest::ReadText(profile).find("prof="), std::string::npos) << apptest::ReadText(profile);
    // The game connection stayed open all the way to the script's exit: the
    // play report and the exit request, the server's logout notice answered
    // by the leave request, and only then the connection closed; back at the
    // title the second exit ends the client by itself, every step passed.
    ASSERT_TRUE(servers.WaitFor("game closed", 120s)) << servers.Log();
    {
        const std::string log = servers.Log();
        EXPECT_NE(log.find("game connected"), std::string::npos) << log;
        const std::size_t report = log.find("game got 10/81");
        const std::size_t exit = log.find("game got 10/98");
        const std::size_t leave = log.find("game got category 2,");
        EXPECT_LT(report, exit) << log;
        EXPECT_LT(exit, leave) << log;
        EXPECT_LT(leave, log.find("game closed")) << log;
    }
    EXPECT_EQ(client.WaitExit(120s), 0) << client.Log();
    EXPECT_NE(client.Log().find("scene 17 (CEndConnectScene) started"), std::string::npos) << client.Log();
    EXPECT_EQ(client.Log().find("input script failed"), std::string::npos) << client.Log();
    EXPECT_EQ(client.Log().find("start-up failed"), std::string::npos);

    // What the capture heard. The title's music 2 from the title to the
    // information pages; the start menu's button (sound 1536, the first tone
    // of bank 0) between the menu and a second after the information scene;
    // the town's music 12 (field 200) in the land scene, the story's music 3
    // after the story started.
    const std::vector<std::int16_t> samples = testsupport::ReadCapture(wav);
    ASSERT_GE(samples.size() / 2, story);
    const std::size_t second = 44100;
    EXPECT_GT(testsupport::LoudestTone(samples, title, info, datagen::MusicToneHz(2)), 0.05);
    EXPECT_GT(testsupport::LoudestTone(samples, menu, info + second, datagen::WaveToneHz(0, 0)), 0.05);
    EXPECT_GT(testsupport::LoudestTone(samples, land, samples.size() / 2, datagen::MusicToneHz(12)), 0.05);
    EXPECT_GT(testsupport::LoudestTone(samples, story, samples.size() / 2, datagen::MusicToneHz(3)), 0.05);
    // The town's tone is not heard in the title and the start menu (the
    // measure tells the tones apart); the movies before have had half a
    // second to fall silent.
    EXPECT_LT(testsupport::LoudestTone(samples, title + second / 2, info, datagen::MusicToneHz(12)), 0.02);
}

// A new account on the road: the login road up to the character list, then
// the new-character script clicks through every page of the dialog (a
// nation, a figure picked where it stands, a job, a candidate, a typed
// name); the test game server takes the create and the new character,
// entered from the question after it, comes into play in its town and is
// the one remembered.
TEST_F(ClientProcessTest, ANewAccountMakesItsCharacterOnTheRoadAndEntersWithIt)
{
    TestServers servers(dir.path(), RoadServerOptions(dir.path(), {"--new-account"}));
    int login = 0;
    ASSERT_NO_FATAL_FAILURE(NameLoginServer(dir, servers, &login));
    // The login road's steps up to the list, then the new character's.
    const fs::path scripts = fs::path(RYO_ROAD_SCRIPT).parent_path();
    std::string road = apptest::ReadText(RYO_ROAD_SCRIPT);
    const std::size_t list = road.find("wait-scene 10\n");
    ASSERT_NE(list, std::string::npos);
    road.resize(list + std::string("wait-scene 10\n").size());
    dir.Write("newroad.txt", road + apptest::ReadText(scripts / "newchara.txt"));

    Client client(dir.path(), "newroad", {"RYO_INPUT_SCRIPT=" + (dir / "newroad.txt").string()});
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(client.WaitFor("scene 10 (CCharaSelectScene) started", 600s)) << client.Log();
    ASSERT_TRUE(servers.WaitFor("game got 10/5", 120s)) << servers.Log();
    ASSERT_TRUE(client.WaitFor("character creation sent", 240s)) << client.Log();
    ASSERT_TRUE(servers.WaitFor("game got 10/1", 60s)) << servers.Log();
    ASSERT_TRUE(client.WaitFor("character created (257)", 60s)) << client.Log();
    ASSERT_TRUE(client.WaitFor("entering the game with character 257", 120s)) << client.Log();
    ASSERT_TRUE(client.WaitFor("character 257 in the game (phase 3)", 120s)) << client.Log();
    ASSERT_TRUE(client.WaitFor("login profile saved", 120s)) << client.Log();
    ASSERT_TRUE(client.WaitFor("field scene in play", 180s)) << client.Log();
    EXPECT_EQ(client.Log().find("not understood"), std::string::npos) << client.Log();
    EXPECT_EQ(client.Log().find("input script failed"), std::string::npos) << client.Log();
    client.Terminate();
    EXPECT_EQ(client.WaitExit(), 0) << client.Log();
}

// The pictures of the docs: the real client in a window of 800 x 600 on an
// X server of the test's own walks the login road against the test servers,
// and at the title, the start menu, the login's on-screen keyboard and the
// character selection the script marks the log and holds still while the
// test takes the window's pixels from the server. Each picture is drawn all
// over and differs from the one before; they are kept as PNG files in the
// build folder's screenshots/.
TEST_F(ClientProcessTest, ScreenshotsOfTheLoginRoadForTheDocs)
{
    testsupport::XvfbServer server{1024, 768};
    if (!server.Running()) GTEST_SKIP() << "no X server can be started here: " << server.Error();
    testsupport::XSession x{server.Display()};
    ASSERT_TRUE(x.Open());
    constexpr std::uint32_t kRoot = 0xFF00FF;  // never drawn by the client
    x.PaintRoot(kRoot);
    TestServers servers(dir.path(), RoadServerOptions(dir.path(), {}));
    int login = 0;
    ASSERT_NO_FATAL_FAILURE(NameLoginServer(dir, servers, &login));

    // The road's steps up to the character list with a mark and a hold at
    // each picture.
    std::string road = apptest::ReadText(RYO_ROAD_SCRIPT);
    const auto hold = [](const char* name) {
        return std::string("wait-frames 90\nlog shot ") + name + "\nwait-frames 400\n";
    };
    const struct {
        const char* after;
        const char* name;
    } marks[] = {{"wait-scene 3\n", "title"},
                 {"wait-scene 4\n", "start_menu"},
                 {"click-caption n\n", "login"},
                 {"wait-scene 10\n", "character_selection"}};
    for (const auto& mark : marks) {
        const std::size_t at = road.find(mark.after);
        ASSERT_NE(at, std::string::npos) << mark.after;
        road.insert(at + std::string(mark.after).size(), hold(mark.name));
    }
    road.resize(road.find("log shot character_selection\n") + std::string("log shot character_selection\n").size());
    dir.Write("shots.txt", road + "wait-frames 3000\n");

    dir.Write("lsan.supp", "leak:libdbus-1.so\nleak:libSDL2-2.0.so\n");
    Client client(dir.path(), "shots",
                  {"DISPLAY=" + server.Display(), "SDL_VIDEODRIVER=x11",
                   "LSAN_OPTIONS=suppressions=" + (dir / "lsan.supp").string(),
                   "RYO_INPUT_SCRIPT=" + (dir / "shots.txt").string()});
    ASSERT_TRUE(client.Started());
    const fs::path folder = RYO_SCREENSHOT_DIR;
    fs::create_directories(folder);
    d3d9test::Pixels before;
    for (const auto& mark : marks) {
        SCOPED_TRACE(mark.name);
        ASSERT_TRUE(client.WaitFor(std::string("input script: shot ") + mark.name, 600s)) << client.Log();
        const unsigned long window = x.WindowOfProcess(client.Pid());
        ASSERT_NE(window, 0u);
        const testsupport::XCapture shot = x.Capture(window);
        ASSERT_EQ(shot.width, 800);
        ASSERT_EQ(shot.height, 600);
        d3d9test::Pixels picture;
        picture.width = 800;
        picture.height = 600;
        int undrawn = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int px = 0; px < shot.width; ++px) {
                const auto rgb = shot.At(px, y);
                picture.argb.push_back(0xFF000000u | std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 |
                                       std::uint32_t(rgb[2]));
                undrawn += shot.Near(px, y, kRoot);
            }
        EXPECT_EQ(undrawn, 0);
        if (!before.argb.empty()) {
            EXPECT_NE(picture.argb, before.argb);
        }
        const std::vector<std::uint8_t> png = d3d9test::EncodePng(picture);
        std::ofstream(folder / (std::string(mark.name) + ".png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        before = std::move(picture);
    }
    EXPECT_EQ(client.Log().find("script ends there"), std::string::npos) << client.Log();
    client.Terminate();
    EXPECT_EQ(client.WaitExit(), 0) << client.Log();
}
// The boxes that tell a player why the login road or the game ended, seen
// by a desktop user: the client under an X server of the test's own, its
// log naming each box's text, and the window captured into the build folder
// (RYO_MESSAGE_SHOTS_DIR) once the box is up.
class FailureBoxTest : public ClientProcessTest {
protected:
    void SetUp() override
    {
        if (!server.Running()) GTEST_SKIP() << "no X server can be started here: " << server.Error();
        ClientProcessTest::SetUp();
        ASSERT_TRUE(x.Open());
    }
    // The login road's steps up to the line `last` (included), then more.
    static std::string RoadUpTo(const std::string& last, const std::string& more)
    {
        const std::string road = apptest::ReadText(RYO_ROAD_SCRIPT);
        const std::size_t at = road.find(last + "\n");
        return road.substr(0, at == std::string::npos ? road.size() : at + last.size() + 1) + more;
    }
    Client Start(const std::string& script)
    {
        dir.Write("script.txt", script);
        dir.Write("lsan.supp", "leak:libdbus-1.so\nleak:libSDL2-2.0.so\n");
        return Client(dir.path(), "client",
                      {"DISPLAY=" + server.Display(), "SDL_VIDEODRIVER=x11",
                       "LSAN_OPTIONS=suppressions=" + (dir / "lsan.supp").string(),
                       "RYO_INPUT_SCRIPT=" + (dir / "script.txt").string()});
    }
    // Waits for the box with the text, then captures the client's window
    // into name.ppm after a few frames have drawn it.
    void ExpectBox(Client& client, const std::string& text, const std::string& name)
    {
        ASSERT_TRUE(client.WaitFor("message box", 240s)) << client.Log();
        ASSERT_TRUE(client.WaitFor(text, 30s)) << client.Log();
        std::this_thread::sleep_for(2s);
        const unsigned long window = x.WindowOfProcess(client.Pid());
        ASSERT_NE(window, 0u);
        const testsupport::XCapture shot = x.Capture(window);
        ASSERT_GT(shot.width, 0);
        fs::create_directories(RYO_MESSAGE_SHOTS_DIR);
        EXPECT_TRUE(shot.WritePpm((fs::path(RYO_MESSAGE_SHOTS_DIR) / (name + ".ppm")).string()));
    }

    testsupport::XvfbServer server{1024, 768};
    testsupport::XSession x{server.Display()};
};

// A login server that cannot be reached: the start information scene's
// connection failure.
TEST_F(FailureBoxTest, AClosedPortShowsThatTheLoginServerCannotBeReached)
{
    // A port that was just free and is closed again.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);
    close(fd);
    dir.Write("RyOnline.ini", "[Login]\nSite=" + Base64("127.0.0.1:" + std::to_string(port)) +
                                  "\n[window]\nselect_device=0,0,800,600,22,1\n");
    RegisterGameResources();
    CMMORPGBaseVersionInfo records;
    ASSERT_NE(records.WritePairFile((dir / "RyOnline.ini").string().c_str(), GetProductCode(kLocalisationCodePage),
                                    1000000, 1000000),
              0);
    Client client = Start(RoadUpTo("wait-scene 5", "wait-frames 600\n"));
    ASSERT_TRUE(client.Started());
    ExpectBox(client, "Could not connect to the login server.", "closed_port");
}

// A wrong password: the account service refuses the sign-in.
TEST_F(FailureBoxTest, AWrongPasswordShowsTheRefusedSignIn)
{
    TestServers servers(dir.path(), RoadServerOptions(dir.path(), {}));
    int login = 0;
    ASSERT_NO_FATAL_FAILURE(NameLoginServer(dir, servers, &login));
    // "sail2seb" for "sail2sea".
    std::string script = RoadUpTo(
        "click-caption OK\nclick-caption s\nclick-caption a\nclick-caption i\nclick-caption "
        "l\nclick-caption 2\nclick-caption s\nclick-caption e",
        "click-caption b\nclick-caption OK\nwait-frames 600\n");
    Client client = Start(script);
    ASSERT_TRUE(client.Started());
    ExpectBox(client, "Wrong account id or password", "wrong_password");
}

// A refused client version: the login server's verdict.
TEST_F(FailureBoxTest, ARefusedVersionShowsTheVerdict)
{
    TestServers servers(dir.path(), {"--version-status", "-1"});
    int login = 0;
    ASSERT_NO_FATAL_FAILURE(NameLoginServer(dir, servers, &login));
    Client client = Start(RoadUpTo("wait-scene 5", "wait-frames 600\n"));
    ASSERT_TRUE(client.Started());
    ExpectBox(client, "The version check was refused", "refused_version");
}

// The game server gone while the character is in the town: the box of the
// ended connection, with its reason and code. Before that, the town and the
// own menu that a click on the second menu button from the right opens are
// captured.
TEST_F(FailureBoxTest, AKilledServerInTheTownShowsTheEndedConnection)
{
    TestServers servers(dir.path(), RoadServerOptions(dir.path(), {}));
    int login = 0;
    ASSERT_NO_FATAL_FAILURE(NameLoginServer(dir, servers, &login));
    const std::string script =
        RoadUpTo("wait-scene 11", "wait-log field scene in play\nwait-frames 60\nclick 740 24\n");
    // The steps are the lines that are neither empty nor comments; the
    // click is the last.
    int steps = 0;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) steps += !line.empty() && line[0] != '#';
    Client client = Start(script + "wait-frames 6000\n");
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(client.WaitFor("field scene in play", 300s)) << client.Log();
    const auto keep = [&](const std::string& name) {
        const testsupport::XCapture shot = x.Capture(x.WindowOfProcess(client.Pid()));
        fs::create_directories(RYO_MESSAGE_SHOTS_DIR);
        EXPECT_TRUE(shot.WritePpm((fs::path(RYO_MESSAGE_SHOTS_DIR) / (name + ".ppm")).string()));
    };
    ASSERT_TRUE(client.WaitFor("input script: step " + std::to_string(steps) + " done", 120s)) << client.Log();
    std::this_thread::sleep_for(2s);
    keep("own_menu");
    servers.Kill();
    ExpectBox(client, "The connection to the server was lost (code 2, ", "lost_connection");
}

// The game server dies under a character in the town: the box of the lost
// connection (OK), the question after it (yes, back to the title), and the
// same process walks the login road again against servers started anew on
// the same ports, signs in and reaches the town. The second road is not the
// first: the information pages show one page less (the first visit's page
// is not shown again), and the account field holds the id typed before.
TEST_F(ClientProcessTest, AfterItsServerDiedTheSameClientSignsInAgainAndReachesTheTown)
{
    auto servers = std::make_unique<TestServers>(dir.path(), RoadServerOptions(dir.path(), {}));
    int login = 0;
    ASSERT_NO_FATAL_FAILURE(NameLoginServer(dir, *servers, &login));
    const std::vector<std::string> ports = {"--login-port", std::to_string(login),
                                            "--web-port",   std::to_string(servers->Port("web")),
                                            "--game-port",  std::to_string(servers->Port("game"))};
    const std::string road = apptest::ReadText(RYO_ROAD_SCRIPT);
    const std::size_t town = road.find("wait-scene 11\n") + std::string("wait-scene 11\n").size();
    // The second road: from the title to the town, with one information page.
    std::string again = road.substr(road.find("wait-scene 3\n"), town - road.find("wait-scene 3\n"));
    const std::string pages =
        "click-id 12000\n# Apart by more than the double-click time.\nwait-frames 40\nclick-id 12000\n";
    ASSERT_NE(again.find(pages), std::string::npos);
    again.replace(again.find(pages), pages.size(), "click-id 12000\n");
    // The sign-in remembers the account id for the run (the password it
    // forgets): the keyboard opens with it, and OK takes it as it is.
    const std::string id =
        "click-caption c\nclick-caption a\nclick-caption p\nclick-caption t\nclick-caption "
        "a\nclick-caption i\nclick-caption n\nclick-caption OK\n";
    ASSERT_NE(again.find(id), std::string::npos);
    again.replace(again.find(id), id.size(), "click-caption OK\n");
    dir.Write("again.txt", road.substr(0, town) +
                               "wait-log field scene in play\n"
                               "log in the town\n"
                               "click-id-in 10057 12000\n"
                               "wait-scene 18\n"
                               "click-id 12001\n" +
                               again +
                               "wait-log field scene in play\n"
                               "log in the town again\n"
                               "exit\n"
                               "wait-scene 3\n"
                               "exit\n");
    Client client(dir.path(), "again", {"RYO_INPUT_SCRIPT=" + (dir / "again.txt").string()});
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(client.WaitFor("input script: in the town\n", 600s)) << client.Log();
    servers->Kill();
    servers.reset();
    std::vector<std::string> options = RoadServerOptions(dir.path(), ports);
    servers = std::make_unique<TestServers>(dir.path(), options);
    ASSERT_TRUE(servers->WaitFor("account captain sail2sea")) << servers->Log();
    ASSERT_TRUE(client.WaitFor("input script: in the town again", 600s)) << client.Log() << servers->Log();
    EXPECT_EQ(client.WaitExit(300s), 0) << client.Log();
    const std::string log = client.Log();
    EXPECT_EQ(log.find("input script failed"), std::string::npos) << log;
    // Signed in twice: the second sign-in answered after the loss.
    const std::size_t lost = log.find("scene 18 (CErrorScene) started");
    ASSERT_NE(lost, std::string::npos) << log;
    EXPECT_NE(log.find("sign-in answered (0)", lost), std::string::npos) << log;
    EXPECT_NE(log.find("character 257 in the game (phase 3)", lost), std::string::npos) << log;
}

// The README's step to sea, as a player takes it, in the test world's town:
// the Pilot clicked twice where he is drawn, then his button, the first at
// the lower right; in the departure window Set sail, the left of the two
// buttons below it, looks unlike the cancel button beside it and takes the
// ship to sea.
TEST_F(ClientProcessTest, TheReadmesStepToSeaSetsSailWithTheButtonAPlayerSees)
{
    const fs::path scripts = fs::path(RYO_ROAD_SCRIPT).parent_path();
    TestServers servers(dir.path(), RoadServerOptions(dir.path(), {"--world", (scripts / "world.txt").string(), "--sea",
                                                                   (scripts / "sea.txt").string()}));
    int login = 0;
    ASSERT_NO_FATAL_FAILURE(NameLoginServer(dir, servers, &login));
    std::string road = apptest::ReadText(RYO_ROAD_SCRIPT);
    road.resize(road.find("wait-scene 11\n") + std::string("wait-scene 11\n").size());
    // Set sail's place: the window of 686 x 334 is centred on the 800 x 600
    // screen, its buttons stand right to left from 16 pixels inside its
    // right edge, 24 pixels wide each.
    constexpr int kSailX = 691, kCancelX = 715, kButtonY = 389, kStripX = 640;
    // The Pilot's first command button stands at the lower right, where the
    // README's player finds it.
    dir.Write("sea.txt", road +
                             "wait-log field scene in play\n"
                             "wait-log the own character takes orders\n"
                             "click-character 770\n"
                             "wait-log target 770 chosen\n"
                             "click-character 770\n"
                             "wait-log commands of 770 shown\n"
                             "click 644 364\n"
                             "wait-log window CDepartureWindow (30043) opened\n"
                             "screenshot departure.bmp\n"
                             "click " +
                             std::to_string(kSailX) + " " + std::to_string(kButtonY) +
                             "\n"
                             "wait-log scene 12 (CSeaScene) started\n"
                             "wait-log field scene in play\n"
                             "exit\n"
                             "wait-scene 3\n"
                             "exit\n");
    Client client(dir.path(), "sea",
                  {"RYO_INPUT_SCRIPT=" + (dir / "sea.txt").string(), "RYO_INPUT_SHOTS=" + dir.path().string()});
    ASSERT_TRUE(client.Started());
    EXPECT_EQ(client.WaitExit(600s), 0) << client.Log() << servers.Log();
    EXPECT_EQ(client.Log().find("input script failed"), std::string::npos) << client.Log();
    // The two buttons and the strip under them differ in the saved frame.
    const SavedFrame shot(dir / "departure.bmp");
    ASSERT_EQ(shot.width, 800);
    ASSERT_EQ(shot.Rows(), 600);
    const auto pixel = [&](int x, int y) { return shot.At(x, y); };
    // The faces' 24 x 24 squares around their centres.
    const auto square = [&](int cx) {
        std::string all;
        for (int y = kButtonY - 11; y <= kButtonY + 12; ++y)
            for (int x = cx - 11; x <= cx + 12; ++x) all += pixel(x, y);
        return all;
    };
    EXPECT_NE(square(kSailX), square(kCancelX));
    EXPECT_NE(square(kSailX), square(kStripX));
    EXPECT_NE(square(kCancelX), square(kStripX));
}

// The window closed from the desktop, as a window manager closes it (a
// WM_DELETE_WINDOW message): at the title the client ends at once; in the
// town it leaves the game in order (the play report, the exit request, the
// server's logout and the leave request) and then ends, with status 0 both
// times, where going back to the title is what the game's own quit does.
TEST_F(FailureBoxTest, ClosingTheWindowLeavesTheGameInOrderAndEnds)
{
    TestServers servers(dir.path(), RoadServerOptions(dir.path(), {}));
    int login = 0;
    ASSERT_NO_FATAL_FAILURE(NameLoginServer(dir, servers, &login));
    struct Case {
        const char* name;
        std::string script;  // the last step logs "input script: ready"
        std::vector<const char*> lines;
    } const cases[] = {
        {"at the title",
         RoadUpTo("wait-scene 3", "log ready\n"),
         {"the window was asked to close: the client leaves the game and ends"}},
        {"in the town",
         RoadUpTo("wait-scene 11", "wait-log field scene in play\nlog ready\n"),
         {"the window was asked to close: the client leaves the game and ends", "play report sent", "exit request sent",
          "logged out by the server", "leave request sent", "leave answered: the connection ends",
          "the game was left; the client ends"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Client client = Start(c.script);
        ASSERT_TRUE(client.Started());
        ASSERT_TRUE(client.WaitFor("input script: ready", 400s)) << client.Log();
        const unsigned long window = x.WindowOfProcess(client.Pid());
        ASSERT_NE(window, 0u);
        x.RequestClose(window);
        EXPECT_EQ(client.WaitExit(300s), 0) << client.Log() << servers.Log();
        const std::string log = client.Log();
        std::size_t at = 0;
        for (const char* line : c.lines) {
            at = log.find(line, at);
            EXPECT_NE(at, std::string::npos) << "no line, or out of order: " << line << "\n" << log;
        }
        EXPECT_EQ(log.find("scene 3 (CStartScene) started", log.find(c.lines[0])), std::string::npos) << log;
    }
    EXPECT_NE(servers.Log().find("game got 10/98"), std::string::npos) << servers.Log();
}

// A termination signal while the start-up failure's box waits for its click:
// the box goes and the client ends with the failure's status, so that a
// second start is not refused as another instance.
TEST_F(FailureBoxTest, ATerminationSignalEndsTheStartUpFailureBox)
{
    const fs::path table = dir / "0000/bin/00000004.bin";
    ASSERT_TRUE(fs::exists(table));
    fs::rename(table, dir / "kept.bin");
    dir.Write("RyOnline.ini", "[window]\nselect_device=0,0,800,600,22,1\n");
    dir.Write("lsan.supp", "leak:libdbus-1.so\nleak:libSDL2-2.0.so\n");
    const std::vector<std::string> environment = {"DISPLAY=" + server.Display(), "SDL_VIDEODRIVER=x11",
                                                  "LSAN_OPTIONS=suppressions=" + (dir / "lsan.supp").string()};
    Client client(dir.path(), "failing", environment);
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(client.WaitFor("start-up failed with code", 240s)) << client.Log();
    // The box: a window of its own, not the client's main window.
    unsigned long box = 0;
    for (int i = 0; i < 600 && !box && !client.HasExited(); ++i) {
        for (unsigned long w : x.ViewableWindows())
            if (w != x.WindowOfProcess(client.Pid())) box = w;
        if (!box) std::this_thread::sleep_for(100ms);
    }
    ASSERT_NE(box, 0u) << client.Log();
    ASSERT_FALSE(client.HasExited()) << client.Log();
    client.Terminate();
    EXPECT_EQ(client.WaitExit(60s), 1) << client.Log();
    EXPECT_NE(client.Log().find("closing on signal 15"), std::string::npos) << client.Log();
    for (int i = 0; i < 100 && x.Viewable(box); ++i) std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(x.Viewable(box));

    fs::rename(dir / "kept.bin", table);
    Client second(dir.path(), "second", environment);
    ASSERT_TRUE(second.WaitFor("scene 1 (CLogoMovieScene) started", 240s)) << second.Log();
    EXPECT_EQ(second.Log().find("another instance is running"), std::string::npos) << second.Log();
    second.Terminate();
    EXPECT_EQ(second.WaitExit(), 0) << second.Log();
}

// The tour as CI runs it: the login road up to its leaving, then the tour's
// stages (tools/testserver/tour.txt, as ./run-client --tour joins them),
// played by the real client in a window on an X server of the test's own
// against the test servers with the test world. The script's own checks
// decide: each stage waits a few frames for its log lines, a fail-on line
// fails it, and its last step ends the client; so the client ends by itself
// with status 0, every frame of a stage saved, no step failed and no
// sanitizer report in its log.
TEST_F(ClientProcessTest, TheTourPlaysItsStagesInAWindowAndEndsByItself)
{
    testsupport::XvfbServer x{1024, 768};
    if (!x.Running()) GTEST_SKIP() << "no X server can be started here: " << x.Error();
    const fs::path scripts = fs::path(RYO_ROAD_SCRIPT).parent_path();
    TestServers servers(dir.path(),
                        RoadServerOptions(dir.path(), {"--road-events", "--world", (scripts / "world.txt").string(),
                                                       "--sea", (scripts / "sea.txt").string()}));
    int login = 0;
    ASSERT_NO_FATAL_FAILURE(NameLoginServer(dir, servers, &login));
    std::string road = apptest::ReadText(RYO_ROAD_SCRIPT);
    const std::size_t leaving = road.find("\n# Leaving");
    ASSERT_NE(leaving, std::string::npos);
    road.resize(leaving + 1);
    const std::string tour = apptest::ReadText(scripts / "tour.txt");
    dir.Write("tour.txt", road + tour);
    // What SDL's X11 driver and the session bus library keep to the end of
    // the process is theirs (as in the desktop tests).
    dir.Write("lsan.supp", "leak:libdbus-1.so\nleak:libSDL2-2.0.so\n");
    Client client(
        dir.path(), "tour",
        {"DISPLAY=" + x.Display(), "SDL_VIDEODRIVER=x11", "LSAN_OPTIONS=suppressions=" + (dir / "lsan.supp").string(),
         "RYO_INPUT_SCRIPT=" + (dir / "tour.txt").string(), "RYO_INPUT_SHOTS=" + dir.path().string()});
    ASSERT_TRUE(client.Started());
    // About a minute and a half alone on two cores under the sanitizers; the
    // limit leaves room for a loaded CI machine.
    const int status = client.WaitExit(600s);
    const std::string log = client.Log();
    EXPECT_EQ(status, 0) << log << servers.Log();
    EXPECT_EQ(log.find("input script failed"), std::string::npos) << log;
    for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
        EXPECT_EQ(log.find(report), std::string::npos) << log;
    EXPECT_NE(log.find("scene 17 (CEndConnectScene) started"), std::string::npos) << log;
    // Every text the stages showed exists, up to the last one: the road's
    // fail-on stops the script at the first missing one while it plays,
    // and this holds for the log's whole length.
    EXPECT_EQ(log.find("missing text:"), std::string::npos) << log;
    // Every stage's frame was saved.
    std::size_t shots = 0;
    for (std::size_t at = tour.find("\nscreenshot "); at != std::string::npos;
         at = tour.find("\nscreenshot ", at + 1)) {
        const std::size_t start = at + std::strlen("\nscreenshot ");
        const std::string name = tour.substr(start, tour.find('\n', start) - start);
        EXPECT_TRUE(fs::is_regular_file(dir / name)) << name;
        // Every stage shows something: no frame is all black.
        const BitmapLight light = LitPixelsOf(dir / name);
        EXPECT_GT(light.lit, 0u) << name << ": " << light.total << " pixels";
        ++shots;
    }
    EXPECT_GE(shots, 3u);
    // The amounts the test world set, read digit by digit from the frames:
    // the spice's unit price and the purse in the sale window, and the
    // three repairs' costs in the shipyard's list.
    const fs::path world = scripts / "world.txt";
    const std::vector<long> cargo = WorldLine(world, "cargo"), gold = WorldLine(world, "gold"),
                            repairs = WorldLine(world, "repair");
    ASSERT_EQ(cargo.size(), 3u);
    ASSERT_EQ(gold.size(), 1u);
    ASSERT_GE(repairs.size(), 3u);
    const std::vector<std::string> shop = ReadNumbers(ReadBitmapFile(dir / "tour-4-shop.bmp"));
    EXPECT_TRUE(Shows(shop, WithThousands(cargo[2]))) << Joined(shop);
    EXPECT_TRUE(Shows(shop, WithThousands(gold[0]))) << Joined(shop);
    const std::vector<std::string> shipyard = ReadNumbers(ReadBitmapFile(dir / "tour-6-shipyard.bmp"));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Shows(shipyard, WithThousands(repairs[i]))) << Joined(shipyard);
    // The frames the README shows, kept as PNG files beside the login
    // road's (the build folder's screenshots/).
    fs::create_directories(RYO_SCREENSHOT_DIR);
    for (const auto& [frame, name] :
         {std::pair{"tour-1-town.bmp", "town_map"}, std::pair{"tour-5-bank.bmp", "bank"},
          std::pair{"tour-4-shop.bmp", "sale"}, std::pair{"tour-6-shipyard.bmp", "shipyard"},
          std::pair{"tour-4-keeper.bmp", "keeper_commands"}, std::pair{"tour-sea-3-ships.bmp", "sea_ships"}}) {
        const d3d9test::Pixels picture = ReadBitmapFile(dir / frame);
        ASSERT_FALSE(picture.argb.empty()) << frame;
        const std::vector<std::uint8_t> png = d3d9test::EncodePng(picture);
        std::ofstream(fs::path(RYO_SCREENSHOT_DIR) / (std::string(name) + ".png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
}
#endif

}  // namespace
