// The test game server's answer rules against a game socket on loopback:
// rules on a facility request's command code, answer sequences, the test's
// answer hook, pushes after a request and pushes on the server's clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "protocol_fixture.h"
#include "data/datacontext.h"
#include "data/datatable.h"
#include "text_tables.h"
#include "net/protocol/notify_chara.h"
#include "net/protocol/notify_chat.h"
#include "net/protocol/notify_ui.h"
#include "net/protocol/notify_datalist.h"
#include "testserver.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_event.h"
#include "net/protocol/notify_field.h"
#include "net/protocol/notify_friend.h"
#include "net/protocol/notify_landbattle.h"
#include "net/protocol/notify_mail.h"
#include "net/protocol/notify_seabattle.h"
#include "ship_models.h"
#include "world_map.h"
#include "roadscript.h"
#include "world.h"
#include "world_sea.h"

using testsupport::Bytes;
using testsupport::Hex;
using testsupport::ToHex;

namespace {

class TestServerRulesTest : public prototest::LoopbackFixture {
protected:
    void Connect(std::string_view script)
    {
        LoopbackFixture::Connect(script, [&] { return sock.IsConnectedNotified(); });
    }
    // Sends the requests and waits until the server has answered count
    // containers in all; the messages of the answers sent since the last
    // call, in hex, one string per container.
    std::vector<std::string> Exchange(std::initializer_list<const char*> requests, std::size_t containers)
    {
        for (const char* hex : requests) {
            const Bytes m = Hex(hex);
            sock.SendGameMessage(m.data(), int(m.size()), 0, 0);
        }
        sock.Flush();
        PollUntil([&] { return server.Sent().size() >= seen_ + containers; });
        // A little longer, so that an answer too many would show.
        for (int i = 0; i < 30; ++i) {
            sock.Poll(1);
            usleep(1000);
        }
        std::vector<std::string> out;
        for (; seen_ < server.Sent().size(); ++seen_) {
            std::vector<Bytes> messages;
            const Bytes& record = server.Sent()[seen_];
            EXPECT_TRUE(testserver::UnpackRecord(record.data(), int(record.size()), messages));
            std::string joined;
            for (const Bytes& m : messages) joined += (joined.empty() ? "" : " | ") + ToHex(m);
            out.push_back(joined);
        }
        return out;
    }
    std::size_t seen_ = 0;
};

TEST(TestServerCodes, CommandCodeOfFacilityRequests)
{
    struct Case {
        const char* request;
        int code;
    };
    const Case cases[] = {
        {"11 04 00 24 12 34 00 01 00 00 02 00 00 0B B8", 36},
        {"11 03 01 02 12 34", 0x102},
        {"11 05 21 12 34", 0x21},
        {"11 01 00 24 12 34", 36},
        {"11 06 00 24 12 34", -1},
        {"0A 04 00 24 12 34", -1},
        {"11 04 00", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(testserver::CommandCode(Hex(c.request)), c.code) << c.request;
}

TEST(TestServerCodes, ScriptRulesOfTheNewKinds)
{
    std::vector<testserver::Rule> rules;
    std::string error;
    ASSERT_TRUE(
        testserver::ParseScript("on 17/4@36 : 6D 03 {serial}\n"
                                "seq 17/3@30 : 01 | 02 ; 03 | 04\n"
                                "after 17/4@33 : 6D 32 00\n"
                                "push 500 : 74 01\n",
                                rules, &error))
        << error;
    ASSERT_EQ(rules.size(), 4u);
    EXPECT_EQ(rules[0].code, 36);
    EXPECT_EQ(rules[1].sequence, (std::vector<std::vector<std::string>>{{"01"}, {"02", "03"}, {"04"}}));
    EXPECT_TRUE(rules[2].after);
    EXPECT_EQ(rules[3].pushDelay, 500);
    for (const char* bad : {"on 10/4@36 : 01", "on 17/6@36 : 01", "on 17/4@x : 01", "on 17/4@70000 : 01", "push x : 01",
                            "push 10 : 0G", "later 17/4 : 01"}) {
        std::vector<testserver::Rule> none;
        EXPECT_FALSE(testserver::ParseScript(bad, none, &error)) << bad;
    }
}

TEST_F(TestServerRulesTest, CodeRulesSequencesAndPushesAfterARequest)
{
    Connect(
        "on 17/4@36 : 02 {serial} 00 01\n"
        "seq 17/3@30 : 02 {serial} 00 0A | 02 {serial} 00 0B\n"
        "after 17/4@33 : 02 00 00 00 07\n"
        "on 17 : 02 {serial} 00 FF\n");
    // The rule of code 36 answers code 36 only; others fall through.
    EXPECT_EQ(Exchange({"11 04 00 24 12 34 00 01 00 00 02 00 00 0B B8"}, 1),
              std::vector<std::string>{"02 12 34 00 01"});
    EXPECT_EQ(Exchange({"11 04 00 25 12 35 00 01 00 00 02 00 00 0B B8"}, 1),
              std::vector<std::string>{"02 12 35 00 FF"});
    // The sequence: first, second, then the rules after it.
    EXPECT_EQ(Exchange({"11 03 00 1E 00 01"}, 1), std::vector<std::string>{"02 00 01 00 0A"});
    EXPECT_EQ(Exchange({"11 03 00 1E 00 02"}, 1), std::vector<std::string>{"02 00 02 00 0B"});
    EXPECT_EQ(Exchange({"11 03 00 1E 00 03"}, 1), std::vector<std::string>{"02 00 03 00 FF"});
    // After the answer to code 33, the notice in a container of its own.
    EXPECT_EQ(Exchange({"11 04 00 21 00 04 00 01 00 00 02 00 0C"}, 2),
              (std::vector<std::string>{"02 00 04 00 FF", "02 00 00 00 07"}));
}

TEST_F(TestServerRulesTest, AnswerHookBuildsRepliesFromTheRequest)
{
    Connect("on 17 : 02 {serial} 00 FF\n");
    std::vector<Bytes> asked;
    server.SetAnswerHook([&](const Bytes& request, std::vector<Bytes>& answers) {
        if (testserver::CommandCode(request) != 37) return false;
        asked.push_back(request);
        // The amount asked, doubled, after the serial.
        answers.push_back({0x02, request[4], request[5], 0x00, std::uint8_t(request.back() * 2)});
        return true;
    });
    EXPECT_EQ(Exchange({"11 04 00 25 00 09 00 01 00 00 02 00 00 00 21"}, 1),
              std::vector<std::string>{"02 00 09 00 42"});
    EXPECT_EQ(asked.size(), 1u);
    // Other codes still go to the script.
    EXPECT_EQ(Exchange({"11 04 00 24 00 0A 00 01 00 00 02 00 00 00 21"}, 1),
              std::vector<std::string>{"02 00 0A 00 FF"});
    // A hook that takes a request without answers sends nothing.
    server.SetAnswerHook([](const Bytes&, std::vector<Bytes>&) { return true; });
    EXPECT_TRUE(Exchange({"11 04 00 24 00 0B 00 01 00 00 02 00 00 00 21"}, 0).empty());
}

TEST_F(TestServerRulesTest, PushesOnTheServersClock)
{
    Connect("push 500 : 02 00 01 00 01\npush 0 : 02 00 02 00 02\n");
    server.Tick(1000);
    EXPECT_EQ(Exchange({}, 1), std::vector<std::string>{"02 00 02 00 02"});
    server.PushLater(600, {Hex("02 00 03 00 03")});
    server.Tick(1499);
    EXPECT_TRUE(Exchange({}, 0).empty());
    server.Tick(1500);
    EXPECT_EQ(Exchange({}, 1), std::vector<std::string>{"02 00 01 00 01"});
    server.Tick(1600);
    EXPECT_EQ(Exchange({}, 1), std::vector<std::string>{"02 00 03 00 03"});
    server.Tick(5000);
    EXPECT_TRUE(Exchange({}, 0).empty());
}

}  // namespace

// The test world echoes a chat line as the server's chat line of the
// request's channel: the request answered, then a line the client decodes
// as spoken by the world's own character, with the typed text and emotion,
// shown as a balloon. A whisper, another category or a malformed line is
// left to the script.
TEST(TestWorld, EchoesChatLinesAsTheServersChatLines)
{
    testserver::CTestWorld world;
    std::string error;
    ASSERT_TRUE(world.Load("# the tour\ncharacter 257 Navigator\n", &error)) << error;
    struct Case {
        const char* request;  // [11][kind][serial][emotion][target][text][value]
        int channel;          // -1: not answered
        long emotion;
        const char* text;
    } const cases[] = {
        {"0B 01 00 05 00 00 00 00 00 04 41 68 6F 79 00 00 00 00", 0, 0, "Ahoy"},
        {"0B 02 00 06 00 00 00 00 00 02 48 6F 00 00 00 00", 1, 0, "Ho"},
        {"0B 03 00 07 00 00 00 00 00 01 50 00 00 00 00", 3, 0, "P"},
        {"0B 04 00 08 00 00 00 00 00 01 43 00 00 00 00", 4, 0, "C"},
        {"0B 05 00 09 00 00 00 03 00 01 4E 00 00 00 00", 2, 3, "N"},
        {"0B 06 00 0A 00 00 00 00 00 01 57 00 00 00 07", -1, 0, ""},
        {"0C 01 00 0B 00 00 00 00 00 01 57 00 00 00 00", -1, 0, ""},
        {"0B 01 00 0C 00 00 00 00 00 09 41", -1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const Bytes request = Hex(c.request);
        std::vector<Bytes> answers;
        ASSERT_EQ(world.Answer(request, answers), c.channel >= 0);
        if (c.channel < 0) continue;
        ASSERT_EQ(answers.size(), 2u);
        // The request's answer: its kind and serial, success.
        EXPECT_EQ(ToHex(answers[0]), ToHex(Bytes{0x0B, request[1], request[2], request[3], 0x00, 0x01}));
        // The line, read by the client's own decoder.
        struct Line {
            long kind = -1, flags = 0, id = 0, emotion = 0;
            std::u16string name, text;
        } line;
        prototest::DescribingSink sink([&](int category, int subtype, void* object) {
            if (category == 104 && subtype == 1) {
                const auto* chat = static_cast<CChatNotifyObj*>(object);
                line = {chat->GetKind(),
                        chat->GetFlags(),
                        chat->GetCharaID(),
                        chat->GetEmotionID(),
                        std::u16string(chat->GetName().GetString()),
                        std::u16string(chat->GetText().GetString())};
            }
            return std::string();
        });
        CRySocket sock;
        sock.SetNotifySink(&sink);
        EXPECT_EQ(sock.OnGameMessage(answers[1].data(), int(answers[1].size())), 0);
        EXPECT_EQ(line.kind, c.channel);
        EXPECT_EQ(line.flags & CChatNotifyObj::FLAG_BALLOON, CChatNotifyObj::FLAG_BALLOON);
        EXPECT_EQ(line.id, 257);
        EXPECT_EQ(line.emotion, c.emotion);
        EXPECT_EQ(line.name, u"Navigator");
        const std::string text = c.text;
        EXPECT_EQ(line.text, std::u16string(text.begin(), text.end()));
    }
    // A world file with a bad entry is refused by its line.
    testserver::CTestWorld bad;
    EXPECT_FALSE(bad.Load("character 257 Navigator\nisland 3\n", &error));
    EXPECT_EQ(error, "line 2: unknown entry");
}

// The townsfolk of the world as script rules: a said line (11/1) is followed
// by the townsman's appearance and the cue to ask his details, which are
// answered; his land outline's answer is followed by his walk and his line,
// each read by the client's own decoders. An entry for a townsman not given
// above, or without a place, is refused by its line.
TEST(TestWorld, TownsfolkComeWhenHailedWalkAndSpeak)
{
    testserver::CTestWorld world;
    std::string error;
    ASSERT_TRUE(
        world.Load("character 257 Navigator\ntownsfolk 258 104 214 Harbourmaster\nwalk 258 110 214\n"
                   "says 258 Fair winds, captain!\n",
                   &error))
        << error;
    std::vector<testserver::Rule> rules;
    ASSERT_TRUE(testserver::ParseScript(world.Script(), rules, &error)) << error;
    // The messages of the "after" rule of a request, as the client reads them.
    struct Seen {
        int category, subtype;
        long id;
        long action;
        std::u16string name, text;
    };
    const auto follow = [&](const Bytes& request) {
        std::vector<Seen> seen;
        prototest::DescribingSink sink([&](int category, int subtype, void* object) {
            Seen one{category, subtype, 0, 0, {}, {}};
            if (category == 104) {
                const auto* chat = static_cast<CChatNotifyObj*>(object);
                one.id = chat->GetCharaID();
                one.name = chat->GetName().GetString();
                one.text = chat->GetText().GetString();
            } else if (category == 101 && subtype == 7) {
                const auto* act = static_cast<CCharaActionNotifyObj*>(object);
                one.id = act->GetCharaID();
                one.action = act->m_nAction;
            } else if (category == 101) {
                one.id = static_cast<CCharaNotifyBaseObj*>(object)->GetCharaID();
            }
            seen.push_back(one);
            return std::string();
        });
        CRySocket sock;
        sock.SetNotifySink(&sink);
        for (const testserver::Rule& rule : rules) {
            if (!rule.after || rule.category != request[0] || rule.subtype != request[1]) continue;
            if (!std::equal(rule.prefix.begin(), rule.prefix.end(), request.begin() + 4)) continue;
            for (const std::string& pattern : rule.replies) {
                Bytes message;
                EXPECT_TRUE(testserver::ExpandTemplate(pattern, request, message, &error)) << error;
                EXPECT_EQ(sock.OnGameMessage(message.data(), int(message.size())), 0) << pattern;
            }
        }
        return seen;
    };
    const std::vector<Seen> hailed = follow(Hex("0B 01 00 05 00 00 00 00 00 04 41 68 6F 79 00 00 00 00"));
    ASSERT_EQ(hailed.size(), 2u);
    EXPECT_EQ(hailed[0].subtype, 21);
    EXPECT_EQ(hailed[1].subtype, 23);
    for (const Seen& one : hailed) EXPECT_EQ(one.id, 258);
    // His details are answered by rules of their own (base, action, outline).
    for (int subtype : {41, 42, 43}) {
        const auto answered = std::count_if(rules.begin(), rules.end(), [&](const testserver::Rule& rule) {
            return !rule.after && rule.category == 10 && rule.subtype == subtype && ToHex(rule.prefix) == "00 00 01 02";
        });
        EXPECT_EQ(answered, 1) << subtype;
    }
    const std::vector<Seen> loaded = follow(Hex("0A 2B 00 07 00 00 01 02"));
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].category, 101);
    EXPECT_EQ(loaded[0].subtype, 7);
    EXPECT_EQ(loaded[0].id, 258);
    EXPECT_EQ(loaded[0].action, 1);
    EXPECT_EQ(loaded[1].category, 104);
    EXPECT_EQ(loaded[1].id, 258);
    EXPECT_EQ(loaded[1].name, u"Harbourmaster");
    EXPECT_EQ(loaded[1].text, u"Fair winds, captain!");
    // Another character's outline is followed by nothing.
    EXPECT_TRUE(follow(Hex("0A 2B 00 08 00 00 01 01")).empty());

    testserver::CTestWorld bad;
    EXPECT_FALSE(bad.Load("townsfolk 258 1 1 A\nwalk 259 2 2\n", &error));
    EXPECT_EQ(error, "line 2: no townsfolk of that id above");
    EXPECT_FALSE(bad.Load("townsfolk 300 1 A\n", &error));
    EXPECT_EQ(error, "line 1: townsfolk need an id and a place");
}

// The trigger by the quay: in the field from its entry (103/1), its details
// (14/2) a cylinder that is never picked, the talk to it (10/91) answered
// and followed by its event and the trader's request (108/1); the company
// text (101/46) follows the own character's land outline.
TEST(TestWorld, TheTriggerItsEventTheTraderAndTheCompanyText)
{
    testserver::CTestWorld world;
    std::string error;
    ASSERT_TRUE(
        world.Load("character 257 Navigator\ntrigger 300 140 470 15 20 7\ntrader 276 Rowan\n"
                   "company 200 Marlo\n",
                   &error))
        << error;
    std::vector<testserver::Rule> rules;
    ASSERT_TRUE(testserver::ParseScript(world.Script(), rules, &error)) << error;
    // What the client decodes of the rules of a request: the "after" rules'
    // messages or the answer's.
    const auto decode = [&](const Bytes& request, bool after) {
        std::vector<std::string> seen;
        prototest::DescribingSink sink([&](int category, int subtype, void* object) {
            std::string one = std::to_string(category) + "/" + std::to_string(subtype);
            if (category == 14 && subtype == 2) {
                const auto* o = static_cast<CFieldObjectNotifyObj*>(object);
                char text[96];
                std::snprintf(text, sizeof text, " %lu kind %d at %.0f %.0f %.0f size %.0f %.0f type %lu",
                              (unsigned long)o->GetObjectID(), o->GetKind(), o->m_vPosition.x, o->m_vPosition.y,
                              o->m_vPosition.z, o->GetX2(), o->GetZ2(), (unsigned long)o->GetValue());
                one += text;
            } else if (category == 103) {
                one += " " + std::to_string(static_cast<CFieldObjectNotifyObj*>(object)->GetObjectID());
            } else if (category == 108) {
                const auto* o = static_cast<CReplyNotifyObj*>(object);
                one += " " + std::to_string(o->GetID()) + " " + std::string(CStringA(o->GetName()).GetString());
            } else if (category == 101 && subtype == 46) {
                const auto* o = static_cast<CCharaCompanyNotifyObj*>(object);
                one +=
                    " " + std::to_string(o->m_dwValue) + " " + std::string(CStringA(o->m_strCompanyName).GetString());
            } else if (category == 112) {
                one += " " + std::to_string(static_cast<CEventDataNotifyObj*>(object)->m_nValue);
            }
            seen.push_back(one);
            return std::string();
        });
        CRySocket sock;
        sock.SetNotifySink(&sink);
        for (const testserver::Rule& rule : rules) {
            if (rule.after != after || rule.category != request[0] || rule.subtype != request[1]) continue;
            if (!std::equal(rule.prefix.begin(), rule.prefix.end(), request.begin() + 4)) continue;
            for (const std::string& pattern : rule.replies) {
                Bytes message;
                EXPECT_TRUE(testserver::ExpandTemplate(pattern, request, message, &error)) << error;
                EXPECT_EQ(sock.OnGameMessage(message.data(), int(message.size())), 0) << pattern;
            }
            if (!after) break;
        }
        return seen;
    };
    EXPECT_EQ(decode(Hex("0E 01 00 03"), true), std::vector<std::string>{"103/1 300"});
    EXPECT_EQ(decode(Hex("0E 02 00 04 00 00 01 2C"), false),
              std::vector<std::string>{"14/2 300 kind 2 at 1400 -1000 4700 size 150 4000 type 20"});
    EXPECT_EQ(decode(Hex("0A 5B 00 05 00 00 01 2C"), false),
              (std::vector<std::string>{"10/91", "112/1 7", "108/1 276 Rowan"}));
    EXPECT_EQ(decode(Hex("0A 2B 00 06 00 00 01 01"), true), std::vector<std::string>{"101/46 200 Marlo"});
    // Another character's outline brings no company text.
    EXPECT_TRUE(decode(Hex("0A 2B 00 07 00 00 01 02"), true).empty());

    testserver::CTestWorld bad;
    EXPECT_FALSE(bad.Load("trigger 300 140 470 0 20 7\n", &error));
    EXPECT_EQ(error, "line 1: a trigger needs an id, a place, a radius, a type and an event");
    EXPECT_FALSE(bad.Load("company 200\n", &error));
    EXPECT_EQ(error, "line 1: a text of 1 to 32 bytes");
}

// What the townsfolk wear: the land outline each one's details answer with,
// read by the client's own decoder, names the body clothing of its `wears`
// entry (clothing 1 without one) and a brown hair; a clothing outside 1 to
// 255 is refused by its line.
TEST(TestWorld, TownsfolkWearTheirClothing)
{
    testserver::CTestWorld world;
    std::string error;
    ASSERT_TRUE(
        world.Load("character 257 Navigator\ntownsfolk 258 104 214 Harbourmaster\n"
                   "townsfolk 259 120 230 Fishwife\nwears 259 3\n",
                   &error))
        << error;
    std::vector<testserver::Rule> rules;
    ASSERT_TRUE(testserver::ParseScript(world.Script(), rules, &error)) << error;
    const struct {
        const char* request;
        int clothing;
    } cases[] = {{"0A 2B 00 07 00 00 01 02", 1}, {"0A 2B 00 08 00 00 01 03", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        const Bytes request = Hex(c.request);
        int answered = 0, kind = -1, clothing = 0, hands = 0;
        BYTE hair[4] = {};
        prototest::DescribingSink sink([&](int category, int subtype, void* object) {
            if (category == 10 && subtype == 43) {
                const auto* outline = static_cast<CCharaOutlineNotifyObj*>(object);
                kind = outline->m_byOutlineKind;
                clothing = outline->m_parts[0].wNumber;
                hands = outline->m_parts[3].wNumber;
                std::copy_n(outline->m_appearance.m_entry[2].byColour, 4, hair);
                ++answered;
            }
            return std::string();
        });
        CRySocket sock;
        sock.SetNotifySink(&sink);
        for (const testserver::Rule& rule : rules) {
            if (rule.after || rule.category != 10 || rule.subtype != 43) continue;
            if (!std::equal(rule.prefix.begin(), rule.prefix.end(), request.begin() + 4)) continue;
            for (const std::string& pattern : rule.replies) {
                Bytes message;
                ASSERT_TRUE(testserver::ExpandTemplate(pattern, request, message, &error)) << error;
                EXPECT_EQ(sock.OnGameMessage(message.data(), int(message.size())), 0) << pattern;
            }
        }
        ASSERT_EQ(answered, 1);
        EXPECT_EQ(kind, 0);
        EXPECT_EQ(clothing, c.clothing);
        // The hands stay those of the part tables, the hair a brown.
        EXPECT_EQ(hands, 1);
        EXPECT_GT(hair[0], hair[2] + 40);
        EXPECT_GT(hair[0], 100);
    }
    for (const char* entry : {"wears 258 0\n", "wears 258 256\n", "wears 258\n"}) {
        testserver::CTestWorld bad;
        EXPECT_FALSE(bad.Load(std::string("townsfolk 258 1 1 A\n") + entry, &error)) << entry;
        EXPECT_EQ(error, "line 2: a body clothing of 1 to 255");
    }
}

// The town of the world: a keeper's talk is answered with the facility's
// command list, a command with its window record, the trade windows' detail
// requests with what they ask for, and the submissions change the purse,
// the account and the hold, which the next record shows; each answer read
// by the client's own decoders. A deal the purse or the hold cannot take,
// or a command the keeper does not offer, changes nothing.
TEST(TestWorld, TheTownsKeepersOpenTheirWindowsAndTheirDealsChangeGoldAndCargo)
{
    testserver::CTestWorld world;
    std::string error;
    ASSERT_TRUE(
        world.Load("character 257 Navigator\nrange 4 400\nflags 3\ngold 1000\nbank 5000\nhold 100\n"
                   "cargo 1400002 10 50\ngoods 3 1400001 100 20 3 4\nrepair 100 50 120 40 90\n"
                   "keeper 270 32 324 shop Shopkeeper\nkeeper 271 60 116 bank Banker\n"
                   "keeper 272 345 389 shipyard Shipwright\n",
                   &error))
        << error;
    // Each message of the answers as the client reads it.
    const auto ask = [&](const char* hex) {
        std::vector<Bytes> answers;
        if (!world.Answer(Hex(hex), answers)) return std::string("none");
        prototest::DescribingSink sink([&](int category, int subtype, void* object) -> std::string {
            char text[160] = "";
            if (category == 109 && subtype == 1) {
                const auto* list =
                    static_cast<CCharaDoActionNotifyObj*>(static_cast<CUINotifyObj*>(object)->GetRecord());
                std::string out = "commands of " + std::to_string(list->m_dwCharaID) + ":";
                for (DWORD i = 0; i < list->m_dwCount; ++i) out += " " + std::to_string(list->GetEntries()[i].dwValue);
                return out;
            }
            if (category == 109 && subtype == 3) {
                const auto* n = static_cast<CUINotifyObj*>(object);
                const int type = n->GetRecordType();
                if (type == 16 || type == 17) {
                    const auto* r = static_cast<const SDataList17*>(n->GetRecord());
                    std::snprintf(text, sizeof text, "record %d for %ld: gold %lu load %u of %u, %d keys", type,
                                  long(n->GetValueB()), static_cast<unsigned long>(r->m_dw1), r->m_w2[1], r->m_w2[0],
                                  r->m_list4.m_byCount);
                } else if (type == 36) {
                    const auto* r = static_cast<const SDataList36*>(n->GetRecord());
                    std::snprintf(text, sizeof text, "record 36: gold %lu balance %lu",
                                  static_cast<unsigned long>(r->m_dw1[0]), static_cast<unsigned long>(r->m_dw1[1]));
                } else if (type == 11) {
                    const auto* r = static_cast<const SDataList11*>(n->GetRecord());
                    std::snprintf(text, sizeof text, "record 11: gold %lu costs %lu %lu %lu durability %u of %u",
                                  static_cast<unsigned long>(r->m_dw1[0]), static_cast<unsigned long>(r->m_dw1[1]),
                                  static_cast<unsigned long>(r->m_dw1[2]), static_cast<unsigned long>(r->m_dw1[3]),
                                  r->m_w2[0], r->m_w2[1]);
                }
                return text;
            }
            if (category == 17) {
                const auto* a = static_cast<CUIRecvObj*>(object);
                std::snprintf(text, sizeof text, "17/%d result %d value %ld", subtype, a->GetResult(),
                              long(a->GetValue()));
                std::string out = text;
                if (subtype == 5 && a->GetValue() == 16 && a->GetData()) {
                    const auto* list = reinterpret_cast<const SUIList16*>(a->GetData());
                    for (int i = 0; i < list->m_list1.m_byCount; ++i)
                        out += ": held " + std::to_string(list->m_list1.m_items[i].m_dw1[3]) + " x" +
                               std::to_string(list->m_list1.m_items[i].m_w2);
                    for (int i = 0; i < list->m_list2.m_byCount; ++i) {
                        const SUIList16::SGoods& g = list->m_list2.m_items[i];
                        out +=
                            ": goods " + std::to_string(g.m_dw2) + " stock " + std::to_string(g.m_dw5[0]) + " packages";
                        for (int k = 0; k < g.m_byCount; ++k) out += " " + std::to_string(g.m_dwValue[k]);
                    }
                }
                if (subtype == 5 && a->GetValue() == 17) {
                    const auto* entries = reinterpret_cast<const SUIList17*>(a->GetData());
                    for (int i = 0; entries && i < a->GetCount(); ++i)
                        out += ": " + std::to_string(entries[i].m_dw1[3]) + " x" + std::to_string(entries[i].m_w2) +
                               " at " + std::to_string(entries[i].m_dw3[0]);
                }
                return out;
            }
            if (category == 10 && subtype == 2) {
                const auto* load = static_cast<CLoadNotifyObj*>(object);
                std::string out = "ranges";
                for (INT_PTR i = 0; i < load->m_arrValues.GetSize(); ++i)
                    out += " " + std::to_string(load->m_arrValues[i]);
                return out + ", flags " + std::to_string(load->m_dwOptionFlags);
            }
            return std::to_string(category) + "/" + std::to_string(subtype);
        });
        CRySocket sock;
        sock.SetNotifySink(&sink);
        for (const Bytes& m : answers) EXPECT_EQ(sock.OnGameMessage(m.data(), int(m.size())), 0) << ToHex(m);
        std::string out;
        for (const auto& e : sink.events) out += (out.empty() ? "" : " | ") + e.object;
        return out;
    };
    // The enter answer carries the ranges and the flags (and the field
    // entry, read by another handler, follows).
    EXPECT_EQ(ask("0A 02 00 01 00 00 01 01"), "ranges 0 0 0 0 400, flags 3 | 101/9");

    // The shop: two commands; the purchase window shows the purse and the
    // hold; its details are what it asks for.
    EXPECT_EQ(ask("0A 3E 00 02 00 00 01 0E"), "commands of 270: 60 61 | 10/62");
    EXPECT_EQ(ask("11 01 00 3C 00 03 00 00 00 01 0E"), "record 16 for 270: gold 1000 load 10 of 100, 1 keys");
    EXPECT_EQ(ask("11 05 10 00 04 01 00 00 00 03 00 00 00 01 00 00 00 07 00 00 00 00 00 00 00 01"),
              "17/5 result 1 value 16: held 1400002 x10: goods 1400001 stock 100 packages 200 400");
    // One package of level 4 (20 units at 400) bought.
    EXPECT_EQ(ask("11 04 00 10 00 05 00 00 00 01 0E 01 00 15 5C C1 04 00 01 00 00 01 90"), "17/4 result 1 value 16");
    EXPECT_EQ(world.Town().Gold(), 600);
    EXPECT_EQ(world.Town().Held(1400001), 20);
    // Five more such packages do not fit the purse: nothing changes.
    EXPECT_EQ(ask("11 04 00 10 00 06 00 00 00 01 0E 01 00 15 5C C1 04 00 05 00 00 01 90"), "17/4 result 2 value 16");
    EXPECT_EQ(world.Town().Gold(), 600);
    // The sale window shows the new purse and both lines; the first line
    // (10 units at 50) sold.
    EXPECT_EQ(ask("11 01 00 3D 00 07 00 00 00 01 0E"), "record 17 for 270: gold 600 load 30 of 100, 2 keys");
    EXPECT_EQ(ask("11 05 11 00 08 00 00 00 01 00 00 00 07 00 00 00 00 00 00 00 01"),
              "17/5 result 1 value 17: 1400002 x10 at 50");
    EXPECT_EQ(ask("11 04 00 11 00 09 00 00 00 01 0E 01 00 00 00 07 00 00 00 00 00 00 00 01 00 0A 00 00 00 32"),
              "17/4 result 1 value 17");
    EXPECT_EQ(world.Town().Gold(), 1100);
    EXPECT_EQ(world.Town().Held(1400002), 0);
    // The shop keeps no bank: its keeper does not answer a deposit.
    EXPECT_EQ(ask("11 01 00 3E 00 0A 00 00 00 01 0E"), "none");

    // The bank: 1,000 of the purse deposited.
    EXPECT_EQ(ask("0A 3E 00 0B 00 00 01 0F"), "commands of 271: 62 | 10/62");
    EXPECT_EQ(ask("11 01 00 3E 00 0C 00 00 00 01 0F"), "record 36: gold 1100 balance 5");
    EXPECT_EQ(ask("11 04 00 24 00 0D 00 00 00 01 0F 00 00 03 E8"), "17/4 result 1 value 36");
    EXPECT_EQ(world.Town().Gold(), 100);
    EXPECT_EQ(world.Town().Bank(), 6000);

    // The shipyard: the sails' repair (50) of the three; the next record
    // offers the other two, the hull's still at 40 of 90.
    EXPECT_EQ(ask("11 01 00 3F 00 0E 00 00 00 01 10"), "record 11: gold 100 costs 100 50 120 durability 40 of 90");
    EXPECT_EQ(ask("11 04 00 0B 00 0F 00 00 00 01 10 02"), "17/4 result 1 value 11");
    EXPECT_EQ(world.Town().Gold(), 50);
    EXPECT_EQ(ask("11 01 00 3F 00 0E 00 00 00 01 10"), "record 11: gold 50 costs 100 0 120 durability 40 of 90");
    // The hull's repair (100) is more than the purse.
    EXPECT_EQ(ask("11 04 00 0B 00 0F 00 00 00 01 10 01"), "17/4 result 2 value 11");
    EXPECT_EQ(world.Town().Gold(), 50);

    // Another character's talk is left to the script.
    EXPECT_EQ(ask("0A 3E 00 10 00 00 01 02"), "none");
    testserver::CTestWorld bad;
    EXPECT_FALSE(bad.Load("keeper 270 1 1 inn Host\n", &error));
    EXPECT_EQ(error, "line 1: a keeper keeps a shop, a bank, a shipyard, a tavern, quests or a harbour");
    EXPECT_FALSE(bad.Load("goods 3 1400001 100 20 1 5\n", &error));
    EXPECT_EQ(error, "line 1: goods need an index, goods, stock, a price and one to three package levels");
    // A durability above its maximum, or no maximum.
    for (const char* entry : {"repair 1 2 3 91 90\n", "repair 1 2 3 40\n"}) {
        EXPECT_FALSE(bad.Load(entry, &error)) << entry;
        EXPECT_EQ(error, "line 1: a repair needs three costs, a durability and its maximum");
    }
}

// The tavern, the quest giver and the harbour office: each keeper's talk
// offers its command, the command opens its window's record, the quest
// list's details come as asked, and the submissions (two glasses, a quest
// taken, supplies loaded) change the purse, the action points, the quests
// on offer and the supplies aboard; every answer read by the client's own
// decoders.
TEST(TestWorld, TheTavernQuestGiverAndHarbourOfficeAnswerTheirWindowsAndTheirRequests)
{
    testserver::CTestWorld world;
    std::string error;
    ASSERT_TRUE(
        world.Load("character 257 Navigator\ngold 1000\nhold 100\ncargo 1400002 10 50\n"
                   "keeper 273 250 113 tavern Innkeeper\nkeeper 274 262 117 quest Magistrate\n"
                   "keeper 275 208 331 harbour Harbour clerk\naction 10 100\n"
                   "drink 1 60 20 0\ndrink 2 30 10 1\ndrink 3 80 25 2\n"
                   "town 12\nquest 501 1 30 2 2 3000 500 Letters for Marlow\n"
                   "brief 501 Carry the letters.\nquest 502 2 -1 4 3 8000 1200 The Corsair's flag\n"
                   "sailors 20 10 30\nhire 0 20 15\nhire 2 40 4\nsupply 0 10 8\nsupply 1 10 5\nsupply 3 2 15\n",
                   &error))
        << error;
    const auto ask = [&](const char* hex) {
        std::vector<Bytes> answers;
        if (!world.Answer(Hex(hex), answers)) return std::string("none");
        prototest::DescribingSink sink([&](int category, int subtype, void* object) -> std::string {
            char text[200] = "";
            if (category == 109 && subtype == 1) {
                const auto* list =
                    static_cast<CCharaDoActionNotifyObj*>(static_cast<CUINotifyObj*>(object)->GetRecord());
                std::string out = "commands of " + std::to_string(list->m_dwCharaID) + ":";
                for (DWORD i = 0; i < list->m_dwCount; ++i) out += " " + std::to_string(list->GetEntries()[i].dwValue);
                return out;
            }
            if (category == 109 && subtype == 3) {
                const auto* n = static_cast<CUINotifyObj*>(object);
                std::string out =
                    "record " + std::to_string(n->GetRecordType()) + " for " + std::to_string(n->GetValueB()) + ":";
                if (n->GetRecordType() == 1) {
                    const auto* r = static_cast<const SDataList1*>(n->GetRecord());
                    std::snprintf(text, sizeof text, " gold %lu action %u of %u flag %u",
                                  static_cast<unsigned long>(r->m_dw1), r->m_w2, r->m_w3, r->m_by4);
                    out += text;
                    for (int i = 0; i < r->m_list5.m_byCount; ++i) {
                        const SDataList1::SEntry& e = r->m_list5.m_items[i];
                        std::snprintf(text, sizeof text, ", drink %u at %u +%u kind %u", e.m_by1, e.m_w2, e.m_by3,
                                      e.m_by4);
                        out += text;
                    }
                } else if (n->GetRecordType() == 28) {
                    const auto* r = static_cast<const SDataList28*>(n->GetRecord());
                    std::snprintf(text, sizeof text, " gold %lu crew %u needed %u berths %u",
                                  static_cast<unsigned long>(r->m_dw1), r->m_w2[0], r->m_w2[1], r->m_w2[2]);
                    out += text;
                    for (int k = 1; k < 4; ++k)
                        out += ", " + std::to_string(r->m_w3[k][1]) + " at " + std::to_string(r->m_w3[k][0]);
                } else if (n->GetRecordType() == 21) {
                    const auto* r = static_cast<const SDataList21*>(n->GetRecord());
                    for (int i = 0; i < r->m_array1.m_byCount; ++i)
                        out += " " + std::to_string(r->m_array1.m_wValue[i]);
                    std::snprintf(text, sizeof text, ", details follow %u, town %lu, may take %u", r->m_by2,
                                  static_cast<unsigned long>(r->m_dw3), r->m_by4);
                    out += text;
                } else if (n->GetRecordType() == 14) {
                    const auto* r = static_cast<const SDataList14*>(n->GetRecord());
                    std::snprintf(text, sizeof text, " gold %lu capacity %u load %u sailors %u",
                                  static_cast<unsigned long>(r->m_dw1), r->m_w2[0], r->m_w2[1], r->m_w4[0]);
                    out += text;
                    for (const SDataList14::SPair& p : r->m_pair6)
                        out += ", " + std::to_string(p.m_w1) + " at " + std::to_string(SHORT(p.m_w2));
                }
                return out;
            }
            if (category == 17) {
                const auto* a = static_cast<CUIRecvObj*>(object);
                std::snprintf(text, sizeof text, "17/%d result %d value %ld", subtype, a->GetResult(),
                              long(a->GetValue()));
                std::string out = text;
                const auto* quests = reinterpret_cast<const SUIList21*>(a->GetData());
                for (int i = 0; subtype == 5 && quests && i < a->GetCount(); ++i) {
                    const SUIList21& q = quests[i];
                    std::snprintf(text, sizeof text, ": %u kind %u days %ld stars %u other %lu gold %lu grade byte %u",
                                  q.m_w1, q.m_by2, long(LONG(q.m_dw3)), q.m_by4, static_cast<unsigned long>(q.m_dw5[0]),
                                  static_cast<unsigned long>(q.m_dw5[1]), q.m_by10[0]);
                    out += text + std::string(" \"") + q.m_text8.m_szText + "\" \"" + q.m_text9.m_szText + "\"";
                }
                return out;
            }
            return std::to_string(category) + "/" + std::to_string(subtype);
        });
        CRySocket sock;
        sock.SetNotifySink(&sink);
        for (const Bytes& m : answers) EXPECT_EQ(sock.OnGameMessage(m.data(), int(m.size())), 0) << ToHex(m);
        std::string out;
        for (const auto& e : sink.events) out += (out.empty() ? "" : " | ") + e.object;
        return out;
    };

    // The tavern: the menu with the purse and the action points; a glass
    // of each kind (60 + 30 gold) together restore twice their 20 + 10
    // points; one glass alone its own 25; one more would pass the maximum,
    // where it stops; a drink not on the menu, or no glass at all, is
    // refused and costs nothing.
    EXPECT_EQ(ask("0A 3E 00 02 00 00 01 11"), "commands of 273: 64 67 | 10/62");
    EXPECT_EQ(ask("11 01 00 40 00 03 00 00 00 01 11"),
              "record 1 for 273: gold 1000 action 10 of 100 flag 0, drink 1 at 60 +20 kind 0, drink 2 at 30 +10 "
              "kind 1, drink 3 at 80 +25 kind 2");
    EXPECT_EQ(ask("11 04 00 01 00 04 00 00 00 01 11 01 02"), "17/4 result 1 value 1");
    EXPECT_EQ(world.Town().Gold(), 910);
    EXPECT_EQ(world.Town().Action(), 70);
    EXPECT_EQ(ask("11 04 00 01 00 05 00 00 00 01 11 03 00"), "17/4 result 1 value 1");
    EXPECT_EQ(world.Town().Gold(), 830);
    EXPECT_EQ(world.Town().Action(), 95);
    EXPECT_EQ(ask("11 04 00 01 00 05 00 00 00 01 11 00 02"), "17/4 result 1 value 1");
    EXPECT_EQ(world.Town().Gold(), 800);
    EXPECT_EQ(world.Town().Action(), 100);
    for (const char* refused : {"11 04 00 01 00 06 00 00 00 01 11 09 00", "11 04 00 01 00 06 00 00 00 01 11 00 00"})
        EXPECT_EQ(ask(refused), "17/4 result 2 value 1") << refused;
    EXPECT_EQ(world.Town().Gold(), 800);
    EXPECT_EQ(ask("11 01 00 40 00 07 00 00 00 01 11"),
              "record 1 for 273: gold 800 action 100 of 100 flag 0, drink 1 at 60 +20 kind 0, drink 2 at 30 +10 "
              "kind 1, drink 3 at 80 +25 kind 2");

    // The tavern's sailors: the crew, what it needs and holds, and each
    // kind's offer; 5 deckhands (100 gold) and 2 marines (80) hired; more
    // marines than offered, more than the berths or none at all are
    // refused.
    EXPECT_EQ(ask("11 01 00 43 00 07 00 00 00 01 11"),
              "record 28 for 273: gold 800 crew 20 needed 10 berths 30, 15 at 20, 0 at 0, 4 at 40");
    EXPECT_EQ(ask("11 04 00 1C 00 08 00 00 00 01 11 00 05 00 00 00 02"), "17/4 result 1 value 28");
    EXPECT_EQ(world.Town().Gold(), 620);
    EXPECT_EQ(world.Town().Sailors(), 27);
    for (const char* refused :
         {"11 04 00 1C 00 09 00 00 00 01 11 00 00 00 00 00 03", "11 04 00 1C 00 09 00 00 00 01 11 00 0A 00 00 00 00",
          "11 04 00 1C 00 09 00 00 00 01 11 00 00 00 00 00 00"})
        EXPECT_EQ(ask(refused), "17/4 result 2 value 28") << refused;
    EXPECT_EQ(world.Town().Sailors(), 27);
    EXPECT_EQ(ask("11 01 00 43 00 0A 00 00 00 01 11"),
              "record 28 for 273: gold 620 crew 27 needed 10 berths 30, 10 at 20, 0 at 0, 2 at 40");

    // The quest giver: the list of ids, the details of those asked for
    // (an unknown id gives nothing), one taken; then the other is offered
    // but cannot be taken.
    EXPECT_EQ(ask("0A 3E 00 08 00 00 01 12"), "commands of 274: 65 | 10/62");
    EXPECT_EQ(ask("11 01 00 41 00 09 00 00 00 01 12"),
              "record 21 for 274: 501 502, details follow 0, town 12, may take 1");
    EXPECT_EQ(ask("11 05 15 00 0A 03 00 00 01 F6 00 00 00 07 00 00 01 F5"),
              "17/5 result 1 value 21: 502 kind 2 days -1 stars 4 other 1200 gold 8000 grade byte 1 \"The Corsair's "
              "flag\" \"\": 501 kind 1 days 30 stars 2 other 500 gold 3000 grade byte 2 \"Letters for Marlow\" "
              "\"Carry the letters.\"");
    EXPECT_EQ(ask("11 04 00 15 00 0B 00 00 00 01 12 01 F6"), "17/4 result 1 value 21");
    EXPECT_EQ(world.Town().QuestTaken(), 502);
    EXPECT_EQ(ask("11 01 00 41 00 0C 00 00 00 01 12"), "record 21 for 274: 501, details follow 0, town 12, may take 0");
    EXPECT_EQ(ask("11 04 00 15 00 0D 00 00 00 01 12 01 F5"), "17/4 result 2 value 21");
    EXPECT_EQ(world.Town().QuestTaken(), 502);

    // The harbour office: the hold holds 10 of cargo and 22 of supplies;
    // 5 provisions and 10 water loaded (40 + 50 gold); 60 more water would
    // pass the hold's 100; a drink is not the clerk's to serve.
    EXPECT_EQ(ask("0A 3E 00 0E 00 00 01 13"), "commands of 275: 66 | 10/62");
    EXPECT_EQ(ask("11 01 00 42 00 0F 00 00 00 01 13"),
              "record 14 for 275: gold 620 capacity 100 load 32 sailors 27, 10 at 8, 10 at 5, 0 at 0, 2 at 15");
    EXPECT_EQ(ask("11 04 00 0E 00 10 00 00 00 01 13 00 05 00 0A 00 00 00 00"), "17/4 result 1 value 14");
    EXPECT_EQ(world.Town().Gold(), 530);
    EXPECT_EQ(world.Town().Supply(0), 15);
    EXPECT_EQ(world.Town().Supply(1), 20);
    EXPECT_EQ(ask("11 04 00 0E 00 11 00 00 00 01 13 00 00 00 3C 00 00 00 00"), "17/4 result 2 value 14");
    EXPECT_EQ(world.Town().Supply(1), 20);
    EXPECT_EQ(ask("11 01 00 42 00 12 00 00 00 01 13"),
              "record 14 for 275: gold 530 capacity 100 load 47 sailors 27, 15 at 8, 20 at 5, 0 at 0, 2 at 15");
    EXPECT_EQ(ask("11 04 00 01 00 13 00 00 00 01 13 01 00"), "none");
    EXPECT_EQ(world.Town().Gold(), 530);

    // Bad entries are named.
    const std::pair<const char*, const char*> bad[] = {
        {"drink 0 60 20 0\n", "line 1: a drink needs an id of 1 to 127, a price, an effect and a kind of 0 to 4"},
        {"drink 1 60 20 5\n", "line 1: a drink needs an id of 1 to 127, a price, an effect and a kind of 0 to 4"},
        {"action 120 100\n", "line 1: action points need a current value and a maximum of 1 to 32767"},
        {"quest 501 1 30 2 5 10 0 Title\n",
         "line 1: a quest needs an id, a kind, its days, a difficulty of 0 to 5, a grade of 1 to 4, two rewards and "
         "a title"},
        {"quest 501 1 30 2 2 10 0\n", "line 1: a quest's title of 1 to 90 bytes"},
        {"brief 501 No such quest\n", "line 1: no quest of that id above"},
        {"supply 4 10 5\n", "line 1: a supply needs an index of 0 to 3, its units and a price"},
        {"sailors 20 10\n", "line 1: sailors need a crew, the least it sails with and its berths of at most 32767"},
        {"sailors 41 10 40\n", "line 1: sailors need a crew, the least it sails with and its berths of at most 32767"},
        {"hire 3 20 5\n", "line 1: sailors for hire need a kind of 0 to 2, a wage and how many are offered"},
        {"keeper 276 1 1 church Priest\n",
         "line 1: a keeper keeps a shop, a bank, a shipyard, a tavern, quests or a harbour"},
    };
    for (const auto& [entry, why] : bad) {
        testserver::CTestWorld broken;
        EXPECT_FALSE(broken.Load(entry, &error)) << entry;
        EXPECT_EQ(error, why) << entry;
    }
}

// The post of the world: the friend list (ids, names, details) makes the
// address book; a mail to the own character is answered with the sent
// mail's id and announced with the new-mail signal, then listed unread,
// its header names the sender, its body comes back, and it is read once
// marked; each answer read by the client's own decoders. A mail to someone
// the world does not know is refused and kept nowhere.
TEST(TestWorld, AMailToTheOwnCharacterArrivesAndItsFriendsMakeTheAddressBook)
{
    testserver::CTestWorld world;
    std::string error;
    ASSERT_TRUE(
        world.Load("character 257 Navigator\nfriend 257 Navigator\nfriend 300 Bosun\nmailtime 1797000000\n", &error))
        << error;
    const auto ask = [&](const char* hex) {
        std::vector<Bytes> answers;
        if (!world.Answer(Hex(hex), answers)) return std::string("none");
        prototest::DescribingSink sink([&](int category, int subtype, void* object) -> std::string {
            std::string out = std::to_string(category) + "/" + std::to_string(subtype);
            const auto* result = static_cast<CResultNotifyObj*>(object);
            if (result) out += " result " + std::to_string(result->m_nResult);
            if (category == 19 && subtype == 1)
                for (POSITION pos = static_cast<CFriendIDNotifyObj*>(object)->GetIDList().GetHeadPosition(); pos;)
                    out += " " + std::to_string(static_cast<CFriendIDNotifyObj*>(object)->GetIDList().GetNext(pos));
            if (category == 19 && subtype == 2)
                for (POSITION pos = static_cast<CFriendNameNotifyObj*>(object)->GetList().GetHeadPosition(); pos;) {
                    const auto& e = static_cast<CFriendNameNotifyObj*>(object)->GetList().GetNext(pos);
                    out += " " + std::to_string(e.m_nCharaID) + " " + prototest::Narrow(e.m_strName);
                }
            if (category == 19 && subtype == 8)
                for (POSITION pos = static_cast<CFriendDataNotifyObj*>(object)->GetList().GetHeadPosition(); pos;) {
                    const auto& e = static_cast<CFriendDataNotifyObj*>(object)->GetList().GetNext(pos);
                    out += " " + std::to_string(e.m_nCharaID) + " state " + std::to_string(e.m_byState) + " " +
                           prototest::Narrow(e.m_strName);
                }
            if (category == 15 && (subtype == 1 || subtype == 3 || subtype == 4 || subtype == 10))
                out += " value " + std::to_string(static_cast<CMailDataNotifyObj*>(object)->GetValue());
            if (category == 15 && (subtype == 2 || subtype == 7)) {
                const CMailIDArray& ids = static_cast<CMailListNotifyObj*>(object)->GetMailIDArray();
                for (INT_PTR i = 0; i < ids.GetSize(); ++i)
                    out += " " + std::to_string(ids[i].m_nMailID) + " at " + std::to_string(ids[i].m_nValue) +
                           (ids[i].m_bFlag ? " unread" : "");
            }
            if (category == 15 && (subtype == 5 || subtype == 8)) {
                const auto& headers = static_cast<CMailHeaderNotifyObj*>(object)->GetHeaders();
                for (INT_PTR i = 0; i < headers.GetSize(); ++i) {
                    out += " " + std::to_string(headers[i].m_nMailID) + " [";
                    for (INT_PTR k = 0; k < headers[i].m_arrCharaID.GetSize(); ++k)
                        out += (k ? " " : "") + std::to_string(headers[i].m_arrCharaID[k]);
                    out += "] " + prototest::Narrow(headers[i].m_strSender) + ": " +
                           prototest::Narrow(headers[i].m_strSubject);
                }
            }
            if (category == 15 && (subtype == 6 || subtype == 9)) {
                const auto* body = static_cast<CMailBodyNotifyObj*>(object);
                out += " " + std::to_string(body->GetMailID()) + " " + prototest::Narrow(body->GetBody());
            }
            return out;
        });
        CRySocket sock;
        sock.SetNotifySink(&sink);
        for (const Bytes& m : answers) EXPECT_EQ(sock.OnGameMessage(m.data(), int(m.size())), 0) << ToHex(m);
        std::string out;
        // A notice without an object is named by its category and subtype.
        for (const auto& e : sink.events)
            out += (out.empty() ? "" : " | ") +
                   (e.object.empty() ? std::to_string(e.category) + "/" + std::to_string(e.subtype) : e.object);
        return out;
    };
    // The friends: ids, then names and details of those asked for.
    EXPECT_EQ(ask("13 01 00 01"), "19/1 result 1 257 300");
    EXPECT_EQ(ask("13 02 00 02 02 00 00 01 01 00 00 01 2C"), "19/2 result 1 257 Navigator 300 Bosun");
    EXPECT_EQ(ask("13 08 00 03 01 00 00 01 2C"), "19/8 result 1 300 state 1 Bosun");
    // Nothing in the post yet.
    EXPECT_EQ(ask("0F 02 00 04 00 00"), "15/2 result 1");
    // "Ahoy" with the body "Hi" to the own character: the sent mail's id,
    // then the signal.
    EXPECT_EQ(ask("0F 01 00 05 01 01 00 00 01 01 04 41 68 6F 79 02 48 69"), "15/1 result 1 value 1 | 115/1");
    EXPECT_EQ(world.Post().Unread(), 1);
    EXPECT_EQ(ask("0F 02 00 06 00 00"), "15/2 result 1 2 at 1797000000 unread");
    EXPECT_EQ(ask("0F 05 00 07 01 00 00 00 02"), "15/5 result 1 2 [257] Navigator: Ahoy");
    EXPECT_EQ(ask("0F 06 00 08 00 00 00 02"), "15/6 result 1 2 Hi");
    EXPECT_EQ(ask("0F 04 00 09 00 00 00 02"), "15/4 result 1 value 2");
    EXPECT_EQ(ask("0F 02 00 0A 00 00"), "15/2 result 1 2 at 1797000000");
    // The sender's copy: listed, its header names the addressee.
    EXPECT_EQ(ask("0F 07 00 0B"), "15/7 result 1 1 at 1797000000");
    EXPECT_EQ(ask("0F 08 00 0C 01 00 00 00 01"), "15/8 result 1 1 [257] : Ahoy");
    EXPECT_EQ(ask("0F 09 00 0D 00 00 00 01"), "15/9 result 1 1 Hi");
    // A mail to the Bosun leaves the own post unchanged but for the sent
    // copy; one to a stranger is refused.
    EXPECT_EQ(ask("0F 01 00 0E 01 01 00 00 01 2C 01 41 01 42"), "15/1 result 1 value 3");
    EXPECT_EQ(ask("0F 01 00 0F 01 01 00 00 02 00 01 41 01 42"), "15/1 result 2 value 0");
    EXPECT_EQ(world.Post().Received(), 1);
    EXPECT_EQ(world.Post().Sent(), 2);
    // The received mail deleted; a second deletion finds nothing.
    EXPECT_EQ(ask("0F 03 00 10 00 00 00 02"), "15/3 result 1 value 2");
    EXPECT_EQ(ask("0F 03 00 11 00 00 00 02"), "15/3 result 2 value 2");
    EXPECT_EQ(world.Post().Received(), 0);
    testserver::CTestWorld bad;
    EXPECT_FALSE(bad.Load("friend 300\n", &error));
    EXPECT_EQ(error, "line 1: a friend needs a name of at most 32 bytes");
}

namespace {

// What the client's own decoders make of an answer: the category and
// subtype of each raised notification, and the decoder's result.
struct SDecoded {
    int result = 0;
    std::vector<std::pair<int, int>> raised;
    std::vector<void*> objects;
};

// onRaised sees each notification that carries an object; every
// notification's category and subtype, those without an object too (a
// request's plain answer), go to notified when it is given.
template <class F>
int DecodeWith(const Bytes& message, F&& onRaised, std::vector<std::pair<int, int>>* notified = nullptr)
{
    prototest::DescribingSink sink([&](int category, int subtype, void* object) {
        onRaised(category, subtype, object);
        return std::string();
    });
    CRySocket sock;
    sock.SetNotifySink(&sink);
    const int result = sock.OnGameMessage(message.data(), int(message.size()));
    if (notified)
        for (const prototest::Event& event : sink.events) notified->emplace_back(event.category, event.subtype);
    return result;
}

}  // namespace

// The road's enter answer gives the character its reach: the client reads
// sixteen range values, and those of land (entries 4 to 7), where the road
// starts, are not 0; without them no character could be targeted.
TEST(TestServerRoad, TheEnterAnswerGivesTheCharacterItsReach)
{
    Bytes answer;
    std::string error;
    ASSERT_TRUE(testserver::ExpandTemplate(testserver::EnterGameAnswer(), Hex("0A 02 00 05"), answer, &error)) << error;
    std::vector<DWORD> ranges;
    EXPECT_EQ(DecodeWith(answer,
                         [&](int category, int subtype, void* object) {
                             if (category != 10 || subtype != 2) return;
                             const auto* load = static_cast<CLoadNotifyObj*>(object);
                             for (INT_PTR i = 0; i < load->m_arrValues.GetSize(); ++i)
                                 ranges.push_back(load->m_arrValues[i]);
                         }),
              0);
    ASSERT_EQ(ranges.size(), 16u);
    for (int entry = 4; entry < 8; ++entry) EXPECT_GT(ranges[std::size_t(entry)], 0u) << entry;
}

// The test world as it ships (world.txt and sea.txt): its ranges at sea
// (entries 0 to 3) reach every ship in sight from the own character's
// place, (100, 210) in both the town and the sea, so that Tab finds them
// and a click talks to them; without them no ship at sea could be chosen.
// The ships lie more than a generated ship's length apart from the own ship
// and from each other (closer, they were one heap of hulls on the screen
// and the Corsair's mine was lost among them), the Corsair within the
// culverins' reach (5,000 world units) and the harbour's boat nearer than
// it (Tab comes to the boat first).
TEST(TestWorld, TheShippedWorldsShipsAtSeaAreWithinTalkingDistanceAndApart)
{
    const auto read = [](const char* name) {
        std::ifstream in(std::string(RYO_TESTSERVER_DIR) + "/" + name);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    testserver::CTestWorld world;
    std::string error;
    ASSERT_TRUE(world.Load(read("world.txt"), &error)) << error;
    std::vector<Bytes> answers;
    ASSERT_TRUE(world.Answer(Hex("0A 02 00 01 00 00 01 01"), answers));
    std::vector<DWORD> ranges;
    for (const Bytes& answer : answers)
        EXPECT_EQ(DecodeWith(answer,
                             [&](int category, int subtype, void* object) {
                                 if (category != 10 || subtype != 2) return;
                                 const auto* load = static_cast<CLoadNotifyObj*>(object);
                                 for (INT_PTR i = 0; i < load->m_arrValues.GetSize(); ++i)
                                     ranges.push_back(load->m_arrValues[i]);
                             }),
                  0);
    ASSERT_GE(ranges.size(), 4u);
    // The ships of the sea file, in server units as the ranges (a tenth of
    // a world unit).
    std::istringstream sea(read("sea.txt"));
    std::string line;
    std::map<std::string, std::pair<double, double>> ships;
    ships["own"] = {100.0, 210.0};
    while (std::getline(sea, line)) {
        std::istringstream words(line);
        std::string kind;
        long id = 0, x = 0, z = 0;
        if (!(words >> kind >> id >> x >> z) || (kind != "ship" && kind != "harbour")) continue;
        ships[kind] = {double(x), double(z)};
        const double distance = std::hypot(double(x - 100), double(z - 210));
        EXPECT_LE(distance, double(ranges[0])) << line;
        EXPECT_LE(distance, double(ranges[2])) << line;
    }
    ASSERT_EQ(ships.size(), 3u);
    const auto apart = [&](const char* a, const char* b) {
        return std::hypot(ships[a].first - ships[b].first, ships[a].second - ships[b].second);
    };
    const double length = 2.0 * datagen::kShipHalfLength / 10.0;
    for (const auto& [a, b] : {std::pair{"own", "ship"}, {"own", "harbour"}, {"ship", "harbour"}})
        EXPECT_GT(apart(a, b), length) << a << " " << b;
    EXPECT_LE(apart("own", "ship"), 500.0);
    EXPECT_LT(apart("own", "harbour"), apart("own", "ship"));
}

// The shop's goods and the hold's cargo of the shipped test world have
// their names in the generated trade goods table: the trade windows' lists
// show a goods' name from it (the wire carries only the goods' id).
TEST(TestWorld, TheShippedWorldsGoodsAreNamedInTheGeneratedTables)
{
    std::ifstream in(std::string(RYO_TESTSERVER_DIR) + "/world.txt");
    std::set<std::uint32_t> goods;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        std::uint32_t first = 0, second = 0;
        if (!(words >> kind >> first)) continue;
        if (kind == "cargo") goods.insert(first);
        if (kind == "goods" && words >> second) goods.insert(second);
    }
    ASSERT_GE(goods.size(), 2u);
    const auto& schemas = datagen::StaticTableSchemas();
    const auto tables = datagen::TreeStaticTables();
    std::map<std::uint32_t, std::u16string> named;
    for (std::size_t i = 0; i < schemas.size(); ++i)
        if (std::string(schemas[i].name) == "TradeGoods")
            for (const auto& record : tables[i]) named[record.id] = record.name;
    for (std::uint32_t id : goods) {
        ASSERT_TRUE(named.count(id)) << "goods " << id;
        EXPECT_FALSE(named[id].empty()) << "goods " << id;
    }
}

// Every command the shipped test world offers (the town keepers' commands,
// asked of each keeper of world.txt, and the ones at sea) has its name in
// the generated command table, the tip its button shows; no id serves two
// commands, whose buttons would share one name. The close and talk-again
// buttons the client adds to a request row are named too, of the same
// category: a row's buttons keep one group, so they stay on one line.
TEST(TestWorld, TheShippedWorldsCommandsAreNamedInTheGeneratedCommandTable)
{
    CDataContext context;  // the decoded records read the data's texts
    std::ifstream in(std::string(RYO_TESTSERVER_DIR) + "/world.txt");
    std::ostringstream text;
    text << in.rdbuf();
    testserver::CTestWorld world;
    std::string error;
    ASSERT_TRUE(world.Load(text.str(), &error)) << error;

    std::set<DWORD> town;
    std::istringstream lines(text.str());
    int keepers = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind;
        unsigned id = 0;
        if (!(words >> kind >> id) || kind != "keeper") continue;
        ++keepers;
        char talk[40];
        std::snprintf(talk, sizeof talk, "0A 3E 00 02 00 00 %02X %02X", (id >> 8) & 0xFF, id & 0xFF);
        std::vector<Bytes> answers;
        ASSERT_TRUE(world.Answer(Hex(talk), answers)) << line;
        std::size_t offered = 0;
        for (const Bytes& answer : answers)
            EXPECT_EQ(DecodeWith(answer,
                                 [&](int category, int subtype, void* object) {
                                     if (category != 109 || subtype != 1) return;
                                     const auto* list = static_cast<CCharaDoActionNotifyObj*>(
                                         static_cast<CUINotifyObj*>(object)->GetRecord());
                                     for (DWORD i = 0; i < list->m_dwCount; ++i)
                                         town.insert(list->GetEntries()[i].dwValue);
                                     offered += list->m_dwCount;
                                 }),
                      0);
        EXPECT_GT(offered, 0u) << line;
    }
    EXPECT_EQ(keepers, 6);
    const std::set<DWORD> sea = {testserver::CSeaWorld::kDepartCommand, testserver::CSeaWorld::kEnterPortCommand,
                                 testserver::CSeaWorld::kDuelCommand, testserver::CSeaWorld::kBattleCommand};

    testsupport::TempDir dir;
    CDataCommandTable table;
    ASSERT_TRUE(
        LoadCommandTableFile(dir.Write("commands.bin", datagen::MakeLocalizedFile(datagen::MakeTable(
                                                           datagen::CommandTableSchema(), datagen::TreeCommands())))
                                 .string(),
                             table));
    // The client's own buttons of a request row: close and talk again.
    const std::set<DWORD> row = {126, 133};
    std::set<std::u16string> names;
    std::set<int> categories, images;
    const std::set<DWORD>* const offers[] = {&town, &sea, &row};
    for (const std::set<DWORD>* ids : offers)
        for (DWORD id : *ids) {
            const CDataCommand* command = table.Find(id);
            ASSERT_NE(command, nullptr) << "command " << id;
            EXPECT_FALSE(command->GetName().IsEmpty()) << "command " << id;
            names.insert(std::u16string(command->GetName().GetString()));
            categories.insert(command->GetCategory());
            // A button face of its own (image number n: faces 3 n + 1 on).
            EXPECT_NE(command->GetImageNumber(), -1) << "command " << id;
            images.insert(command->GetImageNumber());
            EXPECT_TRUE(ids != &town || !sea.count(id)) << "command " << id << " is offered in town and at sea";
        }
    EXPECT_EQ(names.size(), town.size() + sea.size() + row.size());
    EXPECT_EQ(images.size(), names.size());
    // One category: a keeper's buttons and the close button sort into one
    // group, on one line of the row.
    EXPECT_EQ(categories.size(), 1u);
}

// The road's events name the character's town: before the first event
// starts, the field's readiness sets event parameter 7 to the generated
// town record, whose name the story's greeting shows; the client reads the
// parameter before the event's start.
TEST(TestServerRoad, TheEventsComeAfterTheCharactersTown)
{
    std::vector<testserver::Rule> rules;
    std::string error;
    ASSERT_TRUE(testserver::ParseScript(testserver::RoadScript({}, true), rules, &error)) << error;
    const auto ready = std::find_if(rules.begin(), rules.end(), [](const testserver::Rule& r) {
        return r.category == 10 && r.subtype == 45 && r.once;
    });
    ASSERT_NE(ready, rules.end());
    std::vector<std::string> raised;
    for (const std::string& reply : ready->replies) {
        Bytes message;
        ASSERT_TRUE(testserver::ExpandTemplate(reply, Hex("0A 2D 00 09"), message, &error)) << error;
        EXPECT_EQ(
            DecodeWith(message,
                       [&](int category, int subtype, void* object) {
                           std::string seen = std::to_string(category) + "/" + std::to_string(subtype);
                           if (category == 112 && subtype == 8) {
                               const auto* p = static_cast<CEventCacheParameterNotifyObj*>(object);
                               seen += " " + std::to_string(p->GetValueA()) + "=" + std::to_string(p->GetValueB());
                           }
                           if (category == 112 && subtype == 1)
                               seen += " " + std::to_string(static_cast<CEventDataNotifyObj*>(object)->GetValue());
                           raised.push_back(seen);
                       }),
            0)
            << reply;
    }
    const std::string town = "112/8 7=" + std::to_string(datagen::SampleTownId());
    const auto at = std::find(raised.begin(), raised.end(), town);
    ASSERT_NE(at, raised.end()) << "the town is not set";
    const auto quiet = std::find(raised.begin(), raised.end(), "112/1 5");
    ASSERT_NE(quiet, raised.end());
    EXPECT_LT(at, quiet);
}

// The sea of the test world along the tour's road, each answer read by the
// client's own decoders: the pilot's talk offers the departure, its command
// the departure window's record, set sail the field change to the sea,
// whose entry and own status bring the ships; the battle command starts the
// battle, the first fire order strikes and brings the affair of the battle
// log, the second ends the battle; the harbour's boat takes the ship back
// to the town, where the duellist's command starts a land battle, in which
// the choice of him as the target is only answered and the land battle
// panel's action or an attack on him deals the blow that ends it, the
// fighters named by their ids. Requests of another place are left to the
// script.
TEST(TestSeaWorld, DepartureBattleReturnAndDuelAnsweredWithTheClientsRecords)
{
    testserver::CSeaWorld sea;
    std::string error;
    ASSERT_TRUE(
        sea.Load("own 257 100 210\ntown 200\nsea 100\npilot 770 92 228 Pilot\nduelist 771 108 228 Duellist\n"
                 "ship 772 560 210 Corsair\nharbour 773 320 580 Harbour boat\n",
                 &error))
        << error;
    EXPECT_NE(sea.Script().find("after 10/45 00 00 01 01 : 65 15 00 00 03 02 ; 65 17 00 00 03 02"), std::string::npos)
        << sea.Script();
    struct Step {
        const char* request;
        // The category/subtype of each answer the client raises, in order.
        std::vector<std::pair<int, int>> raised;
        bool atSea, seaBattle, landBattle;
    } const steps[] = {
        // A ship is not in the town.
        {"0A 3E 00 01 00 00 03 04", {}, false, false, false},
        // The pilot's command list, then the talk's answer.
        {"0A 3E 00 02 00 00 03 02", {{109, 1}, {10, 62}}, false, false, false},
        // The departure: its window's record, then the command's answer.
        {"11 01 00 44 00 03 00 00 00 03 02", {{109, 3}, {17, 1}}, false, false, false},
        // Set sail: the answer and the field change.
        {"11 04 00 0D 00 04 00 00 00 03 02 01", {{17, 4}, {101, 9}}, true, false, false},
        {"0E 01 00 05", {{14, 1}}, true, false, false},
        // The own sea status: the corsair and the harbour's boat come.
        {"0A 2E 00 06 00 00 01 01", {{10, 46}, {101, 21}, {101, 23}, {101, 21}, {101, 23}}, true, false, false},
        {"0A 29 00 07 00 00 03 04", {{10, 41}}, true, false, false},
        {"0A 2C 00 08 00 00 03 04", {{10, 44}}, true, false, false},
        // The pilot is not at sea.
        {"0A 29 00 09 00 00 03 02", {}, true, false, false},
        {"0A 3E 00 0A 00 00 03 04", {{109, 1}, {10, 62}}, true, false, false},
        {"0D 01 00 0B 00 00 03 04", {{13, 1}, {106, 1}, {106, 2}, {106, 2}, {106, 10}}, true, true, false},
        {"0D 05 00 0C 00 00 03 04 02 31 32",
         {{13, 5}, {106, 5}, {106, 5}, {106, 6}, {106, 6}, {106, 10}, {106, 19}, {101, 51}},
         true,
         true,
         false},
        {"0D 05 00 0D 00 00 03 04 02 31 32", {{13, 5}, {106, 21}, {106, 4}}, true, false, false},
        // Into port.
        {"0A 3E 00 0E 00 00 03 05", {{109, 1}, {10, 62}}, true, false, false},
        {"11 01 00 45 00 0F 00 00 00 03 05", {{17, 1}, {101, 9}}, false, false, false},
        // Back in the town the road's rules answer the entry.
        {"0E 01 00 10", {}, false, false, false},
        {"11 01 00 46 00 11 00 00 00 03 03", {{17, 1}, {114, 1}}, false, false, true},
        // The client chooses the duelist as its target: taken, the battle
        // goes on; talked to in it he offers nothing; an attack on another
        // is not his.
        {"12 05 00 12 00 00 03 03", {{18, 5}}, false, false, true},
        {"0A 3E 00 13 00 00 03 03", {{109, 1}, {10, 62}}, false, false, true},
        {"12 01 00 14 00 00 03 02", {}, false, false, true},
        // The panel's action: the blow, the duelist's side lost, the own
        // character out, and the battle is over.
        {"12 03 00 15", {{18, 3}, {114, 8}, {114, 20}, {114, 23}}, false, false, false},
        // A second duel, ended by an attack on the duelist.
        {"11 01 00 46 00 16 00 00 00 03 03", {{17, 1}, {114, 1}}, false, false, true},
        {"12 01 00 17 00 00 03 03", {{18, 1}, {114, 8}, {114, 20}, {114, 23}}, false, false, false},
        {"12 03 00 18", {}, false, false, false},
    };
    // The ships' values in the battle: {id, durability, its maximum, crew}.
    std::vector<std::array<int, 4>> shipValues;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.request);
        std::vector<Bytes> answers;
        EXPECT_EQ(sea.Answer(Hex(step.request), answers), !step.raised.empty());
        std::vector<std::pair<int, int>> raised;
        for (const Bytes& answer : answers) {
            SCOPED_TRACE(ToHex(answer));
            EXPECT_EQ(DecodeWith(
                          answer,
                          [&](int category, int subtype, void* object) {
                              // The land battle's fighters: the own
                              // character (257) and the duelist (771).
                              if (category == 114 && subtype == 8) {
                                  const auto* blow = static_cast<CLandBattleAttackNotifyObj*>(object);
                                  EXPECT_EQ(blow->m_nAttackerID, 257);
                                  EXPECT_EQ(blow->m_nTargetID, 771);
                                  EXPECT_EQ(blow->m_nNumber, 0x12);
                              }
                              if (category == 114 && subtype == 20) {
                                  const auto* lost = static_cast<CLandBattleLostResultNotifyObj*>(object);
                                  EXPECT_EQ(lost->m_nValue, 5);
                                  EXPECT_EQ(lost->m_nCount, 1);
                                  EXPECT_EQ(lost->m_nResult[0], 771);
                              }
                              if (category == 114 && subtype == 23) {
                                  EXPECT_EQ(static_cast<CLandBattleCharacter*>(object)->m_nCharaID, 257);
                              }
                              if (category == 106 && subtype == 1) {
                                  // The battle's area reaches the own ship at (100, 210):
                                  // the client's distances while it runs.
                                  const auto* start = static_cast<CBFInfoNotifyObj*>(object);
                                  D3DXVECTOR4 centre;
                                  start->GetPosition(&centre);
                                  EXPECT_EQ(centre.x, 5600.0f);
                                  EXPECT_EQ(centre.z, 2100.0f);
                                  EXPECT_GE(start->GetScaledValue1(), std::hypot(5600.0f - 1000.0f, 2100.0f - 2100.0f));
                              }
                              if (category == 106 && (subtype == 19 || subtype == 21)) {
                                  // The mine lies 150 server units from the
                                  // foe on the way to the own ship, clear of
                                  // both hulls, and explodes there.
                                  D3DXVECTOR4 mine;
                                  if (subtype == 19)
                                      static_cast<CBFMineNotifyObj*>(object)->GetPosition(&mine);
                                  else
                                      static_cast<CBFMineExplodeNotifyObj*>(object)->GetPosition(&mine);
                                  EXPECT_EQ(mine.x, 4100.0f);
                                  EXPECT_EQ(mine.z, 2100.0f);
                              }
                              if (category == 106 && subtype == 10) {
                                  auto* values = static_cast<CBFChangeParamNotify*>(object);
                                  POSITION pos = values->GetList().GetHeadPosition();
                                  while (pos) {
                                      const CBFChangeParam& p = values->GetList().GetNext(pos);
                                      shipValues.push_back({p.m_nID, p.m_nValue[0], p.m_nValue[1], p.m_nValue[2]});
                                  }
                              }
                              if (category == 109 && subtype == 3) {
                                  const auto* record = static_cast<CUINotifyObj*>(object);
                                  EXPECT_EQ(record->GetRecordType(), 13);
                                  EXPECT_EQ(record->GetValueB(), 0x302);
                                  EXPECT_NE(record->GetRecord(), nullptr);
                              }
                          },
                          &raised),
                      0);
        }
        EXPECT_EQ(raised, step.raised);
        EXPECT_EQ(sea.AtSea(), step.atSea);
        EXPECT_EQ(sea.InSeaBattle(), step.seaBattle);
        EXPECT_EQ(sea.InLandBattle(), step.landBattle);
    }
    // Both ships' durability and crew as the battle starts, then less by
    // what the broadsides did (the corsair's hull 25 and 4 of its crew, the
    // own hull 10 and 2): the values the battle panel shows of its target.
    const std::vector<std::array<int, 4>> expectedValues = {
        {257, 80, 100, 20}, {772, 120, 120, 30}, {257, 70, 100, 18}, {772, 95, 120, 26}};
    EXPECT_EQ(shipValues, expectedValues);
    testserver::CSeaWorld bad;
    EXPECT_FALSE(bad.Load("own 257\ntown 200\nsea 100\nship 772 1 2\n", &error));
    EXPECT_EQ(error, "line 4: a name of 1 to 32 bytes");
    EXPECT_FALSE(bad.Load("own 257 100\ntown 200\nsea 100\n", &error));
    EXPECT_EQ(error, "line 1: a place");
    testserver::CSeaWorld empty;
    EXPECT_FALSE(empty.Load("own 257\n", &error));
    EXPECT_EQ(error, "the own character, the town and the sea are needed");
}
