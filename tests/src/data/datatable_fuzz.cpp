// Feeds arbitrary bytes to the loaders of the static tables, the command
// table, the bus stops and the message tables. The first byte picks the
// loader; the rest is the unpacked file content.
#include <cstdint>
#include <vector>

#include "data/busstop.h"
#include "data/datatable.h"
#include "data/formatmsg.h"
#include "mfc/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    // An exact-size copy, so that a read past the content is caught.
    const std::vector<std::uint8_t> content(data + 1, data + size);
    const DWORD length = static_cast<DWORD>(content.size());
    switch (data[0] % 4) {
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
