// The test world: what the tour's game server knows beyond its script
// rules, read from a data file (world.txt beside the server), one entry a
// line ('#' starts a comment):
//
//     character <id> <name>    the own character, whose lines the chat
//                              echoes
//
// It answers the chat lines the client sends (11/1 to 11/5: say, shout,
// party, company, nation shout): the request's answer, then the server's
// chat line (104/1) of the matching channel with the request's text and
// emotion, spoken by the own character, shown as a balloon. Every other
// request is left to the script.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "testserver.h"

namespace testserver {

class CTestWorld {
public:
    // False with a message naming the line.
    bool Load(std::string_view text, std::string* error = nullptr);
    // The answers to one request; false when the world does not answer it.
    bool Answer(const Bytes& request, std::vector<Bytes>& answers) const;

    std::uint32_t OwnId() const { return m_ownId; }
    const std::string& OwnName() const { return m_ownName; }

private:
    std::uint32_t m_ownId = 0;
    std::string m_ownName;
};

}  // namespace testserver
