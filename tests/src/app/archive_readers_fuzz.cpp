// Fuzz target of the application's archive readers: ship records and the SWP
// server list (as a list and as an array), loaded from arbitrary bytes. The
// input steers which is read next; every read ends in a value or a
// CException.
#include <cstdint>

#include "app/worldlist.h"
#include "data/shipinfo.h"
#include "mfc/afx.h"
#include "../../platform/mfc/archive_fuzz_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RunArchiveReads(data, size, [](CArchive& ar, BYTE op) {
        switch (op % 3) {
        case 0: {
            CShipInfo ship;
            ar >> ship;
            break;
        }
        case 1: {
            CSwpIpList list;
            list.Serialize(ar);
            break;
        }
        default: {
            CArray<CSwpIpInfo, const CSwpIpInfo&> array;
            array.Serialize(ar);
            break;
        }
        }
    });
    return 0;
}
