// The loop of the archive fuzz targets: an archive loaded from the input,
// an op byte read before each of up to 64 reads, which `read` makes; a
// CException ends the input.
#pragma once

#include <cstdint>
#include <vector>

#include "mfc/afx.h"

template <class Read>
void RunArchiveReads(const std::uint8_t* data, std::size_t size, Read read)
{
    std::vector<BYTE> bytes(data, data + size);
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    try {
        CArchive ar(&file, CArchive::load, 256);
        for (int step = 0; step < 64; ++step) {
            BYTE op;
            ar >> op;
            read(ar, op);
        }
    } catch (CException* e) {
        e->Delete();
    }
}
