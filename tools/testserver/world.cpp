/*
 * Reads a text description of a small game world and plays it to the client in two ways. Load
 * fills the own character, townsfolk, triggers, trader and company, and hands entries it does not
 * know to m_town and then m_post. Script turns what was loaded into rules in the script language
 * of CTestGameServer, while Answer replies to chat requests directly, since the reply repeats the
 * text that was said. Load has to come before both, because they read the members it fills.
 */
#include "world.h"

#include <sstream>

#include "net/tern/tern_marshal.h"
#include "wirebytes.h"

namespace testserver {

namespace {

constexpr std::uint8_t kChat = 11;
constexpr std::uint8_t kChatNotice = 104;
// The chat line's flags: shown as a balloon, in the server's filter.
constexpr std::uint16_t kBalloonLine = 0x8001;
constexpr int kMaxText = 1024;

// The chat line's channel for a request's kind: say, shout, party, company,
// nation shout; -1 for another.
int ChannelOf(int kind)
{
    // The numbers do not run in parallel: kinds 3 and 4 keep theirs, but 5 becomes channel 2.
    // Answer leaves a request with -1 unanswered.
    switch (kind) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 3;
    case 4: return 4;
    case 5: return 2;
    default: return -1;
    }
}

// A server chat line (104/1) of the channel: shown as a balloon over the
// speaker.
Bytes ChatLine(int channel, std::uint32_t speaker, std::uint32_t emotion, const std::string& name,
               const std::uint8_t* target, std::size_t targetSize, const std::uint8_t* said, std::size_t saidSize)
{
    // After the fixed numbers come four counted strings: name, an empty one, target and said text.
    // The empty one still writes its count prefix, which keeps the later strings in their places.
    Bytes line{kChatNotice, 1, std::uint8_t(channel)};
    Put16(line, kBalloonLine);
    Put16(line, 0);
    Put32(line, speaker);
    Put32(line, emotion);
    PutCounted(line, reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
    PutCounted(line, nullptr, 0);
    PutCounted(line, target, targetSize);
    PutCounted(line, said, saidSize);
    return line;
}

// The request the townsfolk answer (the own character's said line, after
// its echo) and their walking speed.
constexpr const char* kHail = "11/1";
constexpr int kWalkSpeed = 5;
// A trigger's cylinder, in server units (tenths of the town's): from below
// the ground to far above it.
constexpr int kTriggerBase = -100;
// Measured from the base, so the cylinder's top is at -100 + 400 = 300 server units.
constexpr int kTriggerHeight = 400;

}  // namespace

// The pointer leads into m_townsfolk; Load uses it only within one line, before another entry is
// added. Null when the id is unknown.
CTestWorld::STownsfolk* CTestWorld::FindTownsfolk(std::uint32_t id)
{
    for (STownsfolk& one : m_townsfolk)
        if (one.id == id) return &one;
    return nullptr;
}

// Entries are added as their lines are read, and nothing is cleared first: a second Load adds to
// the first, and a failing line leaves the entries above it in place.
bool CTestWorld::Load(std::string_view text, std::string* error)
{
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number in an error is the line's place in the
        // text.
        ++number;
        const std::size_t hash = line.find('#');
        // Cuts at the first '#' wherever it stands, so names and spoken lines cannot contain one.
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind)) continue;
        auto fail = [&](const char* what) {
            if (error) *error = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        if (kind == "character") {
            unsigned long id = 0;
            std::string name;
            // Id 0 is refused because m_ownId 0 means that there is no own character.
            if (!(words >> id) || id == 0 || id > 0xFFFFFFFFul) return fail("a character needs an id");
            std::getline(words >> std::ws, name);
            if (name.empty() || name.size() > 32) return fail("a character needs a name of at most 32 bytes");
            m_ownId = static_cast<std::uint32_t>(id);
            m_ownName = name;
        } else if (kind == "townsfolk") {
            unsigned long id = 0;
            STownsfolk one;
            // PutPlace sends three bytes for each coordinate; 0x7FFFFF is the largest value that
            // fits with the top bit clear.
            if (!(words >> id >> one.x >> one.z) || id == 0 || id > 0xFFFFFFFFul || one.x < 0 || one.z < 0 ||
                one.x > 0x7FFFFF || one.z > 0x7FFFFF)
                return fail("townsfolk need an id and a place");
            one.id = static_cast<std::uint32_t>(id);
            std::getline(words >> std::ws, one.name);
            if (one.name.empty() || one.name.size() > 32) return fail("townsfolk need a name of at most 32 bytes");
            if (FindTownsfolk(one.id) || one.id == m_ownId) return fail("an id given twice");
            m_townsfolk.push_back(one);
        } else if (kind == "walk" || kind == "says" || kind == "wears") {
            unsigned long id = 0;
            if (!(words >> id)) return fail("no townsfolk id");
            // The range is checked before the cast, which would otherwise cut 4294967297 down to 1
            // and find the wrong townsfolk.
            STownsfolk* one = id <= 0xFFFFFFFFul ? FindTownsfolk(static_cast<std::uint32_t>(id)) : nullptr;
            if (!one) return fail("no townsfolk of that id above");
            if (kind == "walk") {
                if (!(words >> one->toX >> one->toZ) || one->toX < 0 || one->toZ < 0 || one->toX > 0x7FFFFF ||
                    one->toZ > 0x7FFFFF)
                    return fail("a walk needs a place");
                one->walks = true;
            } else if (kind == "wears") {
                if (!(words >> one->clothing) || one->clothing < 1 || one->clothing > 255)
                    return fail("a body clothing of 1 to 255");
            } else {
                std::getline(words >> std::ws, one->says);
                if (one->says.empty() || one->says.size() > 256) return fail("a line of 1 to 256 bytes");
            }
        } else if (kind == "trigger") {
            unsigned long id = 0, type = 0, event = 0;
            STrigger one;
            // The radius travels in three bytes like a coordinate, hence the same upper limit.
            // Type 0 is allowed, event 0 is not.
            if (!(words >> id >> one.x >> one.z >> one.radius >> type >> event) || id == 0 || id > 0xFFFFFFFFul ||
                one.x < 0 || one.z < 0 || one.x > 0x7FFFFF || one.z > 0x7FFFFF || one.radius <= 0 ||
                one.radius > 0x7FFFFF || type > 0xFFFFFFFFul || event == 0 || event > 0xFFFFFFFFul)
                return fail("a trigger needs an id, a place, a radius, a type and an event");
            one.id = static_cast<std::uint32_t>(id);
            one.type = static_cast<std::uint32_t>(type);
            one.event = static_cast<std::uint32_t>(event);
            m_triggers.push_back(one);
        } else if (kind == "trader" || kind == "company") {
            unsigned long value = 0;
            std::string text;
            // 0 is kept free to mean that no trader or company was given, which TriggerScript
            // tests for.
            if (!(words >> value) || value == 0 || value > 0xFFFFFFFFul) return fail("an id or key of 1 and more");
            std::getline(words >> std::ws, text);
            if (text.empty() || text.size() > 32) return fail("a text of 1 to 32 bytes");
            (kind == "trader" ? m_traderId : m_companyKey) = static_cast<std::uint32_t>(value);
            (kind == "trader" ? m_traderName : m_companyText) = text;
        } else {
            // A result of 0 passes the entry on, a negative one fails the line with the reason in
            // why, and a positive one means it was taken. Both loaders get the same stream, so
            // m_post reads on from where m_town left it.
            std::string why;
            int taken = m_town.LoadEntry(kind, words, why);
            if (taken == 0) taken = m_post.LoadEntry(kind, words, why);
            if (taken < 0) return fail(why.c_str());
            if (taken == 0) return fail("unknown entry");
        }
    }
    // Done after the last line, so the "character" line may stand anywhere among the post's
    // entries.
    m_post.SetOwn(m_ownId, m_ownName);
    return true;
}

// True means answered, with the messages added to answers; false leaves the request to others, as
// the server's AnswerHook expects.
bool CTestWorld::Answer(const Bytes& request, std::vector<Bytes>& answers)
{
    if (m_town.Answer(request, answers) || m_post.Answer(request, answers)) return true;
    if (request.size() < 4 || request[0] != kChat) return false;
    const int channel = ChannelOf(request[1]);
    if (channel < 0 || m_ownId == 0) return false;
    // [11][kind][serial][emotion][target][text][value]
    const int length = static_cast<int>(request.size());
    int position = 4;
    // The four header bytes are followed by four of emotion, so at least 8 bytes must be there
    // before they are read.
    if (length < position + 4) return false;
    const std::uint32_t emotion =
        std::uint32_t(request[4]) << 24 | std::uint32_t(request[5]) << 16 | std::uint32_t(request[6]) << 8 | request[7];
    position += 4;
    Bytes target(64), said(kMaxText);
    // Goes in as the buffer's capacity and comes back as the length read, which ChatLine then
    // uses. The said text works the same way.
    int targetSize = static_cast<int>(target.size());
    position = tern_pop_bytes(request.data(), length, position, target.data(), &targetSize);
    if (position < 0) return false;
    int saidSize = static_cast<int>(said.size());
    position = tern_pop_bytes(request.data(), length, position, said.data(), &saidSize);
    if (position < 0) return false;

    // The request's own category, kind and serial come back first, followed by 00 01; the chat
    // line goes after it.
    Bytes answer{kChat, request[1], request[2], request[3], 0x00, 0x01};
    answers.push_back(answer);
    answers.push_back(ChatLine(channel, m_ownId, emotion, m_ownName, target.data(), std::size_t(targetSize),
                               said.data(), std::size_t(saidSize)));
    return true;
}

std::string CTestWorld::TriggerScript() const
{
    std::string script;
    Bytes own;
    Put32(own, m_ownId);
    // The own id serves as the rule's hex bytes, so the company text follows only the answer to
    // the own character's 10/43 request. For id 10 the rule begins "after 10/43 00 00 00 0A : 65
    // 2E".
    if (m_companyKey != 0 && m_ownId != 0) {
        Bytes text{101, 46};
        PutCounted(text, reinterpret_cast<const std::uint8_t*>(m_companyText.data()), m_companyText.size());
        Put32(text, m_companyKey);
        script += "after 10/43 " + SpacedHex(own) + ": " + SpacedHex(text) + "\n";
    }
    for (const STrigger& one : m_triggers) {
        Bytes id;
        Put32(id, one.id);
        // In the field from its entry; its details: the place, the radius
        // and a height that reaches from below the ground to far above it,
        // no heading, shape kind 2 (a cylinder never picked), its type.
        script += "after 14/1 : 67 01 " + SpacedHex(id) + "\n";
        Bytes details{14, 2};
        details.push_back(0), details.push_back(0);  // the serial's place
        Put16(details, 1);
        Put32(details, one.id);
        PutPlace(details, one.x, one.z);
        // Not a place: PutPlace is used to pack the radius and the height in three bytes each.
        PutPlace(details, one.radius, kTriggerHeight);
        // The negative base goes out in two's complement: -100 becomes FF FF FF 9C.
        Put32(details, std::uint32_t(kTriggerBase));
        Put8(details, 0);
        Put8(details, 2);
        Put32(details, one.type);
        std::string hex = SpacedHex(details);
        // Each byte takes three characters in the hex, so the two placeholder bytes after 0E 02
        // begin at 2 * 3 = 6 and fill 6 characters. A field added before them would move this
        // offset.
        hex.replace(6, 6, "{serial} ");
        script += "on 14/2 " + SpacedHex(id) + ": " + hex + "\n";
        // The talk answered; the event starts, and the trader asks.
        Bytes event{112, 1};
        Put32(event, one.event);
        // The prefix is the trigger's id, so each trigger starts its own event. 0A 5B is 10/91
        // again, and the ';' keeps the answer and the event in one container.
        script += "on 10/91 " + SpacedHex(id) + ": 0A 5B {serial} 00 01; " + SpacedHex(event);
        if (m_traderId != 0) {
            Bytes asks{108, 1};
            Put32(asks, m_traderId);
            PutCounted(asks, reinterpret_cast<const std::uint8_t*>(m_traderName.data()), m_traderName.size());
            script += "; " + SpacedHex(asks);
        }
        script += "\n";
    }
    return script;
}

std::string CTestWorld::Script() const
{
    std::string script = m_town.Script() + TriggerScript();
    for (const STownsfolk& one : m_townsfolk) {
        Bytes id;
        Put32(id, one.id);
        // With no hex bytes after the key, the rule follows any answered 11/1 request, and each of
        // the townsfolk has a rule and thus a container of their own.
        script += "after " + std::string(kHail) + " : 65 15 " + SpacedHex(id) + "; 65 17 " + SpacedHex(id) + "\n";
        script += CharacterDetailScript(one.id, 0, one.name, one.x, one.z, one.clothing);
        std::vector<Bytes> then;
        if (one.walks) {
            Bytes walk{101, 7};
            Put32(walk, one.id);
            PutPlace(walk, one.toX, one.toZ);
            // Completes a message of 14 bytes: 2 for the key, 4 for the id, 6 for the place and 2
            // for the speed, here 00 05.
            Put16(walk, kWalkSpeed);
            then.push_back(walk);
        }
        if (!one.says.empty())
            then.push_back(ChatLine(0, one.id, 0, one.name, nullptr, 0,
                                    reinterpret_cast<const std::uint8_t*>(one.says.data()), one.says.size()));
        // Townsfolk who neither walk nor speak need no rule of this kind; their detail rules are
        // already written.
        if (then.empty()) continue;
        // Waits for the request for this character's land outline, so the walk and the line come
        // after its look has been answered. Both go in one container, the walk first.
        script += "after 10/43 " + SpacedHex(id) + ":";
        for (std::size_t i = 0; i < then.size(); ++i) script += (i ? "; " : " ") + SpacedHex(then[i]);
        script += "\n";
    }
    return script;
}

}  // namespace testserver
