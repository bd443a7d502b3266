// Fuzz target of the assistant route filler: arbitrary bytes as a run of
// routes, each a 16-bit route value, a point count and eight bytes per
// point (id, flag, 16-bit value A, 32-bit value B) of up to three points.
// The routes stay ordered by their first point, hold at most three points
// each and never more than 300.
#include <cstdint>
#include <cstring>
#include <memory>

#include "game/model/tavern.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto routes = std::make_unique<CAssistantAutosailData>();
    std::size_t at = 0;
    while (at + 3 <= size) {
        const LONG value = static_cast<LONG>(data[at] | (data[at + 1] << 8));
        const int count = data[at + 2];
        at += 3;
        SAssistantRouteSource points[CAssistantRoute::POINTS];
        int held = 0;
        for (; held < CAssistantRoute::POINTS && held < count && at + 8 <= size; ++held, at += 8) {
            points[held].byId = data[at];
            points[held].byFlag = data[at + 1];
            points[held].wValueA = static_cast<WORD>(data[at + 2] | (data[at + 3] << 8));
            std::memcpy(&points[held].dwValueB, data + at + 4, 4);
        }
        const int before = routes->GetRouteCount();
        // A count above three with its three points read goes as it came.
        const int pass = held == (count < CAssistantRoute::POINTS ? count : CAssistantRoute::POINTS) ? count : held;
        const BOOL taken = routes->InsertRoute(value, pass, held ? points : nullptr);
        if (taken && routes->GetRouteCount() != before + 1) __builtin_trap();
        if (taken && held == 0) __builtin_trap();
    }
    if (routes->GetRouteCount() > CAssistantAutosailData::ROUTES) __builtin_trap();
    for (int i = 0; i < routes->GetRouteCount(); ++i) {
        const CAssistantRoute* route = routes->GetRoute(i);
        if (!route || route->m_nCount < 1 || route->m_nCount > CAssistantRoute::POINTS) __builtin_trap();
        if (i > 0 && routes->GetRoute(i - 1)->GetPoint(0)->m_nValueA > route->GetPoint(0)->m_nValueA) __builtin_trap();
    }
    return 0;
}
