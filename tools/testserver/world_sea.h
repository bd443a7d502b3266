// The test world's sea: the quay of the town, the sea area off it with its
// ships, a sea battle against one of them, the way back into port and a
// land battle in the town. Read from a data file (sea.txt beside the
// server), one entry a line ('#' starts a comment):
//
//     own <id> [<x> <z>]       the player's character and, at sea, its
//                              place (the sea entry's); a mine dropped by
//                              the foe lies toward it
//     town <field>             the town's field, where the player starts
//     sea <field>              the sea area the quay's pilot sends ships to
//     pilot <id> <x> <z> <name>
//                              in the town, by the own character: talked
//                              to, offers the departure
//     duelist <id> <x> <z> <name>
//                              in the town: talked to, offers a land battle
//     ship <id> <x> <z> <name> at sea, in sight: talked to, offers a sea
//                              battle
//     harbour <id> <x> <z> <name>
//                              at sea, the harbour's boat: talked to, offers
//                              the way into port
//
// Places are in the server's units of the field they are on. The world
// answers, with the records the client reads:
// - the own character's status: at sea (10/46) the answer, on land (10/45,
//   the road's rules answer it) a rule of Script; then the characters of
//   the place come into sight (101/21, 101/23), and their details are
//   answered when asked (10/41 to 10/44), as is the own ship's outline;
// - a talk (10/62) to one of them: its command list (109/1) and the answer;
// - the departure command (17/1 of kDepartCommand): the departure window's
//   record (109/3 of type 13, the fleet, its supplies and the weather) and
//   the answer; set sail (17/4 code 13): the answer and the field change to
//   the sea (101/9), whose entry (14/1) it answers;
// - the battle command (13/1) on a ship: the answer and the battle's start
//   (106/1) with both ships' cannons (106/2); the first fire order (13/5):
//   both broadsides strike (106/5) and their damage shows (106/6), the foe
//   drops a mine (106/19) off its side toward the own ship and its fire at the own ship is a line of the
//   battle log (affair 205 of the own character, 101/51); the next one: the mine explodes (106/21) and the own character leaves the
//   battle (106/4), which ends it;
// - the way into port (17/1 of kEnterPortCommand): the answer and the field
//   change to the town;
// - the duel (17/1 of kDuelCommand): the answer and the land battle's start
//   (114/1); in it the target's choice (18/5) is answered alone, a talk to
//   the duelist offers nothing, and the attack on him (18/1, 18/2) or the
//   land battle panel's action (18/3) is answered with the own blow
//   (114/8), the duelist's side lost (114/20) and the own character out of
//   the battle (114/23), which ends it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testserver.h"

namespace testserver {

class CSeaWorld {
public:
    // The command ids of the lists (chosen by the server; the client sends
    // them back as 17/1 codes, except the battle command 42, which it sends
    // as 13/1).
    // Ids of their own, apart from the town keepers' 60 to 67, so that
    // each has its one name in the command table.
    static constexpr int kDepartCommand = 68;
    static constexpr int kEnterPortCommand = 69;
    static constexpr int kDuelCommand = 70;
    static constexpr int kBattleCommand = 42;
    // The departure window's record type and submit code.
    static constexpr int kDepartureRecord = 13;

    // False with a message naming the line.
    bool Load(std::string_view text, std::string* error = nullptr);
    // The answers to one request; false when the sea does not answer it.
    bool Answer(const Bytes& request, std::vector<Bytes>& answers);
    // The script rules of the town: its people come into sight after the
    // own character's status on land (10/45), which the road's rules
    // answer.
    std::string Script() const;

    bool AtSea() const { return m_atSea; }
    bool InSeaBattle() const { return m_seaBattle > 0; }
    bool InLandBattle() const { return m_landBattle > 0; }

private:
    enum class Kind { Pilot, Duelist, Ship, Harbour };
    struct SPerson {
        Kind kind = Kind::Pilot;
        std::uint32_t id = 0;
        int x = 0, z = 0;
        std::string name;
    };
    const SPerson* Find(std::uint32_t id) const;
    // Whether the person is where the player is now.
    bool Here(const SPerson& one) const;
    void ComeIntoSight(std::vector<Bytes>& answers) const;
    bool AnswerDetail(int subtype, std::uint32_t id, const Bytes& serial, std::vector<Bytes>& answers) const;
    bool AnswerTalk(std::uint32_t id, const Bytes& serial, std::vector<Bytes>& answers) const;
    bool AnswerCommand(int code, std::uint32_t id, const Bytes& serial, std::vector<Bytes>& answers);
    void StartSeaBattle(const SPerson& foe, std::vector<Bytes>& answers);
    void FireAnswer(const Bytes& serial, std::vector<Bytes>& answers);
    // Where the foe's mine lies: off it toward the own ship at sea.
    std::pair<int, int> MinePlace(const SPerson& foe) const;
    void StartLandBattle(const SPerson& foe, std::vector<Bytes>& answers);
    void EndLandBattle(std::vector<Bytes>& answers);

    std::vector<SPerson> m_people;
    std::uint32_t m_own = 0;
    bool m_ownPlaced = false;
    int m_ownX = 0, m_ownZ = 0;
    std::uint32_t m_town = 0;
    std::uint32_t m_sea = 0;
    bool m_atSea = false;
    // The sea battle's foe and the fire orders it has had (0: none).
    std::uint32_t m_foe = 0;
    int m_seaBattle = 0;
    int m_fireOrders = 0;
    std::uint32_t m_landFoe = 0;
    int m_landBattle = 0;
};

}  // namespace testserver
