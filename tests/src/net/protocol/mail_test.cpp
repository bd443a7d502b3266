// Mail requests and answers (category 15), the land battle requests and
// their generic answers (18) and the signal (115).
#include "community_test_util.h"
#include "net/protocol/notify_mail.h"

using namespace communitytest;

namespace {

// Prints the serial and the signed result that the mail answers share, for example "s3 r-2".
std::string Res(const CResultNotifyObj* o)
{
    return "s" + std::to_string(o->GetSerial()) + " r" + std::to_string(o->GetResult());
}

// The leading word names the class, so an answer decoded into the wrong object fails even when its
// numbers agree. As in any such chain, a derived class must be tested before its base.
std::string DescribeMail(int, int, void* p)
{
    auto* o = static_cast<CObject*>(p);
    if (auto* x = dynamic_cast<CMailDataNotifyObj*>(o)) return "Data " + Res(x) + " " + std::to_string(x->GetValue());
    if (auto* x = dynamic_cast<CMailListNotifyObj*>(o)) {
        std::string s = "List " + Res(x);
        for (INT_PTR i = 0; i < x->GetMailIDArray().GetSize(); ++i) {
            const CMailID& m = x->GetMailIDArray()[i];
            // An entry prints as ID, value and flag. The flag byte 05 is expected as 1, and the
            // sent list 15/7, whose entries have no flag byte, is expected to show 0.
            s += " " + std::to_string(m.m_nMailID) + ":" + std::to_string(m.m_nValue) + ":" + std::to_string(m.m_bFlag);
        }
        return s;
    }
    if (auto* x = dynamic_cast<CMailHeaderNotifyObj*>(o)) {
        std::string s = "Headers " + Res(x);
        for (INT_PTR i = 0; i < x->GetHeaders().GetSize(); ++i) {
            const CMailHeader& h = x->GetHeaders()[i];
            s += " [" + std::to_string(h.m_nMailID) + " (";
            // Addressees are separated by commas inside the brackets. A received header has one,
            // as in "(7)", and a sent header has a counted list, as in "(7,8)" with an empty
            // sender before the bar.
            for (INT_PTR k = 0; k < h.m_arrCharaID.GetSize(); ++k)
                s += (k ? "," : "") + std::to_string(h.m_arrCharaID[k]);
            s += ") " + Narrow(h.m_strSender) + "|" + Narrow(h.m_strSubject) + "]";
        }
        return s;
    }
    if (auto* x = dynamic_cast<CMailBodyNotifyObj*>(o))
        return "Body " + Res(x) + " " + std::to_string(x->GetMailID()) + " " + Narrow(x->GetBody());
    return "?";
}

class MailTest : public SocketFixture {
protected:
    MailTest() : SocketFixture(DescribeMail) {}
};

// The first number of an event is 4 for result 1 and 5 for other results; the signal has no result
// and expects 4 with 0.
TEST_F(MailTest, AnswersDecodeIntoTheirObjects)
{
    // Negative results shorten the answer: 15/2 ends right after the result and gives an empty
    // list, while 15/9 still carries the mail ID but no text. Among the malformed rows, a count
    // above its limit returns -1 like an undefined subtype, whereas an overlong text or a cut
    // message returns -2. The subject row supplies all 37 bytes (0x25), so its length is what
    // fails.
    const prototest::HexCase cases[] = {
        {"15/1 value", "0F 01 00 03 00 01 00 00 00 2A", 0, {{4, 15, 1, 1, "Data s3 r1 42"}}},
        {"15/10 value, failed", "0F 0A 00 03 00 00 00 00 00 2A", 0, {{5, 15, 10, 0, "Data s3 r0 42"}}},
        {"15/2 list with flags",
         "0F 02 00 03 00 01 00 00 00 02 00 00 00 0A 00 00 00 01 00 00 00 00 0B 00 00 00 02 05",
         0,
         {{4, 15, 2, 1, "List s3 r1 10:1:0 11:2:1"}}},
        {"15/2 negative result: empty list", "0F 02 00 03 FF FE", 0, {{5, 15, 2, -2, "List s3 r-2"}}},
        {"15/7 sent list without flags",
         "0F 07 00 03 00 01 00 00 00 01 00 00 00 0A 00 00 00 01",
         0,
         {{4, 15, 7, 1, "List s3 r1 10:1:0"}}},
        {"15/5 headers",
         "0F 05 00 03 00 01 00 00 00 01 00 00 00 0A 00 00 00 07 01 41 02 68 69",
         0,
         {{4, 15, 5, 1, "Headers s3 r1 [10 (7) A|hi]"}}},
        {"15/8 sent headers",
         "0F 08 00 03 00 01 00 00 00 01 00 00 00 0A 00 00 00 63 02 00 00 00 07 00 00 00 08 01 53",
         0,
         {{4, 15, 8, 1, "Headers s3 r1 [10 (7,8) |S]"}}},
        {"15/6 body", "0F 06 00 03 00 01 00 00 00 0A 04 62 6F 64 79", 0, {{4, 15, 6, 1, "Body s3 r1 10 body"}}},
        {"15/6 empty body", "0F 06 00 03 00 01 00 00 00 0A 00", 0, {{4, 15, 6, 1, "Body s3 r1 10 "}}},
        {"15/9 negative: id only", "0F 09 00 03 80 00 00 00 00 0A", 0, {{5, 15, 9, -32768, "Body s3 r-32768 10 "}}},
        {"18/3 generic reply", "12 03 00 03 00 01", 0, {{4, 18, 3, 1, ""}}},
        {"18/5 generic reply failed", "12 05 00 03 00 02", 0, {{5, 18, 5, 2, ""}}},
        {"115/1 signal", "73 01", 0, {{4, 115, 1, 0, ""}}},
        // Malformed.
        {"15/11 undefined", "0F 0B 00 03 00 01", -1, {}},
        {"15/2 201 entries", "0F 02 00 03 00 01 00 00 00 C9", -1, {}},
        {"15/5 14 headers", "0F 05 00 03 00 01 00 00 00 0E", -1, {}},
        {"15/8 three headers", "0F 08 00 03 00 01 00 00 00 03", -1, {}},
        {"15/5 subject of 37 bytes",
         "0F 05 00 03 00 01 00 00 00 01 00 00 00 0A 00 00 00 07 01 41 25 "
         "41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 "
         "41",
         -2,
         {}},
        {"15/6 cut short", "0F 06 00 03 00 01 00 00", -2, {}},
        {"18/0 undefined", "12 00 00 03 00 01", -1, {}},
        {"18/6 undefined", "12 06 00 03 00 01", -1, {}},
        {"18/1 cut short", "12 01 00 03", -2, {}},
        {"115/2 undefined", "73 02", -1, {}},
        {"115 without subtype", "73", -2, {}},
    };
    for (const auto& c : cases) Check(c.name, c.message, c.result, c.events);
}

// Pins the largest addressee list of a sent header: 178 IDs are accepted and 179 are not.
TEST_F(MailTest, AddresseesBeyondTheirAreaFail)
{
    for (int n : {178, 179}) {
        Bytes m = Hex("0F 08 00 03 00 01 00 00 00 01 00 00 00 0A 00 00 00 00");
        // Both counts are above 127, so this byte has to be read as unsigned; 178 is B2 and would
        // be -78 as a signed byte.
        m.push_back(BYTE(n));
        for (int i = 0; i < n; ++i) m.insert(m.end(), {0, 0, 0, 9});
        // An empty subject completes the header, so the message with 179 addressees is whole and
        // fails for its count alone.
        m.push_back(0);
        // Emptied on each pass, so that the size checked below belongs to this message.
        sink.events.clear();
        EXPECT_EQ(Receive(m), n == 178 ? 0 : -2) << n;
        EXPECT_EQ(sink.events.size(), n == 178 ? 1u : 0u);
    }
}

// Each row has a name, the call and the expected bytes, where {s} stands for the serial of the
// request. The second ID, 0x01020304, has four different bytes and so shows that IDs go out with
// the highest byte first.
TEST_F(MailTest, RequestsCarrySerialAndFields)
{
    Connect();
    const DWORD ids[] = {5, 0x01020304};
    // In the mail request the number of addressees appears twice, once on its own and once as the
    // prefix of the array. The header requests send it once, and a count of 0 is valid there and
    // sends just the zero byte. Texts follow as a length byte and their bytes, so "S" is 01 53.
    const RequestCase cases[] = {
        {"mail: byte count, then the counted array", [&] { return sock.SendMail(ids, 2, u"S", u"B"); },
         "0F 01 {s} 02 02 00 00 00 05 01 02 03 04 01 53 01 42"},
        {"list", [&] { return sock.SendMailListRequest(3, u"t"); }, "0F 02 {s} 03 01 74"},
        {"state", [&] { return sock.SendMailStateChange(9); }, "0F 03 {s} 00 00 00 09"},
        {"request 4", [&] { return sock.SendMailRequest4(9); }, "0F 04 {s} 00 00 00 09"},
        {"headers", [&] { return sock.SendMailHeaderRequest(ids, 1); }, "0F 05 {s} 01 00 00 00 05"},
        {"body", [&] { return sock.SendMailBodyRequest(9); }, "0F 06 {s} 00 00 00 09"},
        {"sent list", [&] { return sock.SendSentMailListRequest(); }, "0F 07 {s}"},
        {"sent headers", [&] { return sock.SendSentMailHeaderRequest(ids, 0); }, "0F 08 {s} 00"},
        {"sent body", [&] { return sock.SendSentMailBodyRequest(9); }, "0F 09 {s} 00 00 00 09"},
        {"sent state", [&] { return sock.SendSentMailStateChange(9); }, "0F 0A {s} 00 00 00 09"},
        {"land battle 1", [&] { return sock.SendLandBattleTargetCommand1(7); }, "12 01 {s} 00 00 00 07"},
        {"land battle 2", [&] { return sock.SendLandBattleTargetCommand2(7); }, "12 02 {s} 00 00 00 07"},
        {"land battle panel", [&] { return sock.SendLandBattlePanelCommand(); }, "12 03 {s}"},
        {"land battle 4", [&] { return sock.SendLandBattleCommand4(); }, "12 04 {s}"},
        {"land battle target", [&] { return sock.SendLandBattleSelectTarget(7); }, "12 05 {s} 00 00 00 07"},
    };
    CheckRequests(cases);
    // 256 does not fit the count byte and would wrap to 0. The call is expected to return 0 and to
    // leave nothing in the batch, so no half-written request can go out with a later one.
    std::vector<DWORD> many(256, 1);
    EXPECT_EQ(sock.SendMail(many.data(), 256, u"", u""), 0);
    EXPECT_EQ(sock.GetBatchUsed(), 0);
}

}  // namespace
