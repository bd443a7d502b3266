// The game core's requests through the game socket on loopback: the own
// character's detail requests, the outline requests carrying the cached
// outline, the field object detail and the player's option record.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "data/datacontext.h"
#include "data/gamecore.h"
#include "net/protocol/characache.h"
#include "net/protocol/detailrequests.h"
#include "protocol_fixture.h"

using testsupport::Hex;
using testsupport::ToHex;

namespace {

// Drives requests from the game core, the client flags and the socket itself, and compares the raw
// bytes that arrive at a loopback server. The fixture binds core, character cache and request
// object to one socket; a test changes the core or the flags and reads the outcome through
// Delivered. Connect has to come before a send that is meant to arrive, and the refusal test
// leaves it out on purpose. The last test links a second core to the same socket and cache, and
// unhooks it again at its end.
class NullSink : public ISocketNotifySink {
public:
    int events = 0;
    void OnSocketNotify(const SGameNotice&) override { ++events; }
};

class CoreRequestsTest : public prototest::LoopbackFixture {
protected:
    CDataContext context;
    CGameCore core;
    NullSink sink;
    CRyCharaCache caches;
    // Bound to the socket of the base fixture, which is constructed before these members.
    CSocketCoreRequests requests{sock};

    void SetUp() override
    {
        LoopbackFixture::SetUp();
        sock.SetNotifySink(&sink);
        sock.SetCharaCache(&caches);
        sock.SetRequestSerial(0x1233);
        // This registration is what turns core and flag actions into messages on sock; the tests
        // rarely call requests directly.
        requests.Register(core, context.GetClientFlags());
    }
    void Connect()
    {
        LoopbackFixture::Connect("", [&] { return sink.events > 0; });
    }
    // Flushes and waits for count messages at the server; their hex, with
    // the 16-bit request serial blanked out as "SS SS".
    std::vector<std::string> Delivered(std::size_t count)
    {
        std::vector<std::string> out;
        EXPECT_TRUE(sock.Flush());
        // Waits for at least count messages but returns all that have arrived, so a surplus one
        // breaks the caller's comparison. On a timeout the shorter list is still returned and
        // shows what is absent.
        EXPECT_TRUE(PollUntil([&] { return server.Messages().size() >= count; }));
        for (auto m : server.Messages()) {
            std::string hex = ToHex(m);
            // Each byte takes two digits and a space, so the serial in bytes 2 and 3 starts at
            // character 6 and spans 5. Four bytes make 11 characters; a shorter message such as
            // "0A 0B 03" stays as it is.
            if (hex.size() >= 11) hex.replace(6, 5, "SS SS");
            out.push_back(hex);
        }
        return out;
    }
};

TEST_F(CoreRequestsTest, OwnCharacterDetailsGoOutAtOnce)
{
    Connect();
    SOutlineRecord outline;
    outline.byKind = 2;
    outline.byLength = 1;
    outline.data[0] = 0x55;
    caches.Store(CRyCharaCache::CACHE_CHARA, 0x0102, outline);
    WORD check = 0;
    ASSERT_TRUE(caches.Find(CRyCharaCache::CACHE_CHARA, 0x0102, &check, nullptr));

    // The id is set first, so that the character added next is recognised as the own one.
    core.GetMyCharacter()->SetId(0x0102);
    core.AddCharacter(0x0102);  // on land (no area)
    char checkHex[8];
    // The check goes out high byte first: 0x12AB would print as "12 AB". Message 2B then carries
    // the id, the outline's kind 02 and this check, not the outline data.
    std::snprintf(checkHex, sizeof checkHex, "%02X %02X", check >> 8, check & 0xFF);
    EXPECT_EQ(Delivered(4), (std::vector<std::string>{
                                "0A 29 SS SS 00 00 01 02",
                                "0A 2A SS SS 00 00 01 02",
                                "0A 2B SS SS 00 00 01 02 02 " + std::string(checkHex),
                                "0A 2D SS SS 00 00 01 02",
                            }));
    // One bit per requested kind, 1 << (15 + kind): kinds 1, 2, 3 and 5 give bits 16, 17, 18 and
    // 20. Equality also proves that no other state bit is set.
    EXPECT_EQ(core.GetMyCharacter()->GetStateFlags(), 0x10000u | 0x20000u | 0x40000u | 0x100000u);
}

TEST_F(CoreRequestsTest, SeaDetailsAndFieldObjects)
{
    Connect();
    // The subtype is 0x28 plus the kind, so 4 goes out as 2C and 6 as 2E.
    for (int kind : {4, 6}) EXPECT_TRUE(requests.SendCharaDetailRequest(kind, 9));  // nothing cached: id alone
    EXPECT_TRUE(requests.SendFieldObjectDetailRequest(0x0A0B));
    // Kind 7 is refused even though the socket is connected, and it must not add a fourth message.
    EXPECT_FALSE(requests.SendCharaDetailRequest(7, 9));
    const auto sent = Delivered(3);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], "0A 2C SS SS 00 00 00 09");
    EXPECT_EQ(sent[1], "0A 2E SS SS 00 00 00 09");
    // Only the message type and the presence of the id are pinned here; the other bytes of this
    // request are left open.
    EXPECT_EQ(sent[2].substr(0, 6), "0E 02 ");
    EXPECT_NE(sent[2].find("00 00 0A 0B"), std::string::npos);
}

TEST_F(CoreRequestsTest, OptionRecordGoesOutFromTheBlock)
{
    Connect();
    CClientFlags& flags = GetClientFlags();
    flags.SetFlags(0x0A0B0C0D);
    flags.SetSupplyAmount0(1);
    flags.SetSupplyAmount3(4);
    flags.SetChatColour(0, 0xFF102030);
    flags.SetChatColour(12, 0x80000001);
    flags.SetExtraValue(0, 0x3F800000);
    flags.SetExtraValue(3, 9);
    EXPECT_GT(flags.SendAllToServer(), 0);
    EXPECT_GT(flags.SendFlagsToServer(), 0);
    EXPECT_GT(flags.SendColoursToServer(), 0);
    std::string zeroColours;
    // Colours 0 and 12 are set, so the 11 between them stay zero and the block is 13 colours or 52
    // bytes long.
    for (int i = 0; i < 11; ++i) zeroColours += " 00 00 00 00";
    const std::string colours = "FF 10 20 30" + zeroColours + " 80 00 00 01";
    // The full record holds the flags, four supply amounts (1, 0, 0, 4), one zero byte, 13 colours
    // and four extra values, each number high byte first. 52 repeats only the flags and 53 only
    // the colours.
    EXPECT_EQ(Delivered(3),
              (std::vector<std::string>{
                  ToHex(Hex("0A 51 00 00 0A 0B 0C 0D 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 04 00 " + colours +
                            " 3F 80 00 00 00 00 00 00 00 00 00 00 00 00 00 09"))
                      .replace(6, 5, "SS SS"),
                  "0A 52 SS SS 0A 0B 0C 0D",
                  ToHex(Hex("0A 53 00 00 " + colours)).replace(6, 5, "SS SS"),
              }));
}

TEST_F(CoreRequestsTest, RefusedSendsLeaveTheDetailNeeded)
{
    // Not connected: the socket refuses, and the character asks again later.
    core.GetMyCharacter()->SetId(5);
    core.AddCharacter(5);
    const DWORD needed =
        CharaDetailNeededBit(1) | CharaDetailNeededBit(2) | CharaDetailNeededBit(3) | CharaDetailNeededBit(5);
    // A refused send must leave exactly the needed bits, or the details would not be asked for
    // again.
    EXPECT_EQ(core.GetMyCharacter()->GetStateFlags(), needed);
    core.FindOrCreateFieldObject(3)->SetFlags(FIELDOBJ_ACTIVE);
    core.RequestPendingDetails(100);
    // The flags are unchanged after the refused request, so the object still counts as pending.
    EXPECT_EQ(core.FindFieldObject(3)->GetFlags(), FIELDOBJ_ACTIVE);
    EXPECT_EQ(GetClientFlags().SendAllToServer(), 0);
}

// Stands in for the own character: it records each mode it is asked about and answers with values
// the test can switch.
struct ModeCharacter : CCoreCharacter {
    BOOL AcceptMode(int mode) override
    {
        asked.push_back(mode);
        return accept;
    }
    BOOL IsModeThreeSentAsFive() const override { return threeIsFive; }
    std::vector<int> asked;
    BOOL accept = TRUE, threeIsFive = TRUE;
};

TEST_F(CoreRequestsTest, TheSocketAsksTheGameCoreForTheOwnCharacterAndOutlineCopies)
{
    auto* own = new ModeCharacter;
    CGameCore linked(own);
    // Makes the core the socket's character host and the cache's outline source, the two hooks
    // cleared at the end of the test.
    CGameCoreSocketLink link(linked, sock, &caches);
    Connect();

    // No own character id yet: the mode goes out as given.
    EXPECT_EQ(sock.SendCharaMode(3, TRUE), 1);
    own->SetId(44);
    EXPECT_EQ(sock.SendCharaMode(3, TRUE), 1);
    own->accept = FALSE;
    EXPECT_EQ(sock.SendCharaMode(4, TRUE), 0);
    // The first call is absent because no own id was set then. Mode 4 was asked about but refused,
    // so it returned 0 and sent nothing; the accepted 3 went out as 05 because threeIsFive is set.
    EXPECT_EQ(own->asked, (std::vector<int>{3, 4}));
    EXPECT_EQ(Delivered(2), (std::vector<std::string>{"0A 0B 03", "0A 0B 05"}));

    // The caches fall back to the copies the characters keep.
    CCoreCharacter* other = linked.FindOrCreateCharacter(9);
    other->m_outline[CHARA_OUTLINE_SHIP].byKind = 1;
    other->m_outline[CHARA_OUTLINE_SHIP].byLength = 2;
    other->m_outline[CHARA_OUTLINE_SHIP].data[1] = 0x77;
    other->m_bOutlineHeld[CHARA_OUTLINE_SHIP] = TRUE;
    SOutlineRecord record;
    ASSERT_TRUE(caches.FindForCharacter(CRyCharaCache::CACHE_SHIP, 9, record));
    EXPECT_EQ(record.byKind, 1);
    EXPECT_EQ(record.byLength, 2);
    EXPECT_EQ(record.data[1], 0x77);
    // Character 9 exists but holds no outline of this kind, so the held flag decides, not the mere
    // presence of the character.
    EXPECT_FALSE(caches.FindForCharacter(CRyCharaCache::CACHE_CHARA, 9, record));
    EXPECT_FALSE(caches.FindForCharacter(CRyCharaCache::CACHE_SHIP, 10, record));
    EXPECT_TRUE(caches.HasCharacter(9));
    EXPECT_FALSE(caches.HasCharacter(10));
    own->m_bOutlineHeld[CHARA_OUTLINE_CHARA] = TRUE;
    own->m_outline[CHARA_OUTLINE_CHARA].byKind = 2;
    // The own character, before it is in sight.
    ASSERT_TRUE(caches.FindForCharacter(CRyCharaCache::CACHE_CHARA, 44, record));
    EXPECT_EQ(record.byKind, 2);
    // The socket and the cache belong to the fixture and outlive the local core and link, so their
    // pointers back are cleared while those locals still exist.
    sock.SetCharaHost(nullptr);
    caches.SetOutlineSource(nullptr);
}

}  // namespace
