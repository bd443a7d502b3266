// The saved login site, id codes and the version update records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/base64.h"
#include "net/tern/loginsite.h"
#include "test_support.h"
#include "win32/profile.h"

namespace {

// Ids fall into ranges, and the first letter of the code shows the range. From 0x80000000 on, the
// low 16 bits are the four digits, the next 10 bits a pair of letters in base 26, and the bits
// above those one more letter. 0xE6A3270F gives 0x270F = 9999, 0x2A3 = 675 = 25 * 26 + 25 for ZZ,
// and 25 for another Z, hence SZZZ9999.
TEST(LoginPhaseIdCode, EncodeTable)
{
    struct Case {
        DWORD id;
        const char* code;  // null: -1
    };
    // In the J and Q ranges B stands for zero and C for one: 12345 splits into 1 and 2345, giving
    // BBC and 2345. The refused ids lie below, between or above the ranges, or hold a part that is
    // too large, such as 10000 for four digits or 676 for a letter pair.
    const Case cases[] = {
        {0x04000000, "BBBB8864"},
        {0x53FFFFFF, "WPLL6143"},
        {0x54000000, "JBBB0000"},
        {0x58000000 | 12345, "QBBC2345"},
        {0x80000000, "SAAA0000"},
        {0xE6A3270F, "SZZZ9999"},
        {0x03FFFFFF, nullptr},
        {0x7C000000, nullptr},
        {0x7FFFFFFF, nullptr},
        {0xE8000000, nullptr},
        {0x80002710, nullptr},  // low 16 bits 10000
        {0x82A40000, nullptr},  // letter pair value 676
        {0, nullptr},
    };
    for (const Case& c : cases) {
        // Starts with text in it, so the check for "" proves that a refused id empties the buffer.
        char out[9] = "garbage";
        const int result = EncodeIdCode(c.id, out);
        if (c.code) {
            EXPECT_EQ(result, 0) << std::hex << c.id;
            EXPECT_STREQ(out, c.code) << std::hex << c.id;
        } else {
            EXPECT_EQ(result, -1) << std::hex << c.id;
            EXPECT_STREQ(out, "") << std::hex << c.id;
        }
    }
}

TEST(LoginPhaseIdCode, DecodeTable)
{
    struct Case {
        const char* text;
        int result;
        DWORD id;
    };
    // Small letters are accepted. Whether A is allowed depends on the first letter: saaa0000 is
    // valid, while JAAA0000 and BABB0000 are not.
    const Case cases[] = {
        {"BBBB8864", 0, 0x04000000}, {"bbbb8864", 0, 0x04000000}, {"WPLL6143", 0, 0x53FFFFFF},
        {"jbbb0000", 0, 0x54000000}, {"SZZZ9999", 0, 0xE6A3270F}, {"saaa0000", 0, 0x80000000},
        {"BABB0000", -1, 0},  // A is not an alphabet letter
        {"BBBB886", -1, 0},          {"BBBB88640", -1, 0},        {"", -1, 0},
        {"1BBB0000", -1, 0},         {"BBBBX864", -1, 0},         {"S1AA0000", -1, 0},
        {"SA1A0000", -1, 0},         {"JAAA0000", -1, 0},
    };
    for (const Case& c : cases) {
        // A value no case expects, so the comparison with 0 shows that a refused code clears the
        // output too.
        DWORD id = 0xDEADBEEF;
        EXPECT_EQ(DecodeIdCode(c.text, &id), c.result) << c.text;
        EXPECT_EQ(id, c.id) << c.text;
    }
    EXPECT_EQ(DecodeIdCode(nullptr, nullptr), -1);
}

TEST(LoginPhaseIdCode, EveryFormRoundTrips)
{
    int checked = 0;
    // The step is 1000003, so the low digits change along with the high part. The walk visits
    // about 3800 ids over the whole span from the lowest to the highest range.
    for (unsigned long long id = 0x04000000; id <= 0xE7FFFFFF; id += 0x000F4243) {
        char code[9];
        // Ids without a code are skipped, not counted as errors, because the walk also crosses the
        // gaps between the ranges.
        if (EncodeIdCode(DWORD(id), code) != 0) continue;
        DWORD back = 0;
        ASSERT_EQ(DecodeIdCode(code, &back), 0) << code;
        ASSERT_EQ(back, DWORD(id)) << code;
        ++checked;
    }
    // Guards against a loop that skips nearly everything: if the encoder refused too much, the
    // checks above would pass without testing anything.
    EXPECT_GT(checked, 2000);
}

class LoginSiteTest : public testing::Test {
protected:
    testsupport::TempDir dir;
    // Read while the fixture is constructed, which is before SetUp switches to the temporary
    // profile, so TearDown can restore the real one.
    std::string oldProfile = platform::GetProfileFile();

    void SetUp() override { platform::SetProfileFile((dir / "client.ini").string()); }
    void TearDown() override { platform::SetProfileFile(oldProfile); }

    void Save(const std::string& text)
    {
        // Base64 turns 3 bytes into 4 characters, so twice the size plus 8 leaves enough room,
        // also for a very short text.
        std::vector<char> b64(text.size() * 2 + 8);
        const int n = Base64Encode(reinterpret_cast<const unsigned char*>(text.data()), int(text.size()), b64.data(),
                                   int(b64.size()));
        ASSERT_GE(n, 0);
        ASSERT_TRUE(WriteProfileStringA("Login", "Site", std::string(b64.data(), std::size_t(n)).c_str()));
    }
};

TEST_F(LoginSiteTest, SplitsAtTheLastColon)
{
    struct Case {
        const char* stored;  // null: no entry
        int result;
        const char* host;
        const char16_t* port;
    };
    // The result is 1 only when both host and port are non-empty. With a colon present both fields
    // are replaced, even by an empty part; without a colon, or without an entry, they keep what
    // they had. "h:1:2" gives host "h:1", since only the last colon separates.
    const Case cases[] = {
        {"login.example:9070", 1, "login.example", u"9070"},
        {"h:1:2", 1, "h:1", u"2"},
        {"host:", 0, "host", u""},
        {":7000", 0, "", u"7000"},
        {"hostonly", 0, "keep", u"keep"},
        {nullptr, 0, "keep", u"keep"},
        {"h:\xE4\xB8\x80", 1, "h", u"\u4E00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        // A null value removes the entry, so the case without one does not see what the previous
        // case saved.
        if (c.stored)
            Save(c.stored);
        else
            WriteProfileStringA("Login", "Site", nullptr);
        CLoginSite site;
        // Marks both fields, so it shows whether Load wrote to them.
        site.m_strHost = "keep";
        site.m_strPort = u"keep";
        EXPECT_EQ(site.Load(), c.result);
        EXPECT_STREQ(site.m_strHost.GetString(), c.host);
        EXPECT_TRUE(site.m_strPort == CString(c.port));
    }
}

TEST_F(LoginSiteTest, AnOverlongStoredTextIsRefused)
{
    // 1102 characters in all. The text has a valid shape, so only its length can be the reason for
    // the refusal.
    Save(std::string(1100, 'h') + ":1");
    CLoginSite site;
    EXPECT_EQ(site.Load(), 0);
    EXPECT_TRUE(site.m_strHost.IsEmpty());
}

TEST(LoginPhaseVersionUpdates, RecordBufferAndStates)
{
    CVersionUpdateInfo info(1, 2);
    EXPECT_EQ(info.Append("x", 1), 0);  // no block yet
    ASSERT_EQ(info.AllocateBuffer(1), 1);
    std::vector<char> big(1025, 'a');
    EXPECT_EQ(info.Append(big.data(), 1025), 0);
    EXPECT_EQ(info.GetStored(), 0);
    // An append is taken whole or not at all. After 1000 bytes another 25 would make 1025, one
    // over the block, and is refused without storing a part; 24 fills it exactly.
    EXPECT_EQ(info.Append(big.data(), 1000), 1);
    EXPECT_EQ(info.Append(big.data(), 25), 0);
    EXPECT_EQ(info.Append(big.data(), 24), 1);
    EXPECT_EQ(info.GetStored(), 1024);
    EXPECT_EQ(info.Append(nullptr, 0), 0);
    // A new block starts empty and zeroed.
    ASSERT_EQ(info.AllocateBuffer(2), 1);
    EXPECT_EQ(info.GetStored(), 0);
    EXPECT_EQ(info.GetData()[2047], 0);
    // The size comes from the server: the most a notice can announce is
    // allocated, anything beyond it (or below 0) refused.
    ASSERT_EQ(info.AllocateBuffer(VERSION_UPDATE_MAX_KILOBYTES), 1);
    EXPECT_EQ(info.GetData()[VERSION_UPDATE_MAX_KILOBYTES * 1024 - 1], 0);
    // A refused size also lets go of the block from before, so GetData returns null and not the
    // old data.
    for (int kilobytes : {VERSION_UPDATE_MAX_KILOBYTES + 1, 0x7FFFFFFF, -1}) {
        EXPECT_EQ(info.AllocateBuffer(kilobytes), 0) << kilobytes;
        EXPECT_EQ(info.GetData(), nullptr);
    }

    // Only 1 to 7 count as states; the values next to that range read back as 0.
    for (int s : {0, 8, -1}) {
        info.SetState(s);
        EXPECT_EQ(info.GetState(), 0);
    }
    info.SetState(7);
    EXPECT_EQ(info.GetState(), 7);
}

TEST(LoginPhaseVersionUpdates, ListBuildFindAndMaxState)
{
    CVersionUpdateInfoList list;
    // Starts at -1 to show that the call writes the count even when the list is empty.
    int pending = -1;
    EXPECT_EQ(list.GetMaxState(pending), 0);
    EXPECT_EQ(pending, 0);

    CCheckVerInfoArray entries;
    EXPECT_EQ(list.Build(7, entries), 0);
    entries.Add(CCheckVerInfo{10000, 1002003});
    entries.Add(CCheckVerInfo{10001, 5});
    ASSERT_EQ(list.Build(7, entries), 1);
    ASSERT_EQ(list.GetCount(), 2);
    CVersionUpdateInfo* a = list.Find(7, 10000);
    CVersionUpdateInfo* b = list.Find(7, 10001);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // A record is found by the number given to Build together with the entry's first number. The
    // entry's second number is not a key.
    EXPECT_EQ(list.Find(7, 1002003), nullptr);
    EXPECT_EQ(list.Find(8, 10000), nullptr);
    ASSERT_EQ(a->AllocateBuffer(1), 1);

    a->SetState(3);
    EXPECT_EQ(list.GetMaxState(pending), 3);
    // b has not been given a state yet, so it is the one pending. Once it has state 2 the count
    // drops to 0, while the maximum stays at a's 3.
    EXPECT_EQ(pending, 1);
    b->SetState(2);
    EXPECT_EQ(list.GetMaxState(pending), 3);
    EXPECT_EQ(pending, 0);

    // Rebuilding drops the old records.
    ASSERT_EQ(list.BuildOne(9, 10005), 1);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_NE(list.Find(9, 10005), nullptr);
    // The records that a and b pointed to are gone after the rebuild, so neither pointer may be
    // used from here on.
    EXPECT_EQ(list.Find(7, 10000), nullptr);
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
}

}  // namespace
