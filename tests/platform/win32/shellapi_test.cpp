// Opening files and addresses: the desktop's opener on the PATH, or no
// association without one.
#include <gtest/gtest.h>

#include "test_support.h"
#include "win32/shellapi.h"

namespace {

INT_PTR Value(HINSTANCE h) { return reinterpret_cast<INT_PTR>(h); }

TEST(ShellApi, TheDesktopOpenerOpensAddresses)
{
    testsupport::ScopedDesktopOpener opener(true);
    char program[MAX_PATH] = "x";
    EXPECT_GT(Value(FindExecutableA("https://example.org/page?a=1&b=2", nullptr, program)), 32);
    EXPECT_EQ(std::string(program), opener.OpenerPath().string());

    // The openers run on their own: each is waited for before the next.
    EXPECT_GT(Value(ShellExecuteA(nullptr, "open", "https://example.org/page?a=1&b=2", nullptr, nullptr, 1)), 32);
    EXPECT_EQ(opener.Opened(1).size(), 1u);
    EXPECT_GT(Value(ShellExecuteA(nullptr, nullptr, "notes 1.txt", nullptr, nullptr, 1)), 32);
    EXPECT_EQ(opener.Opened(2), (std::vector<std::string>{"https://example.org/page?a=1&b=2", "notes 1.txt"}));
    // Only opening is known; no file is no file.
    EXPECT_EQ(Value(ShellExecuteA(nullptr, "print", "a.txt", nullptr, nullptr, 1)), SE_ERR_NOASSOC);
    EXPECT_EQ(Value(ShellExecuteA(nullptr, "open", "", nullptr, nullptr, 1)), SE_ERR_FNF);
    EXPECT_EQ(Value(FindExecutableA(nullptr, nullptr, program)), SE_ERR_FNF);
}

TEST(ShellApi, WithoutAnOpenerNothingIsAssociated)
{
    testsupport::ScopedDesktopOpener none(false);
    char program[MAX_PATH] = "x";
    EXPECT_EQ(Value(FindExecutableA("https://example.org/", nullptr, program)), SE_ERR_NOASSOC);
    EXPECT_EQ(program[0], '\0');
    EXPECT_EQ(Value(ShellExecuteA(nullptr, "open", "https://example.org/", nullptr, nullptr, 1)), SE_ERR_NOASSOC);
}

}  // namespace
