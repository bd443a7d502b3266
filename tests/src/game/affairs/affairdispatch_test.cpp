// The affair dispatcher: one row per affair code (a parameter block in, the
// recorded reactions out), the edge cases of the codes, the typed notices of
// affair 240, and blocks shorter than their layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "affair_test_util.h"
#include "game/affairs/affairnotices.h"
#include "game/affairs/affairstack.h"

using namespace affairtest;

namespace {

// A parameter block: little-endian numbers and zero-ended UTF-16 texts.
struct Blk {
    // The block as it stands so far. The builder methods append here and return the block itself,
    // so a chain of calls reads in the order of the fields in the layout, with no padding added
    // between them.
    std::vector<BYTE> bytes;
    // Only the low 8 bits of the argument are kept. W leans on this, handing over whole values and
    // letting the cast cut them down, and negative numbers come out in two's complement.
    Blk& B(int v)
    {
        bytes.push_back(static_cast<BYTE>(v));
        return *this;
    }
    // Low byte first: W(500) appends F4 01. Bits above the 16th are dropped.
    Blk& W(int v) { return B(v).B(v >> 8); }
    // Takes the low 32 bits, as two halves with the lower one first, so the block is the same
    // whether long has 32 or 64 bits. L(1000005), which is 0x000F4245, appends 45 42 0F 00, and
    // L(-4) appends FC FF FF FF.
    Blk& L(long v) { return W(static_cast<int>(v)).W(static_cast<int>(v >> 16)); }
    // Each char becomes one 16-bit unit and a zero unit closes the text, so S("Tea") is 8 bytes
    // and S("") is 2. Keep the texts to ASCII: the char is widened as a number, not decoded.
    Blk& S(const char* text)
    {
        // The loop stops before the terminator, which is why the return below has to add it as a
        // full 16-bit zero.
        for (const char* p = text; *p; ++p) W(*p);
        return W(0);
    }
    // One byte per char and no terminator, for the name in code 14. Its length has to be written
    // before it by the caller, as in L(5).L(3).Raw("abc"), where 3 counts the bytes of "abc".
    Blk& Raw(const char* text)
    {
        for (const char* p = text; *p; ++p) B(*p);
        return *this;
    }
};

// Spells out what a fixture template gives once filled in, so it has to stay in step with
// MakeShowingMessages. The defaults are what the template shows for arguments that are not used.
// Calls can be nested: T(1201, T(703), "", 9) is "#1201(#703(,,0,0),,9,0)", a message whose first
// text is itself a message.
std::string T(int id, const std::string& s1 = "", const std::string& s2 = "", long d1 = 0, long d2 = 0)
{
    return "#" + std::to_string(id) + "(" + s1 + "," + s2 + "," + std::to_string(d1) + "," + std::to_string(d2) + ")";
}
// A system line with the 10/63 that most rows expect in front of it. Code 289 takes these two
// numbers from its block instead, so its rows write the whole "line" string by hand.
std::string L(int id, const std::string& s1 = "", const std::string& s2 = "", long d1 = 0, long d2 = 0)
{
    return "line 10/63 " + T(id, s1, s2, d1, d2);
}
// A sound played at once, as a call of its own. A sound that belongs to a notice is part of the
// notice's string instead, written by NT as "s" or "s2:", and the two are not interchangeable in
// an expected list.
std::string SE(int n) { return "SE " + std::to_string(n); }
// The default 100 is the fixture's kOwn. Cases run for the other character have to pass 200, or
// they would expect the effect on the wrong one.
std::string EF(int n, int chara = 100) { return "effect " + std::to_string(chara) + " " + std::to_string(n); }
std::string POP(int n, int chara = 100) { return "pop " + std::to_string(chara) + " " + std::to_string(n); }
// No outlet records this string. Run adds it itself after looking at the character, so it can only
// stand last in an expected list.
std::string ACT(int n) { return "action " + std::to_string(n); }
// The sign is part of what is checked: code 32 with the amount 5 expects "number 100 -5 green",
// while code 114 with the same amount expects "number 100 5 green".
std::string NUM(int v, const char* colour, int chara = 100)
{
    return "number " + std::to_string(chara) + " " + std::to_string(v) + " " + colour;
}
// Builds the record of a notice in a fixed order: kind, quoted text, the two kinds of sound, then
// the values. NT("birth", T(1240), -1, 2580, {1600032}) gives "birth '#1240(,,0,0)' s2:2580
// 1600032".
std::string NT(const char* kind, const std::string& text, int s = -1, int s2 = -1, std::vector<long> values = {})
{
    // The quotes are written even for an empty text, so a notice without one reads "discover ''"
    // and stays distinct from one whose text is missing from the record.
    std::string call = std::string(kind) + " '" + text + "'";
    // A negative number means no sound and leaves the part out. Zero would be written as " s0", so
    // a caller with "0 for none" has to turn it into -1 first, as the typed notice test does.
    if (s >= 0) call += " s" + std::to_string(s);
    if (s2 >= 0) call += " s2:" + std::to_string(s2);
    for (long v : values) call += " " + std::to_string(v);
    return call;
}
// For the many sailor notices whose message takes no arguments. Where a number goes into the
// message, as in code 218, the rows call NT directly.
std::string SAIL(int id, int s = -1, int s2 = -1) { return NT("sailor", T(id), s, s2); }
std::string SENT(int id, int s = -1, int s2 = -1) { return NT("sentence", T(id), s, s2); }

constexpr long kItem = 1000005;  // kind 10: still key (1, 10, id)

struct Row {
    // Has to equal the row's position in the table; the test checks this before it runs the row.
    int code;
    Blk block;
    // The recorded calls in the order they must happen. Comparison is on the whole list, so an
    // extra call, a lost one or two in swapped order each fail the row.
    Calls expected;
};

class AffairDispatchTest : public AffairFixture {
protected:
    // Dispatches with the block copied into a heap buffer of exactly its
    // length, so that a read past it is caught by the sanitizers; an action
    // code the character took is added as "action n".
    Calls Run(CCoreCharacter* chara, int code, const std::vector<BYTE>& block)
    {
        // An empty block is passed as a null pointer with length 0, so the dispatcher has to look
        // at the length before it touches the data.
        std::unique_ptr<BYTE[]> heap(block.empty() ? nullptr : new BYTE[block.size()]);
        // memcpy must not be given a null pointer, even for a length of 0, so the empty block
        // skips it.
        if (!block.empty()) std::memcpy(heap.get(), block.data(), block.size());
        // Clears the code left by an earlier run. Without this a row that takes no action would
        // still see the last one, since the tests reuse one character for many codes.
        if (chara) chara->StoreActionCode(0);
        // The cast keeps 16 bits, so a test code has to lie between 0 and 65535; 65536 would
        // arrive as code 0.
        DispatchAffair(chara, static_cast<WORD>(code), heap.get(), static_cast<DWORD>(block.size()));
        // Take also empties the recorder, so each run starts with no calls and its list holds only
        // its own.
        Calls calls = Take();
        // The action is read from the character after the dispatch, so its place at the end says
        // nothing about when it was taken relative to the other calls. Action 0 counts as none.
        if (chara && chara->GetActionCode() != 0) calls.push_back(ACT(chara->GetActionCode()));
        return calls;
    }
};

}  // namespace

// Nothing here calls SetAtSea, so the rows rest on the area kind a new core starts with. One
// fixture serves the whole table: Run resets the record and the action between rows, but anything
// else a code changes in the core or the context is still there for the rows after it.
TEST_F(AffairDispatchTest, EveryCodeForTheOwnCharacterOnLand)
{
    outlets.mapKey = 5;
    Blk bazaar;
    bazaar.L(5).L(0).L(2).S("Tea");
    // Code 258 is given a block of fixed size. The three numbers and "Tea" with its terminator
    // fill 20 bytes, and zeros pad the rest up to 204, the number that ends the expected call as
    // "record204".
    bazaar.bytes.resize(204, 0);
    Blk chat;
    // The third and fourth numbers, 10 and 63, are the ones the expected line begins with. The
    // second text is left empty, so the line is plain "Hey"; with "Al" there, as in the test
    // without a character, " by Al" is added to the text.
    chat.L(3).L(0).L(10).L(63).L(0).L(0).S("Hey").S("");
    const std::vector<Row> rows = {
        {0,
         Blk().B(2).B(9),
         {L(1201, T(703), "", 9), NT("sentence", T(1201, T(703), "", 9), 1543), POP(131209), EF(181)}},
        {1, Blk().W(3).B(4), {L(1202, "", "", 4), NT("sentence", T(1202, "", "", 4), 1543), POP(131210), EF(183)}},
        {2, Blk().L(500).B(4), {L(1203, T(702), "", 500)}},
        {3, Blk().W(3).W(7), {L(1204, "", "", 7), SE(1540), EF(216)}},
        {4, Blk().L(8).B(4), {L(1205, T(705), "", 8), NT("sentence", T(1205, T(705), "", 8), 1544)}},
        {5, Blk().B(2), {L(1206), SE(2819), EF(207)}},
        {6, Blk().W(1), {L(1207), SE(2820), EF(208)}},
        {7, Blk().W(1), {L(1208), SE(2821), EF(209)}},
        {8, Blk(), {L(1209), SE(1547), EF(192)}},
        {9, Blk().L(77), {L(1210, "", "", 77), SE(1550)}},
        {10, Blk().L(77), {L(1211, "", "", 77), SE(1550)}},
        {11, Blk().L(77), {L(1212, "", "", 77), SE(1550)}},
        {12, Blk().L(3), {L(1213), SENT(1213, 1538)}},
        {13, Blk().L(500), {NT("gold", T(1214, "", "", 500), 1550), L(1214, "", "", 500)}},
        {14, Blk().L(5).L(3).Raw("abc"), {NT("buildship", T(9583, "", "abc"), 1538, -1, {5}), L(1215, "", "abc")}},
        {15, Blk().L(200), {L(1216, "Bob"), SE(1538), POP(131215), EF(210)}},
        {16, Blk().L(200), {L(1217, "Bob"), SE(1547), POP(131215), EF(210)}},
        {17, Blk(), {L(1218), SE(1540)}},
        {18, Blk(), {L(1219), SE(1538)}},
        {19, Blk(), {L(1220), SE(2816)}},
        {20, Blk(), {L(1221), SE(1538)}},
        {21, Blk(), {SENT(1465, 1546), L(1222), POP(131207)}},
        {22, Blk().L(50), {L(1224, "", "", 50), NT("questgold", "", -1, 2817, {50}), EF(185)}},
        {23, Blk(), {L(1225), SE(1540)}},
        {24, Blk(), {L(1226), SE(1540)}},
        {25, Blk(), {SENT(1466, 1538), L(1227)}},
        {26, Blk(), {L(1228), SE(1538)}},
        {27, Blk(), {L(1229), SE(1548), POP(131191)}},
        {28, Blk(), {L(1230), POP(131192)}},
        {29, Blk(), {SAIL(1467, 1540), L(1231), POP(131193)}},
        {30, Blk(), {SAIL(1468, 1540), L(1232), POP(131194)}},
        {31, Blk(), {SAIL(1469, 1540), L(1233)}},
        {32, Blk().W(5), {L(1234), NUM(-5, "green")}},
        {33, Blk().W(5), {L(1235), SE(3342), NUM(-5, "red")}},
        {34, Blk(), {L(1236), SE(1540)}},
        {35, Blk(), {L(1237), SE(3332), EF(233)}},
        {36, Blk(), {L(1238), SE(3332), EF(234)}},
        {37, Blk(), {L(1239), SE(3332), EF(235)}},
        {38, Blk(), {SE(3343)}},
        {39, Blk(), {SAIL(1523, 1540)}},
        {40, Blk(), {SENT(1524, 1540), L(1379)}},
        {41, Blk().L(1600032), {NT("birth", T(1240), -1, 2580, {1600032}), L(1240)}},
        {42, Blk().L(7), {SAIL(1470, 1540), L(1242)}},
        {43, Blk().L(7), {SAIL(1471, 1540), L(1243)}},
        {44, Blk(), {SAIL(1472, 1540), L(1244)}},
        {45, Blk(), {SAIL(1473, 1540), L(1245)}},
        {46, Blk(), {SAIL(1474, 1540)}},
        {47, Blk(), {SAIL(1475, -1, 3332), L(1246)}},
        {48, Blk(), {SAIL(1476, -1, 3332), L(1247), POP(131181)}},
        {49, Blk(), {SAIL(1477, -1, 3332), L(1248), POP(131182)}},
        {50, Blk(), {SAIL(1478, -1, 3332), L(1249), POP(131183)}},
        {51, Blk(), {SAIL(1479, -1, 3332), L(1250), POP(131184)}},
        {52, Blk(), {SAIL(1480, -1, 3332), L(1251), POP(131185)}},
        {53, Blk(), {L(1252), SE(3341), POP(131186)}},
        {54, Blk(), {L(1253), SE(3332), POP(131187)}},
        {55, Blk(), {SAIL(1481, -1, 3332), L(1248), POP(131182)}},
        {56, Blk(), {SAIL(1482, -1, 3332), L(1248), POP(131182)}},
        {57, Blk(), {SAIL(1483, -1, 3332), L(1250), POP(131184)}},
        {58, Blk(), {POP(131185)}},
        {59, Blk(), {POP(131187)}},
        {60, Blk(), {POP(131188)}},
        {61, Blk(), {POP(131189)}},
        {62, Blk(), {POP(131190)}},
        {63, Blk(), {SAIL(1484, -1, 3332), L(1254)}},
        {64, Blk(), {SAIL(1485, -1, 3332), L(1255), POP(131208)}},
        {65, Blk(), {SAIL(1486, -1, 3332), L(1256)}},
        {66, Blk(), {SAIL(1487, -1, 3332), L(1257)}},
        {67, Blk(), {SAIL(1487, -1, 3332), L(1257)}},
        {68, Blk(), {SAIL(1488, -1, 3332), L(1258)}},
        {69, Blk(), {SAIL(1489, 1541), L(1259)}},
        {70, Blk(), {SAIL(1490, 1541), L(1260)}},
        {71, Blk(), {SAIL(1491, 1541), L(1261)}},
        {72, Blk(), {SAIL(1492, 1541), L(1262)}},
        {73, Blk(), {SAIL(1493, 1541), L(1263)}},
        {74, Blk(), {SAIL(1494, 1541), L(1264)}},
        {75, Blk(), {SAIL(1495, 1541), L(1265)}},
        {76, Blk(), {SAIL(1496, 1541), L(1266)}},
        {77, Blk(), {SAIL(1497, 1541), L(1267)}},
        {78, Blk(), {SAIL(1498, 1541), L(1268)}},
        {79, Blk().L(1600030), {SAIL(1499, -1, 2582), L(1269)}},
        {80, Blk(), {SAIL(1500, 1541), L(1270)}},
        {81, Blk(), {SAIL(1501, 1548), L(1271)}},
        {82, Blk(), {SAIL(1502, 1538), L(1272)}},
        {83, Blk().W(4), {L(1273, "", "", 4), SAIL(1503, 1539)}},
        {84, Blk(), {L(1274), SE(1547), EF(199)}},
        {85, Blk(), {L(1275), SE(1547), EF(199)}},
        {86, Blk(), {L(1276), SE(1547), EF(199)}},
        {87, Blk(), {L(1277), SE(1547), EF(199)}},
        {88, Blk(), {L(1278), SE(1547), EF(199)}},
        {89, Blk(), {L(1279), SE(1547), EF(199)}},
        {90, Blk(), {L(1280), SE(1547), EF(199)}},
        {91, Blk(), {L(1281), SE(1547), EF(199)}},
        {92, Blk(), {L(1282), SE(1547), EF(199)}},
        {93, Blk(), {L(1284), SE(1547), EF(199)}},
        {94, Blk(), {L(1283), SE(1547), EF(199)}},
        {95, Blk(), {L(1285), SE(1547), EF(199)}},
        {96, Blk(), {L(1285), SE(1547), EF(199)}},
        {97, Blk(), {L(1286), SE(1547), EF(199)}},
        {98, Blk(), {SAIL(1504, 1538), L(1287)}},
        {99, Blk(), {SAIL(1505, 1538), L(1288)}},
        {100, Blk(), {SAIL(1506, 1538), L(1289)}},
        {101, Blk(), {SAIL(1507, 1538), L(1290)}},
        {102, Blk(), {SAIL(1508, 1538), L(1291)}},
        {103, Blk(), {SAIL(1509, 1538), L(1292)}},
        {104, Blk(), {SAIL(1510, 1538), L(1293)}},
        {105, Blk(), {L(1294)}},
        {106, Blk().W(2).W(3), {L(4751), NUM(-2, "red"), NUM(-3, "green")}},
        {107, Blk().W(0).W(3), {L(4752), NUM(-3, "green")}},
        {108, Blk(), {L(1295), SE(1547), EF(210)}},
        {109, Blk(), {L(1296), SE(1547), EF(210)}},
        {110, Blk(), {L(1297), SE(1547), EF(242)}},
        {111, Blk(), {L(1298), SE(1547), EF(192)}},
        {112, Blk().W(6), {L(1299, "", "", 6), SE(1545), EF(194)}},
        {113,
         Blk().L(1).W(2).L(3).W(4),
         {L(1300, "", "", 4), NT("appropriate", T(1300, "", "", 4), 1538, -1, {1, 3, 2, 4}), EF(194)}},
        {114, Blk().W(5), {NUM(5, "green"), SE(1547), EF(224)}},
        {115, Blk(), {L(1301), SE(1547), EF(225)}},
        {116, Blk().W(5), {NUM(5, "red"), SE(3334)}},
        {117, Blk(), {L(1302), SE(1552), EF(218)}},
        {118, Blk().L(9), {L(1303, "", "", 9), SE(1552), EF(218)}},
        {119, Blk().L(9), {L(1304, "", "", 9), SE(1552), EF(218)}},
        {120, Blk().W(3).B(2), {L(1305, "", "", 2), SE(1552), EF(218)}},
        {121, Blk().L(-4), {L(1306, "", "", -4), SE(1552), EF(218)}},
        {122, Blk().B(1), {L(1307), SE(1552), EF(218)}},
        {123, Blk(), {L(1308)}},
        {124, Blk(), {L(1309)}},
        {125, Blk(), {EF(204)}},
        {126, Blk(), {EF(205)}},
        {127, Blk(), {L(1310), SE(2316), EF(222)}},
        {128, Blk(), {L(1311), SE(2316), EF(223)}},
        {129, Blk(), {L(1312), SE(1538)}},
        {130, Blk(), {L(1313), SE(1539)}},
        {131, Blk(), {L(1314)}},
        {132, Blk(), {L(1315), SENT(1315, 1538)}},
        {133, Blk(), {L(1316), SENT(1316, 1539)}},
        {134, Blk(), {L(1317), SENT(1317, 1538)}},
        {135, Blk(), {L(1318), SENT(1318, 1539)}},
        {136, Blk(), {POP(131213)}},
        {137, Blk(), {SAIL(1511)}},
        {138, Blk(), {SAIL(1512)}},
        {139, Blk(), {SAIL(1513)}},
        {140, Blk(), {SAIL(1514)}},
        {141, Blk(), {L(1319), SENT(1319, 1539)}},
        {142, Blk().L(30), {L(1320, "", "", 30), NT("gold", T(1320, "", "", 30))}},
        {143, Blk(), {L(1321), SENT(1321, 1540)}},
        {144, Blk(), {POP(131216), ACT(35)}},
        {145, Blk(), {POP(131228), ACT(26)}},
        {146, Blk(), {POP(131217), ACT(26)}},
        {147, Blk(), {POP(131218), ACT(25)}},
        {148, Blk(), {POP(131219), ACT(26)}},
        {149, Blk(), {POP(131220), ACT(26)}},
        {150, Blk(), {L(1322), SE(1540), POP(131226)}},
        {151, Blk(), {L(1322), SE(1540), POP(131226), ACT(16)}},
        {152, Blk(), {L(1323), SE(2051), POP(131226), ACT(16)}},
        {153, Blk(), {L(1324), SE(2053), POP(131226), ACT(14)}},
        {154, Blk(), {L(1322), SE(1540), POP(131226), ACT(16)}},
        {155, Blk(), {L(1325), SE(2052), EF(188), ACT(28)}},
        {156, Blk(), {L(1326), SE(1539)}},
        {157, Blk(), {L(1327)}},
        {158, Blk(), {L(1328)}},
        {159, Blk(), {L(1329)}},
        {160, Blk(), {L(1330), SE(1539), POP(131221), ACT(12)}},
        {161, Blk(), {L(1331), SE(1538), POP(131222), EF(189)}},
        {162, Blk(), {L(1332), SE(1538), EF(189), ACT(5)}},
        {163, Blk(), {L(1333), SE(1538), EF(189), ACT(5)}},
        {164, Blk().L(25), {L(1334), SE(2048), NUM(-25, "green"), EF(189), ACT(5)}},
        {165, Blk().L(25), {L(1335), SE(2049), NUM(-25, "green"), EF(189), ACT(5)}},
        {166, Blk().W(3), {L(1336), SE(1539), POP(131223), ACT(12)}},
        {167, Blk().W(3), {L(1337)}},
        {168, Blk().W(4), {L(1338), SE(2050), EF(190), POP(131229), ACT(28)}},
        {169,
         Blk().L(70),
         {NT("discovergold", "", -1, 1550, {70}), L(1339, "", "", 70), EF(214), POP(131230), ACT(28)}},
        {170, Blk(), {L(1340)}},
        {171, Blk().L(9).W(1).W(3), {NT("discover", "", -1, 2050, {9, 1, 1}), L(1341), EF(190), POP(131224), ACT(28)}},
        {172, Blk().L(7).W(1), {NT("itemget", "", 1538, -1, {0, 7, 0}), L(1342), EF(214), POP(131225), ACT(28)}},
        {173,
         Blk().L(7).W(3),
         {NT("itemget", "", 1538, -1, {1, 7, 3}), L(1344, "", "", 3), EF(214), POP(131225), ACT(28)}},
        {174,
         Blk().W(3).B(1),
         {NT("itemget", "", 1538, -1, {2, 1, 3}), L(1345, "", "", 3), EF(214), POP(131225), ACT(28)}},
        {175, Blk(), {L(1346), SE(1539)}},
        {176, Blk(), {L(1347), SE(1539)}},
        {177, Blk().L(7), {NT("lostitem", T(1348), 1539, -1, {7}), L(1348), EF(229), ACT(10)}},
        {178, Blk().L(7), {NT("lostitem", T(1349), 1555, -1, {7}), L(1349), EF(229), ACT(14)}},
        {179,
         Blk().L(7).W(2),
         {L(1350, "", "", 2), NT("losttrade", T(1350, "", "", 2), 1539, -1, {7, 2}), EF(229), ACT(10)}},
        {180,
         Blk().L(7).W(2),
         {L(1351, "", "", 2), NT("losttrade", T(1351, "", "", 2), 1539, -1, {7, 2}), EF(229), ACT(10)}},
        {181, Blk().L(7).W(2), {L(1352, "", "", 2), NT("losttrade", T(1352, "", "", 2), 1539, -1, {7, 2}), EF(229)}},
        {182, Blk().L(7).W(2), {L(1353, "", "", 2), NT("losttrade", T(1353, "", "", 2), 1539, -1, {7, 2}), EF(229)}},
        {183, Blk(), {SAIL(1515, -1, 3332), L(1354)}},
        {184, Blk().W(4), {SAIL(1516, -1, 3332), L(1355, "", "", 4), NUM(-4, "green")}},
        {185, Blk().W(4), {SAIL(1517, -1, 3332), L(1356, "", "", 4), NUM(-4, "green")}},
        {186, Blk().W(4), {L(1357, "", "", 4)}},
        {187, Blk(), {L(1367), SE(1540)}},
        {188, Blk().B(1), {SENT(1368), L(1368), SE(1541)}},
        {189, Blk().W(1).B(1), {SENT(1369), L(1369)}},
        {190, Blk().W(1).B(1), {SENT(1370), L(1370)}},
        {191, Blk(), {SENT(1371, 1540), L(1371)}},
        {192, Blk(), {SENT(1372), L(1372)}},
        {193, Blk(), {SENT(1373, 1540), L(1373)}},
        {194, Blk(), {SENT(1374, 1540), L(1374)}},
        {195, Blk(), {SENT(1362), L(1362)}},
        {196, Blk().L(1).L(2), {}},  // not the sea scene
        {197, Blk().L(7), {L(1376), SE(1538)}},
        {198, Blk().W(5), {NUM(5, "red")}},
        {199, Blk().W(5), {NUM(5, "green")}},
        {200, Blk().W(5), {L(1378, "", "", 5), SE(1540)}},
        {201, Blk().L(7), {"battle " + T(20076)}},
        {202, Blk().L(7).W(3), {L(20077, "", "", 3)}},
        {203, Blk().L(200), {L(1461, "Bob"), SE(2586), POP(131206)}},
        {204, Blk(), {POP(131206)}},
        {205, Blk().L(100).L(200), {"battle " + T(1381, "Bob", "Me"), SE(1539)}},
        {206, Blk(), {POP(131173), L(1382), SE(3332)}},
        {207, Blk(), {POP(131174), L(1383), SE(3332)}},
        {208, Blk().L(7), {POP(131175), L(1384), SE(1555), EF(229)}},
        {209, Blk().L(7), {POP(131176), L(1384), SE(1555), EF(229)}},
        {210, Blk().L(7), {POP(131177), L(1384), SE(1555), EF(229)}},
        {211, Blk().L(7), {POP(131178), L(1384), SE(1555), EF(229)}},
        {212, Blk().L(7), {POP(131179), L(1384), SE(1555), EF(229)}},
        {213, Blk().L(7), {POP(131180), L(1385), SE(1555), EF(229)}},
        {214, Blk(), {POP(131195), SE(1540), "shipsound 100 818"}},
        {215, Blk(), {POP(131196), SE(1540)}},
        {216, Blk(), {POP(131197), SE(1538)}},
        {217, Blk(), {POP(131198), SE(1539)}},
        {218, Blk().L(4), {NT("sailor", T(1530, "", "", 4), 1539), L(1386, "", "", 4)}},
        {219, Blk(), {SAIL(1531, 1539), L(1387)}},
        {220, Blk(), {NT("centerimage", "", -1, 2578, {0})}},
        {221, Blk(), {NT("centerimage", "", -1, 2571, {1})}},
        {222, Blk(), {NT("centerimage", "", -1, 2572, {2})}},
        {223, Blk(), {NT("centerimage", "", -1, 2578, {3})}},
        {224, Blk(), {NT("centerimage", "", -1, 2578, {4})}},
        {225, Blk(), {NT("centerimage", "", -1, 2578, {5})}},
        {226, Blk(), {SE(2573)}},
        {227, Blk(), {L(1388), SE(1539)}},
        {228, Blk(), {L(1389), SE(1539)}},
        {229, Blk(), {L(1390, "Me"), SE(1538)}},
        {230, Blk(), {L(1391), SE(1541)}},
        {231, Blk(), {L(1392, "Me"), SE(1538)}},
        {232, Blk(), {L(1391), SE(1541)}},
        {233, Blk(), {L(1393), SE(1539)}},
        {234, Blk(), {L(1394), SENT(1394, 1540)}},
        {235, Blk().L(1), {L(1395), SE(1539)}},
        {236, Blk(), {SAIL(1529, 1539), L(1400)}},
        {237, Blk(), {L(1401), SE(1540)}},
        {238, Blk().L(3).S("hi"), {NT("assistant", "hi", -1, -1, {3})}},
        {239, Blk().B(2), {NT("fortune", "", -1, -1, {2}), L(5218), SE(1552), EF(218)}},
        {240, Blk().W(2), {NT("sailor", T(5202), 1540)}},
        {241, Blk(), {SAIL(1532, 1540), L(1402)}},
        {242, Blk().L(9), {NT("gold", T(1525, "", "", 9))}},
        {243, Blk().L(9), {NT("gold", T(1526, "", "", 9))}},
        {244, Blk(), {SAIL(1527)}},
        {245, Blk(), {SAIL(1528)}},
        {246, Blk().L(3), {NT("sentence", T(29203, "", "", 3), 1540)}},
        {247, Blk().L(3).S("Hi"), {NT("sentence", "Hi", 1540)}},
        {248, Blk(), {SENT(1361)}},
        {249, Blk(), {SENT(1518, 1541), L(1358)}},
        {250, Blk(), {SENT(1519, 1541), L(1359)}},
        {251, Blk(), {SENT(1520, 1541), L(1360)}},
        {252, Blk(), {SENT(1521, -1, 3332), L(1363)}},
        {253, Blk(), {SENT(1522, -1, 3332), L(1364)}},
        {254, Blk(), {L(1365)}},
        {255, Blk(), {L(1366)}},
        {256, Blk().L(7).L(40), {NT("lost", "", 1539, -1, {7, 40}), L(4354), L(4353, "", "", 40)}},
        {257, Blk(), {}},  // only for other characters
        {258, bazaar, {NT("bazaar", "", 1540) + " record204", L(3244, "Tea", "", 5)}},
        {259, Blk().L(1).L(2), {NT("product", "", 1538, -1, {1, 2})}},
        {260, Blk(), {NT("productfail", "", 1539)}},
        {261, Blk().L(1).L(2), {NT("productbig", "", 1538, -1, {1, 2})}},
        {262, Blk(), {L(4651), SENT(4651, 1539)}},
        {263, Blk().L(7), {L(4651), SENT(4651, 1539)}},
        {264, Blk().L(7).L(2).L(7), {L(4655), NT("catchfish", T(4655), 1538, -1, {7, 2})}},
        {265, Blk(), {L(1397), SE(1540)}},
        {266, Blk().W(3), {L(1398), SE(1540), NUM(3, "red"), POP(131200)}},
        {267, Blk().W(0), {L(1399), SE(1540)}},
        {268, Blk(), {POP(131199)}},
        {269, Blk().S("x"), {NT("sentence", T(4701, "x"), -1, 2578), L(4701, "x")}},
        {270, Blk(), {SENT(2403, 1539)}},
        {271, Blk(), {SENT(2404, 1539)}},
        {272, Blk().S("a"), {L(4821, "a"), SE(1540)}},
        {273, Blk().S("a"), {L(4822, "a"), SE(1540)}},
        {274, Blk(), {L(4823), SE(1540)}},
        {275, Blk().S("a"), {L(4824, "a"), SE(1540)}},
        {276, Blk(), {L(4825), SE(1540)}},
        {277, Blk().S("a"), {L(4826, "a"), SE(1540)}},
        {278, Blk().S("a").S("b"), {L(4827, "a", "b"), SE(1540)}},
        {279, Blk(), {L(4828), SE(1540)}},
        {280, Blk().S("a"), {L(4801, "a"), SE(1540)}},
        {281, Blk().S("a"), {L(4802, "a"), SE(1540)}},
        {282, Blk(), {L(4803), SE(1540)}},
        {283, Blk().S("a"), {L(4804, "a"), SE(1540)}},
        {284, Blk(), {L(4805), SE(1540)}},
        {285, Blk().S("a"), {L(4806, "a"), SE(1540)}},
        {286, Blk().S("a").S("b"), {L(4807, "a", "b"), SE(1540)}},
        {287, Blk(), {L(4808), SE(1540)}},
        {288, Blk().L(5).S("s"), {L(4224, "s", "MapText"), NT("sentence", T(4224, "s", "MapText"), 1540)}},
        {289, chat, {"line 10/63 Hey", SE(1540)}},
        {290, Blk(), {L(4851), SENT(4851, 1540)}},
        {291, Blk().L(61), {L(1001, "", "", 2), NT("sentence", T(1001, "", "", 2), 1540)}},
        {292, Blk().L(7).L(0), {L(29108), NT("itemdb", "", 1538, -1, {7, 0}), EF(214), ACT(28)}},
        {293,
         Blk().L(kItem).W(1),
         {NT("event", T(5003), 1538, -1, {1, 10, kItem, 0, 0, -1, 0}), POP(131225), L(5004), ACT(28)}},
        {294, Blk().W(5).W(0), {NT("event", T(5001), 1544, -1, {13, 0, -1, 0, 0, -1, 0}), L(5002)}},
        {295,
         Blk().L(6),
         {NT("event", T(5007, "", "", 6), 1550, -1, {2, 99, 201, 0, 0, -1, 0}), EF(185), L(5008, "", "", 6), ACT(28)}},
        {296,
         Blk().L(kItem).W(2).W(1),
         {NT("event", T(5009), 1538, -1, {1, 10, kItem, 2, 0, -1, 0}), POP(131225), L(5011, "", "", 2)}},
        {297, Blk().L(10), {NT("event", T(5015), -1, 2823, {3, 4, 9, 0, 128, -1, 0}), EF(183), L(5016), ACT(28)}},
        {298, Blk(), {NT("centerimage", "", -1, 2315, {6})}},
        {299, Blk(), {NT("centerimage", "", -1, 2317, {7})}},
        {300,
         Blk().L(3).L(7).L(2).L(0),
         {NT("lbresult", "", -1, -1, {3, 7, 1}), NT("lbsupply", "", -1, -1, {2, 0}), L(22000), L(22002, "", "", 3),
          L(22004, "", "", 2), POP(131225)}},
        {301, Blk().L(3).L(7), {NT("lbresult", "", -1, -1, {3, 7, 0}), L(22001), L(22003, "", "", 3)}},
    };
    // Codes 0 to 301. Together with the position check in the loop this proves that each code has
    // exactly one row. When a code is added, this number and the first code tried after the loop
    // have to move with it.
    ASSERT_EQ(rows.size(), 302u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        // An assertion that ends the test, since after one misplaced row all later messages would
        // name the wrong code.
        ASSERT_EQ(row.code, static_cast<int>(i));
        // The table is for the own character only. What the same codes do for someone else, or at
        // sea, is in the edge cases.
        EXPECT_EQ(Run(own, row.code, row.block.bytes), row.expected) << "code " << row.code;
    }
    // Codes above the table do nothing.
    for (int code : {302, 500, 65535}) EXPECT_TRUE(Run(own, code, Blk().L(1).bytes).empty()) << code;
}

// Covers where a code chooses between reactions: own or other character, land or sea, and values
// inside or outside what it knows. Code 1 on the other character starts effect 183 on land and 184
// at sea. Code 235 answers 1 with message 1395 and 3 with 1396, but 0 and 4 with nothing. An id
// that belongs to nobody, 999 in codes 15 and 203, drops the line with the name and keeps the
// rest.
TEST_F(AffairDispatchTest, EdgeCasesOfTheCodes)
{
    // Bob is a party member in every case below. Code 136 needs this: besides the popup it expects
    // the "hud" call for character 200.
    SetParty({kOther});
    struct Case {
        // Printed when the case fails. The code alone would not do, as several cases share one.
        const char* name;
        bool ownChara;  // false: the other character (200 "Bob")
        // Part of each case rather than set once, because several codes expect different calls in
        // the two areas. Code 262 for the own character expects message 4651 on land and 4657 with
        // a sailor notice at sea.
        bool atSea;
        int code;
        // The value in the block often decides the case. In code 171 the second 16-bit number
        // holds flags: 3 and 1 have bit 0 set and bring the line, the effect and the popup, while
        // 2 has it clear and leaves the own character only the notice and the other character
        // nothing.
        Blk block;
        // An empty list is a real expectation: the code must stay silent. With an unknown choice
        // in the block only part falls away: code 293 with form 3 still expects its notice, with
        // an empty text, the popup and the action, but no line.
        Calls expected;
    } cases[] = {
        {"114 with 0 still starts 224", true, false, 114, Blk().W(0), {EF(224)}},
        {"116 with 0 does nothing", true, false, 116, Blk().W(0), {}},
        {"171 flags bit 0 clear: own",
         true,
         false,
         171,
         Blk().L(9).W(1).W(2),
         {NT("discover", "", -1, 2050, {9, 1, 1})}},
        {"171 flags bit 0 clear: other", false, false, 171, Blk().L(9).W(1).W(2), {}},
        {"171 other", false, false, 171, Blk().L(9).W(1).W(1), {L(1460, "Bob"), EF(190, 200), POP(131224, 200)}},
        {"172 count 1",
         true,
         false,
         172,
         Blk().L(7).W(1),
         {NT("itemget", "", 1538, -1, {0, 7, 0}), L(1342), EF(214), POP(131225), ACT(28)}},
        {"172 count 2",
         true,
         false,
         172,
         Blk().L(7).W(2),
         {NT("itemget", "", 1538, -1, {0, 7, 2}), L(1343, "", "", 2), EF(214), POP(131225), ACT(28)}},
        {"235 with 0", true, false, 235, Blk().L(0), {}},
        {"235 with 4", true, false, 235, Blk().L(4), {}},
        {"235 with 3", true, false, 235, Blk().L(3), {L(1396), SE(1539)}},
        {"246 with 2", true, false, 246, Blk().L(2), {NT("sentence", T(29202, "", "", 2), 1540)}},
        {"291 with 0 seconds", true, false, 291, Blk().L(0), {L(1001), SENT(1001, 1540)}},
        {"297 with 11",
         true,
         false,
         297,
         Blk().L(11),
         {NT("event", T(5015), -1, 2823, {3, 4, -1, 0, 128, -1, 0}), EF(183), L(5016), ACT(28)}},
        {"257 for another", false, false, 257, Blk(), {NT("sentence", T(4355, "Bob"), 1540), L(4355, "Bob")}},
        {"1 for another on land", false, false, 1, Blk().W(3).B(4), {POP(131210, 200), EF(183, 200)}},
        {"1 for another at sea", false, true, 1, Blk().W(3).B(4), {POP(131210, 200), EF(184, 200)}},
        {"own code for another", false, false, 17, Blk(), {}},
        {"19 other", false, false, 19, Blk(), {L(1403, "Bob")}},
        {"136 party member", false, false, 136, Blk(), {POP(131213, 200), "hud 0 3 200 131213"}},
        {"144 other with a party", false, false, 144, Blk(), {POP(131216, 200)}},
        {"76 at sea", true, true, 76, Blk(), {SAIL(1496, 1541), L(1266), EF(240)}},
        {"77 at sea", true, true, 77, Blk(), {SAIL(1497, 1541), L(1267), EF(241)}},
        {"123 other at sea", false, true, 123, Blk(), {L(1443, "Bob"), SE(3334)}},
        {"155 at sea: no action", true, true, 155, Blk(), {L(1325), SE(2052), EF(188)}},
        {"262 own at sea", true, true, 262, Blk(), {L(4657), SAIL(4658, 1539)}},
        {"262 other at sea", false, true, 262, Blk(), {L(4660, "Bob")}},
        {"262 other on land", false, false, 262, Blk(), {}},
        {"263 own at sea", true, true, 263, Blk().L(7), {L(4657), NT("sailor", T(4659), 1539)}},
        {"264 other", false, false, 264, Blk().L(7).L(2).L(1), {L(4656, "Bob")}},
        {"203 the other is own", false, false, 203, Blk().L(100), {L(1380, "Bob"), SE(2585), POP(131206, 200)}},
        {"203 no such character", true, false, 203, Blk().L(999), {POP(131206)}},
        {"15 no such character", true, false, 15, Blk().L(999), {POP(131215), EF(210)}},
        {"22 gold 0", true, false, 22, Blk().L(0), {L(1223), EF(185)}},
        {"22 other", false, false, 22, Blk().L(5), {L(1406, "Bob"), EF(185, 200)}},
        {"32 with 0", true, false, 32, Blk().W(0), {}},
        {"184 with 0", true, false, 184, Blk().W(0), {}},
        {"41 other item", true, false, 41, Blk().L(1600030), {NT("birth", T(1241), -1, 2582, {1600030}), L(1241)}},
        {"293 unknown form",
         true,
         false,
         293,
         Blk().L(kItem).W(3),
         {NT("event", "", 1538, -1, {1, 10, kItem, 0, 0, -1, 0}), POP(131225), ACT(28)}},
        {"296 unknown kind",
         true,
         false,
         296,
         Blk().L(kItem).W(2).W(7),
         {NT("event", T(5009), 1538, -1, {1, 10, kItem, 2, 0, -1, 0}), POP(131225)}},
        {"300 nothing won",
         true,
         false,
         300,
         Blk().L(0).L(0).L(0).L(0),
         {NT("lbresult", "", -1, -1, {0, 0, 1}), NT("lbsupply", "", -1, -1, {0, 0})}},
    };
    for (const Case& c : cases) {
        // Set for each case, land included, since the core keeps the area from the case before.
        SetAtSea(c.atSea);
        // Whoever is passed here also decides the id in the expected effects and popups, 100 or
        // 200, and whether an action can be seen, as Run reads it from the same character.
        EXPECT_EQ(Run(c.ownChara ? own : other, c.code, c.block.bytes), c.expected) << c.name;
    }
}

// The server's numbers at their limits: a player sees the nearest sound
// value, never a wrapped one.
TEST_F(AffairDispatchTest, NumbersAtTheirLimits)
{
    // The amount of code 165 is shown with its sign turned. For the smallest 32-bit number,
    // -2147483648, the opposite does not fit in 32 bits, so the nearest value, 2147483647, is
    // expected. The largest amount turns into -2147483647, which does fit.
    struct Case {
        const char* name;
        int code;
        // For code 291 the block holds seconds and the message shows minutes, with a part of a
        // minute counted as one: 59 gives 1, and 2147483647, which is 35791394 minutes and 7
        // seconds, gives 35791395. Adding to the seconds before dividing would overflow here. Zero
        // and negative counts show 0.
        Blk block;
        // The grade of code 264 picks one of the messages from 4652 to 4655. It is held within 0
        // to 3 before it is added, so -5 gives 4652 and 2147483647 gives 4655, and no grade can
        // reach a message outside that group.
        Calls expected;
    } cases[] = {
        {"165 with the smallest amount",
         165,
         Blk().L(INT32_MIN),
         {L(1335), SE(2049), NUM(INT32_MAX, "green"), EF(189), ACT(5)}},
        {"165 with the largest amount",
         165,
         Blk().L(INT32_MAX),
         {L(1335), SE(2049), NUM(-INT32_MAX, "green"), EF(189), ACT(5)}},
        {"291 with the largest count of seconds",
         291,
         Blk().L(INT32_MAX),
         {L(1001, "", "", 35791395), NT("sentence", T(1001, "", "", 35791395), 1540)}},
        {"291 with 59 seconds left", 291, Blk().L(59), {L(1001, "", "", 1), NT("sentence", T(1001, "", "", 1), 1540)}},
        {"291 with a negative count", 291, Blk().L(-61), {L(1001), SENT(1001, 1540)}},
        {"291 with the smallest count", 291, Blk().L(INT32_MIN), {L(1001), SENT(1001, 1540)}},
        {"264 grade below 0", 264, Blk().L(7).L(2).L(-5), {L(4652), NT("catchfish", T(4652), 1538, -1, {7, 2})}},
        {"264 grade far above 3",
         264,
         Blk().L(7).L(2).L(INT32_MAX),
         {L(4655), NT("catchfish", T(4655), 1538, -1, {7, 2})}},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(own, c.code, c.block.bytes), c.expected) << c.name;
}

// A null character is allowed input. Codes 218, 219 and 237 expect the same calls as for the own
// character, and 247 and 289 still show their text; codes 0, 17, 136 and 301 must do nothing
// rather than touch the missing character.
TEST_F(AffairDispatchTest, CodesWithoutACharacter)
{
    struct Case {
        int code;
        // In codes 247 and 289 the first number also picks the sound. With 3 the main table
        // expects 1540; the values here, -1, 8 and 9, lie outside what has a sound, so the text
        // comes alone.
        Blk block;
        Calls expected;
    } cases[] = {
        {218, Blk().L(4), {NT("sailor", T(1530, "", "", 4), 1539), L(1386, "", "", 4)}},
        {219, Blk(), {SAIL(1531, 1539), L(1387)}},
        {237, Blk(), {L(1401), SE(1540)}},
        {247, Blk().L(-1).S("Hi"), {NT("sentence", "Hi")}},
        // A display kind past the table has no sound either.
        {247, Blk().L(8).S("Hi"), {NT("sentence", "Hi")}},
        {289, Blk().L(9).L(0).L(11).L(0x8001).L(0).L(0).S("Yo").S("Al"), {"line 11/32769 Yo by Al"}},
        {0, Blk().B(1).B(1), {}},
        {17, Blk(), {}},
        {136, Blk(), {}},
        {301, Blk().L(1).L(1), {}},
    };
    // Run leaves out both action steps for a null character, so these lists hold recorded calls
    // only.
    for (const Case& c : cases) EXPECT_EQ(Run(nullptr, c.code, c.block.bytes), c.expected) << c.code;
}

TEST_F(AffairDispatchTest, SeaMapCoordinatesOnlyInTheSeaScene)
{
    // A switch of the outlets, separate from the core's area kind that SetAtSea changes and this
    // test leaves alone. With it off, as in the main table, code 196 expects no calls at all.
    outlets.seaScene = TRUE;
    // Server (1, 2) is world (10, 20); the recorder answers the world values.
    EXPECT_EQ(Run(own, 196, Blk().L(1).L(2).bytes), Calls({L(1375, "", "", 10, 20)}));
    // Code 248 puts the area's name into its message. The main table leaves the name unset and so
    // expects the same message with an empty text.
    outlets.areaName = u"Lisbon";
    EXPECT_EQ(Run(own, 248, {}), Calls({NT("sentence", T(1361, "Lisbon"))}));
}

// The loops look for reads past the end; the checks after them pin down what a short block means:
// a count is cut to the bytes there are, a number that does not fit whole reads as 0, and a text
// stops where the block does.
TEST_F(AffairDispatchTest, ShortBlocksReadOnlyTheirBytes)
{
    // Every code with every length shorter than a generous layout: nothing
    // is read past the block (heap buffers of exactly the length).
    Blk full;
    // The filler is not zero on purpose. A text finds no terminator in it, and four bytes read as
    // a count give 0x41414141, far more than any block here holds, so both kinds of read have to
    // be stopped by the length.
    for (int i = 0; i < 80; ++i) full.B(0x41);
    for (int code = 0; code < AFFAIR_CODE_COUNT; ++code) {
        // The lengths end inside fields: 1 splits a 16-bit number, 3 a 32-bit one, 5 and 11 the
        // second and third of a row of 32-bit numbers. 0 gives the null pointer.
        for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{5}, std::size_t{11}}) {
            // The offset is cast to a signed type because iterator arithmetic is signed.
            std::vector<BYTE> block(full.bytes.begin(), full.bytes.begin() + static_cast<long>(length));
            // The returned calls are dropped, as what a cut block shows is not the point here. The
            // check is that the read stays inside the heap copy made by Run, so this loop tells
            // most in a sanitizer build.
            Run(own, code, block);
            // Repeated for the other character because many codes treat it differently and may
            // read their block in another branch.
            Run(other, code, block);
        }
    }
    // Code 14 with a count far above what the block holds takes what is there.
    EXPECT_EQ(Run(own, 14, Blk().L(5).L(100000).Raw("xy").bytes),
              Calls({NT("buildship", T(9583, "", "xy"), 1538, -1, {5}), L(1215, "", "xy")}));
    // And a name longer than 1023 bytes keeps its first 1023.
    Blk longName;
    // This count is true, unlike the one above: 2000 bytes do follow. So the cut at 1023 comes
    // from the limit on the name and not from the end of the block.
    longName.L(5).L(2000);
    for (int i = 0; i < 2000; ++i) longName.B('n');
    const Calls calls = Run(own, 14, longName.bytes);
    // Has to stop the test on failure, as the next line reads the second call.
    ASSERT_EQ(calls.size(), 2u);
    // The second call is the system line; the first is the buildship notice, which the shorter
    // name above already covers.
    EXPECT_EQ(calls[1], L(1215, "", std::string(1023, 'n')));
    // A number past the end reads as 0: 9 with two bytes shows 0.
    EXPECT_EQ(Run(own, 9, Blk().W(7).bytes), Calls({L(1210), SE(1550)}));
    // A text without its terminator ends at the block's end.
    EXPECT_EQ(Run(own, 272, Blk().W('a').W('b').bytes), Calls({L(4821, "ab"), SE(1540)}));
}

// Calls ShowTypedNotice directly instead of going through code 240, which the main table tries
// with type 2 only. Run is not involved, so an action code would not be noticed here.
TEST_F(AffairDispatchTest, TypedNoticesOneToFiftyTwo)
{
    // sailor id (0 none), the sound attached to it, system line, sound at
    // once, effect (0 none, 218 land/219 sea, 204).
    struct Type {
        // Zero means none in each of these. The two sounds differ in the record: type 2 has 1540
        // inside its sailor notice, type 21 has it as a separate "SE 1540" after the notice.
        int sailor, sailorSound, message, sound, effect;
    } types[53] = {
        {},
        {5201, 1552, 0, 0, 218},
        {5202, 1540, 0, 0, 0},
        {5203, 0, 0, 0, 0},
        {5204, 0, 0, 0, 0},
        {5205, 0, 0, 0, 0},
        {5206, 0, 0, 0, 0},
        {0, 0, 5216, 1552, 218},
        {5207, 0, 0, 0, 0},
        {5208, 0, 0, 0, 0},
        {5209, 1552, 5217, 0, 218},
        {5210, 1552, 5217, 0, 218},
        {5211, 0, 0, 0, 0},
        {5212, 1540, 0, 0, 0},
        {5213, 0, 0, 0, 0},
        {5214, 0, 0, 0, 0},
        {5215, 1540, 0, 0, 0},
        {5219, 1552, 0, 0, 218},
        {0, 0, 5231, 1552, 218},
        {5220, 0, 5232, 0, 0},
        {5221, 0, 5232, 0, 0},
        {5222, 0, 0, 1540, 0},
        {5223, 1540, 5233, 0, 0},
        {5224, 1540, 5234, 0, 0},
        {5225, 1540, 5235, 0, 0},
        {5226, 1540, 5235, 0, 0},
        {5227, 1552, 1302, 0, 218},
        {5228, 1540, 0, 0, 0},
        {5229, 0, 5236, 0, 0},
        {5230, 0, 5237, 0, 0},
        {0, 0, 5238, 1540, 0},
        {5239, 0, 0, 1540, 0},
        {5240, 0, 0, 0, 0},
        {0, 0, 5253, 1540, 0},
        {5241, 0, 5254, 3334, 204},
        {5242, 0, 5254, 3334, 204},
        {5243, 0, 0, 1540, 0},
        {5244, 0, 5255, 1540, 0},
        {5245, 0, 5256, 1552, 218},
        {5246, 0, 0, 1540, 0},
        {5247, 0, 0, 1540, 0},
        {5248, 0, 0, 1540, 0},
        {5249, 0, 0, 0, 0},
        {0, 0, 5258, 1540, 0},
        {5250, 0, 0, 0, 0},
        {0, 0, 5260, 1540, 0},
        {5251, 0, 5261, 1552, 218},
        {5262, 0, 0, 1540, 0},
        {5263, 0, 0, 0, 0},
        {0, 0, 5265, 1552, 218},
        {0, 0, 5266, 1552, 218},
        {5264, 0, 5267, 1540, 0},
        {0, 0, 5257, 1552, 218},
    };
    // The area changes only the effect, so one table serves both passes.
    for (bool sea : {false, true}) {
        SetAtSea(sea);
        for (int type = 1; type <= 52; ++type) {
            const Type& t = types[type];
            // Built in the order the calls must come: notice, line, sound, effect.
            Calls expected;
            // Turns the table's 0 into the -1 that SAIL takes for no sound; a 0 passed on would
            // put " s0" into the expected string.
            if (t.sailor) expected.push_back(SAIL(t.sailor, t.sailorSound ? t.sailorSound : -1));
            if (t.message) expected.push_back(L(t.message));
            if (t.sound) expected.push_back(SE(t.sound));
            // 218 in the table stands for a pair: it is expected as it is on land and as 219 at
            // sea.
            if (t.effect == 218) expected.push_back(EF(sea ? 219 : 218));
            // Effect 204 is the same in both areas, so it needs no choice.
            if (t.effect == 204) expected.push_back(EF(204));
            ShowTypedNotice(*own, type);
            // Take empties the recorder, which keeps the calls of one type out of the next
            // comparison.
            EXPECT_EQ(Take(), expected) << "type " << type << (sea ? " at sea" : "");
        }
    }
    // The nearest types on either side of the table, and 0, whose empty entry is never reached by
    // the loop above.
    for (int type : {0, 53, -1}) {
        ShowTypedNotice(*own, type);
        EXPECT_TRUE(Take().empty()) << type;
    }
    // Type 2 attaches its sound to the notice; without a notice it is lost,
    // while type 21's sound at once still plays.
    outlets.noticesWork = FALSE;
    // These two calls come last because the notices stay switched off from here on. Type 2 has
    // nothing but its notice, so it should leave no trace.
    ShowTypedNotice(*own, 2);
    ShowTypedNotice(*own, 21);
    // One Take covers both calls. The single sound can only be type 21's: type 2's 1540 would have
    // shown up inside a sailor notice and not as "SE 1540".
    EXPECT_EQ(Take(), Calls({SE(1540)}));
}
