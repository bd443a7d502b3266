/*
 * Runs a Python scanner over the client's source, generates a data tree in a temporary directory,
 * and checks that the message ids found have texts in the tree's three message maps. Scan splits
 * the scanner's output into ids and lines for calls it could not follow. CoveringEntry matches
 * each of those lines to a row of the hand-kept table in Covered, and the id ranges of the matched
 * rows are checked against the same maps. The maps have to be loaded and set in the context before
 * the message functions run. Gaps are collected along the way and reported together at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "datagen.h"
#include "missing_texts.h"
#include "test_support.h"

namespace {

// The output of tools/dev/message_ids.py over src.
struct ScannedIds {
    // (map, id) -> the first place that looks it up.
    std::map<std::pair<int, DWORD>, std::string> ids;
    // The lines of the calls it could not follow.
    std::vector<std::string> notFollowed;
};

// Fills out from the script's standard output, one line at a time. It returns false when the pipe
// cannot be opened or the script ends with a failure, and out is then untouched, because parsing
// starts only after the exit status is known. Results are added to out, so the caller passes an
// empty one.
bool Scan(ScannedIds& out)
{
    // Each path stands in single quotes, so that the shell started by popen takes it as one word
    // even when it contains spaces. The first is the interpreter, the second the script and the
    // third the source folder to scan.
    const std::string command = std::string("'") + RYO_PYTHON + "' '" + RYO_SOURCE_DIR +
                                "/tools/dev/message_ids.py' '" + RYO_SOURCE_DIR + "/src'";
    // Only standard output goes through the pipe. The script's error messages go to the test's own
    // error stream, where they help to explain a failed run.
    FILE* pipe = ::popen(command.c_str(), "r");
    // A null pipe means that the shell could not be started at all. An interpreter that does not
    // exist still gives a pipe here, and shows up as a non-zero status from pclose.
    if (!pipe) return false;
    std::string text;
    char buffer[4096];
    // Appends exactly the n bytes read, as the buffer has no terminating zero. The loop ends at a
    // count of 0, which fread gives at the end of the output and also on a read error.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    // pclose waits for the script and returns its status, which is 0 only for a normal exit with
    // code 0. Reading to the end first matters: a script blocked on a full pipe would never
    // finish. Checking before the parse keeps the partial list of a crashed run from being used.
    if (::pclose(pipe) != 0) return false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string kind, place;
        int map = 0;
        unsigned long id = 0;
        // An empty line leaves kind empty and so ends up in notFollowed, where no entry matches it
        // and the test reports it.
        fields >> kind;
        // A followed id has the form "id", map, number, place: "id 0 2220
        // community/chatwindow.cpp:50" is stored under the key (0, 2220). When the numbers do not
        // parse, the whole line goes to notFollowed instead, so a change in the script's format
        // shows up as a failure rather than as lost ids. emplace leaves an existing key alone,
        // which is why the first place is the one kept.
        if (kind == "id" && fields >> map >> id >> place)
            out.ids.emplace(std::make_pair(map, static_cast<DWORD>(id)), place);
        else
            out.notFollowed.push_back(line);
    }
    // Output without a single id still counts as success here; the test's own minimum count
    // catches that case.
    return true;
}

// The look-ups whose ids the scanner cannot follow to literals: where the id
// is computed or comes through a value, the ids it can take, each with where
// they come from. A call site the scanner reports that no entry here covers
// fails the test, so that a new computed look-up is read and its ids
// checked. A site is the file of the look-up and the expression the scanner
// names (the innermost argument), without line numbers, so that edits
// around it keep the entry.
struct SRange {
    // Both ends belong to the range: {2220, 2223} stands for four ids and {511, 511} for one.
    // first must not be greater than last, as the loop over the range would then check nothing.
    DWORD first, last;
};
// One row of the table. The map, file and expression together are the key that CoveringEntry
// compares; the ids and the reason are what the test uses once a row matches. Rows are filled by
// position, so the order of the fields matters.
struct SCovered {
    // Number of the message map, 0 to 2. It is compared with the scanner's number and also indexes
    // the test's array of maps.
    int map;
    // Path relative to the scanned source folder, with forward slashes and no line number. It has
    // to equal the scanner's path in full; a file name alone does not match.
    const char* file;
    // Source text of the argument, compared character by character: "2220 + i" does not cover a
    // call reported as "2220+i". Renaming a variable in the client therefore calls for the same
    // change here.
    const char* expression;
    // Ranges to look up in the map. Left empty, the entry only accepts the call as known, and no
    // id is checked on its account.
    std::vector<SRange> ids;
    // Shown in the failure message for a missing id; it plays no part in the matching.
    const char* reason;
};

// Ids that arrive in a record, the data tree or a value set elsewhere have
// no range of their own here: the reason names where they come from.
const std::vector<SCovered>& Covered()
{
    // Built once, on the first call, and unchanged until the program ends. To derive a range, put
    // the smallest and largest index into the expression: "434 + DWORD(kind - 6)" with kinds 6 to
    // 11 gives 434 + 0 to 434 + 5, so {434, 439}. An expression that steps by two needs a range
    // for each id, as "5001 + 2 * form" does with 5001, 5003 and 5005. Of two rows with the same
    // map, file and expression only the first is found. The ids of a row that no reported line
    // matches are not checked.
    static const std::vector<SCovered> kCovered = {
        // Computed from a base and a bounded index.
        {0, "community/chatwindow.cpp", "2220 + i", {{2220, 2223}}, "the chat menu's four entries"},
        {0, "data/formatmsg.cpp", "kind + 1095", {}, "error kinds 34-43: asked of the code below"},
        {0, "data/formatmsg.cpp", "kind + 1101", {}, "error kinds 0-14: asked of the code below"},
        {0, "data/formatmsg.cpp", "kind - 19 + 1177", {}, "error kinds 19-23: asked of the code below"},
        {0, "data/formatmsg.cpp", "kind - 24 + 1120", {}, "error kinds 24-31: asked of the code below"},
        {0, "data/formatmsg.cpp", "kind - 4 + 1170", {}, "step kinds: asked of the code below"},
        {0, "data/formatmsg.cpp", "4402 + result", {}, "screenshot results 0-2: asked of the code below"},
        {0, "draw2d/rydrawlink.cpp", "434 + DWORD(kind - 6)", {{434, 439}}, "ship part kinds 6-11"},
        {0, "windows/harbour/shippartshop.cpp", "434 + DWORD(kind - 6)", {{434, 439}}, "ship part kinds 6-11"},
        {0, "draw2d/uitables.cpp", "30059 + type", {{30059, 30063}}, "record types 0-4"},
        {0, "draw2d/uitables.cpp", "30077 + state", {{30077, 30079}}, "equipment states 0-2"},
        {0, "draw2d/uitables.cpp", "m + 4", {{889, 889}, {894, 894}}, "the comparison's even text, of 885 or 890"},
        {0, "draw2d/uitables.cpp", "m + step", {{886, 888}, {891, 893}}, "the comparison's steps 1-3, of 885 or 890"},
        {0, "game/affairs/affairdispatch.cpp", "4652 + std::clamp<LONG>(grade, 0, 3)", {{4652, 4655}}, "grades 0-3"},
        {0,
         "game/affairs/affairdispatch.cpp",
         "5001 + 2 * form",
         {{5001, 5001}, {5003, 5003}, {5005, 5005}},
         "the event notices' forms 0-2"},
        {0,
         "game/affairs/affairdispatch.cpp",
         "5002 + 2 * form",
         {{5002, 5002}, {5004, 5004}, {5006, 5006}},
         "the event lines' forms 0-2"},
        {0, "game/affairs/affairrecipes.cpp", "kRankTextBase + rank", {{701, 703}}, "ranks 0-2 (701 + rank % 3)"},
        {0,
         "game/battle/battlenotices.cpp",
         "first + 1",
         {{20006, 20006}, {20009, 20009}},
         "the hit lines after 20005 (given) and 20008 (taken)"},
        {0,
         "game/battle/battlenotices.cpp",
         "first + 2",
         {{20007, 20007}, {20010, 20010}},
         "the hit lines after 20005 (given) and 20008 (taken)"},
        {0, "game/battle/battlenotices.cpp", "20000 + offset", {{20000, 20003}}, "the four firing sectors"},
        {0,
         "hud/hudbattlehooks.cpp",
         "CCannonFire::kFireNoticeBase + DWORD(sector)",
         {{20000, 20003}},
         "the four firing sectors"},
        {0, "game/battle/battlenotices.cpp", "21000 + std::min(level / 3, 2)", {{21000, 21002}}, "levels by three"},
        {0, "game/battle/battlenotices.cpp", "21007 + std::min(level / 3, 2)", {{21007, 21009}}, "levels by three"},
        {0, "game/battle/battlenotices.cpp", "21003 + (type - 301)", {{21003, 21006}}, "action types 301-304"},
        {0, "game/battle/battlenotices.cpp", "21010 + (type - 301)", {{21010, 21013}}, "action types 301-304"},
        {0, "game/battle/battlenotices.cpp", "21016 + (type - 402)", {{21016, 21022}}, "action types 402-408"},
        {0, "game/battle/battlenotices.cpp", "21030 + (type - 402)", {{21030, 21036}}, "action types 402-408"},
        {0, "game/model/questitems.cpp", "30054 + type", {{30054, 30058}}, "quest types 0-4"},
        {0, "game/model/tavern.cpp", "kMessageSailorKind + m_byKind", {{30080, 30082}}, "the three sailor kinds"},
        {0, "game/routing/chatrouting.cpp", "int(base) + 10000", {}, "the emotion table of the data tree"},
        {0, "game/routing/chatrouting.cpp", "int(base) + 11000", {}, "the emotion table of the data tree"},
        {0, "game/routing/chatrouting.cpp", "int(base) + 12000", {}, "the emotion table of the data tree"},
        {0, "game/routing/chatrouting.cpp", "int(base) + 13000", {}, "the emotion table of the data tree"},
        {0,
         "settings/options.cpp",
         "26021 + static_cast<DWORD>(std::clamp(r.oceanType, 0, 2))",
         {{26021, 26023}},
         "ocean types 0-2"},
        {0,
         "settings/options.cpp",
         "26025 + static_cast<DWORD>(std::max(r.oceanType, 0))",
         {{26025, 26028}},
         "the ocean types up to the shoal's caption"},
        {0,
         "settings/options.cpp",
         "26032 + static_cast<DWORD>(std::max(r.oceanWave, 0))",
         {{26032, 26035}},
         "the wave settings up to the next caption"},
        {0,
         "settings/options.cpp",
         "26037 + static_cast<DWORD>(std::max(r.oceanReflect, 0))",
         {{26037, 26040}},
         "the reflection settings up to the next caption"},
        {0,
         "settings/options.cpp",
         "26042 + static_cast<DWORD>(std::max(r.oceanRefract, 0))",
         {{26042, 26045}},
         "the refraction settings up to the next caption"},
        {0,
         "settings/options.cpp",
         "26047 + static_cast<DWORD>(std::max(r.oceanSun, 0))",
         {{26047, 26048}},
         "the sun settings"},
        {0, "startup/newcharapages.cpp", "9009 + i", {{9009, 9011}}, "the three job values"},
        {0, "startup/newcharapages.cpp", "9009 + m_nTooltip", {{9009, 9011}}, "the three job values"},
        {0,
         "ui/shortcutdialog.cpp",
         "kMessageFirstSlot + static_cast<DWORD>(slot)",
         {{30083, 30094}},
         "the twelve shortcut slots"},
        {0,
         "windows/common/primitivetags.h",
         "2235 + static_cast<DWORD>(kind)",
         {{2235, 2247}},
         "the thirteen chat colour kinds"},
        {0,
         "windows/info/environmentdlg.cpp",
         "2235 + static_cast<DWORD>(m_nKind)",
         {{2235, 2247}},
         "the thirteen chat colour kinds"},
        {0,
         "windows/common/primitivetags.h",
         "row.firstChoice + static_cast<DWORD>(c)",
         {},
         "the settings pages' row tables: each first choice, read by the scanner, and the one after it"},
        {0,
         "windows/info/environmentdlg.cpp",
         "row.firstChoice + static_cast<DWORD>(c)",
         {},
         "the game page's row table: each first choice, read by the scanner, and the one after it"},
        {0,
         "windows/info/environmentpages.cpp",
         "row.firstChoice + static_cast<DWORD>(c)",
         {},
         "the pages' row tables: each first choice, read by the scanner, and the one after it"},
        {0, "windows/info/environmentpages.cpp", "83 + static_cast<DWORD>(r)", {{83, 85}}, "the page's three rows"},
        {0, "windows/harbour/departurewindow.cpp", "FIRST_NAME + code", {{30071, 30076}}, "the six weather codes"},
        {0, "windows/harbour/shipinfowindow.cpp", "TEXT_BASE + DWORD(bit)", {{30030, 30052}}, "the 23 trouble bits"},
        {0,
         "windows/harbour/shippartsview.cpp",
         "9557 + hit->GetUserValue()",
         {{9557, 9564}},
         "the section's user values 0-7"},
        {0, "windows/harbour/shipremodel.cpp", "FIRST_PART_NAME + part", {{9506, 9508}}, "the three ship parts"},
        {0,
         "windows/harbour/shiprows.cpp",
         "30019 + DWORD(std::clamp(category, 0, 2))",
         {{30019, 30021}},
         "ship categories 0-2"},
        {0, "windows/info/belongingswindow.cpp", "9558 + type", {{9558, 9560}}, "cannon types 0-2"},
        {0, "windows/info/charainfowindow.cpp", "9009 + (tip - 5)", {{9009, 9011}}, "tips 5-7"},
        {0, "windows/info/charainfowindow.cpp", "9016 + (tip - 11)", {{9016, 9018}}, "tips 11-13"},
        {0, "windows/info/gnbinfowindow.cpp", "882 + phase", {{882, 884}}, "the three phases"},
        {0, "windows/info/gnbinfowindow.cpp", "882 + top.GetRank()", {{882, 884}}, "ranks 0-2"},
        {0, "windows/info/questpanes.cpp", "882 + p", {{882, 884}}, "the three phases"},
        {0, "windows/info/skillinfowindow.cpp", "9006 + user", {{9009, 9011}}, "user values 3-5"},
        {0, "windows/service/assistantautosail.cpp", "30118 + i", {{30118, 30120}}, "the three route captions"},
        {0, "windows/service/assistantinfo.cpp", "30095 + user", {{30095, 30100}}, "the six cells"},
        {0, "windows/service/assistantinfo.cpp", "30095 + user - 2", {{30095, 30100}}, "user values 2-7"},
        {0, "windows/service/skillwindows.cpp", "9008 + user", {{9009, 9011}}, "user values 1-3"},
        {0, "windows/social/partywindows.cpp", "9008 + user", {{9009, 9011}}, "user values 1-3"},
        {0, "windows/social/partywindows.cpp", "9009 + user", {{9009, 9011}}, "levels 0-2"},
        {0, "windows/social/partywindows.cpp", "9009 + k", {{9009, 9011}}, "the three levels"},
        {0, "windows/social/playersearch.cpp", "9009 + k", {{9009, 9011}}, "the three levels"},
        {0, "windows/social/playersearch.cpp", "9008 + user", {{9009, 9011}}, "user values 1-3"},
        {0, "windows/social/gmwindows.cpp", "kFirstOption + GetUserData()", {{30065, 30070}}, "the six options"},
        {0, "windows/social/gmwindows.cpp", "kFirstOption + DWORD(i)", {{30065, 30070}}, "the six options"},
        // Through a value: a record, the data tree or the caller's id.
        {0, "windows/info/changeequipwindow.cpp", "hit->GetUserValue()", {}, "message ids the window sets"},
        {0, "windows/service/questwindow.cpp", "hit->GetUserValue()", {}, "message ids the window sets"},
        {0, "windows/shop/equiptrywindow.cpp", "hit->GetUserValue()", {}, "message ids the window sets"},
        {1, "windows/info/diarywindow.cpp", "record->m_b", {}, "the diary table of the data tree"},
        {1, "windows/info/diarywindow.cpp", "m_pRecord->m_dwTextId", {}, "the diary table of the data tree"},
        {0, "app/commandwindows.cpp", "messageId", {}, "the command controller's posted ids"},
        {0, "app/mainframe.cpp", "shot.message", {{4401, 4404}}, "the screenshot's saved, failed and no-room texts"},
        {0, "community/cardgamehost.cpp", "int text", {}, "the card game's title texts"},
        {0, "community/cardgamehost.h", "int text", {}, "the card game's title texts"},
        {0, "draw2d/rydrawlink.cpp", "entries[i].message", {}, "the label tables of the windows"},
        {0, "draw2d/rydrawlink.cpp", "m_layout.captionMessage", {}, "the ship windows' layouts"},
        {0, "draw2d/uitables.cpp", "-1", {}, "no text"},
        {0, "game/affairs/affairdispatch.cpp", "c.v(0)", {}, "the affair table's rows"},
        {0, "game/affairs/affairdispatch.cpp", "c.v(1)", {}, "the affair table's rows"},
        {0, "game/affairs/affairdispatch.cpp", "c.v(2)", {}, "the affair table's rows"},
        {0, "game/affairs/affairdispatch.cpp", "c.v(3)", {}, "the affair table's rows"},
        {2, "game/affairs/affairdispatch.cpp", "c.in.ReadShort()", {}, "the event affair's record"},
        {0, "game/affairs/affairnotices.cpp", "kNo", {}, "the typed notice table (kNo: none)"},
        {0, "game/affairs/affairrecipes.cpp", "recipe.own", {}, "the affair recipes"},
        {0, "game/affairs/affairrecipes.cpp", "recipe.other", {}, "the affair recipes"},
        {0, "game/affairs/affairrecipes.cpp", "recipe.notice", {}, "the affair recipes"},
        {0, "game/battle/battlenotices.cpp", "lines[0]", {}, "the battle notice rows"},
        {0, "game/battle/battlenotices.cpp", "lines[1]", {}, "the battle notice rows"},
        {0, "game/battle/battlenotices.cpp", "lines[2]", {}, "the battle notice rows"},
        {0, "game/battle/battlenotices.cpp", "row.actor", {}, "the battle notice rows"},
        {0, "game/battle/battlenotices.cpp", "row.target", {}, "the battle notice rows"},
        {0, "game/commands/commandhost.h", "int text", {}, "the title texts of the command windows"},
        {0, "game/commands/replyelements.cpp", "kTexts[type - 1].*which", {}, "the reply elements' text table"},
        {0, "hud/tips/detailinfo.cpp", "int titleMessage = 511", {{511, 511}}, "the gold row's default title"},
        {0, "settings/options.cpp", "ShortcutEntry(id % SHORTCUT_COUNT).name", {}, "the shortcut table"},
        {0, "startup/accountscene.cpp", "&CAccountSelectScene::NoticeClosed", {}, "not an id"},
        {0, "startup/accountscene.cpp", "Callback callback", {}, "not an id"},
        {0, "startup/accountscene.cpp", "DWORD message", {}, "the account scene's notices"},
        {0, "startup/accountscene.cpp", "kListStyle", {}, "not an id"},
        {0, "startup/accountscene.cpp", "kTextBoxStyle", {}, "not an id"},
        {0, "startup/charaselectscene.cpp", "int question", {}, "the selection's waiting questions"},
        {0, "startup/communicatedialog.cpp", "-1", {}, "no text"},
        {0, "ui/messagebox.cpp", "DWORD messageId = 1190", {{1190, 1190}}, "the waiting window's default text"},
        {0, "ui/titlewindow.cpp", "-1", {}, "no text"},
        {0, "ui/titlewindow.cpp", "3407", {{3407, 3407}}, "the trade window's title"},
        {0, "ui/titlewindow.cpp", "CDxWindow* parent", {}, "not an id"},
        {0, "ui/titlewindow.cpp", "GetTitleWindowText()", {}, "the title shown before, given back"},
        {0, "ui/titlewindow.cpp", "int message", {}, "the title texts of the windows"},
        {0, "ui/titlewindow.cpp", "kStateRows[m_nState].title", {}, "the trade window's state rows"},
        {0, "ui/titlewindow.cpp", "m_family.bannerText", {}, "the discovery windows' families"},
        {0, "ui/titlewindow.cpp", "m_layout.titleText", {}, "the ship windows' layouts"},
        {0, "ui/titlewindow.cpp", "this", {}, "not an id"},
        {0, "windows/common/discoverywindows.cpp", "m_family.bannerText", {}, "the discovery windows' families"},
        {0, "windows/common/discoverywindows.cpp", "-1", {}, "no text"},
        {0, "windows/common/discoverywindows.cpp", "GetTitleWindowText()", {}, "the title shown before"},
        {0, "windows/common/hoverhelp.h", "helpAt(client)", {}, "the windows' help tables"},
        {0, "windows/common/primitivetags.h", "CString(FormatGameMessage(id))", {}, "a text, not an id"},
        {0, "windows/common/primitivetags.h", "row.caption", {}, "the settings pages' row tables"},
        {0,
         "windows/harbour/newshipwindow.cpp",
         "CSelectShipBaseWindow::ValueTipMessage(hit->GetUserValue())",
         {{9502, 9502},
          {9513, 9513},
          {9515, 9515},
          {9517, 9518},
          {9520, 9522},
          {9547, 9547},
          {9549, 9549},
          {9552, 9552},
          {9009, 9011},
          {424, 424}},
         "the ship windows' value tips"},
        {0,
         "windows/harbour/shipremodel.cpp",
         "CSelectShipBaseWindow::ValueTipMessage(user)",
         {{9502, 9502},
          {9513, 9513},
          {9515, 9515},
          {9517, 9518},
          {9520, 9522},
          {9547, 9547},
          {9549, 9549},
          {9552, 9552},
          {9009, 9011},
          {424, 424}},
         "the ship windows' value tips"},
        {0, "windows/harbour/shiprows.cpp", "m_layout.priceMessage", {}, "the ship windows' layouts"},
        {0, "windows/harbour/shipselectwindows.cpp", "m_layout.captionMessage", {}, "the ship windows' layouts"},
        {0, "windows/harbour/shipselectwindows.cpp", "m_layout.titleText", {}, "the ship windows' layouts"},
        {0, "windows/info/discoverycards.cpp", "-1", {}, "no text"},
        {0, "windows/info/discoverycards.cpp", "GetTitleWindowText()", {}, "the title shown before"},
        {0, "windows/info/environmentdlg.cpp", "row.caption", {}, "the game page's row table"},
        {0, "windows/info/environmentdlg.cpp", "kRows[key].tip", {}, "the game page's row table"},
        {0, "windows/service/assistantcells.cpp", "grade.text", {}, "the aptitude grades"},
        {0, "windows/service/assistantposition.cpp", "grade.text", {}, "the aptitude grades"},
        {0, "windows/service/assistantequip.cpp", "-1", {}, "no text"},
        {0, "windows/service/assistantequip.cpp", "GetTitleWindowText()", {}, "the title shown before"},
        {0, "windows/service/jobwindow.cpp", "text", {{9029, 9029}, {9042, 9042}, {9045, 9045}}, "the three captions"},
        {0, "windows/shop/equiptrywindow.cpp", "-1", {}, "no text"},
        {0, "windows/shop/equiptrywindow.cpp", "GetTitleWindowText()", {}, "the title shown before"},
        {0, "windows/social/circlewindows.cpp", "r.text", {}, "the circle window's rows"},
        {0, "windows/social/circlewindows.cpp", "refused", {}, "the text check's refusals"},
        {0, "windows/social/companyoffice.cpp", "refused", {}, "the text check's refusals"},
        {0, "windows/social/mailwindows.cpp", "m_dwTip", {}, "the mail window's tips"},
        {0, "windows/social/playersearch.cpp", "-1", {}, "no text"},
        {0, "windows/social/playersearch.cpp", "GetTitleWindowText()", {}, "the title shown before"},
    };
    // Handed out by reference, so that pointers to its rows stay valid after the call and the same
    // row has the same address each time.
    return kCovered;
}

// The entry that covers a line of the scanner's ("computed" or
// "unresolved", map, place, expression, then what it was an argument of).
const SCovered* CoveringEntry(const std::string& line)
{
    // Takes the line apart from the left. The kind is read only to get past it, so one entry
    // covers a computed and an unresolved report alike.
    std::istringstream fields(line);
    std::string kind, place;
    int map = -1;
    // A line with fewer than three fields, or with a map that is not a number, cannot be matched.
    // The null result makes the test list it as uncovered.
    if (!(fields >> kind >> map >> place)) return nullptr;
    std::string expression;
    // The expression may contain spaces, so the rest of the line is taken whole after the blanks
    // in front of it. If nothing is left it stays empty, and no row has an empty expression.
    std::getline(fields >> std::ws, expression);
    // The table holds the innermost argument alone, so the note on the enclosing call is cut off:
    // "messageId (argument of Show)" becomes "messageId".
    const std::size_t argument = expression.find(" (argument of ");
    // Without the check, a line that has no such note would pass npos to resize, which throws.
    if (argument != std::string::npos) expression.resize(argument);
    // Cuts at the last colon, so "app/mainframe.cpp:120" gives "app/mainframe.cpp". A place
    // without a colon is kept whole, because substr then gets npos as its length.
    const std::string file = place.substr(0, place.rfind(':'));
    // A plain search in table order. The C strings of the row are compared by content, since the
    // other side is a std::string.
    for (const SCovered& c : Covered())
        if (c.map == map && file == c.file && expression == c.expression) return &c;
    return nullptr;
}

// Every message id the client can look up has a text in the generated tree:
// the ids its source names (read by the scanner, which follows literals,
// constants, tables, locals, helpers and returns to their ids), and the ids
// the numbered-condition messages compute, asked of the code itself, and the
// ids of the computed look-ups that Covered() lists; a call the scanner
// cannot follow and no entry covers fails.
TEST(MessageIds, EveryIdTheClientLooksUpHasAText)
{
    // Starts empty, as Scan only adds to it.
    ScannedIds scanned;
    // Stops the test on failure, as the loops below would find nothing to complain about in empty
    // lists.
    ASSERT_TRUE(Scan(scanned)) << "the id scanner did not run";
    // A scanner that finds next to nothing has broken, not the texts.
    ASSERT_GT(scanned.ids.size(), 300u);

    testsupport::TempDir dir;
    std::string error;
    // Has to succeed before the maps are loaded, since they are read from the files it writes
    // under dir.
    ASSERT_TRUE(datagen::WriteDataTree(dir.path(), error)) << error;
    CDataContext context;
    // The position in this list is the map number that the scanner and Covered() use: map 0 is
    // dt000002.bin, map 1 is dt000003.bin and map 2 is dt000005.bin. Reordering the names would
    // check ids against the wrong texts.
    const char* const files[3] = {"dt000002.bin", "dt000003.bin", "dt000005.bin"};
    // The context is given the addresses of these maps, so they have to stay in place while
    // messages are looked up through it.
    CFormatMessageMap maps[3];
    for (int which = 0; which < 3; ++which) {
        // A file that does not load ends the test here, so that no id is judged against a map that
        // was never filled.
        ASSERT_TRUE(maps[which].Load((dir.path() / "0000" / "local" / files[which]).string()));
        // Gives the context the same three maps that the checks below query directly with Find.
        context.SetGameMessageMap(which, &maps[which]);
    }

    // Gathers the gaps of all three checks, so that one run shows the full list instead of
    // stopping at the first.
    std::vector<std::string> missing;
    // The map number from the scanner is used as an index without a range check, so it has to be
    // 0, 1 or 2.
    for (const auto& [key, place] : scanned.ids)
        if (!maps[key.first].Find(key.second))
            missing.push_back("map " + std::to_string(key.first) + " message " + std::to_string(key.second) + " (" +
                              place + ")");
    {
        // The error, step and screenshot messages over every kind they know.
        testsupport::MissingTextRecorder recorder;
        // Nothing reads the texts written here. What counts is what the recorder has noted once
        // the loop is done.
        CString out;
        // The error kinds named in Covered() end at 43 and the screenshot results at 2, so -1 to
        // 63 runs past them at both ends. For example, error kinds 34 to 43 with "kind + 1095" ask
        // for 1129 to 1138, and kinds 24 to 31 with "kind - 24 + 1120" ask for 1120 to 1127.
        for (int kind = -1; kind < 64; ++kind) {
            // Only the error messages take a code as well, so each of the 65 kinds is asked for
            // four times, 260 calls in all.
            for (LONG code : {0L, -503L, -506L, -510L}) GetErrorKindMessage(kind, out, code);
            GetStepKindMessage(kind, out);
            GetScreenshotResultMessage(kind, out);
        }
        // Copied inside the block, while the recorder still exists.
        for (const std::string& line : recorder.lines()) missing.push_back(line + " (data/formatmsg.cpp)");
    }

    // Each call the scanner could not follow is covered, and the ids of its
    // entry have their texts.
    std::vector<std::string> uncovered;
    // Entries already checked, told apart by address. That works because the table never changes
    // after it is built.
    std::set<const SCovered*> used;
    for (const std::string& line : scanned.notFollowed) {
        const SCovered* entry = CoveringEntry(line);
        // Kept for the report instead of failing at once, so that all uncovered calls are listed
        // together. The continue is needed, as the code below dereferences the entry.
        if (!entry) {
            uncovered.push_back(line);
            continue;
        }
        // Several calls in one file can share an entry, such as two calls with "-1" in
        // ui/titlewindow.cpp. insert reports false from the second one on, and skipping it keeps a
        // missing id from being listed again for the same entry.
        if (!used.insert(entry).second) continue;
        // Looks up each id with both ends included: {9009, 9011} takes three look-ups, and {889,
        // 889} with {894, 894} takes two. An entry without ranges passes straight through. An id
        // that several entries share is listed once for each of them, with its own file and
        // reason.
        for (const SRange& r : entry->ids)
            for (DWORD id = r.first; id <= r.last; ++id)
                if (!maps[entry->map].Find(id))
                    missing.push_back("map " + std::to_string(entry->map) + " message " + std::to_string(id) + " (" +
                                      entry->file + ": " + entry->expression + ", " + entry->reason + ")");
    }
    std::string notCovered;
    for (const std::string& line : uncovered) notCovered += "  " + line + "\n";
    // EXPECT rather than ASSERT, so that the missing texts are still reported when some calls are
    // uncovered.
    EXPECT_TRUE(uncovered.empty()) << uncovered.size()
                                   << " calls the scanner could not follow, that no entry of Covered() covers:\n"
                                   << notCovered;
    std::string list;
    for (const std::string& m : missing) list += "  " + m + "\n";
    // The total counts only the ids the scanner followed, while the missing ones can also come
    // from the message functions and the ranges of Covered(). The plus sign marks it as a lower
    // bound.
    EXPECT_TRUE(missing.empty()) << missing.size() << " of " << scanned.ids.size()
                                 << "+ message ids have no text in the generated tree:\n"
                                 << list;
}

}  // namespace
