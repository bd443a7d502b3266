#include "world_sea.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <sstream>
#include <tuple>

#include "net/tern/tern_marshal.h"
#include "wirebytes.h"

namespace testserver {

namespace {

constexpr std::uint8_t kCharacter = 10;
constexpr std::uint8_t kSeaBattle = 13;
constexpr std::uint8_t kField = 14;
constexpr std::uint8_t kFacility = 17;
constexpr std::uint8_t kLandBattle = 18;
constexpr std::uint8_t kCharacterNotice = 101;
constexpr std::uint8_t kSeaBattleNotice = 106;
constexpr std::uint8_t kFacilityNotice = 109;
constexpr std::uint8_t kLandBattleNotice = 114;

// The character details the client asks for (10/41 base, 42 action, 43
// land outline, 44 ship outline), the own status on land (45) and at sea
// (46) and the talk (62).
constexpr int kBase = 41, kAction = 42, kLandLook = 43, kShipLook = 44, kSeaStatus = 46;
constexpr int kTalk = 62;
// The command target kind of a character.
constexpr std::uint8_t kTargetCharacter = 0;
// The sea battle's number and its area: radius and second value in server
// units. While the battle runs the client takes the radius as its talking
// and approach distance, so it reaches from the foe to the own ship (some
// 460 off at sea) and beyond: a click on the foe chooses it and fires.
constexpr std::uint32_t kSeaBattleId = 77;
constexpr std::uint32_t kBattleRadius = 600, kBattleSecond = 100;
// The own ship's two culverins (slots 0x31 and 0x32, ready, cannon 2 of
// the cannon table) and the foe's one.
constexpr std::uint8_t kCulverin = 2;
constexpr std::uint32_t kMineId = 7;
// How far the foe's mine lies from it, in server units (15 m).
constexpr int kMineOffSide = 150;
constexpr std::uint32_t kLandBattleId = 5;
// The land battle's requests: the two attacks on a target, the panel's
// action and the target's choice.
constexpr int kAttack = 1, kSecondAttack = 2, kPanelAction = 3, kSelectTarget = 5;

// Little-endian, as an affair's parameter block holds its values.
void Put32Le(Bytes& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

void PutZeros(Bytes& out, int count) { out.insert(out.end(), std::size_t(count), 0); }

void PutText(Bytes& out, const std::string& text)
{
    PutCounted(out, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::uint32_t Get32(const Bytes& in, std::size_t at)
{
    if (in.size() < at + 4) return 0;
    return std::uint32_t(in[at]) << 24 | std::uint32_t(in[at + 1]) << 16 | std::uint32_t(in[at + 2]) << 8 | in[at + 3];
}

// An answer's head: category, subtype, the request's serial and success.
Bytes Head(std::uint8_t category, std::uint8_t subtype, const Bytes& serial)
{
    Bytes out{category, subtype};
    out.insert(out.end(), serial.begin(), serial.end());
    Put16(out, 1);
    return out;
}

// The land outline of the test server's characters (testserver.h).
Bytes LandLook()
{
    Bytes look;
    std::string error;
    ExpandTemplate(kTestLandLook, Bytes{0, 0, 0, 0}, look, &error);
    return look;
}

// The own ship's sea status: fair weather, the sun low in the west.
constexpr std::uint8_t kSeaStatusBody[] = {
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x2D, 0x00, 0x00, 0x00, 0x00, 0x3E, 0x8F, 0xA4, 0x05, 0x00, 0x0F,
    0xFC, 0x07, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0x05, 0x00, 0x06, 0x00, 0x05, 0x00, 0x08,
    0x09, 0xD3, 0x01, 0x00, 0x02, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x06, 0x8B, 0xFF};

// The ships' values in a battle (106/10): for each ship its durability
// (current, maximum) and three battle values, ten bits each, packed as
// current << 20 | maximum << 10 and first << 20 | second << 10 | third.
struct SShipValues {
    std::uint32_t id;
    unsigned current, maximum;
    unsigned values[3];
};
Bytes ShipValues(std::initializer_list<SShipValues> ships)
{
    Bytes out{kSeaBattleNotice, 10, std::uint8_t(ships.size())};
    for (const SShipValues& ship : ships) {
        Put32(out, ship.id);
        Put32(out, (ship.current & 0x3FFu) << 20 | (ship.maximum & 0x3FFu) << 10);
        Put32(out, (ship.values[0] & 0x3FFu) << 20 | (ship.values[1] & 0x3FFu) << 10 | (ship.values[2] & 0x3FFu));
    }
    return out;
}

// The two ships' durability and crew as the battle starts, and what the
// first broadsides leave of them (the foe's hull 25 less and 4 of its crew,
// the own 10 and 2). A ship's crew is its first battle value, the crew it
// can carry its third (the own ship's 40 of the departure record).
constexpr unsigned kOwnHull = 80, kOwnHullMaximum = 100, kOwnCrew = 20, kOwnCrewRoom = 40;
constexpr unsigned kFoeHull = 120, kFoeHullMaximum = 120, kFoeCrew = 30, kFoeCrewRoom = 36;

}  // namespace

const CSeaWorld::SPerson* CSeaWorld::Find(std::uint32_t id) const
{
    for (const SPerson& one : m_people)
        if (one.id == id) return &one;
    return nullptr;
}

bool CSeaWorld::Here(const SPerson& one) const
{
    const bool seaKind = one.kind == Kind::Ship || one.kind == Kind::Harbour;
    return seaKind == m_atSea;
}

bool CSeaWorld::Load(std::string_view text, std::string* error)
{
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind)) continue;
        auto fail = [&](const char* what) {
            if (error) *error = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        auto readId = [&](std::uint32_t& out) {
            unsigned long id = 0;
            if (!(words >> id) || id == 0 || id > 0xFFFFFFFFul) return false;
            out = static_cast<std::uint32_t>(id);
            return true;
        };
        if (kind == "own" || kind == "town" || kind == "sea") {
            std::uint32_t& out = kind == "own" ? m_own : kind == "town" ? m_town : m_sea;
            if (!readId(out)) return fail("an id or field above 0");
            int x = 0, z = 0;
            if (kind == "own" && words >> x) {
                if (!(words >> z) || x < 0 || z < 0 || x > 0x7FFFFF || z > 0x7FFFFF) return fail("a place");
                m_ownPlaced = true;
                m_ownX = x;
                m_ownZ = z;
            }
        } else if (kind == "pilot" || kind == "duelist" || kind == "ship" || kind == "harbour") {
            SPerson one;
            one.kind = kind == "pilot"     ? Kind::Pilot
                       : kind == "duelist" ? Kind::Duelist
                       : kind == "ship"    ? Kind::Ship
                                           : Kind::Harbour;
            if (!readId(one.id) || !(words >> one.x >> one.z) || one.x < 0 || one.z < 0 || one.x > 0x7FFFFF ||
                one.z > 0x7FFFFF)
                return fail("an id and a place");
            std::getline(words >> std::ws, one.name);
            if (one.name.empty() || one.name.size() > 32) return fail("a name of 1 to 32 bytes");
            if (Find(one.id) || one.id == m_own) return fail("an id given twice");
            m_people.push_back(one);
        } else {
            return fail("unknown entry");
        }
    }
    if (m_own == 0 || m_town == 0 || m_sea == 0) {
        if (error) *error = "the own character, the town and the sea are needed";
        return false;
    }
    return true;
}

void CSeaWorld::ComeIntoSight(std::vector<Bytes>& answers) const
{
    for (const SPerson& one : m_people) {
        if (!Here(one)) continue;
        Bytes appear{kCharacterNotice, 21};
        Put32(appear, one.id);
        Bytes ask{kCharacterNotice, 23};
        Put32(ask, one.id);
        answers.push_back(appear);
        answers.push_back(ask);
    }
}

bool CSeaWorld::AnswerDetail(int subtype, std::uint32_t id, const Bytes& serial, std::vector<Bytes>& answers) const
{
    if (id == m_own) {
        // The own status: the place's characters follow it.
        if (subtype == kSeaStatus && m_atSea) {
            Bytes status = Head(kCharacter, kSeaStatus, serial);
            Put32(status, id);
            status.insert(status.end(), std::begin(kSeaStatusBody), std::end(kSeaStatusBody));
            answers.push_back(status);
        } else if (subtype == kShipLook) {
            Bytes look = Head(kCharacter, kShipLook, serial);
            Put32(look, id);
            look.insert(look.end(), {1, 0x0E, 1, 1});
            PutZeros(look, 12);
            answers.push_back(look);
            return true;
        } else {
            return false;
        }
        ComeIntoSight(answers);
        return true;
    }
    const SPerson* one = Find(id);
    if (!one || !Here(*one)) return false;
    Bytes out = Head(kCharacter, std::uint8_t(subtype), serial);
    Put32(out, id);
    switch (subtype) {
    case kBase:
        Put32(out, 0);
        PutText(out, one->name);
        PutZeros(out, 3);
        break;
    case kAction:
        // No action, the place, the direction and the values after it.
        out.push_back(0);
        PutPlace(out, one->x, one->z);
        PutZeros(out, 20);
        break;
    case kLandLook: {
        const Bytes look = LandLook();
        out.insert(out.end(), look.begin(), look.end());
        break;
    }
    case kShipLook:
        // Ship type 1 with paint 1.
        out.insert(out.end(), {1, 0x0E, 1, 1});
        PutZeros(out, 12);
        break;
    default: return false;
    }
    answers.push_back(out);
    return true;
}

bool CSeaWorld::AnswerTalk(std::uint32_t id, const Bytes& serial, std::vector<Bytes>& answers) const
{
    const SPerson* one = Find(id);
    if (!one || !Here(*one)) return false;
    int command = 0;
    switch (one->kind) {
    case Kind::Pilot: command = kDepartCommand; break;
    case Kind::Duelist: command = m_landBattle > 0 ? 0 : kDuelCommand; break;
    case Kind::Ship: command = kBattleCommand; break;
    case Kind::Harbour: command = kEnterPortCommand; break;
    }
    if (one->kind == Kind::Ship && m_seaBattle > 0) command = 0;
    // The command list of the target first, while the client waits for
    // the talk's answer.
    Bytes list{kFacilityNotice, 1, kTargetCharacter};
    Put32(list, id);
    list.push_back(command ? 1 : 0);
    if (command) {
        // Shown (a hidden flag of 0).
        Put16(list, unsigned(command));
        list.push_back(0);
    }
    answers.push_back(list);
    Bytes answer = Head(kCharacter, kTalk, serial);
    Put32(answer, 0);
    answers.push_back(answer);
    return true;
}

bool CSeaWorld::AnswerCommand(int code, std::uint32_t id, const Bytes& serial, std::vector<Bytes>& answers)
{
    const SPerson* one = Find(id);
    if (!one || !Here(*one)) return false;
    Bytes answer = Head(kFacility, 1, serial);
    Put16(answer, unsigned(code));
    if (code == kDepartCommand && one->kind == Kind::Pilot) {
        // The departure window's record: durability 80 of 100, 5 sailors
        // needed, holds 30 and 20, load 10, hold room 200, 40 sailors at
        // most, load room 50, 20 aboard; the look value 1; the supplies
        // (water, food, timber, shot) and fair weather.
        Bytes record{kFacilityNotice, 3};
        record.insert(record.end(), serial.begin(), serial.end());
        record.push_back(kTargetCharacter);
        Put32(record, id);
        Put16(record, kDepartureRecord);
        for (unsigned v : {80u, 100u, 5u, 30u, 20u, 10u, 200u, 40u, 50u, 20u, 0u}) Put16(record, v);
        record.push_back(1);
        Put16(record, 0);
        for (unsigned v : {0u, 60u, 60u, 20u, 30u}) Put16(record, v);
        record.push_back(1);
        answers.push_back(record);
        answers.push_back(answer);
        return true;
    }
    if (code == kEnterPortCommand && one->kind == Kind::Harbour) {
        answers.push_back(answer);
        Bytes change{kCharacterNotice, 9};
        Put32(change, m_town);
        change.push_back(1);
        answers.push_back(change);
        m_atSea = false;
        m_seaBattle = 0;
        return true;
    }
    if (code == kDuelCommand && one->kind == Kind::Duelist && m_landBattle == 0) {
        answers.push_back(answer);
        StartLandBattle(*one, answers);
        return true;
    }
    return false;
}

void CSeaWorld::StartSeaBattle(const SPerson& foe, std::vector<Bytes>& answers)
{
    m_foe = foe.id;
    m_seaBattle = 1;
    m_fireOrders = 0;
    // The battle's area between the two ships; the own character on side
    // 1, the foe on side 2, each its side's leader.
    Bytes start{kSeaBattleNotice, 1};
    Put32(start, kSeaBattleId);
    PutPlace(start, foe.x, foe.z);
    Put32(start, kBattleRadius);
    Put32(start, kBattleSecond);
    Put32(start, m_own);
    Put32(start, foe.id);
    start.push_back(0);
    start.push_back(2);
    Put32(start, m_own);
    start.push_back(0x10);
    Put32(start, foe.id);
    start.push_back(0x20);
    answers.push_back(start);
    // Each ship's cannons: the own two culverins loaded, the foe's one.
    for (std::uint32_t id : {m_own, foe.id}) {
        Bytes detail{kSeaBattleNotice, 2};
        Put32(detail, id);
        Put32(detail, 0);
        detail.push_back(0);
        Put16(detail, 0);
        const int cannons = id == m_own ? 2 : 1;
        for (int slot = 0; slot < 7; ++slot) {
            if (slot < cannons) {
                detail.insert(detail.end(), {std::uint8_t(0x31 + slot), 100});
                Put16(detail, kCulverin);
            } else {
                PutZeros(detail, 4);
            }
        }
        answers.push_back(detail);
    }
    answers.push_back(ShipValues({{m_own, kOwnHull, kOwnHullMaximum, {kOwnCrew, 0, kOwnCrewRoom}},
                                  {foe.id, kFoeHull, kFoeHullMaximum, {kFoeCrew, 0, kFoeCrewRoom}}}));
}

std::pair<int, int> CSeaWorld::MinePlace(const SPerson& foe) const
{
    // Clear of the foe's hull (half a ship's beam and more on any side) on
    // the way to the own ship, so that it floats apart from both.
    const double dx = double(m_ownX) - foe.x, dz = double(m_ownZ) - foe.z;
    const double distance = std::hypot(dx, dz);
    if (!m_ownPlaced || distance < 1.0) return {foe.x, foe.z};
    const double off = std::min(double(kMineOffSide), distance / 2.0);
    return {foe.x + int(std::lround(dx * off / distance)), foe.z + int(std::lround(dz * off / distance))};
}

void CSeaWorld::FireAnswer(const Bytes& serial, std::vector<Bytes>& answers)
{
    const SPerson* foe = Find(m_foe);
    if (!foe) return;
    ++m_fireOrders;
    Bytes answer{kSeaBattle, 5};
    answer.insert(answer.end(), serial.begin(), serial.end());
    if (m_fireOrders == 1) {
        // Taken: the own broadside (4 shells, 2 and 1 hits) strikes the foe,
        // the foe answers with its own (6 shells, 1 and 1 hits, row 1,
        // starboard) and drops a mine of size 5 where it lies.
        Put16(answer, 0);
        answers.push_back(answer);
        Bytes own{kSeaBattleNotice, 5};
        Put32(own, m_own);
        Put32(own, foe->id);
        own.insert(own.end(), {4, 2, 1, 0, 0, 0});
        answers.push_back(own);
        Bytes back{kSeaBattleNotice, 5};
        Put32(back, foe->id);
        Put32(back, m_own);
        back.insert(back.end(), {6, 1, 1, 0x10, 2, 0});
        answers.push_back(back);
        // What the hits did, shown over each ship: the foe's hull 25 and 4
        // of its crew in 3 hits, the own hull 10 and 2 of the crew in 2.
        for (const auto& [id, hull, crew, hits] : {std::tuple{foe->id, 25u, 4u, 3}, std::tuple{m_own, 10u, 2u, 2}}) {
            Bytes damage{kSeaBattleNotice, 6};
            Put32(damage, id);
            Put16(damage, hull);
            Put16(damage, crew);
            damage.push_back(std::uint8_t(hits));
            answers.push_back(damage);
        }
        answers.push_back(ShipValues({{m_own, kOwnHull - 10, kOwnHullMaximum, {kOwnCrew - 2, 0, kOwnCrewRoom}},
                                      {foe->id, kFoeHull - 25, kFoeHullMaximum, {kFoeCrew - 4, 0, kFoeCrewRoom}}}));
        const auto [mineX, mineZ] = MinePlace(*foe);
        Bytes mine{kSeaBattleNotice, 19, 0, 5};
        Put16(mine, kMineId);
        Put32(mine, foe->id);
        PutPlace(mine, mineX, mineZ);
        answers.push_back(mine);
        // The own character's affair: the foe fired at it, a line of the
        // battle's log.
        Bytes affair{kCharacterNotice, 51};
        Put32(affair, m_own);
        Put16(affair, 205);
        affair.push_back(8);
        Put32Le(affair, m_own);
        Put32Le(affair, foe->id);
        answers.push_back(affair);
        return;
    }
    // Refused: the mine explodes where it lies and the own character
    // leaves the battle, which ends it.
    Put16(answer, 0xFFFE);
    answers.push_back(answer);
    const auto [mineX, mineZ] = MinePlace(*foe);
    Bytes explode{kSeaBattleNotice, 21};
    Put32(explode, kSeaBattleId);
    Put16(explode, kMineId);
    PutPlace(explode, mineX, mineZ);
    answers.push_back(explode);
    Bytes leave{kSeaBattleNotice, 4};
    Put32(leave, m_own);
    Put32(leave, kSeaBattleId);
    answers.push_back(leave);
    m_seaBattle = 0;
}

void CSeaWorld::StartLandBattle(const SPerson& foe, std::vector<Bytes>& answers)
{
    m_landFoe = foe.id;
    m_landBattle = 1;
    // The own character the one ally (life 75 of 100), the duelist the one
    // opponent and the selected target, the camera's point at the origin.
    Bytes start{kLandBattleNotice, 1};
    Put32(start, kLandBattleId);
    Put32(start, foe.id);
    PutZeros(start, 6);
    start.push_back(1);
    Put32(start, foe.id);
    start.insert(start.end(), {0x64, 0x40, 0x06});
    PutZeros(start, 5);
    start.push_back(1);
    Put32(start, m_own);
    start.insert(start.end(), {0x4B, 0x40, 0x06});
    PutZeros(start, 5);
    answers.push_back(start);
}

void CSeaWorld::EndLandBattle(std::vector<Bytes>& answers)
{
    // The own blow strikes the duelist (25), whose side has lost; the own
    // character leaves the battle, which ends it.
    Bytes blow{kLandBattleNotice, 8};
    Put32(blow, m_own);
    Put32(blow, m_landFoe);
    blow.insert(blow.end(), {0x00, 0x12, 0x00, 0x19, 0x19, 0x4B, 0x40, 0x06});
    answers.push_back(blow);
    Bytes lost{kLandBattleNotice, 20};
    Put32(lost, kLandBattleId);
    lost.push_back(1);
    Put32(lost, m_landFoe);
    answers.push_back(lost);
    Bytes out{kLandBattleNotice, 23};
    Put32(out, m_own);
    answers.push_back(out);
    m_landBattle = 0;
}

std::string CSeaWorld::Script() const
{
    // The own status on land (10/45, answered by the road's rules) brings
    // the town's people into sight.
    std::string script;
    char hex[8];
    std::string own;
    for (int shift = 24; shift >= 0; shift -= 8) {
        std::snprintf(hex, sizeof hex, "%02X ", unsigned((m_own >> shift) & 0xFF));
        own += hex;
    }
    for (const SPerson& one : m_people) {
        if (one.kind != Kind::Pilot && one.kind != Kind::Duelist) continue;
        std::string id;
        for (int shift = 24; shift >= 0; shift -= 8) {
            std::snprintf(hex, sizeof hex, "%02X ", unsigned((one.id >> shift) & 0xFF));
            id += hex;
        }
        script += "after 10/45 " + own + ": 65 15 " + id + "; 65 17 " + id + "\n";
    }
    return script;
}

bool CSeaWorld::Answer(const Bytes& request, std::vector<Bytes>& answers)
{
    if (request.size() < 4 || m_own == 0) return false;
    const std::uint8_t category = request[0];
    const std::uint8_t subtype = request[1];
    if (category == kCharacter) {
        const Bytes serial(request.begin() + 2, request.begin() + 4);
        const std::uint32_t id = Get32(request, 4);
        if (subtype == kTalk) return AnswerTalk(id, serial, answers);
        return AnswerDetail(subtype, id, serial, answers);
    }
    if (category == kFacility && subtype == 1 && request.size() >= 11) {
        // [17][1][code][serial][kind][id]
        const int code = request[2] << 8 | request[3];
        const Bytes serial(request.begin() + 4, request.begin() + 6);
        if (request[6] != kTargetCharacter) return false;
        return AnswerCommand(code, Get32(request, 7), serial, answers);
    }
    if (category == kFacility && subtype == 4 && request.size() >= 12) {
        // Set sail: [17][4][13][serial][kind][id][1].
        const int code = request[2] << 8 | request[3];
        const SPerson* pilot = Find(Get32(request, 7));
        if (code != kDepartureRecord || m_atSea || !pilot || pilot->kind != Kind::Pilot || request[11] != 1)
            return false;
        Bytes answer = Head(kFacility, 4, Bytes(request.begin() + 4, request.begin() + 6));
        Put16(answer, kDepartureRecord);
        answers.push_back(answer);
        Bytes change{kCharacterNotice, 9};
        Put32(change, m_sea);
        change.push_back(1);
        answers.push_back(change);
        m_atSea = true;
        return true;
    }
    if (category == kField && subtype == 1 && m_atSea) {
        // The sea area's entry.
        Bytes entry = Head(kField, 1, Bytes(request.begin() + 2, request.begin() + 4));
        Put32(entry, m_sea);
        entry.insert(entry.end(), {0x01, 0x0A, 0x0B, 0x0C, 0x07, 0x00, 0x00, 0x00, 0x09, 0x01});
        Put32(entry, m_own);
        answers.push_back(entry);
        return true;
    }
    if (category == kSeaBattle && m_atSea) {
        const Bytes serial(request.begin() + 2, request.begin() + 4);
        if (subtype == 1 && m_seaBattle == 0) {
            const SPerson* foe = Find(Get32(request, 4));
            if (!foe || foe->kind != Kind::Ship) return false;
            Bytes answer{kSeaBattle, 1};
            answer.insert(answer.end(), serial.begin(), serial.end());
            Put16(answer, 1);
            answers.push_back(answer);
            StartSeaBattle(*foe, answers);
            return true;
        }
        if (subtype == 5 && m_seaBattle > 0) {
            FireAnswer(serial, answers);
            return true;
        }
        return false;
    }
    if (category == kLandBattle && m_landBattle > 0) {
        // The target's choice is only taken; an attack on the duelist or the
        // panel's action deals the blow that ends the battle.
        const bool attack = ((subtype == kAttack || subtype == kSecondAttack) && Get32(request, 4) == m_landFoe) ||
                            subtype == kPanelAction;
        if (!attack && subtype != kSelectTarget) return false;
        Bytes answer{kLandBattle, subtype, request[2], request[3]};
        Put16(answer, 1);
        answers.push_back(answer);
        if (attack) EndLandBattle(answers);
        return true;
    }
    return false;
}

}  // namespace testserver
