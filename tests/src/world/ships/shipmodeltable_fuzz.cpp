// Feeds arbitrary bytes, as the ship model table (data file 52), to its
// reader, then looks up every ship type of the first hundred and the
// indexes the ship models use.
#include <cstdint>

#include "world/ships/shipmodeltable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CShipModelTable table;
    if (!table.Read(data, size)) return 0;
    volatile unsigned sum = 0;
    for (DWORD type = 0; type < 100; ++type) {
        if (const SShipModelRecord* record = table.FindModelRecord(type)) sum = sum + record->Word(0);
        if (const SShipTypeEntry* entry = table.FindShipType(type)) sum = sum + entry->kind;
    }
    for (LONG i = -2; i < 40; ++i) {
        if (const SShipPaint* paint = table.GetPaint(DWORD(i))) sum = sum + paint->bodyColour1;
        sum = sum + table.GetSailTextureA(DWORD(i)) + table.GetSailTextureB(DWORD(i)) + table.GetEmblemTexture(i);
        if (const SSailColourPair* colour = table.GetSailColour(DWORD(i))) sum = sum + colour->clothColour1;
        if (const SShipFlagRecord* flag = table.GetFlagRecord(i)) sum = sum + flag->model;
        if (const CSailData* sail = table.FindSailData(DWORD(i))) sum = sum + sail->GetModel(1, true);
    }
    (void)sum;
    return 0;
}
