#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "test_support.h"
#include "win32/fileapi.h"
#include "win32/profile.h"

namespace {

class Profiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetProgramFolder(dir_.path().string());
        platform::SetProfileFile("RyOnline.ini");  // relative to the program folder
    }
    void TearDown() override
    {
        platform::SetProfileFile("");
        platform::SetProgramFolder("");
        platform::SetProfileCommitHook(nullptr);
        platform::SetProfileReadSource(nullptr);
        platform::SetProfileWriteSink(nullptr);
    }
    std::string Ini() const { return (dir_.path() / "RyOnline.ini").string(); }
    std::string FileText() const
    {
        auto b = testsupport::ReadFileBytes(Ini());
        return std::string(b.begin(), b.end());
    }
    testsupport::TempDir dir_;
};

TEST_F(Profiles, ReadsWhatTheFileSaysIgnoringCase)
{
    dir_.Write("RyOnline.ini",
               "; settings\n"
               "[Window]\r\n"
               "  Width = 1024 \n"
               "x=-1\n"
               "hex=0x1F\n"
               "junk=12abc\n"
               "word=abc\n"
               "quoted=\"  padded  \"\n"
               "x=5\n"
               "\n"
               "[login]\n"
               "prof=ABCDEF\n"
               "menu=[Indented]\n"
               "[WINDOW]\n"
               "late=3\n"
               " \t\r[Indented] \r\n"
               "v=6\n"
               "[Broken\n"
               "; k=5\n"
               "k=4\n");
    struct IntCase {
        const char* section;
        const char* key;
        int def;
        UINT expected;
    };
    const IntCase ints[] = {
        {"window", "WIDTH", 0, 1024},                                // names in any case, value trimmed
        {"WINDOW", "x", 0, 0xFFFFFFFFu},                             // negative, and the first of two equal keys wins
        {"Window", "hex", 0, 0x1F},      {"Window", "junk", 7, 12},  // digits up to the first other character
        {"Window", "word", 7, 0},                                    // present but no digits: 0, not the default
        {"Window", "missing", 7, 7},     {"nosection", "width", -3, 0xFFFFFFFDu},
        {"Window", "late", 7, 7},  // only the first section of a name is read
        {"Broken", "k", 7, 4},     // a header without its bracket names the rest of the line; ';' a comment
        {"Indented", "v", 7, 6},   // blanks before a header; a value that looks like one is none
    };
    for (const auto& c : ints)
        EXPECT_EQ(GetProfileIntA(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(GetProfileStringA("LOGIN", "Prof", ""), "ABCDEF");
    EXPECT_EQ(GetProfileStringA("login", "menu", ""), "[Indented]");
    EXPECT_EQ(GetProfileStringA("window", "quoted", ""), "  padded  ");
    EXPECT_EQ(GetProfileStringA("login", "none", "dflt"), "dflt");
}

TEST_F(Profiles, ASectionReadOnceAnswersAsTheFileDoes)
{
    std::string text =
        "early=1\n"
        "[Render]\r\n"
        "  Gamma = 0x1F \n"
        "fov=-5\n"
        "junk=12abc\n"
        "title=\"  a  \"\n"
        "; fov=9\n"
        "FOV=7\n"
        "[other]\n"
        "far=3\n"
        "[render]\n"
        "late=4\n";
    int reads = 0;
    platform::SetProfileReadSource([&](const std::string&, std::string& out) {
        ++reads;
        out = text;
        return true;
    });
    const platform::ProfileSection render(Ini(), "RENDER");
    EXPECT_EQ(reads, 1);
    text.clear();  // what the section holds was read at its making
    struct Case {
        const char* key;
        int def;
        UINT number;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"gamma", 0, 0x1F, "0x1F"},     // names in any case, values trimmed
        {"fov", 0, 0xFFFFFFFBu, "-5"},  // the first of two equal keys
        {"junk", 7, 12, "12abc"},       // digits up to the first other character
        {"title", 0, 0, "  a  "},       // quotes removed
        {"far", 9, 9, std::nullopt},    // another section's key
        {"late", 9, 9, std::nullopt},   // a second section of the name does not count
        {"early", 9, 9, std::nullopt},  // nor the lines before the first section
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(render.GetInt(c.key, c.def), c.number);
        EXPECT_EQ(render.Get(c.key), c.value);
    }
    EXPECT_EQ(reads, 1);
    // A missing file or section answers every key with its default.
    platform::SetProfileReadSource(nullptr);
    const platform::ProfileSection missing((dir_.path() / "none.ini").string(), "Render");
    EXPECT_EQ(missing.GetInt("gamma", 3), 3u);
    EXPECT_EQ(missing.Get("gamma"), std::nullopt);
}

TEST_F(Profiles, ReadSourceStandsInForTheFilesItHolds)
{
    dir_.Write("RyOnline.ini", "[Main]\nPL=on disk\n");
    dir_.Write("other.ini", "[Main]\nPL=other on disk\n");
    const std::string held = (dir_.path() / "RyOnline.ini").string();
    std::string text = "[Main]\nPL=in memory\nn=7\n";
    platform::SetProfileReadSource([&](const std::string& path, std::string& out) {
        if (path != held) return false;
        out = text;
        return true;
    });
    // Every reader of the held file takes the text; the source is asked on
    // each reading, so a changed text reads back changed.
    EXPECT_EQ(GetProfileStringA("Main", "PL", ""), "in memory");
    EXPECT_EQ(GetProfileIntA("Main", "n", 0), 7u);
    text = "[Other]\nk=v\n";
    EXPECT_EQ(GetProfileStringA("Main", "PL", "none"), "none");
    EXPECT_EQ(platform::ProfileStore(held).Sections(), std::vector<std::string>{"Other"});
    // A file the source does not hold is read from disk.
    char buffer[64] = {};
    GetPrivateProfileStringA("Main", "PL", "", buffer, sizeof buffer, (dir_.path() / "other.ini").string().c_str());
    EXPECT_STREQ(buffer, "other on disk");
    // Without a source the file on disk is read again.
    platform::SetProfileReadSource(nullptr);
    EXPECT_EQ(GetProfileStringA("Main", "PL", ""), "on disk");
}

TEST_F(Profiles, ReadSourceAndWriteSinkMakeAFileInMemory)
{
    dir_.Write("RyOnline.ini", "[Main]\nPL=on disk\n");
    const std::string held = (dir_.path() / "RyOnline.ini").string();
    const std::string other = (dir_.path() / "other.ini").string();
    std::string text = "; keep me\n[Main]\nPL=in memory\n\n[Sound]\nbgm=1\n";
    int offered = 0;
    platform::SetProfileReadSource([&](const std::string& path, std::string& out) {
        if (path != held) return false;
        out = text;
        return true;
    });
    platform::SetProfileWriteSink([&](const std::string& path, const std::string& written) {
        if (path != held) return false;
        ++offered;
        text = written;
        return true;
    });
    // The writes change the text in memory as they would change the file.
    EXPECT_TRUE(WriteProfileIntA("main", "n", 7));
    EXPECT_TRUE(WriteProfileStringA("Sound", "bgm", nullptr));
    EXPECT_TRUE(WriteProfileStringA("Video", "w", " a "));
    EXPECT_EQ(text, "; keep me\n[Main]\nPL=in memory\nn=7\n\n[Sound]\n[Video]\nw=\" a \"\n");
    EXPECT_EQ(GetProfileIntA("Main", "n", 0), 7u);
    // A write that changes nothing offers nothing.
    EXPECT_TRUE(WriteProfileIntA("Main", "n", 7));
    EXPECT_EQ(offered, 3);
    // The file on disk is untouched and was never locked.
    EXPECT_EQ(FileText(), "[Main]\nPL=on disk\n");
    EXPECT_FALSE(std::filesystem::exists(held + ".lock"));
    // A file the sink does not keep is written to disk.
    EXPECT_TRUE(WritePrivateProfileStringA("Main", "PL", "other", other.c_str()));
    const auto bytes = testsupport::ReadFileBytes(other);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "[Main]\nPL=other\n");
    EXPECT_EQ(offered, 3);
}

TEST_F(Profiles, WritesKeepTheRestOfTheFile)
{
    dir_.Write("RyOnline.ini", "; keep me\n[Window]\nWidth=800\n\n[Sound]\nbgm=1\n");
    EXPECT_TRUE(WriteProfileIntA("window", "WIDTH", 1024));  // changes in place, keeps the spelling
    EXPECT_TRUE(WriteProfileStringA("Window", "Height", "768"));
    EXPECT_TRUE(WriteProfileStringA("Special", "MultiInstance", "1"));
    EXPECT_TRUE(WriteProfileStringA("sound", "bgm", nullptr));  // removes the key
    EXPECT_EQ(FileText(), "; keep me\n[Window]\nWidth=1024\nHeight=768\n\n[Sound]\n[Special]\nMultiInstance=1\n");
    EXPECT_TRUE(WriteProfileStringA("Sound", nullptr, nullptr));  // removes the section
    EXPECT_EQ(FileText(), "; keep me\n[Window]\nWidth=1024\nHeight=768\n\n[Special]\nMultiInstance=1\n");
    // Blanks at the ends survive in quotes; line breaks and bad names are refused.
    EXPECT_TRUE(WriteProfileStringA("Window", "Title", " a b "));
    EXPECT_EQ(GetProfileStringA("window", "title", ""), " a b ");
    EXPECT_FALSE(WriteProfileStringA("Window", "Evil", "x\n[Other]\ny=1"));
    EXPECT_FALSE(WriteProfileStringA("Win]dow", "k", "v"));
    EXPECT_FALSE(WriteProfileStringA("Window", "a=b", "v"));
    EXPECT_EQ(GetProfileStringA("Other", "y", "none"), "none");
}

TEST_F(Profiles, SeveralValuesOfASectionGoInOneWrite)
{
    dir_.Write("RyOnline.ini", "; keep me\n[Video]\nGamma=3\nfov=60\n\n[Sound]\nbgm=1\n");
    int commits = 0;
    platform::SetProfileCommitHook([&](const std::string&) { ++commits; });
    platform::ProfileStore store(Ini());
    // Changed, added (after the last entry, in order), the same key twice in
    // another case (the later wins) and a value kept in quotes.
    EXPECT_TRUE(store.SetValues("video", {{"gamma", "5"}, {"far", "2"}, {"Far", "3"}, {"title", " a "}}));
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(FileText(), "; keep me\n[Video]\nGamma=5\nfov=60\nfar=3\ntitle=\" a \"\n\n[Sound]\nbgm=1\n");
    // Nothing changed: nothing written.
    EXPECT_TRUE(store.SetValues("Video", {{"fov", "60"}, {"gamma", "5"}}));
    EXPECT_EQ(commits, 1);
    // A missing section is made; a refused key is left out, the rest written.
    EXPECT_FALSE(store.SetValues("Net", {{"port", "9"}, {"a=b", "1"}, {"host", "x\ny"}, {"ip", "1"}}));
    EXPECT_EQ(commits, 2);
    EXPECT_EQ(FileText(),
              "; keep me\n[Video]\nGamma=5\nfov=60\nfar=3\ntitle=\" a \"\n\n[Sound]\nbgm=1\n[Net]\nport=9\nip=1\n");
    // A section name Set refuses writes nothing.
    EXPECT_FALSE(store.SetValues("Bad]", {{"k", "v"}}));
    EXPECT_EQ(commits, 2);
}

TEST_F(Profiles, BinaryEntries)
{
    struct Case {
        const char* hex;
        const char* text;
    };
    const Case cases[] = {
        {"", ""},
        {"00", "AA"},
        {"00 1F", "AABP"},
        {"FF 80 7F", "PPIAHP"},
    };
    for (const auto& c : cases) {
        const auto bytes = testsupport::Hex(c.hex);
        EXPECT_EQ(platform::EncodeProfileBinary(bytes.data(), bytes.size()), c.text);
        ASSERT_TRUE(WriteProfileBinaryA("Exp01", "PL", bytes.data(), static_cast<UINT>(bytes.size())));
        EXPECT_EQ(GetProfileStringA("Exp01", "PL", "?"), c.text);
        std::vector<BYTE> back{9};
        ASSERT_TRUE(GetProfileBinaryA("exp01", "pl", back));
        EXPECT_EQ(back, bytes);
    }
    std::vector<BYTE> out;
    for (const char* bad : {"A", "AQ", "ab", "A@"}) EXPECT_FALSE(platform::DecodeProfileBinary(bad, out)) << bad;
    EXPECT_FALSE(GetProfileBinaryA("Exp02", "PL", out));
}

TEST_F(Profiles, KillBetweenWriteAndRenameKeepsTheOldFile)
{
    ASSERT_TRUE(WriteProfileStringA("Main", "PL", "old"));
    const std::string before = FileText();
    // A child process dies right after writing its temporary file.
    const pid_t pid = fork();
    if (pid == 0) {
        platform::SetProfileCommitHook([](const std::string&) { _exit(9); });
        WriteProfileStringA("Main", "PL", "new value that never lands");
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 9);
    // The settings file is whole and old; the leftover temporary file is there but not read.
    EXPECT_EQ(FileText(), before);
    int leftovers = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
        if (e.path().filename().string().rfind("RyOnline.ini.tmp.", 0) == 0) ++leftovers;
    EXPECT_EQ(leftovers, 1);
    EXPECT_EQ(GetProfileStringA("Main", "PL", ""), "old");

    // A temporary file of a process that still runs is left alone.
    const pid_t alive = fork();
    if (alive == 0) {
        ::pause();
        _exit(0);
    }
    const std::string living =
        dir_.Write("RyOnline.ini.tmp." + std::to_string(alive) + ".0", std::string_view("x")).string();

    // The next write goes through and removes what the dead writer left.
    EXPECT_TRUE(WriteProfileStringA("Main", "PL", "newer"));
    EXPECT_EQ(GetProfileStringA("Main", "PL", ""), "newer");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
        if (e.path().filename().string().rfind("RyOnline.ini.tmp.", 0) == 0) left.push_back(e.path().string());
    EXPECT_EQ(left, std::vector<std::string>{living});
    ::kill(alive, SIGKILL);
    waitpid(alive, &status, 0);
}

// Two processes changing different keys of one file at the same time: each
// read-modify-write holds the file's lock, so no write undoes another's.
TEST_F(Profiles, TwoProcessesWritingOneFileKeepEveryKey)
{
    constexpr int kKeys = 20;
    const auto writer = [&](char side, int pipeFd) {
        // Writes its keys over and over for a second, then reports how far it got.
        int round = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < until || round < kKeys) {
            const std::string key = std::string(1, side) + std::to_string(round % kKeys);
            if (!WritePrivateProfileStringA("Race", key.c_str(), std::to_string(round).c_str(), Ini().c_str()))
                _exit(3);
            ++round;
        }
        if (::write(pipeFd, &round, sizeof round) != sizeof round) _exit(4);
        _exit(0);
    };
    pid_t pids[2];
    int rounds[2] = {0, 0};
    int pipes[2][2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(::pipe(pipes[i]), 0);
        pids[i] = fork();
        ASSERT_GE(pids[i], 0);
        if (pids[i] == 0) writer(i == 0 ? 'a' : 'b', pipes[i][1]);
        ::close(pipes[i][1]);
    }
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(::read(pipes[i][0], &rounds[i], sizeof rounds[i]), ssize_t(sizeof rounds[i]));
        ::close(pipes[i][0]);
        int status = 0;
        waitpid(pids[i], &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int i = 0; i < 2; ++i) {
        for (int k = 0; k < kKeys; ++k) {
            // The last round that wrote key k.
            const int last = (rounds[i] - 1) - ((rounds[i] - 1 - k) % kKeys + kKeys) % kKeys;
            const std::string key = std::string(1, i == 0 ? 'a' : 'b') + std::to_string(k);
            EXPECT_EQ(GetPrivateProfileIntA("Race", key.c_str(), -1, Ini().c_str()), UINT(last)) << key;
        }
    }
}

TEST_F(Profiles, ListsNameEveryHeaderAndTheKeysOfTheFirstSectionOfAName)
{
    dir_.Write("RyOnline.ini",
               "lost=0\n"
               "[Video]\n"
               "Width=1\n"
               "; Hidden=2\n"
               "no equals sign\n"
               "  Height = 3 \n"
               "width=4\n"
               "[ Sound ]\n"
               "[video]\n"
               "Late=5\n"
               "[Open\n"
               "k=6\n"
               "[]\n"
               "=7\n");
    const platform::ProfileStore store(Ini());
    EXPECT_EQ(store.Sections(), (std::vector<std::string>{"Video", "Sound", "video", "Open", ""}));
    struct KeysCase {
        const char* section;
        std::vector<std::string> keys;
    };
    const KeysCase cases[] = {
        {"VIDEO",
         {"Width", "Height", "width"}},  // file order, equal keys kept; a later section of the name is not read
        {"sound", {}},                   // a section without entries
        {"open", {"k"}},                 // a header without its bracket
        {"", {""}},                      // an empty name, and an empty key
        {"lost", {}},                    // what comes before the first header is in no section
        {"missing", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(store.Keys(c.section), c.keys) << c.section;
    const platform::ProfileStore absent((dir_.path() / "absent.ini").string());
    EXPECT_TRUE(absent.Sections().empty());
    EXPECT_TRUE(absent.Keys("Video").empty());
}

TEST_F(Profiles, PrivateFilesAndListConventions)
{
    const std::string file = "0000\\Ver.INI";  // a game path, made case-insensitively
    dir_.Write("0000/ver.ini", "[Main]\nPL=abc\nVersion=1.002/1.003\n[Login]\nSite=x\n");
    char buf[64];
    EXPECT_EQ(GetPrivateProfileStringA("main", "pl", "", buf, sizeof buf, file.c_str()), 3u);
    EXPECT_STREQ(buf, "abc");
    // Cut to the buffer: size - 1.
    EXPECT_EQ(GetPrivateProfileStringA("Main", "Version", "", buf, 4, file.c_str()), 3u);
    EXPECT_STREQ(buf, "1.0");
    // Default without its trailing blanks.
    EXPECT_EQ(GetPrivateProfileStringA("Main", "none", "def  ", buf, sizeof buf, file.c_str()), 3u);
    EXPECT_STREQ(buf, "def");
    // Lists: names each ended by a zero, then one more.
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, file.c_str()), 11u);
    EXPECT_EQ(std::string(buf, 12), std::string("Main\0Login\0\0", 12));
    EXPECT_EQ(GetPrivateProfileStringA("MAIN", nullptr, "", buf, sizeof buf, file.c_str()), 11u);
    EXPECT_EQ(std::string(buf, 12), std::string("PL\0Version\0\0", 12));
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", buf, 7, file.c_str()), 5u);  // cut list: size - 2
    EXPECT_EQ(buf[5], '\0');
    EXPECT_EQ(buf[6], '\0');
    // The first name fills all but the last byte: the next one finds no room.
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", buf, 6, file.c_str()), 4u);
    EXPECT_EQ(std::string(buf, 6), std::string("Main\0\0", 6));
    EXPECT_EQ(GetPrivateProfileIntA("Main", "PL", 4, file.c_str()), 0u);
    EXPECT_TRUE(WritePrivateProfileStringA("Main", "PL", "17", file.c_str()));
    EXPECT_EQ(GetPrivateProfileIntA("main", "pl", 4, file.c_str()), 17u);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "0000" / "Ver.INI"));  // the existing file was used
    // A missing file reads as defaults and is made by the first write.
    EXPECT_EQ(GetPrivateProfileIntA("A", "b", 5, "new\\..\\fresh.ini"), 5u);
    EXPECT_TRUE(WritePrivateProfileStringA("A", "b", "6", "fresh.ini"));
    EXPECT_EQ(GetPrivateProfileIntA("a", "B", 5, "FRESH.INI"), 6u);
}

}  // namespace
