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

bool Scan(ScannedIds& out)
{
    const std::string command = std::string("'") + RYO_PYTHON + "' '" + RYO_SOURCE_DIR +
                                "/tools/dev/message_ids.py' '" + RYO_SOURCE_DIR + "/src'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return false;
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    if (::pclose(pipe) != 0) return false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string kind, place;
        int map = 0;
        unsigned long id = 0;
        fields >> kind;
        if (kind == "id" && fields >> map >> id >> place)
            out.ids.emplace(std::make_pair(map, static_cast<DWORD>(id)), place);
        else
            out.notFollowed.push_back(line);
    }
    return true;
}

// Every message id the client can look up has a text in the generated tree:
// the ids its source names (read by the scanner, which follows literals,
// constants, tables, locals, helpers and returns to their ids), and the ids
// the numbered-condition messages compute, asked of the code itself. The
// calls the scanner cannot follow are printed, to be read.
TEST(MessageIds, EveryIdTheClientLooksUpHasAText)
{
    ScannedIds scanned;
    ASSERT_TRUE(Scan(scanned)) << "the id scanner did not run";
    // A scanner that finds next to nothing has broken, not the texts.
    ASSERT_GT(scanned.ids.size(), 300u);

    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(datagen::WriteDataTree(dir.path(), error)) << error;
    CDataContext context;
    const char* const files[3] = {"dt000002.bin", "dt000003.bin", "dt000005.bin"};
    CFormatMessageMap maps[3];
    for (int which = 0; which < 3; ++which) {
        ASSERT_TRUE(maps[which].Load((dir.path() / "0000" / "local" / files[which]).string()));
        context.SetGameMessageMap(which, &maps[which]);
    }

    std::vector<std::string> missing;
    for (const auto& [key, place] : scanned.ids)
        if (!maps[key.first].Find(key.second))
            missing.push_back("map " + std::to_string(key.first) + " message " + std::to_string(key.second) + " (" +
                              place + ")");
    {
        // The error, step and screenshot messages over every kind they know.
        testsupport::MissingTextRecorder recorder;
        CString out;
        for (int kind = -1; kind < 64; ++kind) {
            for (LONG code : {0L, -503L, -506L, -510L}) GetErrorKindMessage(kind, out, code);
            GetStepKindMessage(kind, out);
            GetScreenshotResultMessage(kind, out);
        }
        for (const std::string& line : recorder.lines()) missing.push_back(line + " (data/formatmsg.cpp)");
    }

    if (!scanned.notFollowed.empty()) {
        std::cout << scanned.notFollowed.size() << " calls the scanner could not follow to their ids:\n";
        for (const std::string& line : scanned.notFollowed) std::cout << "  " << line << "\n";
    }
    std::string list;
    for (const std::string& m : missing) list += "  " + m + "\n";
    EXPECT_TRUE(missing.empty()) << missing.size() << " of " << scanned.ids.size()
                                 << "+ message ids have no text in the generated tree:\n"
                                 << list;
}

}  // namespace
