// The places a new player sees, from the client program on an X server of
// the test's own, driven along the login road against the test servers:
// the town (the road's own end) with its signed buildings, harbour and
// townsfolk (the test world's, hailed by a said line), and
// the sea (the same road with a game script that puts the character at sea)
// with the islands of the coast on the horizon. The window's pixels are read
// from the server. Where RYO_SCREENSHOT_DIR names a folder, the frames are
// written there as town.png and sea.png, at half size (the pictures of the
// documentation).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client_process.h"
#include "datagen.h"
#include "model_tables.h"
#include "road_servers.h"
#include "roadscript.h"
#include "test_support.h"
#include "xserver.h"

#if defined(RYO_TESTSERVER_PROGRAM) && defined(RYO_ROAD_SCRIPT)
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void PngChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data)
{
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutBigEndian(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// The capture at half size (each pixel the mean of four) as an 8-bit RGB PNG.
std::vector<std::uint8_t> HalfSizePng(const testsupport::XCapture& shot)
{
    const int w = shot.width / 2, h = shot.height / 2;
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) sum += shot.At(2 * x + dx, 2 * y + dy)[std::size_t(c)];
                raw.push_back(static_cast<std::uint8_t>(sum / 4));
            }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9);
    packed.resize(packedSize);
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutBigEndian(header, static_cast<std::uint32_t>(w));
    PutBigEndian(header, static_cast<std::uint32_t>(h));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    PngChunk(out, "IHDR", header);
    PngChunk(out, "IDAT", packed);
    PngChunk(out, "IEND", {});
    return out;
}

std::string Hex32(std::uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X ", unsigned(v >> 24), unsigned((v >> 16) & 0xFF),
                  unsigned((v >> 8) & 0xFF), unsigned(v & 0xFF));
    return text;
}

// The road's game script with the character at sea: the West Sea (field
// 100) where the road has the town, the own ship's look (10/44: ship type 1
// with paint 1) and its sea status (10/46: fair weather, the sun low in the west).
std::string SeaRoadScript()
{
    std::string script = testserver::RoadScript({}, false, false);
    const std::string town = Hex32(testserver::kRoadFieldId), sea = Hex32(100);
    for (std::size_t at = script.find(town); at != std::string::npos; at = script.find(town, at + sea.size()))
        script.replace(at, town.size(), sea);
    const std::string id = Hex32(testserver::kRoadCharacterId);
    script += "on 10/44 : 0A 2C {serial} 00 01 " + id + "01 0E 01 01 00 00 00 00 00 00 00 00 00 00 00 00\n";
    script += "on 10/46 : 0A 2E {serial} 00 01 " + id +
              "00 00 00 01 00 00 00 2D 00 00 00 00 3E 8F A4 05 00 0F FC 07 00 01 00 02 00 03 00 04 00 05 00 06 00 05 "
              "00 08 09 D3 01 00 02 03 00 00 00 00 00 07 00 00 00 06 8B FF\n";
    return script;
}

class PlacesScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server.Running()) GTEST_SKIP() << "no X server can be started here: " << server.Error();
        std::string error;
        ASSERT_TRUE(datagen::WriteDataTree(dir.path(), error)) << error;
        apptest::PlaceProgram(RYO_CLIENT_PROGRAM, dir.path());
        fs::create_directory(dir / "run");
        fs::permissions(dir / "run", fs::perms::owner_all);
        ASSERT_TRUE(x.Open());
    }

    // The login road up to the character list, the character entered by a
    // double click, then the given scene and 120 frames and the steps given;
    // a key let go at the end marks the frame to take.
    testsupport::XCapture RunRoad(apptest::TestServers& servers, int scene, const std::string& then = {},
                                  std::string* log = nullptr)
    {
        int login = 0;
        apptest::NameLoginServer(dir, servers, &login);
        std::string road = apptest::ReadText(RYO_ROAD_SCRIPT);
        road.resize(road.find("wait-scene 10\n") + std::string("wait-scene 10\n").size());
        road += "double-click-id 14000 60 24\nwait-scene " + std::to_string(scene) +
                "\nwait-log field scene in play\nwait-frames 120\n" + then + "hold Left Shift\nrelease Left Shift\n";
        dir.Write("places.txt", road);
        dir.Write("lsan.supp", "leak:libdbus-1.so\nleak:libSDL2-2.0.so\n");
        apptest::Client client(dir.path(), "places",
                               {"DISPLAY=" + server.Display(), "SDL_VIDEODRIVER=x11",
                                "LSAN_OPTIONS=suppressions=" + (dir / "lsan.supp").string(),
                                "RYO_INPUT_SCRIPT=" + (dir / "places.txt").string()});
        testsupport::XCapture shot;
        if (!client.Started()) return shot;
        std::size_t steps = 0;
        std::istringstream lines(road);
        for (std::string line; std::getline(lines, line);) steps += !line.empty() && line[0] != '#';
        const bool reached = client.WaitFor("input script: step " + std::to_string(steps) + " done", 400s);
        EXPECT_TRUE(reached) << client.Log();
        if (reached)
            if (unsigned long window = x.WindowOfProcess(client.Pid())) shot = x.Capture(window);
        if (log) *log = client.Log();
        client.Terminate();
        client.WaitExit();
        return shot;
    }

    static void Keep(const testsupport::XCapture& shot, const std::string& name)
    {
        const char* folder = std::getenv("RYO_SCREENSHOT_DIR");
        if (!folder || !*folder) return;
        const std::vector<std::uint8_t> png = HalfSizePng(shot);
        std::ofstream out(fs::path(folder) / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }

    // Pixels of the frame whose colour passes the test.
    template <class F>
    static int Count(const testsupport::XCapture& shot, int y0, int y1, F test)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < shot.width; ++x) n += test(shot.At(x, y)) ? 1 : 0;
        return n;
    }

    testsupport::XvfbServer server{1024, 768};
    testsupport::XSession x{server.Display()};
    testsupport::TempDir dir;
};

TEST_F(PlacesScreenshotTest, TheTownShowsItsSignedBuildingsTheHarbourAndItsPeople)
{
    // The test world's townsfolk come out when the own character says a
    // line in the chat input; they walk the street while the frame is taken.
    const fs::path world = fs::path(RYO_ROAD_SCRIPT).parent_path() / "world.txt";
    apptest::TestServers servers(dir.path(), apptest::RoadServerOptions(dir.path(), {"--world", world.string()}));
    std::string log;
    const testsupport::XCapture shot =
        RunRoad(servers, 11,
                "click 330 581\nwait-frames 5\ntext Good day\nwait-frames 2\nkey Return\n"
                "wait-log Harbourmaster: Fair winds, captain!\nwait-frames 60\n",
                &log);
    EXPECT_NE(log.find("Dockhand: Cargo for the harbour office!"), std::string::npos) << log;
    ASSERT_EQ(shot.width, 800);
    ASSERT_EQ(shot.height, 600);
    Keep(shot, "town.png");
    // The signs' light letters on dark wood, the harbour office's red tiles
    // and the plastered walls' cream above the street.
    // (The town's light falls warm and low: colours by their proportions.)
    const int letters = Count(shot, 100, 350, [](std::array<int, 3> c) {
        return c[0] > 150 && c[1] * 100 > c[0] * 88 && c[2] * 100 < c[0] * 72;
    });
    const int roofs = Count(
        shot, 100, 300, [](std::array<int, 3> c) { return c[0] > 150 && c[1] < 110 && c[2] < 90 && c[0] - c[1] > 70; });
    const int walls = Count(shot, 150, 400, [](std::array<int, 3> c) {
        return c[0] > 170 && c[1] * 100 > c[0] * 78 && c[1] * 100 < c[0] * 90 && c[2] * 100 > c[0] * 55 &&
               c[2] * 100 < c[0] * 75;
    });
    EXPECT_GT(letters, 100);
    EXPECT_GT(roofs, 5000);
    EXPECT_GT(walls, 10000);
    // The townsfolk in the sun: the coats of the clothings they wear (2 to
    // 5, of colours no building has) in their own colours, lit (a figure
    // the sun does not reach shows them dark), on the street below the
    // roofs; at least two of them in view.
    int coatsSeen = 0;
    std::string counts;
    for (std::uint32_t clothing = 2; clothing <= datagen::kCharaClothingKinds; ++clothing) {
        const auto& coat = datagen::kCharaClothingColours[clothing - 1][0];
        const int pixels = Count(shot, 150, 480, [&](std::array<int, 3> c) {
            const float k = float(c[0] + c[1] + c[2]) / float(coat[0] + coat[1] + coat[2]);
            if (k < 0.75f) return false;
            for (std::size_t i = 0; i < 3; ++i)
                if (std::abs(c[i] - int(float(coat[i]) * k)) > 16) return false;
            return true;
        });
        coatsSeen += pixels >= 60;
        counts += " clothing " + std::to_string(clothing) + ": " + std::to_string(pixels);
    }
    EXPECT_GE(coatsSeen, 2) << counts;
}

TEST_F(PlacesScreenshotTest, TheSeaShowsTheCoastOnTheHorizon)
{
    dir.Write("sea_script.txt", SeaRoadScript());
    apptest::TestServers servers(
        dir.path(), apptest::RoadServerOptions(dir.path(), {"--script", (dir / "sea_script.txt").string()}));
    const testsupport::XCapture shot = RunRoad(servers, 12);
    ASSERT_EQ(shot.width, 800);
    ASSERT_EQ(shot.height, 600);
    Keep(shot, "sea.png");
    // Land on the horizon: green and sandy pixels in the band above the
    // water, where the sky is blue.
    const int land = Count(shot, 200, 400, [](std::array<int, 3> c) { return c[1] > c[2] + 10 && c[1] > 60; });
    EXPECT_GT(land, 300);
}

}  // namespace
#endif
