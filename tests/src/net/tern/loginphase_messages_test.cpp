// Login-phase messages: the decoders of the server's messages 30 to 37, the
// requests 20 and 21, and the road over loopback to a plain login server.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "net/tern/gamebasesocket.h"
#include "net/tern/loginphase.h"
#include "net/tern/tern_log.h"
#include "net/tern/tern_marshal.h"
#include "net/tern/tern_tcp.h"
#include "test_support.h"

using testsupport::Bytes;

namespace {

// Builds a message field by field with the marshalling writers.
struct Msg {
    // The record as it would arrive: the category byte first, then the fields in the order they
    // were added. The record's own length is not part of it.
    Bytes b;
    explicit Msg(int category) { b.push_back(std::uint8_t(category)); }
    Msg& u8(int v)
    {
        return put([&](void* p, int n) { return tern_push_u8(p, 0, n, v); }, 1);
    }
    Msg& u16(int v)
    {
        // Only the low 16 bits are written, high byte first, so 0xFFFE stands for -2 once the
        // decoder reads it as signed.
        return put([&](void* p, int n) { return tern_push_u16(p, 0, n, v); }, 2);
    }
    Msg& u32(std::uint32_t v)
    {
        return put([&](void* p, int n) { return tern_push_u32(p, 0, n, v); }, 4);
    }
    Msg& str(const std::string& s)
    {
        // The count in front of the text takes at most 9 bytes, so this is enough room for a
        // string of any size. Only the n bytes really written are appended.
        std::vector<std::uint8_t> tmp(s.size() + 9);
        const int n = tern_push_bytes(tmp.data(), 0, int(tmp.size()), s.data(), int(s.size()));
        b.insert(b.end(), tmp.begin(), tmp.begin() + n);
        return *this;
    }
    // Runs one fixed-width writer at position 0 of a scratch buffer whose limit is exactly the
    // field's size. The writer returns the position after the field, so anything other than size
    // means it failed or wrote a different width. Returning *this lets the fields be chained.
    template <class F>
    Msg& put(F f, int size)
    {
        std::uint8_t tmp[8];
        EXPECT_EQ(f(tmp, size), size);
        b.insert(b.end(), tmp, tmp + size);
        return *this;
    }
};

// What one notification carried, copied while the object lived.
struct Seen {
    // The -1 defaults cannot be mistaken for a delivered event, because event 0 is a real one: the
    // loopback fixture waits for it.
    int event = -1, category = -1, result = 0;
    bool hasObject = false;
    CWorldInfo world;
    int worldValue = 0;
    DWORD key1 = 0, key2 = 0;
    int chunkCount = 0, chunkNumber = 0;
    Bytes data;
    std::string text;
    int siteCount = 0;
    std::vector<CWorldSiteInfo> sites;
};

// Records each notification instead of acting on it. Tests feed it either directly through Decode
// or over a real connection, and then look at seen.
class LoginSocket : public CVESKOnlineGameBaseSocket {
public:
    std::vector<Seen> seen;

    // The object arrives as an untyped pointer, so the category alone decides which type it is
    // cast to. Everything is copied into Seen here because the tests look at it only after the
    // call has returned.
    void Notify(int nEvent, int nCategory, int, int nResult, const CNoticeObject& noticeObject) override
    {
        [[maybe_unused]] void* pObject = noticeObject.GetAddress();
        Seen s;
        s.event = nEvent;
        s.category = nCategory;
        s.result = nResult;
        s.hasObject = pObject != nullptr;
        // Connection events come through the same method, and their object, if there is one, is
        // not a login object. Both the event and the pointer are therefore checked before any
        // cast.
        if (nEvent == EVENT_LOGIN_MESSAGE && pObject) {
            if (nCategory == 30 || nCategory == 31) {
                auto* o = static_cast<CWorldNotifyObj*>(pObject);
                s.world = o->m_info;
                s.worldValue = o->m_nValue;
            } else if (nCategory == 34) {
                auto* o = static_cast<CVersionNotifyObj*>(pObject);
                s.key1 = o->m_dwKey1;
                s.key2 = o->m_dwKey2;
                s.chunkCount = o->m_nChunkCount;
                s.chunkNumber = o->m_nChunkNumber;
                for (INT_PTR i = 0; i < o->m_data.GetSize(); ++i) s.data.push_back(o->m_data[i]);
                s.text = o->m_strText.GetString();
            } else if (nCategory == 37) {
                auto* o = static_cast<CWorldSiteListNotifyObj*>(pObject);
                s.siteCount = o->m_nCount;
                for (INT_PTR i = 0; i < o->m_sites.GetSize(); ++i) s.sites.push_back(o->m_sites[i]);
            }
        }
        seen.push_back(s);
    }
    // Hands the record straight to the decoder without a connection. The result is 0 when the
    // message was accepted and negative when it was refused.
    int Decode(const Bytes& m) { return OnLoginMessage(m.data(), int(m.size())); }
};

// Builds message 30. The values are picked to show sign handling: 0xFFFE must decode to -2, 0x81
// to -127 and 0x8000 to -32768.
Msg WorldEntry(int id, const std::string& name, bool withGroup, int group = 0)
{
    Msg m(30);
    m.u16(id).u16(0xFFFE).u32(77).str(name).u8(9).str("10.0.0.5").u16(7000).u8(0x81).u16(0x8000).str("xyz");
    // The group byte is the last field and may be absent; the decoder can tell only from whether
    // the record has a byte left.
    if (withGroup) m.u8(group);
    return m;
}

// Builds message 37 with a stated count that need not match the number of entries that follow, so
// that a count which promises too much can be tested. Each entry's numbers are offset by its
// index, which shows up swapped or repeated entries.
Msg Sites(std::uint32_t count, int complete)
{
    Msg m(37);
    m.u32(count);
    for (int i = 0; i < complete; ++i)
        m.u32(100 + i).u32(200 + i).str("\xE6\xB5\xB7 site").str("addr").u8(0xF0).u32(300 + i).u32(0);
    return m;
}

TEST(LoginPhaseMessages, WorldEntryFieldsAndTheGroupDefault)
{
    struct Case {
        const char* what;
        int id;
        bool withGroup;
        int groupByte;
        DWORD group;
    };
    // Without a group byte the group is the bitwise complement of the signed id: 5 gives -6, and
    // 0xFFFF is first widened to -1, whose complement is 0. With the byte present its signed value
    // is taken, so 0xFE becomes -2, stored as a DWORD.
    const Case cases[] = {
        {"no group byte: complement of the id", 5, false, 0, DWORD(-6)},
        {"negative id sign-extends first", 0xFFFF, false, 0, 0u},
        {"group byte present", 5, true, 3, 3u},
        {"group byte sign-extends", 5, true, 0xFE, DWORD(-2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoginSocket sock;
        ASSERT_EQ(sock.Decode(WorldEntry(c.id, "Lisboa", c.withGroup, c.groupByte).b), 0);
        ASSERT_EQ(sock.seen.size(), 1u);
        const Seen& s = sock.seen[0];
        EXPECT_EQ(s.event, 6);
        EXPECT_EQ(s.category, 30);
        EXPECT_EQ(s.result, 0);
        EXPECT_EQ(s.world.m_nPresent, 1);
        // The id is compared as a signed 16-bit number, so the 0xFFFF case expects -1 and not
        // 65535.
        EXPECT_EQ(s.world.m_nWorldId, int(std::int16_t(c.id)));
        EXPECT_EQ(s.world.m_nValueB, -2);
        EXPECT_TRUE(s.world.m_strName == CString(u"Lisboa"));
        EXPECT_STREQ(s.world.m_strAddress.GetString(), "10.0.0.5");
        EXPECT_EQ(s.world.m_nPort, 7000);
        EXPECT_EQ(s.world.m_nKind, int(std::int8_t(0x81)));
        EXPECT_EQ(s.world.m_nLastValue, -32768);
        EXPECT_EQ(s.world.m_dwGroup, c.group);
    }
}

TEST(LoginPhaseMessages, NameCapacityAndUtf8)
{
    LoginSocket sock;
    EXPECT_EQ(sock.Decode(WorldEntry(1, std::string(63, 'n'), false).b), 0);
    // 64 bytes is one too many. The refused message must not notify, which is why seen still holds
    // a single entry below.
    EXPECT_EQ(sock.Decode(WorldEntry(1, std::string(64, 'n'), false).b), TERN_ERR_NOROOM);
    ASSERT_EQ(sock.seen.size(), 1u);
    EXPECT_EQ(sock.seen[0].world.m_strName.GetLength(), 63);

    // UTF-8 names become wide text.
    sock.seen.clear();
    // The three bytes are one character in UTF-8, so the wide name must hold that character and
    // not three.
    ASSERT_EQ(sock.Decode(WorldEntry(1, "\xE6\xB5\xB7", false).b), 0);
    EXPECT_TRUE(sock.seen[0].world.m_strName == CString(u"\u6D77"));
}

TEST(LoginPhaseMessages, EveryCutOfAMessageIsRefusedAndDeliversNothing)
{
    const Bytes full34 = Msg(34).u32(1).u32(2).u32(0).u8(1).u8(1).str("abc").str("t").b;
    // The world entry is built without its group byte. With it, the cut just before that byte
    // would leave a complete message, and the loop would wrongly expect a refusal.
    for (const Bytes& full : {WorldEntry(3, "w", false).b, full34, Sites(1, 1).b, Msg(31).u16(4).b}) {
        // Cuts begin at 1, so the category byte is always there and the decoder is chosen
        // correctly; the empty record is covered by the next test. Message 32 has no body and so
        // offers nothing to cut.
        for (std::size_t cut = 1; cut < full.size(); ++cut) {
            // The world entry's optional group byte is its only optional tail.
            LoginSocket sock;
            const Bytes part(full.begin(), full.begin() + long(cut));
            EXPECT_LT(sock.Decode(part), 0) << "category " << int(full[0]) << " cut at " << cut;
            EXPECT_TRUE(sock.seen.empty());
        }
    }
}

TEST(LoginPhaseMessages, CountEndAndUnknownCategories)
{
    LoginSocket sock;
    // 0xFFF0 is read as a signed 16-bit value, -16. Message 31 carries only this number, so the
    // world part of its object stays marked as not present.
    EXPECT_EQ(sock.Decode(Msg(31).u16(0xFFF0).b), 0);
    EXPECT_EQ(sock.Decode(Msg(32).b), 0);
    ASSERT_EQ(sock.seen.size(), 2u);
    EXPECT_EQ(sock.seen[0].worldValue, -16);
    EXPECT_EQ(sock.seen[0].world.m_nPresent, 0);
    EXPECT_EQ(sock.seen[1].category, 32);
    EXPECT_FALSE(sock.seen[1].hasObject);

    // 20 and 21 are requests that go to the server, so they are refused here like the numbers
    // without a decoder. The four extra bytes make sure the refusal comes from the category and
    // not from a short record.
    for (int category : {0, 20, 21, 29, 33, 35, 36, 38, 255}) EXPECT_EQ(sock.Decode(Msg(category).u32(0).b), -1);
    EXPECT_EQ(sock.Decode(Bytes{}), -1);
    // Still the two notifications from above: none of the refused records was delivered.
    EXPECT_EQ(sock.seen.size(), 2u);
}

TEST(LoginPhaseMessages, VersionNoticeCarriesStatusDataAndText)
{
    LoginSocket sock;
    // The third number is not kept in the object; it becomes the result of the notification, as a
    // signed value. The last of the two single bytes is signed too, so 0xFF arrives as -1. The
    // text has 255 characters, the longest that is accepted.
    ASSERT_EQ(sock.Decode(Msg(34)
                              .u32(0x11223344)
                              .u32(10000)
                              .u32(DWORD(-100))
                              .u8(3)
                              .u8(0xFF)
                              .str("\x01\x02")
                              .str(std::string(255, 't'))
                              .b),
              0);
    const Seen& s = sock.seen.at(0);
    EXPECT_EQ(s.result, -100);
    EXPECT_EQ(s.key1, 0x11223344u);
    EXPECT_EQ(s.key2, 10000u);
    EXPECT_EQ(s.chunkCount, 3);
    EXPECT_EQ(s.chunkNumber, -1);
    EXPECT_EQ(s.data, (Bytes{1, 2}));
    EXPECT_EQ(s.text.size(), 255u);

    // A 256-byte text and an 8193-byte data block are too long.
    EXPECT_EQ(sock.Decode(Msg(34).u32(1).u32(2).u32(0).u8(1).u8(1).str("").str(std::string(256, 't')).b),
              TERN_ERR_NOROOM);
    EXPECT_EQ(sock.Decode(Msg(34).u32(1).u32(2).u32(0).u8(1).u8(1).str(std::string(8193, 'd')).str("").b),
              TERN_ERR_NOROOM);
    // 8192 bytes is the largest data block that passes, one less than the refused one above.
    // Together with the first message this makes two deliveries, so the refused pair left no
    // trace.
    EXPECT_EQ(sock.Decode(Msg(34).u32(1).u32(2).u32(0).u8(1).u8(1).str(std::string(8192, 'd')).str("").b), 0);
    EXPECT_EQ(sock.seen.size(), 2u);
    EXPECT_EQ(sock.seen[1].data.size(), 8192u);
}

TEST(LoginPhaseMessages, WorldSiteLists)
{
    struct Case {
        const char* what;
        std::uint32_t count;
        int complete;
        bool delivered;
        std::size_t sites;
    };
    // The count is read as signed, so 0xFFFFFFFF is -1 and gives an empty list like 0 does. A
    // count larger than the entries present fails as a whole: the entries already decoded are not
    // delivered.
    const Case cases[] = {
        {"two entries", 2, 2, true, 2},
        {"count 0 gives an empty list", 0, 0, true, 0},
        {"a negative count gives an empty list", 0xFFFFFFFF, 0, true, 0},
        {"count 2 with one entry fails", 2, 1, false, 0},
        {"a huge count stops at the record's end", 0x7FFFFFFF, 3, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoginSocket sock;
        const int result = sock.Decode(Sites(c.count, c.complete).b);
        if (!c.delivered) {
            EXPECT_EQ(result, TERN_ERR_NOROOM);  // the first field of the missing entry
            EXPECT_TRUE(sock.seen.empty());
            continue;
        }
        EXPECT_EQ(result, 0);
        ASSERT_EQ(sock.seen.size(), 1u);
        ASSERT_EQ(sock.seen[0].sites.size(), c.sites);
        for (std::size_t i = 0; i < c.sites; ++i) {
            // Entry i must carry 100 + i, 200 + i and 300 + i, so order and field positions are
            // checked together.
            const CWorldSiteInfo& site = sock.seen[0].sites[i];
            EXPECT_EQ(site.m_nFirst, int(100 + i));
            EXPECT_EQ(site.m_nSecond, int(200 + i));
            EXPECT_TRUE(site.m_strName == CString(u"\u6D77 site"));
            EXPECT_STREQ(site.m_strText.GetString(), "addr");
            EXPECT_EQ(site.m_nSmall, -16);
            EXPECT_EQ(site.m_nThird, int(300 + i));
            EXPECT_EQ(site.m_nReserved1, 0);
            EXPECT_EQ(site.m_nReserved2, 0);
        }
    }
}

TEST(LoginPhaseMessages, WorldFromAConfiguredServer)
{
    // A server from the configuration has no message behind it, so the name is composed from
    // address and port, the id is 0, and the third argument is stored as the group.
    const CWorldInfo w = CWorldInfo::FromServerEntry("127.0.0.1", 9071, 42);
    EXPECT_EQ(w.m_nPresent, 1);
    EXPECT_EQ(w.m_nWorldId, 0);
    EXPECT_TRUE(w.m_strName == CString(u"127.0.0.1:9071"));
    EXPECT_STREQ(w.m_strAddress.GetString(), "127.0.0.1");
    EXPECT_EQ(w.m_nPort, 9071);
    EXPECT_EQ(w.m_dwGroup, 42u);
    EXPECT_EQ(w.m_nKind, 8);
    EXPECT_EQ(w.m_nLastValue, 0);
}

// ---- over loopback ------------------------------------------------------------

struct PlainServer {
    // Filled in by the accept callback and used by Push: a write names its target by the
    // connection together with its serial.
    tern_conn* conn = nullptr;
    int serial = 0;
    std::vector<Bytes> records;
};
// Global because the library takes plain function pointers, which cannot carry a reference to the
// fixture. SetUp resets it, so nothing from an earlier test remains.
PlainServer g_login;

int LoginAccept(tern_conn* conn, int serial)
{
    g_login.conn = conn;
    g_login.serial = serial;
    return 0;
}
int LoginRecv(tern_conn*, int, unsigned char* record, int length)
{
    // The bytes are copied so that the record can be compared long after the callback has
    // returned.
    g_login.records.emplace_back(record, record + length);
    return 0;
}

class LoginPhaseLoopback : public testing::Test {
protected:
    // Declared before the socket, so it is constructed first and destroyed last, and the socket
    // never outlives the clock.
    testsupport::FakeClock clock{0x00500000};
    LoginSocket sock;
    tern_tcpcontext* server = nullptr;

    void SetUp() override
    {
        g_login = PlainServer{};
        // An empty sink swallows the library's messages during the test; TearDown puts the default
        // back.
        tern_set_log_sink([](void*, const char*, int) {}, nullptr);
        ASSERT_EQ(tern_initialize(nullptr), 0);
        ASSERT_TRUE(sock.Init());
        // Port 0 lets the system pick a free port, so tests cannot collide on a fixed one. The
        // chosen port is asked for again when the client connects.
        server = tern_tcpcontext_create(1, "127.0.0.1", 0, 4, 0x9000, 0x9000, 600, 0, 0, 0, 0, 0);
        ASSERT_NE(server, nullptr);
        // The parser and both callbacks are in place before the client connects, so neither the
        // accept nor the first record can be missed.
        tern_tcpcontext_set_conn_parser(server, tern_framing_parser(0), &LoginRecv);
        tern_tcpcontext_set_conn_acceptwatcher(server, &LoginAccept, nullptr, 999999999);
        ASSERT_EQ(sock.Connect("127.0.0.1", tern_tcpcontext_get_local_port(server), 1), 0);
        // Both ends have to be ready: the client has reported its event, and the server has stored
        // the connection that Push needs. Waiting for only one of them would leave a race.
        ASSERT_TRUE(PollUntil([&] { return !sock.seen.empty() && g_login.conn; }));
        ASSERT_EQ(sock.seen[0].event, 0);
        // The connect event is dropped, so in each test seen[0] is the first thing that test
        // caused.
        sock.seen.clear();
    }
    void TearDown() override
    {
        // The socket is shut down while the empty sink is still installed, so messages from
        // closing are swallowed as well.
        sock.Shutdown();
        tern_set_log_sink(nullptr, nullptr);
    }
    template <class F>
    bool PollUntil(F done)
    {
        // At most 2000 rounds with a sleep of one millisecond each, so a condition that never
        // comes true fails after a few seconds instead of hanging. The condition is tested before
        // each round and once more after the last.
        for (int i = 0; i < 2000; ++i) {
            if (done()) return true;
            sock.Poll(1);
            usleep(1000);
        }
        return done();
    }
    void Push(const Bytes& m)
    {
        // A failed assertion here leaves only Push, not the test that called it; the test then
        // goes on to its own wait.
        ASSERT_GE(tern_conn_write_type0(g_login.conn, g_login.serial, m.data(), int(m.size())), 0);
    }
};

TEST_F(LoginPhaseLoopback, RequestsGoOutAsTheirOwnRecords)
{
    // A second argument of 0 is left out of the record, which is then 5 bytes long instead of 9;
    // compare records 0 and 1 below.
    EXPECT_EQ(sock.SendWorldRequest(5, 0), 1);
    EXPECT_EQ(sock.SendWorldRequest(5, 7), 1);
    CCheckVerInfoArray list;
    EXPECT_EQ(sock.SendVersionCheck(9, list), 0);  // nothing for an empty list
    // 42 entries are the most that one request takes: 1 + 4 + 42 * 12 = 509 bytes. One more would
    // need 521.
    for (DWORD i = 0; i < 42; ++i) list.Add(CCheckVerInfo{10000 + i, 1002003});
    EXPECT_EQ(sock.SendVersionCheck(9, list), 1);
    list.Add(CCheckVerInfo{1, 2});
    EXPECT_EQ(sock.SendVersionCheck(9, list), 0);  // 43 entries do not fit
    EXPECT_EQ(sock.SendVersionCheck(9, 10000, 77), 1);

    ASSERT_TRUE(PollUntil([&] { return g_login.records.size() >= 4; }));
    // Twenty more rounds give a record that should not exist time to arrive. Without them the
    // count of exactly 4 could pass too early, before a wrongly sent request came in.
    for (int i = 0; i < 20; ++i) {
        sock.Poll(1);
        usleep(1000);
    }
    ASSERT_EQ(g_login.records.size(), 4u);
    EXPECT_EQ(g_login.records[0], testsupport::Hex("14 00000005"));
    EXPECT_EQ(g_login.records[1], testsupport::Hex("14 00000005 00000007"));
    EXPECT_EQ(g_login.records[2].size(), 1u + 4 + 42 * 12);
    // The first 17 bytes are the category, the count 0x2A = 42, and the first entry: the shared
    // number 9, then 0x2710 = 10000 and 0xF4A13 = 1002003. The shared number is repeated in every
    // entry, which makes each one 12 bytes.
    EXPECT_EQ(Bytes(g_login.records[2].begin(), g_login.records[2].begin() + 17),
              testsupport::Hex("15 0000002A 00000009 00002710 000F4A13"));
    // The form for a single pair sends the same layout with a count of 1; 0x4D is 77.
    EXPECT_EQ(g_login.records[3], testsupport::Hex("15 00000001 00000009 00002710 0000004D"));
}

TEST_F(LoginPhaseLoopback, AWorldEntryArrivesAndABadNameClosesTheConnection)
{
    Push(WorldEntry(2, "Sevilla", false).b);
    ASSERT_TRUE(PollUntil([&] { return !sock.seen.empty(); }));
    EXPECT_EQ(sock.seen[0].category, 30);
    // No group byte was sent, so the group is the complement of 2, which is -3.
    EXPECT_EQ(sock.seen[0].world.m_dwGroup, DWORD(-3));

    // The same 64-byte name that Decode refuses with an error. Over a connection the refusal has a
    // further effect, checked below.
    Push(WorldEntry(2, std::string(64, 'n'), false).b);
    ASSERT_TRUE(PollUntil([&] { return sock.seen.size() >= 2; }));
    // The refused record ends the connection with the protocol close code.
    EXPECT_EQ(sock.seen[1].event, 2);
    EXPECT_EQ(sock.seen[1].result, 0x30004);
    // With the connection gone a request reports 0, meaning nothing was sent.
    EXPECT_EQ(sock.SendWorldRequest(1, 0), 0);
}

}  // namespace
