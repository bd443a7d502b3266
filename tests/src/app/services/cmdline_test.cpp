/*
 * Checks how the command line is split and how the launcher's option is told from the framework's
 * own. Token builds an option value the way the parser expects it, encrypted and then made
 * printable, so the tests can compare the recovered plain text. Some cases call ParseParam
 * directly, others go through the splitter and the token loop.
 */
#include "app/services/cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/launcher.h"
#include "common/makerlib.h"

namespace {

std::string Token(const std::string& plain, DWORD counter = 11, DWORD seed = 22)
{
    const std::vector<BYTE> bytes(plain.begin(), plain.end());
    return maker::EncodePrintable(EncryptLauncherValue(bytes.data(), static_cast<DWORD>(bytes.size()), counter, seed));
}

}  // namespace

TEST(CommandLine, LauncherValueOption)
{
    const std::string good = Token("session=4711");
    std::string badCheck = maker::EncodePrintable([&] {
        const std::vector<BYTE> bytes{'o', 'k'};
        std::vector<BYTE> block = EncryptLauncherValue(bytes.data(), 2, 1, 2);
        // One flipped bit damages the block while its printable form stays well formed, so the
        // failure comes from decryption and not from decoding.
        block.back() ^= 0x40;
        return block;
    }());
    // A value that cannot be recovered leaves an empty string, not the default that the object
    // starts with.
    const struct {
        std::string token;
        BOOL flag;
        const char* value;
    } cases[] = {
        {"a:" + good, TRUE, "session=4711"},
        {"A:" + good, TRUE, "session=4711"},
        {"a:" + Token(std::string("ab\0cd", 5)), TRUE, "ab"},  // ends at the zero byte
        {"a:" + Token("abcd"), TRUE, "abcd"},
        {"a:" + badCheck, TRUE, ""},
        {"a:not*printable", TRUE, ""},
        {"a:", TRUE, ""},
        {"a:" + good.substr(0, good.size() - 4), TRUE, ""},  // cut block
    };
    for (const auto& c : cases) {
        CRyCmdLineInfo info;
        info.ParseParam(c.token.c_str(), c.flag, TRUE);
        EXPECT_STREQ(info.m_strLauncherValue.GetString(), c.value) << c.token;
        EXPECT_TRUE(info.m_strFileName.IsEmpty()) << "the option never reaches the framework";
    }
}

TEST(CommandLine, OtherTokensGoToTheFramework)
{
    CRyCmdLineInfo info;
    const CStringA defaultValue = info.m_strLauncherValue;
    EXPECT_STREQ(defaultValue.GetString(), "www.ryonline.example/servlet/opcmd");

    const std::string launcher = "a:" + Token("v");
    // The quotes are gone after splitting, so the token starts with "a:" and has no dash, although
    // it was quoted.
    ParseCommandLineTokens(info, SplitCommandLine(("-nologo \"" + launcher + "\" /p").c_str()));
    EXPECT_FALSE(info.m_bShowSplash);
    EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FilePrint);
    // Without a slash or dash the token is a file name, not the option.
    EXPECT_STREQ(info.m_strFileName.GetString(), launcher.c_str());
    EXPECT_EQ(info.m_strLauncherValue, defaultValue);

    ParseCommandLineTokens(info, {"/" + launcher});
    EXPECT_STREQ(info.m_strLauncherValue.GetString(), "v");
}

TEST(CommandLine, SplitsOnBlanksOutsideQuotes)
{
    // Empty quotes add nothing to a token they touch, as after four, but form an empty token when
    // they stand alone.
    EXPECT_EQ(SplitCommandLine("  one \"two three\"\tfour\"\" \"\""),
              (std::vector<std::string>{"one", "two three", "four", ""}));
    EXPECT_TRUE(SplitCommandLine(nullptr).empty());
}
