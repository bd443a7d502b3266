// Feeds arbitrary bytes to the loaders of the static tables, the command
// table, the bus stops, the message tables and the word lists. The first
// byte picks the loader; the rest is the unpacked file content (for a word
// list the second byte tells where the offsets file ends).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "data/busstop.h"
#include "data/datacontext.h"
#include "data/datatable.h"
#include "data/formatmsg.h"
#include "data/wordcheck.h"
#include "mfc/exceptions.h"
#include "owned_contexts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    testsupport::OwnedContexts<CDataContext> contexts;  // fresh for every input
    if (size < 1) return 0;
    // An exact-size copy, so that a read past the content is caught.
    const std::vector<std::uint8_t> content(data + 1, data + size);
    const DWORD length = static_cast<DWORD>(content.size());
    switch (data[0] % 5) {
    case 0: {
        CMemPack pack(content.data(), length);
        CStaticDataTables tables;
        tables.Load(pack);
        break;
    }
    case 1: {
        CMemPack pack(content.data(), length);
        CDataCommandTable commands;
        commands.Load(pack);
        break;
    }
    case 2: {
        CDataEventBusStopTable stops;
        stops.LoadFromMemory(content.data(), length);
        break;
    }
    case 4: {
        if (content.empty()) break;
        const std::size_t split = std::min<std::size_t>(content[0], content.size() - 1);
        const std::vector<std::uint8_t> offsets(content.begin() + 1,
                                                content.begin() + 1 + static_cast<std::ptrdiff_t>(split));
        const std::vector<std::uint8_t> words(content.begin() + 1 + static_cast<std::ptrdiff_t>(split), content.end());
        class Checker : public CRyWordListChecker {
        public:
            Checker() : CRyWordListChecker("fuzz") {}
        } checker;
        CDataContext context;
        context.SetWordCheckLog([](const char*) {});
        checker.LoadFromMemory(offsets.data(), static_cast<DWORD>(offsets.size()), words.data(),
                               static_cast<DWORD>(words.size()));
        CString text(u"A SHARK and \uFF53\uFF48\uFF41\uFF52\uFF4B");
        checker.IsAllowed(text);
        checker.Filter(text);
        break;
    }
    default: {
        CFormatMessageMap map;
        map.LoadFromMemory(content.data(), length);
        CParamDigit digit(-12345);
        CParamString text(u"\uBC14\uB2E4", 1);
        for (DWORD id : map.GetIds()) {
            CString out;
            // Parameters in both orders; a mismatch raises the library's
            // exception, which is the expected answer.
            const CParam* params[][2] = {{&digit, &text}, {&text, &digit}, {nullptr, nullptr}};
            for (const auto& p : params) {
                try {
                    map.Format(id, p, 2, out);
                } catch (CException* e) {
                    e->Delete();
                }
            }
        }
        break;
    }
    }
    return 0;
}
