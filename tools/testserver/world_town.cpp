/*
 * Plays the keepers of a test town, from the entries of a data file to the bytes sent back to the
 * client. LoadEntry fills the town's state one entry at a time, Script brings the keepers into
 * sight, and Answer sorts each request by its category and subtype. A talk lists a keeper's
 * commands, a command opens a window with its record, a detail request fills in a shop or quest
 * window, and a submission is checked against the state before it changes it. The window's type
 * ties the steps together: RecordOf picks it from the command, and the later 17/5 and 17/4
 * requests carry it as their code.
 */
#include "world_town.h"

#include <algorithm>

#include "net/tern/tern_marshal.h"
#include "wirebytes.h"
#include "roadscript.h"

namespace testserver {

namespace {

// A message's first byte is its category and its second the subtype; Answer sorts by these two.
constexpr std::uint8_t kChara = 10;
constexpr std::uint8_t kFacility = 17;
constexpr std::uint8_t kWindowNotice = 109;
// The error texts in LoadEntry spell these limits out by number, so a changed limit needs its text
// changed too. The counts of ranges, goods, cargo and drinks go out as a single byte, which bounds
// them at 255.
constexpr int kMaxRanges = 16;
constexpr int kMaxGoods = 10;
constexpr int kMaxCargo = 15;
constexpr int kMaxDrinks = 10;
// The quest list's room, and the most quests a detail request asks for.
constexpr int kMaxQuests = 10;
// The units of a package of each level.
constexpr int kPackageUnits[8] = {1, 2, 5, 10, 20, 50, 100, 200};
// The talk answer's value, as the server sends it.
constexpr std::uint32_t kTalkValue = 0x01000003;
// A refused submission's result.
constexpr unsigned kRefused = 2;

// A cargo line's key takes 12 bytes on the wire. The first two words are the same for every line;
// the readers of a key skip them and go by the third alone, so the width here and the skipping
// there must stay in step.
void PutKey(Bytes& out, std::uint32_t key)
{
    Put32(out, 7);
    Put32(out, 0);
    Put32(out, key);
}

// Reads big-endian numbers from a request; ok turns false past its end.
struct SReader {
    const Bytes& data;
    // The next byte to read. A caller starts it past the part of the header it has looked at
    // already, such as 2 after category and subtype.
    std::size_t at;
    bool ok = true;

    // A failed read returns 0, leaves the position alone and makes all later reads fail too. A
    // caller can therefore read a whole row of fields and test ok once, as long as it does so
    // before it acts on the values. The bytes 01 02 read with width 2 give 258.
    std::uint32_t Take(int width)
    {
        if (!ok || at + std::size_t(width) > data.size()) {
            ok = false;
            return 0;
        }
        std::uint32_t v = 0;
        for (int i = 0; i < width; ++i) v = v << 8 | data[at++];
        return v;
    }
    // The width is 4 at most, since the value is gathered in 32 bits.
    std::uint32_t U8() { return Take(1); }
    std::uint32_t U16() { return Take(2); }
    std::uint32_t U32() { return Take(4); }
    // The marshalling layer's count prefix.
    std::uint32_t Count()
    {
        // Asked before the call below, which is given a pointer to the next byte and the number of
        // bytes left.
        if (!ok || at >= data.size()) {
            ok = false;
            return 0;
        }
        std::uint32_t high = 0, low = 0;
        const int n = tern_pop_varint(data.data() + at, int(data.size() - at), &high, &low);
        // A number that needs the high word is refused along with one that cannot be read, so a
        // count fits 32 bits. The callers set their own, much lower bound.
        if (n <= 0 || high != 0) {
            ok = false;
            return 0;
        }
        at += std::size_t(n);
        return low;
    }
};

// A category-17 answer: [17][subtype][serial][result][code].
Bytes FacilityAnswer(const Bytes& request, int subtype, unsigned result, int code)
{
    // The serial sits at a different place in each subtype: behind a one-byte code in 17/5, at
    // byte 3, and behind a two-byte code in 17/4, at byte 4. It is copied back so that the answer
    // matches its request.
    const int at = SerialOffset(kFacility, subtype);
    Bytes answer{kFacility, std::uint8_t(subtype), request[std::size_t(at)], request[std::size_t(at) + 1]};
    Put16(answer, result);
    // The code goes back in the width it came in: one byte for a detail request, two for a
    // submission.
    if (subtype == 5)
        Put8(answer, unsigned(code));
    else
        Put16(answer, unsigned(code));
    return answer;
}

// The commands a facility's keeper offers; none for an unknown facility.
std::vector<int> CommandsOf(const std::string& facility)
{
    // Also the list of facility names that LoadEntry accepts for a keeper. A new facility needs
    // its line here, a window for each command in RecordOf and that window's fields in Record.
    if (facility == "shop") return {CTestTown::kBuyCommand, CTestTown::kSellCommand};
    if (facility == "bank") return {CTestTown::kDepositCommand};
    if (facility == "shipyard") return {CTestTown::kRepairCommand};
    if (facility == "tavern") return {CTestTown::kDrinkCommand, CTestTown::kHireCommand};
    if (facility == "quest") return {CTestTown::kQuestCommand};
    if (facility == "harbour") return {CTestTown::kSupplyCommand};
    return {};
}

// The window a facility's command opens (its record type); 0 when the
// facility does not offer the command.
int RecordOf(const std::string& facility, int command)
{
    // The command is looked up in the facility's own list first, since the switch alone would open
    // any window at any keeper. The sell command sent to a bank's keeper gives 0 this way.
    const std::vector<int> offered = CommandsOf(facility);
    if (std::find(offered.begin(), offered.end(), command) == offered.end()) return 0;
    switch (command) {
    case CTestTown::kBuyCommand: return CTestTown::kShopBuy;
    case CTestTown::kSellCommand: return CTestTown::kShopSell;
    case CTestTown::kDepositCommand: return CTestTown::kBankDeposit;
    case CTestTown::kRepairCommand: return CTestTown::kShipRepair;
    case CTestTown::kDrinkCommand: return CTestTown::kDrinks;
    case CTestTown::kHireCommand: return CTestTown::kHireSailors;
    case CTestTown::kQuestCommand: return CTestTown::kQuests;
    case CTestTown::kSupplyCommand: return CTestTown::kSupplies;
    default: return 0;
    }
}

bool ReadPlace(std::istringstream& words, int& x, int& z)
{
    // The numbers are compared only when both were read; a missing or malformed one fails the
    // place at once.
    return static_cast<bool>(words >> x >> z) && x >= 0 && z >= 0 && x <= 0x7FFFFF && z <= 0x7FFFFF;
}

}  // namespace

// Takes one entry whose kind the caller has read off already; words stands at the first value.
// Returns 1 when the entry was taken, 0 for a kind the town does not know, with error untouched,
// and -1 with error set for a known kind with bad values. The values are checked before they are
// stored, so a refused number never reaches the records.
int CTestTown::LoadEntry(const std::string& kind, std::istringstream& words, std::string& error)
{
    const auto fail = [&](const char* what) {
        error = what;
        return -1;
    };
    // Read wider than they are stored, so that too large a value is seen and refused instead of
    // being cut: 4294967296 as flags fails the check, where a 32-bit variable could not hold it.
    long long a = 0, b = 0, c = 0, d = 0, e = 0;
    if (kind == "range") {
        if (!(words >> a >> b) || a < 0 || a >= kMaxRanges || b < 0 || b > 0xFFFFFF)
            return fail("a range needs an entry of 0 to 15 and a value");
        // The list grows to the highest entry named, with 0 in the gaps, so ranges may come in any
        // order. With only entry 3 given as 5 it is 0, 0, 0, 5.
        if (m_ranges.size() <= std::size_t(a)) m_ranges.resize(std::size_t(a) + 1, 0);
        m_ranges[std::size_t(a)] = std::uint32_t(b);
    } else if (kind == "flags") {
        // The l suffixes matter: the bound is compared in 64 bits, so the top bit of the flag word
        // is allowed.
        if (!(words >> a) || a < 0 || a > 0xFFFFFFFFll) return fail("flags need a value of 32 bits");
        m_flags = std::uint32_t(a);
    } else if (kind == "gold" || kind == "bank") {
        // Both kinds share the check; the conditional below picks the purse or the balance to set.
        if (!(words >> a) || a < 0 || a > 0x7FFFFFFF) return fail("an amount of gold");
        (kind == "gold" ? m_gold : m_bank) = a;
    } else if (kind == "hold") {
        if (!(words >> a) || a <= 0 || a > 0xFFFF) return fail("a hold of 1 to 65535 units");
        m_capacity = int(a);
    } else if (kind == "cargo") {
        if (!(words >> a >> b >> c) || a <= 0 || a > 0x7FFFFFFF || b <= 0 || b > 0xFFFF || c < 0 || c > 0xFFFFFF)
            return fail("cargo needs goods, units and a price");
        if (m_cargo.size() >= std::size_t(kMaxCargo)) return fail("at most 15 cargo lines");
        // The key, not the goods, names a line to the client, because two lines may hold the same
        // goods at different prices. Taking it from a running counter gives a line bought later a
        // key of its own as well.
        m_cargo.push_back({std::uint32_t(a), int(b), std::uint32_t(c), m_nextKey++});
    } else if (kind == "goods") {
        SGoods goods;
        long long low = 0, high = 0;
        // The levels are indexes into kPackageUnits, hence 7 at most. They span three at most: 1
        // to 3 is taken, 1 to 4 is refused.
        if (!(words >> a >> b >> c >> d >> low >> high) || a < 0 || a > 255 || b <= 0 || b > 0x7FFFFFFF || c < 0 ||
            c > 0x7FFFFFFF || d <= 0 || d > 0xFFFFFF || low < 0 || high > 7 || high < low || high - low > 2)
            return fail("goods need an index, goods, stock, a price and one to three package levels");
        if (m_goods.size() >= std::size_t(kMaxGoods)) return fail("at most 10 goods");
        goods.index = int(a);
        goods.goods = std::uint32_t(b);
        goods.stock = std::uint32_t(c);
        goods.price = std::uint32_t(d);
        goods.low = int(low);
        goods.high = int(high);
        m_goods.push_back(goods);
    } else if (kind == "repair") {
        // The durability may be 0 but not above its maximum, and the maximum must fit the two
        // bytes the repair record gives it.
        if (!(words >> a >> b >> c >> d >> e) || a < 0 || b < 0 || c < 0 || a > 0xFFFFFF || b > 0xFFFFFF ||
            c > 0xFFFFFF || d < 0 || e <= 0 || d > e || e > 0xFFFF)
            return fail("a repair needs three costs, a durability and its maximum");
        m_repair[0] = std::uint32_t(a);
        m_repair[1] = std::uint32_t(b);
        m_repair[2] = std::uint32_t(c);
        m_durability = int(d);
        m_maxDurability = int(e);
    } else if (kind == "keeper") {
        SKeeper keeper;
        if (!(words >> a) || a <= 0 || a > 0xFFFFFFFF || !ReadPlace(words, keeper.x, keeper.z) ||
            !(words >> keeper.facility))
            return fail("a keeper needs an id, a place and a facility");
        // An empty command list means an unknown facility, so a keeper that is stored has at least
        // one command to offer.
        if (CommandsOf(keeper.facility).empty())
            return fail("a keeper keeps a shop, a bank, a shipyard, a tavern, quests or a harbour");
        keeper.id = std::uint32_t(a);
        // The rest of the line is the name, so it may contain spaces; the blanks before it are
        // skipped.
        std::getline(words >> std::ws, keeper.name);
        if (keeper.name.empty() || keeper.name.size() > 32) return fail("a keeper needs a name of at most 32 bytes");
        // FindKeeper returns the first match, so a second keeper with the same id could never be
        // reached.
        if (FindKeeper(keeper.id)) return fail("an id given twice");
        m_keepers.push_back(keeper);
    } else if (kind == "action") {
        if (!(words >> a >> b) || a < 0 || b <= 0 || a > b || b > 0x7FFF)
            return fail("action points need a current value and a maximum of 1 to 32767");
        m_action = int(a);
        m_maxAction = int(b);
    } else if (kind == "drink") {
        SDrink drink;
        // Id 0 is refused because a drinks submission uses it for an empty glass.
        if (!(words >> a >> b >> c >> d) || a <= 0 || a > 127 || b < 0 || b > 0xFFFF || c < 0 || c > 0xFF || d < 0 ||
            d > 4)
            return fail("a drink needs an id of 1 to 127, a price, an effect and a kind of 0 to 4");
        if (m_drinks.size() >= std::size_t(kMaxDrinks)) return fail("at most 10 drinks");
        drink.id = int(a);
        drink.price = std::uint32_t(b);
        drink.effect = int(c);
        drink.kind = int(d);
        m_drinks.push_back(drink);
    } else if (kind == "quest") {
        SQuest quest;
        long long grade = 0, gold = 0, other = 0;
        // An id of 0 is refused because m_questTaken uses it for no quest taken. The days may be
        // -1, which goes out as 0xFFFFFFFF. The grade must stay within 1 to 4, since AnswerQuests
        // sends 4 minus the grade.
        if (!(words >> a >> b >> c >> d >> grade >> gold >> other) || a <= 0 || a > 0xFFFF || b < 0 || b > 0xFF ||
            c < -1 || c > 0x7FFFFFFF || d < 0 || d > 5 || grade < 1 || grade > 4 || gold < 0 || gold > 0x7FFFFFFF ||
            other < 0 || other > 0x7FFFFFFF)
            return fail(
                "a quest needs an id, a kind, its days, a difficulty of 0 to 5, a grade of 1 to 4, two "
                "rewards and a title");
        std::getline(words >> std::ws, quest.title);
        if (quest.title.empty() || quest.title.size() > 90) return fail("a quest's title of 1 to 90 bytes");
        if (FindQuest(int(a))) return fail("a quest id given twice");
        if (m_quests.size() >= std::size_t(kMaxQuests)) return fail("at most 10 quests");
        quest.id = int(a);
        quest.kind = int(b);
        quest.days = int(c);
        quest.difficulty = int(d);
        quest.grade = int(grade);
        quest.gold = std::uint32_t(gold);
        quest.other = std::uint32_t(other);
        m_quests.push_back(quest);
    } else if (kind == "brief") {
        // A brief is attached to a quest already loaded, so its line must come after the quest's.
        // An unreadable id and an unknown one both end in the null pointer and the same error.
        SQuest* quest = (words >> a) && a > 0 && a <= 0xFFFF ? FindQuest(int(a)) : nullptr;
        if (!quest) return fail("no quest of that id above");
        std::getline(words >> std::ws, quest->brief);
        if (quest->brief.empty() || quest->brief.size() > 769) return fail("a quest's brief of 1 to 769 bytes");
    } else if (kind == "town") {
        if (!(words >> a) || a <= 0 || a > 0x7FFFFFFF) return fail("a town id");
        m_townId = std::uint32_t(a);
    } else if (kind == "sailors") {
        // The berths need no check of their own against 0: the crew is at least 0 and at most the
        // berths.
        if (!(words >> a >> b >> c) || a < 0 || b < 0 || c > 0x7FFF || a > c || b > c)
            return fail("sailors need a crew, the least it sails with and its berths of at most 32767");
        m_sailors = int(a);
        m_neededSailors = int(b);
        m_berths = int(c);
    } else if (kind == "hire") {
        if (!(words >> a >> b >> c) || a < 0 || a > 2 || b < 0 || b > 0xFFFF || c < 0 || c > 0x7FFF)
            return fail("sailors for hire need a kind of 0 to 2, a wage and how many are offered");
        // The first value is the slot, so a second line for the same kind replaces the first.
        m_hire[a] = {int(b), int(c)};
    } else if (kind == "supply") {
        if (!(words >> a >> b >> c) || a < 0 || a > 3 || b < 0 || b > 0xFFFF || c < 0 || c > 0x7FFF)
            return fail("a supply needs an index of 0 to 3, its units and a price");
        // The slot's place in the array is also its place in the supplies record and in the
        // submission.
        m_supplies[a] = {int(b), int(c)};
    } else {
        return 0;
    }
    return 1;
}

// Returns null for an unknown id. The pointer leads into m_quests, so it must not be kept across a
// push_back there.
CTestTown::SQuest* CTestTown::FindQuest(int id)
{
    for (SQuest& quest : m_quests)
        if (quest.id == id) return &quest;
    return nullptr;
}

// The supplies' units over all four slots. They lie in the same hold as the cargo but are not part
// of Load, so a sum of what the hold carries needs both.
int CTestTown::Supplies() const
{
    int units = 0;
    for (const SSupply& supply : m_supplies) units += supply.units;
    return units;
}

// Null for an id that is no keeper's. Answer and its helpers then return false, which leaves the
// request unanswered by the town.
const CTestTown::SKeeper* CTestTown::FindKeeper(std::uint32_t id) const
{
    for (const SKeeper& keeper : m_keepers)
        if (keeper.id == id) return &keeper;
    return nullptr;
}

// Looks up one line of the hold by its key. Null once the line has been sold out, since an emptied
// line is erased.
CTestTown::SCargo* CTestTown::FindCargo(std::uint32_t key)
{
    for (SCargo& line : m_cargo)
        if (line.key == key) return &line;
    return nullptr;
}

// Adds up the lines of the same goods, as the hold may list them more than once: lines of 30 and
// 20 units give 50.
int CTestTown::Held(std::uint32_t goods) const
{
    int units = 0;
    for (const SCargo& line : m_cargo)
        if (line.goods == goods) units += line.units;
    return units;
}

// The cargo's units alone, without the supplies.
int CTestTown::Load() const
{
    int units = 0;
    for (const SCargo& line : m_cargo) units += line.units;
    return units;
}

std::string CTestTown::Script() const
{
    std::string script;
    for (const SKeeper& keeper : m_keepers) {
        Bytes id;
        Put32(id, keeper.id);
        // The rule is written in hex: 65 15 is 101/21 and 65 17 is 101/23, the two records that
        // bring a character into sight. They are tied to the answer to 10/45, so the keepers
        // appear after the own character's status.
        script += "after 10/45 : 65 15 " + SpacedHex(id) + "; 65 17 " + SpacedHex(id) + "\n";
        script += CharacterDetailScript(keeper.id, 0, keeper.name, keeper.x, keeper.z);
    }
    return script;
}

// Returns false when the town has no answer, and then nothing has been added to answers. Each
// helper keeps to this by adding its records only after its last check, and a helper added here
// must do the same.
bool CTestTown::Answer(const Bytes& request, std::vector<Bytes>& answers)
{
    if (request.size() < 2) return false;
    if (request[0] == kChara && request[1] == 2) return AnswerEnter(request, answers);
    // The size is part of the test because the id fills bytes 4 to 7.
    if (request[0] == kChara && request[1] == 62 && request.size() >= 8) {
        // [10][62][serial][id]
        const std::uint32_t id = std::uint32_t(request[4]) << 24 | std::uint32_t(request[5]) << 16 |
                                 std::uint32_t(request[6]) << 8 | request[7];
        const SKeeper* keeper = FindKeeper(id);
        // A talk to someone who is not a keeper is left alone rather than refused.
        if (!keeper) return false;
        // The command list: action 0, the keeper, {command, shown} each.
        const std::vector<int> commands = CommandsOf(keeper->facility);
        Bytes list{kWindowNotice, 1, 0};
        Put32(list, keeper->id);
        Put8(list, unsigned(commands.size()));
        for (int command : commands) {
            Put16(list, unsigned(command));
            Put8(list, 0);
        }
        // The list goes out before the talk's own answer.
        answers.push_back(list);
        Bytes talk{kChara, 62, request[2], request[3], 0, 1};
        Put32(talk, kTalkValue);
        answers.push_back(talk);
        return true;
    }
    if (request[0] != kFacility) return false;
    if (request[1] == 1) return AnswerCommand(request, answers);
    // Both helpers read subtype 5 and tell their requests apart by the code: AnswerDetails turns
    // down all but the two shop codes without adding anything, so the quest list can be tried
    // next.
    if (request[1] == 5) return AnswerDetails(request, answers) || AnswerQuests(request, answers);
    if (request[1] == 4) return AnswerSubmit(request, answers);
    return false;
}

bool CTestTown::AnswerEnter(const Bytes& request, std::vector<Bytes>& answers) const
{
    // Without a range entry the town does not take the enter request at all; flags given alone
    // have no effect then.
    if (m_ranges.empty()) return false;
    // The road's enter answer with the ranges in place of its empty value
    // list, then the road's field entry.
    Bytes enter;
    std::string why;
    if (!ExpandTemplate(EnterGameAnswer(), request, enter, &why) || enter.size() < 7) return false;
    Bytes values{std::uint8_t(m_ranges.size())};
    for (std::uint32_t v : m_ranges) Put32(values, v);
    // Byte 6 is the count of the empty value list. It is taken out and the new count with its
    // values put in its place, which moves everything behind it back by four bytes a range.
    enter.erase(enter.begin() + 6);
    enter.insert(enter.begin() + 6, values.begin(), values.end());
    // The flag word follows the ranges.
    const std::size_t flags = 6 + values.size();
    // Written over the four bytes already there, highest byte first, so the answer keeps its
    // length.
    for (int i = 0; i < 4; ++i) enter[flags + std::size_t(i)] = std::uint8_t(m_flags >> (24 - 8 * i));
    answers.push_back(enter);
    Bytes field{101, 9};
    Put32(field, kRoadFieldId);
    Put8(field, 1);
    answers.push_back(field);
    return true;
}

// Builds the record that opens a window: a head common to all types, then the fields of the one
// asked for. It changes no state, so opening a window twice gives the same record. The request
// must be a command request that AnswerCommand has read through, as its serial is taken from bytes
// 4 and 5 without a check.
Bytes CTestTown::Record(int type, std::uint32_t keeper, const Bytes& request) const
{
    // [109][3][serial][value A: kind 0][value B: the keeper][type]
    Bytes record{kWindowNotice, 3, request[4], request[5], 0};
    Put32(record, keeper);
    Put16(record, unsigned(type));
    // The purse is counted in 64 bits and can grow past what the field holds. Only the number
    // shown is capped, at 2147483647; the purse itself keeps its full value.
    const std::uint32_t gold = std::uint32_t(std::min<std::int64_t>(m_gold, 0x7FFFFFFF));
    switch (type) {
    case kShopBuy:
    case kShopSell:
        // The purse; capacity, load and first load, two status values and
        // one more; the price factor not asked yet (cost 6); the hold's
        // keys, none of them with its details; for a purchase the shop's
        // goods indexes, none of them with its details.
        Put32(record, gold);
        Put16(record, unsigned(m_capacity));
        Put16(record, unsigned(Load()));
        Put16(record, unsigned(Load()));
        Put16(record, 0);
        Put16(record, 0);
        Put16(record, 0);
        Put8(record, 0);
        Put8(record, 6);
        Put8(record, unsigned(m_cargo.size()));
        // Keys only: the client asks for the lines behind them with 17/5, which AnswerDetails
        // answers.
        for (const SCargo& line : m_cargo) PutKey(record, line.key);
        Put8(record, 0);
        if (type == kShopBuy) {
            Put8(record, unsigned(m_goods.size()));
            // Again only the indexes; stock and prices follow on a 17/5 request.
            for (const SGoods& goods : m_goods) Put8(record, unsigned(goods.index));
            Put8(record, 0);
        }
        break;
    case kBankDeposit:
        // The purse; the balance and the debt in thousands.
        Put32(record, gold);
        // Whole thousands, rounded down: a balance of 12345 goes out as 12, while m_bank keeps the
        // remainder.
        Put32(record, std::uint32_t(m_bank / 1000));
        Put32(record, 0);
        break;
    case kShipRepair:
        // The purse, the three repairs' costs, the durability and its
        // maximum, two bytes.
        Put32(record, gold);
        for (std::uint32_t cost : m_repair) Put32(record, cost);
        Put16(record, unsigned(m_durability));
        Put16(record, unsigned(m_maxDurability));
        Put8(record, 0);
        Put8(record, 0);
        break;
    case kDrinks:
        // The purse, the action points and their maximum, the menu's flag
        // (no glass barred), then {drink, price, effect, kind} each.
        Put32(record, gold);
        Put16(record, unsigned(m_action));
        Put16(record, unsigned(m_maxAction));
        Put8(record, 0);
        Put8(record, unsigned(m_drinks.size()));
        for (const SDrink& drink : m_drinks) {
            Put8(record, unsigned(drink.id));
            Put16(record, drink.price);
            Put8(record, unsigned(drink.effect));
            Put8(record, unsigned(drink.kind));
        }
        break;
    case kHireSailors:
        // The purse; the crew, the least it sails with, its berths, its
        // level and two skills with their caps (the first skill's cap
        // before the second skill), all 0; then {wage, offered, two
        // skills} of each kind.
        Put32(record, gold);
        Put16(record, unsigned(m_sailors));
        Put16(record, unsigned(m_neededSailors));
        Put16(record, unsigned(m_berths));
        for (int i = 0; i < 5; ++i) Put16(record, 0);
        for (const SHire& hire : m_hire) {
            Put16(record, unsigned(hire.wage));
            Put16(record, unsigned(hire.offered));
            Put16(record, 0);
            Put16(record, 0);
        }
        break;
    case kQuests: {
        // The quests on offer (their details asked for afterwards), the
        // town and whether one may be taken.
        std::vector<std::uint16_t> ids;
        // The quest already taken is left out, so the list is one shorter when the window is
        // opened again.
        for (const SQuest& quest : m_quests)
            if (quest.id != m_questTaken) ids.push_back(std::uint16_t(quest.id));
        // Ten ids of two bytes each make 20, and 9 more leave room for what the marshalling layer
        // writes before them. The size follows kMaxQuests, which LoadEntry enforces.
        std::uint8_t array[2 * kMaxQuests + 9];
        const int n = tern_push_u16_array(array, 0, int(sizeof array), ids.data(), int(ids.size()));
        if (n > 0) record.insert(record.end(), array, array + n);
        Put8(record, 0);
        Put32(record, m_townId);
        // One quest at a time: the mark turns 0 once one is taken, and AnswerSubmit refuses a
        // second by the same test.
        Put8(record, m_questTaken == 0 ? 1 : 0);
        break;
    }
    case kSupplies:
        // The purse; the hold's capacity and the fleet's load, supplies
        // included; a byte; the crew; two values and a byte; each supply's
        // units aboard and a unit's price.
        Put32(record, gold);
        Put16(record, unsigned(m_capacity));
        // With 120 units of cargo and 40 of supplies this is 160, the same sum a supplies
        // submission is checked against.
        Put16(record, unsigned(Load() + Supplies()));
        Put8(record, 0);
        Put16(record, unsigned(m_sailors));
        Put16(record, 0);
        Put16(record, 0);
        Put8(record, 0);
        for (const SSupply& supply : m_supplies) {
            Put16(record, unsigned(supply.units));
            Put16(record, unsigned(supply.price));
        }
        break;
    default: break;
    }
    return record;
}

// Opens a window. Needs a known keeper and a command which that keeper's facility offers; anything
// else returns false without a refusal record.
bool CTestTown::AnswerCommand(const Bytes& request, std::vector<Bytes>& answers)
{
    // [17][1][command][serial][kind][target]
    SReader in{request, 2};
    const int command = int(in.U16());
    // The serial is passed over here, as Record copies it from the request itself.
    in.U16();
    const std::uint32_t kind = in.U8();
    const std::uint32_t target = in.U32();
    if (!in.ok || kind != 0) return false;
    const SKeeper* keeper = FindKeeper(target);
    if (!keeper) return false;
    const int type = RecordOf(keeper->facility, command);
    if (type == 0) return false;
    answers.push_back(Record(type, keeper->id, request));
    return true;
}

// Answers the shop windows' requests for details. It only reads the state, and the answer gives
// what the town holds now, which may differ from what the window showed when it opened.
bool CTestTown::AnswerDetails(const Bytes& request, std::vector<Bytes>& answers) const
{
    // [17][5][code][serial] and the code's lists.
    if (request.size() < 5) return false;
    const int code = request[2];
    SReader in{request, 5};
    if (code == kShopBuy) {
        // The shop's goods indexes asked for, then the hold's keys.
        std::vector<std::uint32_t> indexes(in.Count());
        if (indexes.size() > 64) return false;
        for (std::uint32_t& index : indexes) index = in.U32();
        std::vector<std::uint32_t> keys(in.U32());
        if (keys.size() > 64) return false;
        for (std::uint32_t& key : keys) {
            // The first two words of a 12-byte key say nothing about the line and are dropped; see
            // PutKey.
            in.U32();
            in.U32();
            key = in.U32();
        }
        if (!in.ok) return false;
        Bytes list = FacilityAnswer(request, 5, 1, code);
        std::vector<const SCargo*> held;
        // The lines found are gathered before their count is written. A key with no line any more
        // is left out, so the count can be lower than the number asked for: three keys with one
        // sold out give 2.
        for (std::uint32_t key : keys)
            for (const SCargo& line : m_cargo)
                if (line.key == key) held.push_back(&line);
        Put8(list, unsigned(held.size()));
        for (const SCargo* line : held) {
            PutKey(list, line->key);
            Put32(list, line->goods);
            Put16(list, unsigned(line->units));
        }
        std::vector<const SGoods*> sold;
        // Goods go out in the order asked for, and an unknown index is passed over in the same
        // way.
        for (std::uint32_t index : indexes)
            for (const SGoods& goods : m_goods)
                if (std::uint32_t(goods.index) == index) sold.push_back(&goods);
        Put8(list, unsigned(sold.size()));
        for (const SGoods* goods : sold) {
            Put8(list, unsigned(goods->index));
            Put32(list, goods->goods);
            Put8(list, unsigned(goods->low));
            Put8(list, unsigned(goods->high));
            Put32(list, goods->stock);
            Put32(list, goods->price);
            // One price for each package level offered, lowest first. At a unit price of 30 and
            // levels 1 to 3, packages of 2, 5 and 10 units cost 60, 150 and 300. The largest
            // product, 16777215 * 200 = 3355443000, still fits 32 bits.
            for (int level = goods->low; level <= goods->high; ++level)
                Put32(list, goods->price * std::uint32_t(kPackageUnits[level]));
        }
        answers.push_back(list);
        return true;
    }
    if (code == kShopSell) {
        std::vector<std::uint32_t> keys(in.U32());
        if (keys.size() > 64) return false;
        for (std::uint32_t& key : keys) {
            in.U32();
            in.U32();
            key = in.U32();
        }
        if (!in.ok) return false;
        Bytes list = FacilityAnswer(request, 5, 1, code);
        // Gathered apart from the head because the count stands before the entries and is known
        // only after the search.
        Bytes entries;
        int count = 0;
        for (std::uint32_t key : keys) {
            for (const SCargo& line : m_cargo) {
                if (line.key != key) continue;
                PutKey(entries, line.key);
                Put32(entries, line.goods);
                Put16(entries, unsigned(line.units));
                // The price kept with the cargo line, the same one a sale pays out.
                Put32(entries, line.price);
                Put32(entries, line.price);
                ++count;
            }
        }
        Put8(list, unsigned(count));
        list.insert(list.end(), entries.begin(), entries.end());
        answers.push_back(list);
        return true;
    }
    return false;
}

// Answers the details of the quests named in a quest window's request. An id that matches no quest
// is left out, and the count written covers only those found. Without any quest loaded it returns
// false.
bool CTestTown::AnswerQuests(const Bytes& request, std::vector<Bytes>& answers) const
{
    // [17][5][21][serial][the quest ids asked for]: each offered one's
    // details.
    if (request.size() < 5 || request[2] != kQuests || m_quests.empty()) return false;
    SReader in{request, 5};
    const std::uint32_t count = in.Count();
    // Checked before the loop, so a request naming more quests than the town can hold is turned
    // down unread.
    if (!in.ok || count > std::uint32_t(kMaxQuests)) return false;
    std::vector<const SQuest*> asked;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t id = in.U32();
        for (const SQuest& quest : m_quests)
            if (std::uint32_t(quest.id) == id) asked.push_back(&quest);
    }
    if (!in.ok) return false;
    Bytes list = FacilityAnswer(request, 5, 1, kQuests);
    Put8(list, unsigned(asked.size()));
    for (const SQuest* quest : asked) {
        // Id, kind, days, difficulty, the other reward and the gold, three
        // values, three required skills (none), title, brief, the grade
        // counted down from 4 and two marks.
        Put16(list, unsigned(quest->id));
        Put8(list, unsigned(quest->kind));
        Put32(list, std::uint32_t(quest->days));
        Put8(list, unsigned(quest->difficulty));
        Put32(list, quest->other);
        Put32(list, quest->gold);
        for (int i = 0; i < 3; ++i) Put16(list, 0);
        for (int i = 0; i < 3; ++i) {
            Put16(list, 0);
            Put8(list, 0);
            Put8(list, 0);
        }
        PutCounted(list, reinterpret_cast<const std::uint8_t*>(quest->title.data()), quest->title.size());
        PutCounted(list, reinterpret_cast<const std::uint8_t*>(quest->brief.data()), quest->brief.size());
        // Grade 1 goes out as 3 and grade 4 as 0; LoadEntry keeps the grade within these bounds,
        // so the result is never negative.
        Put8(list, unsigned(4 - quest->grade));
        Put8(list, 0);
        Put8(list, 0);
    }
    answers.push_back(list);
    return true;
}

// Carries out what a window submits. Each branch reads its fields, works out the cost, makes its
// checks and only then changes the state, so a refusal leaves the town as it was. A refused order
// still returns true, with result 2 in its answer; false is for a request cut short, an unknown
// keeper or code, or, for drinks, sailors, quests and supplies, a keeper of another facility.
bool CTestTown::AnswerSubmit(const Bytes& request, std::vector<Bytes>& answers)
{
    // [17][4][code][serial][kind][target] and the code's fields.
    SReader in{request, 2};
    const int code = int(in.U16());
    in.U16();
    in.U8();
    const SKeeper* keeper = FindKeeper(in.U32());
    if (!in.ok || !keeper) return false;
    // 1 stands for done. A branch only ever lowers it to kRefused, and acts when it is still 1.
    unsigned result = 1;
    if (code == kShopBuy) {
        // {goods, package level, packages, price} each.
        const std::uint32_t count = in.U8();
        // Points into m_goods, which this method changes in its values but not in its length, so
        // the pointers hold until the purchase is booked.
        struct SBuy {
            SGoods* goods;
            int units;
        };
        std::vector<SBuy> buys;
        // Counted in 64 bits, as a single entry's units times its price can exceed 32 bits by far.
        std::int64_t cost = 0;
        for (std::uint32_t i = 0; i < count && in.ok; ++i) {
            const std::uint32_t id = in.U32();
            const std::uint32_t level = in.U8();
            const std::uint32_t packages = in.U16();
            // The price the client sends is read only to get past it; the cost comes from the
            // shop's own price.
            in.U32();
            auto goods = std::find_if(m_goods.begin(), m_goods.end(), [&](const SGoods& g) { return g.goods == id; });
            // The level is checked before it is used as an index into kPackageUnits.
            if (goods == m_goods.end() || level > 7) {
                result = kRefused;
                // The entry's fields are all read by now, so the loop can go on to the next one
                // and a request cut short is still noticed.
                continue;
            }
            // Three packages of level 4 are 3 * 20 = 60 units.
            const int units = int(packages) * kPackageUnits[level];
            cost += std::int64_t(units) * goods->price;
            buys.push_back({&*goods, units});
        }
        int units = 0;
        for (const SBuy& buy : buys) units += buy.units;
        if (!in.ok) return false;
        if (cost > m_gold || Load() + units > m_capacity) result = kRefused;
        for (const SBuy& buy : buys)
            if (std::uint32_t(buy.units) > buy.goods->stock) result = kRefused;
        if (result == 1) {
            m_gold -= cost;
            for (const SBuy& buy : buys) {
                buy.goods->stock -= std::uint32_t(buy.units);
                // Goods already aboard join their first line, which keeps its key and its price; a
                // new line takes the shop's price.
                auto line = std::find_if(m_cargo.begin(), m_cargo.end(),
                                         [&](const SCargo& c) { return c.goods == buy.goods->goods; });
                if (line != m_cargo.end())
                    line->units += buy.units;
                else if (m_cargo.size() < std::size_t(kMaxCargo))
                    m_cargo.push_back({buy.goods->goods, buy.units, buy.goods->price, m_nextKey++});
            }
        }
    } else if (code == kShopSell) {
        // {key, units, price} each.
        const std::uint32_t count = in.U8();
        std::vector<std::pair<std::uint32_t, int>> sales;
        for (std::uint32_t i = 0; i < count && in.ok; ++i) {
            in.U32();
            in.U32();
            const std::uint32_t key = in.U32();
            const int units = int(in.U16());
            // The client's price is passed over here too; the line's own price is paid.
            in.U32();
            sales.emplace_back(key, units);
        }
        if (!in.ok) return false;
        // A first pass over the sales only checks, so one bad line refuses them together before
        // any gold is paid.
        for (const auto& [key, units] : sales) {
            const SCargo* line = FindCargo(key);
            if (!line || units > line->units) result = kRefused;
        }
        if (result == 1) {
            for (const auto& [key, units] : sales) {
                SCargo* line = FindCargo(key);
                m_gold += std::int64_t(units) * line->price;
                line->units -= units;
            }
            // Emptied lines are taken out after the loop, so each key that passed the check is
            // still found while the sales are booked.
            m_cargo.erase(std::remove_if(m_cargo.begin(), m_cargo.end(), [](const SCargo& c) { return c.units <= 0; }),
                          m_cargo.end());
        }
    } else if (code == kBankDeposit) {
        const std::uint32_t amount = in.U32();
        if (!in.ok) return false;
        // Widened to 64 bits before the comparison, so a large unsigned amount is not taken for a
        // negative one.
        if (amount == 0 || std::int64_t(amount) > m_gold) {
            result = kRefused;
        } else {
            m_gold -= amount;
            m_bank += amount;
        }
    } else if (code == kShipRepair) {
        const std::uint32_t mask = in.U8();
        if (!in.ok) return false;
        std::int64_t cost = 0;
        for (int i = 0; i < 3; ++i)
            if (mask & (1u << i)) cost += m_repair[i];
        // An empty mask and one with bits beyond the three repairs are refused, not ignored.
        if (mask == 0 || mask > 7 || cost > m_gold) {
            result = kRefused;
        } else {
            // The parts repaired need no more repair; the hull's repair
            // brings the durability to its maximum.
            m_gold -= cost;
            for (int i = 0; i < 3; ++i)
                if (mask & (1u << i)) m_repair[i] = 0;
            if (mask & 1u) m_durability = m_maxDurability;
        }
    } else if (code == kDrinks) {
        // The first glass and the second, 0 for none.
        const std::uint32_t glasses[2] = {in.U8(), in.U8()};
        if (!in.ok || keeper->facility != "tavern") return false;
        std::int64_t cost = 0;
        int effect = 0;
        for (std::uint32_t id : glasses) {
            // An empty glass costs nothing and is not looked up.
            if (id == 0) continue;
            auto drink = std::find_if(m_drinks.begin(), m_drinks.end(),
                                      [&](const SDrink& d) { return std::uint32_t(d.id) == id; });
            if (drink == m_drinks.end()) {
                result = kRefused;
                continue;
            }
            cost += drink->price;
            effect += drink->effect;
        }
        // Two empty glasses are refused as no order at all.
        if ((glasses[0] == 0 && glasses[1] == 0) || cost > m_gold) result = kRefused;
        // Two glasses together restore twice as much, as the menu shows.
        if (glasses[0] != 0 && glasses[1] != 0) effect *= 2;
        if (result == 1) {
            m_gold -= cost;
            // Effects of 10 and 15 taken together restore (10 + 15) * 2 = 50 points, cut at the
            // maximum: from 80 of 100 the result is 100.
            m_action = std::min(m_action + effect, m_maxAction);
        }
    } else if (code == kHireSailors) {
        // How many of each kind.
        int hired[3] = {0, 0, 0};
        std::int64_t cost = 0;
        int crew = m_sailors;
        // The three counts are read through even after one is refused, so that the test of ok
        // below covers the whole request.
        for (int i = 0; i < 3; ++i) {
            hired[i] = int(in.U16());
            if (hired[i] > m_hire[i].offered) result = kRefused;
            cost += std::int64_t(hired[i]) * m_hire[i].wage;
            crew += hired[i];
        }
        if (!in.ok || keeper->facility != "tavern") return false;
        // An unchanged crew means nobody was hired. The berths bound old and new sailors together:
        // 20 aboard and 12 hired do not fit 30 berths.
        if (crew == m_sailors || crew > m_berths || cost > m_gold) result = kRefused;
        if (result == 1) {
            m_gold -= cost;
            m_sailors = crew;
            for (int i = 0; i < 3; ++i) m_hire[i].offered -= hired[i];
        }
    } else if (code == kQuests) {
        const int id = int(in.U16());
        if (!in.ok || keeper->facility != "quest") return false;
        // Refused while another quest is held, and for an id that no quest has.
        if (m_questTaken != 0 || !FindQuest(id))
            result = kRefused;
        else
            m_questTaken = id;
    } else if (code == kSupplies) {
        int added[4] = {0, 0, 0, 0};
        std::int64_t cost = 0;
        int units = 0;
        for (int i = 0; i < 4; ++i) {
            added[i] = int(in.U16());
            cost += std::int64_t(added[i]) * m_supplies[i].price;
            units += added[i];
        }
        if (!in.ok || keeper->facility != "harbour") return false;
        // Cargo, supplies aboard and the new units share one hold: with 120 and 40 in a hold of
        // 200, at most 40 more are taken.
        if (units == 0 || cost > m_gold || Load() + Supplies() + units > m_capacity) {
            result = kRefused;
        } else {
            m_gold -= cost;
            for (int i = 0; i < 4; ++i) m_supplies[i].units += added[i];
        }
    } else {
        return false;
    }
    // One answer serves all codes, done or refused; the code in it tells the client which
    // submission it belongs to.
    answers.push_back(FacilityAnswer(request, 4, result, code));
    return true;
}

}  // namespace testserver
