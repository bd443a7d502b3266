// Feeds arbitrary answers to the web service's reply parser: the input is
// split into lines as the web request splits them; the first byte picks the
// extended format.
#include <cstddef>
#include <cstdint>

#include "app/services/gameresources.h"
#include "app/services/webservice.h"
#include "data/datacontext.h"
#include "owned_contexts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    testsupport::OwnedContexts<CDataContext> contexts;  // fresh for every input
    RegisterGameResources();
    if (size == 0 || size > 65536) return 0;
    const BOOL extended = (data[0] & 1) ? TRUE : FALSE;
    CStringAArray lines;
    std::size_t start = 1;
    for (std::size_t i = 1; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            std::size_t end = i;
            if (end > start && data[end - 1] == '\r') --end;
            // A line never holds a zero byte: the worker's blocks are
            // zero-terminated.
            CStringA line;
            for (std::size_t k = start; k < end && data[k]; ++k) line += static_cast<char>(data[k]);
            lines.Add(line);
            start = i + 1;
        }
    }
    CAccountInfoArray records, messages;
    int status = 0;
    int extra = 0;
    CHttpSorvantaCommand::ParseAccountInfoReply(lines, records, messages, extended, &status, &extra);
    return 0;
}
