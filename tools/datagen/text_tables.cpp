#include "text_tables.h"

#include <cstring>

#include "assistant_data.h"
#include "data/datakeys.h"
#include "data/datapath.h"
#include "interface_art.h"
#include "message_files.h"

namespace datagen {

void FieldWriter::F32(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
}

void FieldWriter::Scrambled(const std::u16string& text)
{
    Bytes raw;
    for (char16_t u : text) AppendU16(raw, static_cast<std::uint16_t>(u));
    datakeys::ScrambleBytes(raw.data(), raw.size());
    // A scrambled unit that came out as zero would end the string early on
    // reading; the sample texts are chosen so that this does not happen.
    bytes.insert(bytes.end(), raw.begin(), raw.end());
    U16(0);
}

void FieldWriter::Narrow(const std::string& text)
{
    U32(static_cast<std::uint32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

namespace {

using F = Form;

std::vector<Form> Repeat(Form f, int n) { return std::vector<Form>(static_cast<std::size_t>(n), f); }
std::vector<Form> Join(std::initializer_list<std::vector<Form>> parts)
{
    std::vector<Form> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

void WriteRecord(FieldWriter& w, const TableSchema& schema, const PlainRecord& r)
{
    if (schema.hasId) w.U32(r.id);
    if (schema.hasName) w.Scrambled(r.name);
    if (schema.hasText) w.Scrambled(r.text);
    std::size_t v = 0;
    auto next = [&]() { return v < r.values.size() ? r.values[v++] : 0.0; };
    for (Form f : schema.fields) {
        switch (f) {
        case F::Dword: w.U32(static_cast<std::uint32_t>(static_cast<std::int64_t>(next()))); break;
        case F::Word: w.U16(static_cast<std::uint16_t>(static_cast<std::int64_t>(next()))); break;
        case F::Byte: w.U8(static_cast<std::uint8_t>(static_cast<std::int64_t>(next()))); break;
        case F::Float: w.F32(static_cast<float>(next())); break;
        case F::CountedWords:
            w.U16(static_cast<std::uint16_t>(r.countOverride ? *r.countOverride
                                                             : static_cast<std::int16_t>(r.codes.size())));
            for (std::uint16_t c : r.codes) w.U16(c);
            break;
        case F::Narrow: w.Narrow(r.narrow); break;
        }
    }
}

}  // namespace

const std::vector<TableSchema>& StaticTableSchemas()
{
    static const std::vector<TableSchema> schemas = {
        {"Culture", true, true, false, {}},
        {"Nation", true, true, true, {}},
        {"Job", true, true, true, {F::Word}},
        {"Skill", true, true, true, Repeat(F::Word, 6)},
        {"Class", true, true, false, {}},
        {"Sea", true, true, false, {}},
        {"SeaPermit", true, true, false, {}},
        {"Town", true, true, false, Repeat(F::Dword, 3)},
        {"Land", true, true, false, {}},
        {"ItemCategory", true, true, false, {}},
        {"ItemSub", true, true, false, {}},
        {"Item", true, true, true, {}},
        {"Equipment", true, true, true, Join({{F::Word}, Repeat(F::Dword, 5)})},
        {"Recipe", true, true, true, {}},
        {"TreasureMap", true, true, true, {}},
        {"TradeGoodsType", true, true, false, {}},
        {"TradeGoods", true, true, true, {F::Word}},
        {"Ammo", true, true, false, {}},
        {"Cannon", true, true, true, Repeat(F::Dword, 10)},
        {"ExtraArmor", true, true, true, {F::Word, F::Word, F::Dword}},
        {"SpecialEquip", true, true, true, Repeat(F::Dword, 3)},
        {"Sail", true, true, true, Repeat(F::Dword, 4)},
        {"SailEmblem", true, true, true, {}},
        {"FigureHead", true, true, true, Repeat(F::Dword, 5)},
        {"ShipKind", true, true, true, Join({Repeat(F::Dword, 7), Repeat(F::Float, 6)})},
        {"Rig", true, true, true, {}},
        {"ShipMaterial", true, true, true, {}},
        {"DiscoveryKind", true, true, false, {}},
        {"Discovery", true, true, true, {F::Word, F::Word, F::Dword, F::Dword, F::Word}},
        {"Fortune", true, true, true, {}},
        {"AssistantPos", true, true, false, {}},
        {"Drink", true, true, true, {F::Word}},
        {"Emotion", true, true, false, {F::Word, F::Word, F::CountedWords}},
        {"FieldObject", true, true, false, {F::Word}},
        {"TownFunc", true, true, false, {}},
        {"Diary", false, false, false, {F::Dword, F::Dword, F::Word, F::Byte, F::Byte, F::Byte, F::Byte, F::Word}},
        {"WorldMap", true, true, false, Repeat(F::Dword, 8)},
        {"EquipWeapon", true, false, false, {F::Word, F::Word, F::Dword}},
    };
    return schemas;
}

const TableSchema& MapTableSchema()
{
    static const TableSchema schema{"Map", true, false, false, Repeat(F::Word, 6)};
    return schema;
}

const TableSchema& CommandTableSchema()
{
    static const TableSchema schema{"Command", true, true, false, {F::Dword, F::Dword, F::Narrow}};
    return schema;
}

Bytes MakeTable(const TableSchema& schema, const std::vector<PlainRecord>& records,
                std::optional<std::uint32_t> countOverride)
{
    FieldWriter w;
    w.U32(countOverride ? *countOverride : static_cast<std::uint32_t>(records.size()));
    for (const PlainRecord& r : records) WriteRecord(w, schema, r);
    return w.bytes;
}

Bytes MakeStaticTablesContent(const std::vector<std::vector<PlainRecord>>& tables,
                              const std::vector<std::vector<PlainRecord>>& mapTables, std::uint32_t directoryCount)
{
    FieldWriter w;
    w.U32(directoryCount);
    for (std::uint32_t i = 0; i < directoryCount; ++i) {
        w.U32(i);
        w.U32(0);
    }
    const auto& schemas = StaticTableSchemas();
    for (std::size_t i = 0; i < schemas.size(); ++i) {
        static const std::vector<PlainRecord> none;
        const Bytes t = MakeTable(schemas[i], i < tables.size() ? tables[i] : none);
        w.bytes.insert(w.bytes.end(), t.begin(), t.end());
    }
    w.U32(static_cast<std::uint32_t>(mapTables.size()));
    for (const auto& m : mapTables) {
        const Bytes t = MakeTable(MapTableSchema(), m);
        w.bytes.insert(w.bytes.end(), t.begin(), t.end());
    }
    return w.bytes;
}

std::vector<std::vector<PlainRecord>> SampleStaticTables()
{
    const auto& schemas = StaticTableSchemas();
    std::vector<std::vector<PlainRecord>> tables(schemas.size());
    for (std::size_t i = 0; i < schemas.size(); ++i) {
        PlainRecord r;
        r.id = static_cast<std::uint32_t>(100 + i);
        const std::string n = schemas[i].name;
        r.name = std::u16string(n.begin(), n.end());
        r.text = u"About " + r.name;
        for (std::size_t k = 0; k < schemas[i].fields.size(); ++k) r.values.push_back(static_cast<double>(k + 1));
        tables[i].push_back(r);
        // The postures the chat commands /stand, /sit and /kneel name (ids 1
        // to 3: posture value, action code), and an emotion of action code
        // 40 that is no posture.
        if (n == "Emotion") {
            const double postures[][3] = {{1, 0, 31}, {2, 3, 32}, {3, 11, 33}, {4, 61, 40}};
            for (const auto& e : postures) {
                PlainRecord p;
                p.id = static_cast<std::uint32_t>(e[0]);
                p.name = u"Posture";
                p.values = {e[1], e[2]};
                tables[i].push_back(p);
            }
        }
    }
    return tables;
}

std::vector<std::vector<PlainRecord>> TreeStaticTables()
{
    auto tables = SampleStaticTables();
    const auto& schemas = StaticTableSchemas();
    struct SExtra {
        const char* table;
        std::uint32_t id;
        const char16_t* name;
        const char16_t* text;
        std::vector<double> values;
    };
    // Values in the records' file order: a skill's class first; equipment
    // kind, then the maxima of its two gauged values and its gauge maximum
    // at the fourth to sixth place; a cannon's ammunition, gun value and
    // factor, four row values, mount, gauge maximum and range step; extra
    // armour, special equipment, sails and figureheads their row values and
    // the gauge maximum last; a job and a trade good their type; a ship kind
    // its class first.
    const SExtra extras[] = {
        {"Nation", 1, u"Aldoria", u"A kingdom of the north.", {}},
        // The test world's bell on the quay, which a passer-by rings.
        {"FieldObject", 2000, u"Harbour Bell", u"", {0}},
        {"Job", 1, u"Navigator", u"Reads the stars.", {1}},
        {"Skill", 5, u"Gunnery", u"Fires the guns well.", {1, 0, 0, 0, 0, 0}},
        {"Skill", 28, u"Cooking", u"Feeds the crew.", {2, 0, 0, 0, 0, 0}},
        // The skill trees: category, a value, layout x and y, kind. Two ids
        // do not fit a byte (261's low byte names Gunnery).
        {"Skill", 41, u"Navigation", u"Finds the way.", {0, 0, 0, 0, 1, 0}},
        {"Skill", 42, u"Surveying", u"Maps the coast.", {0, 0, 0, 60, 0, 0}},
        {"Skill", 43, u"Trade", u"Buys low.", {0, 0, 40, 60, 2, 0}},
        {"Skill", 44, u"Fencing", u"Wields the sword.", {1, 0, 0, 0, 0, 0}},
        {"Skill", 45, u"Medicine", u"Heals the crew.", {2, 0, 0, 0, 0, 0}},
        {"Skill", 46, u"Salvage", u"Raises wrecks.", {5, 0, 0, 0, 0, 0}},
        {"Skill", 261, u"Astronomy", u"Reads the sky.", {0, 0, 80, 0, 0, 0}},
        {"Skill", 300, u"Diplomacy", u"Speaks for the crown.", {1, 0, 40, 0, 0, 0}},
        {"Job", 2, u"Merchant", u"Trades goods.", {2}},
        {"Class", 1, u"Swordsman", u"", {}},
        {"Item", 1400100, u"Provisions", u"Food for the crew.", {}},
        // The other supplies of the harbour office.
        {"Item", 1400200, u"Water", u"Fresh water for the crew.", {}},
        {"Item", 1400300, u"Lumber", u"Planks for repairs at sea.", {}},
        {"Item", 1400400, u"Shot", u"Round shot for the guns.", {}},
        {"Item", 1500001, u"Tonic", u"Restores the spirit.", {}},
        {"Item", 1700001, u"Sea Chart", u"Shows the way to a far port.", {}},
        {"Item", 1800001, u"Recipe Note", u"Teaches a dish.", {}},
        {"Item", 2000001, u"Iron Box", u"A locked box.", {}},
        {"Equipment", 100001, u"Cutlass", u"A short blade.", {1, 10, 20, 30, 40, 50}},
        {"Recipe", 1, u"Stew", u"A warm meal.", {}},
        {"Recipe", 2, u"Broth", u"A thin soup.", {}},
        {"Recipe", 3, u"Ship's Biscuit", u"Keeps for a voyage.", {}},
        {"TreasureMap", 1900001, u"Old Map", u"Marks a spot.", {}},
        {"TradeGoodsType", 1, u"Spices", u"", {}},
        // The goods the test world's shop sells and its hold carries.
        {"TradeGoods", 1400001, u"Silk", u"A fine cloth.", {2}},
        {"TradeGoods", 1400002, u"Spice", u"A hot spice.", {1}},
        {"TradeGoods", 1400003, u"Tea", u"Dried leaves.", {1}},
        {"TradeGoods", 1300001, u"Pepper", u"A hot spice.", {1}},
        // Goods of the cargo kind (16): their type chooses their icon.
        {"TradeGoodsType", 2, u"Cloth", u"", {}},
        {"TradeGoods", 1600001, u"Silk", u"A fine cloth.", {2}},
        {"Ammo", 1, u"Round Shot", u"", {}},
        // Cannons: mount kind (0 broadside, 1 bow, 2 stern), range step
        // (hundreds of world units), count.
        {"Cannon", 700001, u"Long Gun", u"", {1, 10, 2, 5, 6, 7, 8, 0, 80, 3}},
        {"Cannon", 700002, u"Culverin", u"", {0, 50, 4, 0, 0, 0, 0, 0, 60, 0}},
        {"Cannon", 700003, u"Stern Chaser", u"", {2, 30, 1, 0, 0, 0, 0, 0, 40, 0}},
        // A cannon of a type past the named three.
        {"Cannon", 700004, u"Mortar", u"", {3, 20, 1, 0, 0, 0, 0, 0, 30, 0}},
        // The kind names of the belongings' panel.
        {"ItemSub", 6, u"Sail", u"", {}},
        {"ItemSub", 7, u"Cannon", u"", {}},
        {"ExtraArmor", 800001, u"Copper Plate", u"", {3, 4, 60}},
        {"SpecialEquip", 900001, u"Ram", u"", {2, 15, 40}},
        {"Sail", 600001, u"Lateen Sail", u"", {12, 8, 1, 100}},
        {"SailEmblem", 1100001, u"Lion Emblem", u"", {}},
        {"FigureHead", 1000001, u"Mermaid", u"", {1, 2, 3, 4, 30}},
        // The file's second to fourth values: bow length, stern length and
        // beam in hundreds of world units.
        {"ShipKind", 2, u"Galleon", u"A great ship.", {2, 20, 15, 8, 0, 0, 0, 1, 1, 1, 1, 1, 1}},
        {"ShipMaterial", 1, u"Oak", u"A hard wood.", {}},
        {"AssistantPos", 0, u"Lookout", u"", {}},
        // The fortune a character information window's picture names.
        {"Fortune", 3, u"Fair Winds", u"The sea is kind to you.", {}},
        // The tavern's drinks, one of each kind 0 to 4 (their stills are
        // those of cache 2, group 5).
        {"Drink", 1, u"Rum", u"A strong drink.", {0}},
        {"Drink", 2, u"Ale", u"A brown beer.", {1}},
        {"Drink", 3, u"Wine", u"A red wine.", {2}},
        {"Drink", 4, u"Grog", u"Rum and water.", {3}},
        {"Drink", 5, u"Cider", u"Pressed apples.", {4}},
        // The nations and towns of the town office's windows: a town's icon
        // index first.
        {"Nation", 2, u"Belmar", u"", {}},
        {"Nation", 3, u"Corvant", u"", {}},
        {"Nation", 4, u"Dunmere", u"", {}},
        {"Nation", 5, u"Estoria", u"", {}},
        {"Nation", 6, u"Farland", u"", {}},
        {"Nation", 7, u"Galvia", u"", {}},
        {"Town", 12, u"Portwick", u"", {1, 0, 0}},
        {"Town", 13, u"Marlow", u"", {3, 0, 0}},
        // The item category a quest giver's message names.
        {"ItemCategory", 1500001, u"Tonic Flask", u"", {}},
        // The discovery book: genres 2 to 4 (genre 1 stays unnamed) and two
        // discoveries of each, their pictures the stills (3, 0, id).
        {"DiscoveryKind", 2, u"Ruins", u"", {}},
        {"DiscoveryKind", 3, u"Wildlife", u"", {}},
        {"DiscoveryKind", 4, u"Treasures", u"", {}},
        {"Discovery", 1, u"Sunken Temple", u"Columns under the waves.", {2, 0, 0, 0, 0}},
        {"Discovery", 2, u"Stone Circle", u"Standing stones on a cliff.", {2, 0, 0, 0, 0}},
        {"Discovery", 3, u"Sea Turtle", u"An old swimmer of the reefs.", {3, 0, 0, 0, 0}},
        {"Discovery", 4, u"White Whale", u"A whale as pale as foam.", {3, 0, 0, 0, 0}},
        {"Discovery", 5, u"Golden Idol", u"A small idol of gold.", {4, 0, 0, 0, 0}},
        {"Discovery", 6, u"Jade Mask", u"A mask of green stone.", {4, 0, 0, 0, 0}},
        // The map window's world: areas 1 to 4 with their neighbours (north,
        // south, west, east, then the diagonals); towns of kinds 9 and 14.
        {"WorldMap", 1, u"North Sea", u"", {2, 0, 0, 3, 0, 0, 0, 0}},
        {"WorldMap", 2, u"Ice Sea", u"", {0, 1, 0, 0, 0, 0, 0, 0}},
        {"WorldMap", 3, u"Baltic", u"", {0, 0, 1, 4, 0, 0, 0, 0}},
        {"WorldMap", 4, u"Far East", u"", {0, 0, 3, 0, 0, 0, 0, 0}},
        // The town's facilities its map names under the cursor.
        {"TownFunc", 1, u"Harbour office", u"", {}},
        {"TownFunc", 2, u"Shop", u"", {}},
        {"TownFunc", 3, u"Shipyard", u"", {}},
        {"TownFunc", 4, u"Bank", u"", {}},
        {"TownFunc", 5, u"Tavern", u"", {}},
        {"Town", 14, u"Fort Ash", u"", {1, 9, 0}},
        {"Town", 15, u"Cape Hold", u"", {1, 14, 0}},
    };
    for (const SExtra& e : extras)
        for (std::size_t i = 0; i < schemas.size(); ++i)
            if (std::string(schemas[i].name) == e.table) {
                PlainRecord r;
                r.id = e.id;
                r.name = e.name;
                r.text = e.text;
                r.values = e.values;
                tables[i].push_back(r);
            }
    // The diary after the sample record (ids 2 on, in file order): title and
    // body ids of the second message table, nation, level, flag A, flag B,
    // chapter and icon; chapters 0 to 2 of nation 1 (plain records, one at
    // level 1 with flag A 3) and one chapter of nation 2.
    const double diary[][8] = {{201, 301, 1, 1, 0, 0, 0, 1},
                               {202, 302, 1, 0, 0, 0, 1, 2},
                               {203, 303, 1, 1, 3, 0, 1, 2},
                               {204, 304, 1, 2, 0, 0, 2, 3},
                               {205, 305, 2, 1, 0, 0, 1, 4}};
    for (std::size_t i = 0; i < schemas.size(); ++i)
        if (std::string(schemas[i].name) == "Diary")
            for (const auto& d : diary) {
                PlainRecord r;
                r.values.assign(std::begin(d), std::end(d));
                tables[i].push_back(r);
            }
    AppendAssistantRecords(tables);
    return tables;
}

Bytes MakeBusStopFile(const std::vector<BusStop>& stops, std::optional<std::uint32_t> countOverride)
{
    FieldWriter w;
    w.U32(countOverride ? *countOverride : static_cast<std::uint32_t>(stops.size()));
    for (const BusStop& s : stops) {
        w.U32(s.id);
        w.U32(static_cast<std::uint32_t>(s.area));
        w.U32(static_cast<std::uint32_t>(s.x));
        w.U32(static_cast<std::uint32_t>(s.z));
        w.U32(static_cast<std::uint32_t>(s.direction));
    }
    return w.bytes;
}

namespace {

void AppendWide(Bytes& out, const std::u16string& text)
{
    for (char16_t u : text) AppendU16(out, static_cast<std::uint16_t>(u));
    AppendU16(out, 0);
}

Bytes MakeTemplate(const Message& m)
{
    // Descriptors first, then the data of each segment.
    const std::size_t head = 4 + 6 * m.segments.size();
    Bytes data;
    Bytes t;
    AppendU16(t, 0);
    AppendU16(t, static_cast<std::uint16_t>(m.segments.size()));
    for (const MessageSegment& s : m.segments) {
        AppendU16(t, s.literal ? 0 : 1);
        AppendU16(t, static_cast<std::uint16_t>(head + data.size()));
        AppendU16(t, 0);
        if (s.literal) {
            AppendWide(data, s.text);
        } else {
            AppendU16(data, s.formatter);
            AppendU16(data, static_cast<std::uint16_t>(s.number));
            AppendWide(data, s.spec);
            AppendWide(data, s.extra);
        }
    }
    t.insert(t.end(), data.begin(), data.end());
    return t;
}

}  // namespace

Bytes MakeMessageTable(const std::vector<Message>& messages, std::uint32_t headerLength)
{
    Bytes block;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> index;
    for (const Message& m : messages) {
        index.emplace_back(m.id, static_cast<std::uint32_t>(block.size()));
        const Bytes t = MakeTemplate(m);
        block.insert(block.end(), t.begin(), t.end());
    }
    datakeys::ScrambleBytes(block.data(), block.size());

    FieldWriter w;
    w.U32(headerLength);
    for (std::uint32_t i = 0; i < headerLength; ++i) w.U8(static_cast<std::uint8_t>(0xA0 + i));
    w.U32(static_cast<std::uint32_t>(messages.size()));
    const std::uint32_t textOffset = static_cast<std::uint32_t>(w.bytes.size() + 4 + 8 * index.size());
    w.U32(textOffset);
    for (auto [id, offset] : index) {
        w.U32(id);
        w.U32(offset);
    }
    w.U32(static_cast<std::uint32_t>(block.size()));
    w.bytes.insert(w.bytes.end(), block.begin(), block.end());
    return w.bytes;
}

std::pair<Bytes, Bytes> MakeWordList(const std::vector<std::u16string>& words, std::int32_t maxUnits,
                                     std::uint32_t headerLength)
{
    FieldWriter offsets, list;
    for (FieldWriter* w : {&offsets, &list}) {
        w->U32(headerLength);
        for (std::uint32_t i = 0; i < headerLength; ++i) w->U8(static_cast<std::uint8_t>(i));
    }
    offsets.U32(static_cast<std::uint32_t>(maxUnits));
    offsets.U32(static_cast<std::uint32_t>(words.size()));
    std::uint32_t end = 0;
    for (const std::u16string& word : words) {
        Bytes raw;
        for (char16_t u : word) AppendU16(raw, static_cast<std::uint16_t>(u));
        datakeys::ScrambleBytes(raw.data(), raw.size());
        list.bytes.insert(list.bytes.end(), raw.begin(), raw.end());
        end += static_cast<std::uint32_t>(raw.size());
        offsets.U32(end);
    }
    return {offsets.bytes, list.bytes};
}

std::vector<PlainRecord> TreeCommands()
{
    PlainRecord command;
    command.id = 1;
    command.name = u"Wave";
    command.values = {1, 0};
    command.narrow = "/wave";
    // The names of command buttons (their detail tips): the equipment shop
    // and the shortcut keys, of category 0 and the first button image as
    // commands without a record.
    PlainRecord shop;
    shop.id = 19;
    shop.name = u"Equipment shop";
    shop.values = {0, -1};
    PlainRecord shortcuts;
    shortcuts.id = 36;
    shortcuts.name = u"Shortcut keys";
    shortcuts.values = {0, -1};
    std::vector<PlainRecord> commands = {command, shop, shortcuts};
    // The names the own menus show for the commands that open the player's
    // own windows or ask something of the party and the staff (the row of
    // own-menu buttons at the top right is named below; command 1's record
    // is above).
    const std::pair<std::uint32_t, const char16_t*> ownCommands[] = {
        {8, u"Mail"},
        {9, u"Party"},
        {10, u"Party settings"},
        {11, u"Hand over the lead"},
        {12, u"Leave the party"},
        {13, u"Break up the party"},
        {15, u"Character"},
        {16, u"Equipment"},
        {17, u"Belongings"},
        {18, u"Skills"},
        {20, u"Fleet"},
        {21, u"Ship information"},
        {22, u"Map"},
        {23, u"Quests"},
        {24, u"Discoveries"},
        {25, u"Diary"},
        {26, u"Rankings"},
        {27, u"Find a player"},
        {28, u"Friends"},
        {29, u"Company members"},
        {30, u"Chat rooms"},
        {31, u"Mail"},
        {32, u"Status"},
        {33, u"Call a GM"},
        {34, u"Settings"},
        {35, u"Skill list"},
        {37, u"Quit"},
    };
    // The commands the test world's keepers and the people at sea offer
    // (their buttons' tips): the town's facilities, the battle, and the
    // departure, the port and the duel; and the two the client adds to a
    // request row, closing it and talking again. All of category 0, so that
    // a row's buttons keep one group and one line.
    const std::pair<std::uint32_t, const char16_t*> worldCommands[] = {
        {126, u"Close"},       {133, u"Talk again"}, {42, u"Battle"},     {60, u"Buy"},    {61, u"Sell"},
        {62, u"Deposit"},      {63, u"Repair"},      {64, u"Drinks"},     {65, u"Quests"}, {66, u"Supplies"},
        {67, u"Hire sailors"}, {68, u"Set sail"},    {69, u"Enter port"}, {70, u"Duel"},
    };
    const auto add = [&commands](const auto& named) {
        for (const auto& [id, name] : named) {
            PlainRecord r;
            r.id = id;
            r.name = name;
            r.values = {0, -1};
            commands.push_back(r);
        }
    };
    add(ownCommands);
    add(worldCommands);
    // The own-menu row's menus 2 to 6 and the field command 7, for their
    // buttons' faces (the community and the system menus named).
    const std::pair<std::uint32_t, const char16_t*> ownMenus[] = {
        {2, u"Character"}, {3, u"Ship"}, {4, u"Records"}, {5, u"Community"}, {6, u"System"}, {7, u""},
    };
    add(ownMenus);
    // Each command's button shows a sign of its own.
    for (PlainRecord& r : commands)
        for (const CommandImage& image : CommandImages())
            if (image.command == r.id && r.values.size() > 1) r.values[1] = image.image;
    return commands;
}

namespace {

bool WriteTextFiles(const std::filesystem::path& folder, std::string& error)
{
    auto put = [&](unsigned index, const Bytes& bytes) {
        const char* rel = GetDataFileRelativePath(index);
        if (!WriteFileBytes(ClientPath(folder, rel), bytes)) {
            error = std::string("cannot write ") + rel;
            return false;
        }
        return true;
    };

    // Data file 4: a record in every table (and the records the detail tips
    // of each family open on) and one map table.
    // Map table n is area n's: kind (0 sub-area, 1 town), id, x, y, width,
    // height. Area 1 has its explored sub-area 1, the unexplored 11 and
    // towns 12, 14 and 15 (town kinds 0, 9 and 14); areas 2 to 4 one
    // sub-area of their own id.
    const auto mapRecord = [](std::uint32_t id, double kind, double part, double x, double y, double w, double h) {
        PlainRecord r;
        r.id = id;
        r.values = {kind, part, x, y, w, h};
        return r;
    };
    std::vector<std::vector<PlainRecord>> maps = {
        {mapRecord(1, 0, 0, 10, -3, 5, 4), mapRecord(2, 0, 1, 0, 0, 256, 256), mapRecord(3, 0, 11, 256, 0, 256, 256),
         mapRecord(4, 1, 12, 40, 40, 16, 16), mapRecord(5, 1, 14, 120, 80, 16, 16),
         mapRecord(6, 1, 15, 320, 120, 16, 16)}};
    for (std::uint32_t area = 2; area <= 4; ++area) maps.push_back({mapRecord(1, 0, area, 0, 0, 512, 256)});
    if (!put(4, MakeLocalizedFile(MakeStaticTablesContent(TreeStaticTables(), maps)))) return false;

    if (!put(7, MakeLocalizedFile(MakeTable(CommandTableSchema(), TreeCommands())))) return false;

    // Stop 3 lies in the generated town (field 200), where the event story
    // walks its character.
    if (!put(23, MakeBusStopFile({{1, 1, 100, 200, 0}, {2, 1, 150, 250, 45}, {3, 200, 100, 200, 0}}))) return false;

    // The three game message maps (files 5, 6 and 8) from the message data
    // files; the numbered maps (files 9 to 16) of the event texts: message 100
    // of tables 1 to 6 names its source and the own character.
    GameMessageMaps messageMaps;
    if (!TreeMessageMaps(messageMaps, error)) return false;
    const unsigned mapFiles[kGameMessageMaps] = {5, 6, 8};
    for (int map = 0; map < kGameMessageMaps; ++map)
        if (!put(mapFiles[map], MakeLocalizedFile(MakeMessageTable(messageMaps[map])))) return false;
    const Bytes empty = MakeLocalizedFile(MakeMessageTable({{1, {Lit(u"-")}}}));
    for (unsigned index : {9u, 16u})
        if (!put(index, empty)) return false;
    for (unsigned table = 1; table <= 6; ++table) {
        const std::u16string source = u"Table " + std::u16string(1, char16_t(u'0' + table));
        const Bytes content =
            MakeMessageTable({{1, {Lit(u"-")}}, {100, {Lit(source + u" greets "), Par(0, 1, u"%s")}}});
        if (!put(9 + table, MakeLocalizedFile(content))) return false;
    }

    const auto words = MakeWordList({u"BADWORD"}, 16);
    const auto names = MakeWordList({u"GM", u"ADMIN"}, 16);
    return put(19, MakeLocalizedFile(words.first)) && put(20, MakeLocalizedFile(words.second)) &&
           put(21, MakeLocalizedFile(names.first)) && put(22, MakeLocalizedFile(names.second));
}

const TreeWriterRegistration kTextWriter("text tables, messages and word lists", WriteTextFiles);

}  // namespace

}  // namespace datagen
