// Fuzz target of the result notices built from what the affairs hand over: a
// notice kind, up to seven values, a text and a bazaar record of any length
// go through the one dispatch into an attached flow manager, which then runs
// and draws a few frames of the head notice. Input layout: the kind byte,
// the value count byte and that many 32-bit little-endian values, a text
// length byte and that many 16-bit units, then the record bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "events/flowmanager.h"
#include "framework/gamescene.h"
#include "data/datacontext.h"
#include "framework/gameframe.h"
#include "draw2d/fontmanager.h"
#include "settings/sound/soundsystem.h"
#include "draw2d/stillcache.h"
#include "draw2d/fontcache.h"
#include "owned_contexts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    testsupport::OwnedContexts<CDataContext, CGameWindowSettings, CGlyphCaches, CFontManager, CSoundSystem,
                               CStillCaches>
        contexts;  // fresh for every input
    if (size > 4096) return 0;
    std::size_t pos = 0;
    auto take = [&](std::size_t n) -> const std::uint8_t* {
        if (size - pos < n) return nullptr;
        const std::uint8_t* at = data + pos;
        pos += n;
        return at;
    };
    SAffairNotice notice;
    const std::uint8_t* kind = take(1);
    if (!kind) return 0;
    notice.kind = static_cast<EFlowNotice>(*kind % (static_cast<int>(EFlowNotice::DestroyItem) + 1));
    if (const std::uint8_t* count = take(1)) {
        for (int i = 0; i < *count % 8; ++i) {
            const std::uint8_t* v = take(4);
            if (!v) break;
            LONG value = 0;
            std::memcpy(&value, v, 4);
            notice.values.push_back(value);
        }
    }
    if (const std::uint8_t* length = take(1)) {
        for (int i = 0; i < *length; ++i) {
            const std::uint8_t* unit = take(2);
            if (!unit) break;
            const WCHAR c[2] = {static_cast<WCHAR>(unit[0] | unit[1] << 8), 0};
            notice.text += c;
        }
    }
    notice.record.assign(data + pos, data + size);
    notice.sound = notice.values.empty() ? -1 : 0x602;

    const SFlowBazaarRecord record = ReadFlowBazaarRecord(notice.record.data(), notice.record.size());
    if (record.count < 0 || record.count > SFlowBazaarRecord::kMaxEntries) __builtin_trap();

    CGameScene scene;
    CFlowManager flows;
    flows.Attach(&scene);
    flows.AddResultNotice(notice);
    flows.AddResultNotice(notice);
    for (int frame = 0; frame < 4; ++frame) flows.Update(1.5f);
    flows.Skip();
    flows.Detach(&scene);
    return 0;
}
