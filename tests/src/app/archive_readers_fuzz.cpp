// Fuzz target of the application's archive readers: ship records (alone and
// in arrays) and the SWP server list, loaded from arbitrary bytes. The input
// steers which is read next; every read ends in a value or a CException.
#include <cstdint>
#include <vector>

#include "app/worldlist.h"
#include "data/shipinfo.h"
#include "mfc/afx.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<BYTE> bytes(data, data + size);
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    try {
        CArchive ar(&file, CArchive::load, 256);
        for (int step = 0; step < 64; ++step) {
            BYTE op;
            ar >> op;
            switch (op % 3) {
            case 0: {
                CShipInfo ship;
                ar >> ship;
                break;
            }
            case 1: {
                CSwpIpList list;
                list.Serialize(ar);
                for (POSITION pos = list.GetHeadPosition(); pos;)
                    if (list.GetNext(pos).m_strHost.GetLength() < 0) __builtin_trap();
                break;
            }
            default: {
                CArray<CSwpIpInfo, const CSwpIpInfo&> array;
                array.Serialize(ar);
                break;
            }
            }
        }
    } catch (CException* e) {
        e->Delete();
    }
    return 0;
}
