// Fuzz target of the start-up model file: arbitrary bytes as data file 24.
// A file is taken whole or refused: the records read are exactly the count
// the file holds, and a figure chosen from them (or from the built-in
// models) carries no part id the lookup did not give.
#include <cstdint>

#include "startup/startupmodels.h"

namespace {

int Lookup(LONG item, void*) { return item > 0 && item < 1000 ? static_cast<int>(item) : 255; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CStartupModelFile file;
    const bool loaded = file.LoadImage(data, size);
    if (!loaded && !file.GetRecords().empty()) __builtin_trap();
    if (loaded && 4 + file.GetRecords().size() * SStartupModel::SIZE > size) __builtin_trap();
    const SStartupFigure figure = ChooseStartupFigure(file.GetRecords(), &Lookup, nullptr);
    for (int i = 0; i < 2; ++i)
        if (figure.equip[i].wPart >= 1000 && figure.equip[i].wPart != 255) __builtin_trap();
    if (figure.equip[2].wPart != 255 || figure.equip[3].wPart != 255) __builtin_trap();
    return 0;
}
