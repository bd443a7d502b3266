// The pick result read apart from the main scene tests (see hitlist_probe.h);
// a translation unit of the test program, without tests of its own.
#include "hitlist_probe.h"

#include "data/inlinerecords.h"
#include "scenes/mainscene.h"

SHitProbe ProbeHits(CMainScene& scene, POINT at)
{
    CHitList hits;
    SHitProbe probe;
    probe.result = scene.HitTest(&hits, at);
    probe.frontObjectId = hits.GetObjectId();
    probe.frontCharacterId = hits.GetCharacterId();
    for (POSITION pos = hits.GetHits().GetHeadPosition(); pos;) {
        const CHitListParam& hit = hits.GetHits().GetNext(pos);
        if (hit.GetObjectId()) probe.objectIds.push_back(hit.GetObjectId());
        const std::string range = "/" + std::to_string(hit.m_nRangeClass);
        probe.hits.push_back(hit.GetCharacterId() ? "c" + std::to_string(hit.GetCharacterId()) + range
                                                  : "o" + std::to_string(hit.GetObjectId()) + range);
    }
    return probe;
}
