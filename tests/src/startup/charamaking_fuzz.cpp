// Fuzz target of the character making data: arbitrary bytes as the block of
// a making-data answer. A block is taken only when it follows the layout,
// and every read of a taken block stays inside it (the sanitizers watch the
// reads); the selections fall back to the first entries.
#include <cstdint>
#include <vector>

#include "startup/charamake.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CCharaMakeManager manager;
    const BOOL taken = manager.SetMakingData(static_cast<DWORD>(size), data);
    if (taken != CCharaMakeManager::CheckMakingData(data, static_cast<DWORD>(size))) __builtin_trap();
    if (!taken) {
        if (manager.HasMakingData()) __builtin_trap();
        return 0;
    }
    CCharaMakeParam param;
    manager.InitParam(param);
    std::vector<CCharaMakeStyle> styles;
    if (manager.GetStyleList(styles) == 0) __builtin_trap();
    std::vector<int> values;
    std::vector<LONG> items;
    std::vector<CCharaMakeColor> colours;
    std::vector<CCharaMakePos> placements;
    for (int selection = 0; selection < 256; selection += 37) {
        for (int slot = 0; slot < CCharaMakeParam::SELECTIONS; ++slot)
            param.SetSelection(slot, static_cast<BYTE>(selection));
        manager.GetPart2TypeList(values, param);
        manager.GetPart1VariantList(values, param);
        for (int group = 0; group < 4; ++group) manager.GetEquipCandidates(items, param, group);
        SCharaCreateRecord record;
        manager.BuildMakeRecord(record, param);
        if (record.byAttr1 != manager.GetBodyTypeOf(selection) && static_cast<std::size_t>(selection) < styles.size())
            __builtin_trap();
    }
    manager.GetPart2TypeCount();
    manager.GetPart1VariantCount();
    manager.GetPart1GroupList(values);
    manager.GetPart0ColorList(colours);
    manager.GetPart2ColorList(colours);
    if (manager.GetBodyPlacements(placements) > 18) __builtin_trap();
    manager.CountSkillsOf(param.GetNation(), param.GetJob());
    manager.FindJobParam(param.GetJob(), 1);
    manager.GetGivenItem();
    return 0;
}
