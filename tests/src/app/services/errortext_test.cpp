/*
 * Checks which values count as control characters and which resource format an error code is shown
 * with.
 */
#include <gtest/gtest.h>

#include "app/services/errortext.h"
#include "win32/module.h"

TEST(AppTextConv, IsControlChar)
{
    // Everything below 32 counts, negative values included; 32 itself is the first that does not.
    const std::pair<LONG, int> cases[] = {{0, 1}, {9, 1}, {13, 1}, {31, 1}, {32, 0}, {0x3000, 0}, {-1, 1}};
    for (auto [value, expected] : cases) EXPECT_EQ(IsControlChar(value), expected) << value;
}

TEST(AppTextConv, ErrorCodeTextPicksTheFormatByFamily)
{
    HMODULE module = LoadLibraryA("RyONetRs.dll");
    ASSERT_NE(module, nullptr);
    // The family alone is not enough: 0x20000003 has a startup text, but 0x20000007 of the same
    // family falls back to the general one.
    struct Case {
        DWORD code;
        UINT stringId;
    } cases[] = {
        {0x20000003, IDS_ERROR_CODE_DEVICE_STARTUP}, {0x20000001, IDS_ERROR_CODE_DEVICE_STARTUP},
        {0x20000007, IDS_ERROR_CODE_GENERAL},        {0x82000004, IDS_ERROR_CODE_DIRECT3D},
        {0x8200000F, IDS_ERROR_CODE_GENERAL},        {0x10000007, IDS_ERROR_CODE_GENERAL},
    };
    for (const auto& c : cases) {
        CStringA format;
        char buffer[512] = {};
        ASSERT_GT(LoadStringA(module, c.stringId, buffer, sizeof buffer), 0);
        format.Format(buffer, c.code);
        CStringA out;
        EXPECT_EQ(FormatErrorCodeText(out, c.code), 1);
        EXPECT_EQ(out, format) << std::hex << c.code;
    }
    CStringA out("stale");
    // With a null third argument the call returns 0 and also clears the old text.
    EXPECT_EQ(FormatErrorCodeText(out, 0x10000007, nullptr), 0);
    EXPECT_TRUE(out.IsEmpty());
    FreeLibrary(module);
}
