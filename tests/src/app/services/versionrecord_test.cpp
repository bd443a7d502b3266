/*
 * Checks how version numbers are stored and read back, from the [Main] "PL" text of a profile file
 * and from the application's registry key. A number is byte-swapped and XORed with a key, and the
 * result is packed into a text whose mask depends on the clock, so equal numbers give different
 * texts. VersionRecords supplies a temporary profile, a fake clock and the current data context.
 * VersionRegistry adds an application object and its open registry key, which the calls with a
 * final FALSE read instead of the profile.
 */
#include "app/services/versionrecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/services.h"
#include "data/datacontext.h"
#include "user/mfc_winapp.h"
#include "test_support.h"
#include "win32/profile.h"
#include "win32/winreg.h"

namespace {

// Equal to the product code of code page 932, the key that the application-level calls use for
// that region.
constexpr DWORD kKey = 501301;

// The order of the members matters: profile_ is built from dir_, and the backend change reads
// profile_, so both must be declared before it.
class VersionRecords : public ::testing::Test {
protected:
    CDataContext context_;
    std::string StoredText(const std::string& file) const
    {
        return platform::ProfileStore(file).Get("Main", "PL").value_or("<none>");
    }
    void StoreText(const std::string& text)
    {
        WritePrivateProfileStringA("Main", "PL", text.c_str(), profile_.c_str());
    }

    testsupport::TempDir dir_;
    // The clock feeds the mask seed. It moves only when a test advances it, so a test decides when
    // two stored texts must differ.
    testsupport::FakeClock clock_{1000};
    std::string profile_ = (dir_ / "RyOnline.ini").string();
    // Makes the temporary file the profile that calls without a path use, such as
    // GetInstalledVersion and ReadExpansion.
    platform::ScopedBackendChange backend_{[this](platform::Backend& b) { b.profileFile = profile_; }};
    CMMORPGBaseVersionInfo records_;
};

// Reverses the four bytes and is its own inverse, so the same helper serves for building stored
// values and for checking them.
DWORD Swap(DWORD v) { return __builtin_bswap32(v); }

}  // namespace

TEST_F(VersionRecords, TwoWritesDifferButReadBackEqual)
{
    ASSERT_EQ(records_.WritePairToFile(profile_.c_str(), kKey, 1002003, 2005000), 1);
    const std::string first = StoredText(profile_);
    clock_.Advance(77);  // another mask seed
    ASSERT_EQ(records_.WritePairToFile(profile_.c_str(), kKey, 1002003, 2005000), 1);
    const std::string second = StoredText(profile_);
    EXPECT_NE(first, second);
    // The digits of the version must not show up in the stored text. The readable form is kept
    // beside it under "Version", without the last three digits.
    EXPECT_EQ(first.find("1002003"), std::string::npos);
    EXPECT_EQ(platform::ProfileStore(profile_).Get("Main", "Version").value_or(""), "1.002/2.005");

    // Each text is put back in turn, which shows that the seed travels inside the text: the clock
    // has moved on since the first one was made, and it still decodes.
    for (const std::string& text : {first, second}) {
        StoreText(text);
        DWORD a = 0, b = 0;
        EXPECT_EQ(records_.ReadPairFromFile(profile_.c_str(), kKey, a, b), 1);
        EXPECT_EQ(a, 1002003u);
        EXPECT_EQ(b, 2005000u);
    }
    DWORD a = 9, b = 9;
    // The key is part of the check: a key that is off by one makes the read fail instead of
    // returning odd numbers as good ones.
    EXPECT_EQ(records_.ReadPairFromFile(profile_.c_str(), kKey + 1, a, b), 0);  // wrong key
}

TEST_F(VersionRecords, NumberCountMustMatch)
{
    // The numbers here are raw, before any key is undone. The first is XORed with the key and the
    // second with the inverted key: 5 swaps to 0x05000000 and is stored as 0x0507A635, and 6 swaps
    // to 0x06000000 and is stored as 0xF9F859CA.
    const struct {
        std::vector<DWORD> numbers;
        int ok;
    } cases[] = {
        {{Swap(5) ^ kKey, Swap(6) ^ ~kKey}, 1},
        {{0x11, 0x22, 0x33}, 0},
        {{0x11}, 0},
        {{}, 0},
    };
    for (const auto& c : cases) {
        StoreText(CMMORPGBaseVersionInfo::EncodeNumbers(c.numbers, kKey));
        // Starting at 9 shows that a failed read also writes its outputs. With a wrong count they
        // hold raw numbers, so callers must look at the result before they use them.
        DWORD a = 9, b = 9;
        EXPECT_EQ(records_.ReadPairFromFile(profile_.c_str(), kKey, a, b), c.ok) << c.numbers.size();
        if (c.ok) {
            EXPECT_EQ(a, 5u);
            EXPECT_EQ(b, 6u);
        } else {
            // The raw numbers parsed, 0 for those missing.
            EXPECT_EQ(a, c.numbers.size() > 0 ? c.numbers[0] : 0u);
            EXPECT_EQ(b, c.numbers.size() > 1 ? c.numbers[1] : 0u);
        }
    }
    // A text that does not decode at all gives no raw numbers, so both outputs become 0.
    for (const char* bad : {"", "plain text", "AAAA"}) {
        StoreText(bad);
        DWORD a = 9, b = 9;
        EXPECT_EQ(records_.ReadPairFromFile(profile_.c_str(), kKey, a, b), 0) << bad;
        EXPECT_EQ(a, 0u);
        EXPECT_EQ(b, 0u);
    }
}

TEST_F(VersionRecords, ApplicationPairThroughTheProductCode)
{
    // The code page picks the product code, and that is the key for the application's own pair.
    context_.SetCodePage(932);
    int failed = 0;
    EXPECT_EQ(CRyOVersionSetting::GetInstalledVersion(failed), 0u);
    EXPECT_EQ(failed, 1);
    CString first, second;
    // Even on failure the texts are filled, with 0.000, so they can be displayed without a further
    // check.
    EXPECT_EQ(CRyOVersionSetting::FormatVersionPair(first, second), 0);
    EXPECT_EQ(first, CString("0.000"));

    ASSERT_EQ(records_.WritePairToFile(profile_.c_str(), GetProductCode(932), 3001000, 3002999), 1);
    // The first number of the pair is the installed version and the second the latest one, so the
    // order of the arguments above matters.
    EXPECT_EQ(CRyOVersionSetting::GetInstalledVersion(failed), 3001000u);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(CRyOVersionSetting::GetLatestVersion(failed), 3002999u);
    EXPECT_EQ(records_.ReadSecond(GetProductCode(932), failed, TRUE), 3002999u);
    EXPECT_EQ(CRyOVersionSetting::FormatVersionPair(first, second), 1);
    EXPECT_EQ(second, CString("3.002"));

    // Another region's key does not read it; the registry store never opens.
    context_.SetCodePage(949);
    EXPECT_EQ(CRyOVersionSetting::GetInstalledVersion(failed), 0u);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(records_.ReadFirst(GetProductCode(932), failed, FALSE), 0u);
    EXPECT_EQ(failed, 1);
}

TEST_F(VersionRecords, DerivedKeysAndExpansions)
{
    const DWORD k = 0x12340000;
    // The rows fit one rule: index 0 gives the key itself, other indexes set the bit 0x800000
    // shifted left by the index modulo 32, and odd indexes invert the result. At 9 the bit is
    // shifted out, which leaves ~k, and 33 acts like 1.
    const struct {
        DWORD index, derived;
    } keys[] = {
        {0, k},  {1, ~(k | 0x01000000u)}, {2, k | 0x02000000u},     {8, k | 0x80000000u},
        {9, ~k}, {32, k | 0x800000u},     {33, ~(k | 0x01000000u)},
    };
    for (const auto& c : keys) EXPECT_EQ(records_.DeriveKey(k, c.index), c.derived) << c.index;
    // The number is padded to at least two digits and is not cut when it is longer.
    EXPECT_STREQ(records_.FormatExpansionName(3).GetString(), "Exp03");
    EXPECT_STREQ(records_.FormatExpansionName(123).GetString(), "Exp123");

    // An expansion value is stored as four raw bytes, lowest first, under a key derived from its
    // index. Index 2 is even, so this key is not inverted.
    const DWORD stored = Swap(4005006) ^ records_.DeriveKey(kKey, 2);
    const BYTE bytes[8] = {static_cast<BYTE>(stored),
                           static_cast<BYTE>(stored >> 8),
                           static_cast<BYTE>(stored >> 16),
                           static_cast<BYTE>(stored >> 24),
                           1,
                           2,
                           3,
                           4};
    // Just the first four bytes are written; the filler behind them must not matter.
    WriteProfileBinaryA("Exp02", "PL", bytes, 4);
    WriteProfileBinaryA("Exp03", "PL", bytes, 3);  // shorter than a value
    int flag = 7;
    EXPECT_EQ(records_.ReadExpansion(2, kKey, flag, TRUE), 4005006u);
    // For the profile the flag is 1 when a value was read and 0 when it is too short or missing.
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(records_.ReadExpansion(3, kKey, flag, TRUE), 0u);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(records_.ReadExpansion(4, kKey, flag, TRUE), 0u);
    EXPECT_EQ(flag, 0);
    flag = 7;
    EXPECT_EQ(records_.ReadExpansion(2, kKey, flag, FALSE), 0u);
    EXPECT_EQ(flag, 0);
}

TEST_F(VersionRecords, SingleNumbers)
{
    ASSERT_EQ(records_.WriteFileNumber(profile_.c_str(), kKey, 0x01020304), 1);
    std::vector<DWORD> numbers;
    // This must stop the test on failure, because the next line reads numbers[0].
    ASSERT_TRUE(CMMORPGBaseVersionInfo::DecodeNumbers(StoredText(profile_).c_str(), kKey, 1, numbers));
    EXPECT_EQ(Swap(numbers[0] ^ kKey), 0x01020304u);

    // The number reader takes [Main] "PL" as an integer.
    StoreText("305419896");
    DWORD value = 9;
    EXPECT_EQ(records_.ReadFileNumber(profile_.c_str(), kKey, value), 1);
    // 305419896 is 0x12345678. XORed with the key 0x7A635 it gives 0x1233F04D, and with its bytes
    // reversed 0x4DF03312.
    EXPECT_EQ(value, Swap(kKey ^ 305419896u));
    EXPECT_EQ(records_.ReadFileNumber(nullptr, kKey, value), 0);
    EXPECT_EQ(value, 0u);
}

namespace {

class VersionRegistry : public VersionRecords {
protected:
    void SetUp() override
    {
        // The base part runs first here and last in TearDown, so the registry key is closed while
        // the rest of the fixture is still in place.
        VersionRecords::SetUp();
        app_.SetRegistryKey("VESK");
        key_ = GetAppRegistryKey();
        ASSERT_NE(key_, nullptr);
    }
    void TearDown() override
    {
        RegCloseKey(key_);
        VersionRecords::TearDown();
    }
    std::string KeyText() const
    {
        char text[4096] = {};
        // One byte is held back from the size, so the zeroed buffer stays terminated even if the
        // stored text has no final zero.
        DWORD type = 0, size = sizeof text - 1;
        if (RegQueryValueExA(key_, "PL", nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
            type != REG_SZ)
            return "<none>";
        return text;
    }
    // Opens the subkey or creates it if it is missing. The caller owns the handle and has to close
    // it.
    HKEY Subkey(const char* name)
    {
        HKEY sub = nullptr;
        EXPECT_EQ(RegCreateKeyExA(key_, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_SUCCESS);
        return sub;
    }

    CWinApp app_{"RyOnline"};
    HKEY key_ = nullptr;
};

}  // namespace

TEST_F(VersionRegistry, PairInTheApplicationKey)
{
    HKEY check = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\VESK\\RyOnline", 0, KEY_READ, &check), ERROR_SUCCESS);
    RegCloseKey(check);

    ASSERT_EQ(records_.WritePairToKey(key_, kKey, 7008009, 7009000), 1);
    const std::string first = KeyText();
    // One step of the clock is enough to change the stored text.
    clock_.Advance(1);
    ASSERT_EQ(records_.WritePairToKey(key_, kKey, 7008009, 7009000), 1);
    EXPECT_NE(KeyText(), first);

    DWORD a = 0, b = 0;
    EXPECT_EQ(records_.ReadPair(kKey, a, b, FALSE), 1);
    EXPECT_EQ(a, 7008009u);
    EXPECT_EQ(b, 7009000u);
    int failed = 1;
    EXPECT_EQ(records_.ReadFirst(kKey, failed, FALSE), 7008009u);
    EXPECT_EQ(failed, 0);

    // "PL" of another type is not a pair.
    const BYTE raw[4] = {1, 2, 3, 4};
    // Overwrites the stored pair with a binary value of the same name, so the type alone must make
    // the read fail.
    ASSERT_EQ(RegSetValueExA(key_, "PL", 0, REG_BINARY, raw, 4), ERROR_SUCCESS);
    EXPECT_EQ(records_.ReadPairFromKey(key_, kKey, a, b), 0);
    EXPECT_EQ(a, 0u);

    // Without a registry key the application has no key to open.
    app_.SetRegistryKey(nullptr);
    EXPECT_EQ(GetAppRegistryKey(), nullptr);
    EXPECT_EQ(records_.ReadPair(kKey, a, b, FALSE), 0);
}

TEST_F(VersionRegistry, ExpansionValuesAndNumbers)
{
    const DWORD stored = Swap(8001002) ^ records_.DeriveKey(kKey, 1);
    // The zeros at the end let one array serve as both the valid 4-byte value and the 8-byte value
    // that must be refused.
    const BYTE four[8] = {static_cast<BYTE>(stored),
                          static_cast<BYTE>(stored >> 8),
                          static_cast<BYTE>(stored >> 16),
                          static_cast<BYTE>(stored >> 24),
                          0,
                          0,
                          0,
                          0};
    HKEY exp1 = Subkey("Exp01");
    HKEY exp2 = Subkey("Exp02");
    ASSERT_EQ(RegSetValueExA(exp1, "PL", 0, REG_BINARY, four, 4), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(exp2, "PL", 0, REG_BINARY, four, 8), ERROR_SUCCESS);  // 8 bytes: not a value

    // The registry's flag says that the subkey opened but its value did not read.
    const struct {
        // The flag works differently from the profile's: it is 0 for a good value and also for a
        // missing subkey such as Exp03. Flag 0 with value 0 therefore does not prove that anything
        // was read.
        DWORD index, value;
        int flag;
    } cases[] = {{1, 8001002, 0}, {2, 0, 1}, {3, 0, 0}};
    for (const auto& c : cases) {
        int flag = 7;
        EXPECT_EQ(records_.ReadExpansion(c.index, kKey, flag, FALSE), c.value) << c.index;
        EXPECT_EQ(flag, c.flag) << c.index;
    }

    DWORD value = 9;
    // The 8 binary bytes left from above are no number either, and the output is cleared from 9 to
    // 0.
    EXPECT_EQ(records_.ReadKeyNumber(exp2, kKey, value), 0);
    EXPECT_EQ(value, 0u);
    ASSERT_EQ(records_.WriteKeyNumber(exp2, kKey, 0x0A0B0C0D), 1);
    EXPECT_EQ(records_.ReadKeyNumber(exp2, kKey, value), 0);  // now a REG_SZ text
    RegCloseKey(exp1);
    RegCloseKey(exp2);
}
