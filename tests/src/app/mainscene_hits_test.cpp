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
    for (POSITION pos = hits.GetHits().GetHeadPosition(); pos;)
        probe.objectIds.push_back(hits.GetHits().GetNext(pos).GetObjectId());
    return probe;
}
