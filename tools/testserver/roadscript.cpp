#include "roadscript.h"

#include <cstdio>
#include <iterator>

namespace testserver {

namespace {

std::string Zeros(int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) out += "00 ";
    return out;
}

std::string Hex32(std::uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X ", unsigned(v >> 24), unsigned((v >> 16) & 0xFF),
                  unsigned((v >> 8) & 0xFF), unsigned(v & 0xFF));
    return text;
}

}  // namespace

std::string HexBytes(const Bytes& bytes)
{
    std::string out;
    char text[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(text, sizeof text, "%02X", unsigned(b));
        out += text;
    }
    return out;
}

std::string SkillPanelScript()
{
    // Two words, the eight slot kinds (0: a skill), then per slot three
    // words; a skill slot's first word is cost << 24 | value << 16 | id.
    std::string slots = "on 10/51 : 0A 33 {serial} 00 01 00 00 00 00 " + Zeros(8);
    slots += Hex32(0x0A050001) + Zeros(8);
    slots += Hex32(0x14050002) + Zeros(8);
    slots += Zeros(6 * 12);
    // The count in the low ten bits of the first word; per skill its id
    // (16 bits), value, cost and disabled byte.
    const std::string skills =
        "on 10/47 : 0A 2F {serial} 00 01 00 00 00 03 00 01 05 0A 00 00 02 05 14 00 00 03 05 1E 00";
    return slots + "\n" + skills + "\n";
}

std::string EnterGameAnswer()
{
    // The range values (tenths of the world's units), then the flags,
    // supply, option byte, colours and option values empty; the twelve
    // function-key slots; the ten extra values.
    std::string ranges;
    char count[8];
    std::snprintf(count, sizeof count, "%02X ", unsigned(std::size(kRoadRanges)));
    ranges = count;
    for (std::uint32_t v : kRoadRanges) ranges += Hex32(v);
    const Bytes slots = {kRoadF1Slot, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return "0A 02 {serial} 00 01 " + ranges + Zeros(4 + 16 + 1 + 52 + 16) + "{block:" + HexBytes(slots) + "} " +
           Zeros(40);
}

std::string RoadScript(const Bytes& making, bool events, bool newAccount)
{
    std::string script = "# The login road: the character selection into the game.\n";
    // The game login accepted for an account of up to four characters.
    script += "on 1 : 01 {serial} 00 01 04\n";
    if (newAccount) script += "once 10/3 : 0A 03 {serial} 00 01 00 00 00 00\n";
    // One character: nation 1, job 1; body 0 with face 1 and hair 1; two
    // worn pieces; on the generated town.
    script += "on 10/3 : 0A 03 {serial} 00 01 00 00 00 01 {str:" + std::string(kRoadCharacterName) +
              "} 00 01 01 {block:00C0A090000000000101604020000000} 02 00 15 00 00 00 0C 00 00 " +
              Hex32(kRoadCharacterId) + Hex32(kRoadFieldId) + Hex32(0) + "\n";
    // The enter answer with the function-key slots, then the field entry.
    script += "on 10/2 : " + EnterGameAnswer() + "; 65 09 " + Hex32(kRoadFieldId) + "01\n";
    // The create request: the new character is the road's character.
    script += "on 10/1 : 0A 01 {serial} 00 01 " + Hex32(kRoadCharacterId) + "\n";
    script += "on 10/4 : 0A 04 {serial} 00 01\n";
    if (making.empty())
        script += "on 10/5 : 0A 05 {serial} FF FF\n";
    else
        script += "on 10/5 : 0A 05 {serial} 00 01 {block:" + HexBytes(making) + "}\n";
    // The field scene's entry: the town entered.
    script += "on 14/1 : 0E 01 {serial} 00 01 " + Hex32(kRoadFieldId) + "01 0A 0B 0C 07 00 00 00 09 01 " +
              Hex32(kRoadCharacterId) + "\n";
    // The own character's details: its base information, its action (standing
    // in the town at (100, 210)) and its land outline (body 0 with face 1,
    // hair 1, body clothing 1 and hands 1 of the generated part tables).
    script += CharacterDetailScript(kRoadCharacterId, 0, kRoadCharacterName, 100, 210);
    // The own character's land status: the field is ready.
    const std::string status = "0A 2D {serial} 00 01 " + Hex32(kRoadCharacterId) + Zeros(33);
    if (events) {
        // The character's town (event parameter 7) comes before the events
        // whose texts name it.
        script += "once 10/45 : " + status + "; 70 08 " + Hex32(kRoadTownParameter) + Hex32(kRoadTownId) + "; 70 01 " +
                  Hex32(kRoadQuietEventId) + "\n";
        // The story's guide is in sight as the story starts (101/23), so its
        // details have come before the story has it walk.
        script += "once 21/1 : 70 01 " + Hex32(kRoadStoryEventId) + "; 65 17 02 00 00 07\n";
    }
    script += "on 10/45 : " + status + "\n";
    // The skill strip's lists.
    script += SkillPanelScript();
    // The exit request: answered, then the character is logged out (101/99
    // for id 0), which has the client send its leave request (answered by
    // the built-in rule) and end the connection.
    script += "on 10/98 : 0A 62 {serial} 00 01; 65 63 00 00 00 00\n";
    return script;
}

}  // namespace testserver
