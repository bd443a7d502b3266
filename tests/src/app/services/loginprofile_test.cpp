/*
 * Checks how the login profile keeps three ids in a profile file and a name and password in
 * memory. The ids are written as one enciphered text of 24 hex digits, which the fixture can store
 * and read without the class, so malformed texts can be tried as well. Each test has its own
 * profile file in a temporary folder. The name and password are read back through getters that
 * undo the enciphering.
 */
#include "app/services/loginprofile.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "common/makerlib.h"
#include "win32/profile.h"

namespace {

class LoginProfile : public ::testing::Test {
protected:
    static void StorePlain(const std::string& plain)
    {
        // This uses the same key and entry as the class but skips its formatting, so a text that
        // deciphers well can still have a wrong length or wrong digits.
        WriteProfileStringA("login", "prof", maker::Encipher(plain, CLoginProfile::kProfileKey).c_str());
    }
    static std::string StoredPlain()
    {
        std::string plain;
        if (!maker::Decipher(GetProfileStringA("login", "prof", ""), CLoginProfile::kProfileKey, plain))
            return "<not enciphered>";
        return plain;
    }

    // The folder must be declared before the backend change: members are built in this order, and
    // the change takes its path from the folder.
    testsupport::TempDir dir_;
    platform::ScopedBackendChange profile_{
        [this](platform::Backend& b) { b.profileFile = (dir_ / "RyOnline.ini").string(); }};
};

}  // namespace

TEST_F(LoginProfile, SavesAndLoadsTheThreeIds)
{
    CLoginProfile saved;
    EXPECT_EQ(saved.m_dwWorld, 0xFFFFFFFFu);  // after construction
    saved.m_dwCharacter = 0x1A2B;
    saved.m_dwWorld = 3;
    saved.m_dwAccount = 7;
    saved.Save("login");
    // Eight upper-case digits each, in the order character, world, account.
    EXPECT_EQ(StoredPlain(), "00001A2B0000000300000007");

    CLoginProfile loaded;
    loaded.Load("login");
    EXPECT_EQ(loaded.m_dwCharacter, 0x1A2Bu);
    EXPECT_EQ(loaded.m_dwWorld, 3u);
    EXPECT_EQ(loaded.m_dwAccount, 7u);

    saved.m_dwCharacter = 0xFFFFFFFF;
    saved.m_dwAccount = 0xABCDEF01;
    saved.Save("login");
    loaded.Load("login");
    EXPECT_EQ(loaded.m_dwCharacter, 0xFFFFFFFFu);
    EXPECT_EQ(loaded.m_dwAccount, 0xABCDEF01u);
}

TEST_F(LoginProfile, StoredTextsThatDoNotParse)
{
    // The groups are parsed one by one, so a bad character zeroes its own group and the others
    // keep their values. A total length other than 24, or a text that is not enciphered, zeroes
    // all three.
    const struct {
        const char* name;
        std::string plain;
        bool enciphered;
        DWORD character, world, account;
    } cases[] = {
        {"lower case", "00001a2b00000003000000ff", true, 0x1A2B, 3, 0xFF},
        {"bad second group", "00001A2B0000000G00000007", true, 0x1A2B, 0, 7},
        {"blank in a group", "00001A2B 000000300000007", true, 0x1A2B, 0, 7},
        {"23 characters", "00001A2B000000030000007", true, 0, 0, 0},
        {"25 characters", "00001A2B00000003000000070", true, 0, 0, 0},
        {"not enciphered", "00001A2B0000000300000007", false, 0, 0, 0},
        {"empty", "", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        if (c.enciphered)
            StorePlain(c.plain);
        else
            WriteProfileStringA("login", "prof", c.plain.c_str());
        CLoginProfile p;
        // A name is set first so that the check below can show that Load clears it, even when the
        // stored text is refused.
        p.SetAccountName("someone");
        p.Load("login");
        EXPECT_EQ(p.m_dwCharacter, c.character) << c.name;
        EXPECT_EQ(p.m_dwWorld, c.world) << c.name;
        EXPECT_EQ(p.m_dwAccount, c.account) << c.name;
        EXPECT_TRUE(p.m_strAccountName.IsEmpty()) << c.name;
    }
    CLoginProfile none;
    none.Load("no such section");
    // A missing entry gives 0 and does not leave the 0xFFFFFFFF set by construction.
    EXPECT_EQ(none.m_dwWorld, 0u);
}

TEST_F(LoginProfile, HexGroups)
{
    // At most eight digits count, so nine digits give the value of the first eight. One bad
    // character makes the whole result 0: 12x4 does not give 0x12.
    const struct {
        const char* text;
        int length;
        DWORD value;
    } cases[] = {
        {"0000000A", 8, 10}, {"ffffffff", 8, 0xFFFFFFFF}, {"12", 2, 0x12}, {"123456789", 9, 0x12345678}, {"12x4", 4, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CLoginProfile::ParseHexGroup(c.text, c.length), c.value) << c.text;
}

TEST_F(LoginProfile, NameAndPasswordAreHeldEnciphered)
{
    CLoginProfile& p = GetLoginProfile();
    EXPECT_EQ(&p, &GetLoginProfile());
    p.SetAccountName("captain");
    p.SetPassword("s3cret!");
    EXPECT_FALSE(p.m_strPassword.IsEmpty());
    EXPECT_EQ(std::string(p.m_strPassword.GetString()).find("s3cret"), std::string::npos);
    EXPECT_STREQ(p.GetAccountName().GetString(), "captain");
    EXPECT_STREQ(p.GetPassword().GetString(), "s3cret!");
    // An empty password is held as an empty text and not as an enciphered one, so the field itself
    // can be tested for emptiness.
    p.SetPassword("");
    EXPECT_TRUE(p.m_strPassword.IsEmpty());
    EXPECT_TRUE(p.GetPassword().IsEmpty());
    p.SetAccountName(nullptr);
    EXPECT_TRUE(p.GetAccountName().IsEmpty());
}
