// The test world: what the tour's game server knows beyond its script
// rules, read from a data file (world.txt beside the server), one entry a
// line ('#' starts a comment):
//
//     character <id> <name>    the own character, whose lines the chat
//                              echoes
//     townsfolk <id> <x> <z> <name>
//                              another character of the town, who comes
//                              into sight at (x, z) when the own character
//                              says a line
//     walk <id> <x> <z>        where it walks once it is loaded
//     says <id> <text>         what it says then (a balloon and a line of
//                              the chat log)
//     wears <id> <clothing>    its body clothing (an id of the part
//                              tables, 1 to 255; 1 when not given)
//     trigger <id> <x> <z> <radius> <type> <event>
//                              a field object walked into rather than
//                              clicked (an upright cylinder of that radius,
//                              a record of the field-object table), in the
//                              field from its entry; the talk to it starts
//                              the event
//     trader <id> <name>       another player who asks for a trade (108/1)
//                              when the trigger's talk is answered
//     company <key> <text>     the company text (101/46) of the own
//                              character, a key of the world map, sent once
//                              its land outline is answered
//
// It answers the chat lines the client sends (11/1 to 11/5: say, shout,
// party, company, nation shout): the request's answer, then the server's
// chat line (104/1) of the matching channel with the request's text and
// emotion, spoken by the own character, shown as a balloon. Every other
// request is left to the script. The townsfolk come as script rules
// (Script): the answer to a said line (11/1) is followed by their
// appearance (101/21) and the client's cue to ask their details (101/23);
// their details (10/41 to 10/43) are answered, and the land outline's answer
// is followed by their walk (101/7) and their line (104/1).
//
// The town's entries (the purse, the bank account, the hold, the shop's
// goods, the tavern's drinks, the quests, the supplies and the facilities'
// keepers) and its answers are world_town.h's;
// the friends and the mail, world_mail.h's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "testserver.h"
#include "world_mail.h"
#include "world_town.h"

namespace testserver {

class CTestWorld {
public:
    // False with a message naming the line.
    bool Load(std::string_view text, std::string* error = nullptr);
    // The answers to one request; false when the world does not answer it.
    // The town's answers change its state (gold, account, hold).
    bool Answer(const Bytes& request, std::vector<Bytes>& answers);

    // The script rules of the townsfolk (testserver.h's rule language).
    std::string Script() const;

    std::uint32_t OwnId() const { return m_ownId; }
    const std::string& OwnName() const { return m_ownName; }
    const CTestTown& Town() const { return m_town; }
    const CTestPost& Post() const { return m_post; }

private:
    struct STownsfolk {
        std::uint32_t id = 0;
        int x = 0, z = 0;
        std::string name;
        bool walks = false;
        int toX = 0, toZ = 0;
        std::string says;
        int clothing = 1;
    };
    STownsfolk* FindTownsfolk(std::uint32_t id);
    struct STrigger {
        std::uint32_t id = 0;
        int x = 0, z = 0, radius = 0;
        std::uint32_t type = 0, event = 0;
    };
    // The rules of the trigger, the trader and the company text.
    std::string TriggerScript() const;

    std::vector<STrigger> m_triggers;
    std::uint32_t m_traderId = 0;
    std::string m_traderName;
    std::uint32_t m_companyKey = 0;
    std::string m_companyText;

    std::vector<STownsfolk> m_townsfolk;
    std::uint32_t m_ownId = 0;
    std::string m_ownName;
    CTestTown m_town;
    CTestPost m_post;
};

}  // namespace testserver
