// Feeds arbitrary bytes, as the sea's colour-set file (data file 56), to the
// colour manager, then places it and blends across cells in and out of its
// grid.
#include <cstdint>

#include "fuzz_input_file.h"
#include "world/sea/seacolors.h"
#include "data/datacontext.h"
#include "owned_contexts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    testsupport::OwnedContexts<CDataContext, CSeaColorShare> contexts;  // fresh for every input
    const FuzzInputFile file("seacolors_fuzz", data, size);
    if (!file.IsReady()) return 0;
    CColorManager colors;
    if (colors.CreateFromFile(file.GetPath())) {
        colors.PlaceAtCell({0, 0}, true);
        for (SSeaCell cell : {SSeaCell{1, 0}, SSeaCell{63, 2}, SSeaCell{-1, 0}, SSeaCell{0, 1 << 30}, SSeaCell{2, 3}})
            colors.Update(cell, 30.0f);
        colors.PlaceAtCell({1, 2}, false);
    }
    colors.Release();
    return 0;
}
