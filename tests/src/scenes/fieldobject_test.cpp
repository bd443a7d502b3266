/*
 * Checks the life of a field object: asking for its details, receiving them, being picked, getting
 * a view depth and being deleted. The fixture joins a game core to a scripted host and a requester
 * that records what is sent, and the core creates and owns the objects. The flags of an object
 * link the tests: it must be present before it is asked for, and both present and complete before
 * it can be hit or seen.
 */
#include "scenes/fieldobject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/datacontext.h"
#include "data/gamecore.h"
#include "engine3d/core/camera.h"
#include "scene_core_host.h"

namespace {

using Strings = std::vector<std::string>;

// Notes a request before answering it, so refused requests appear in sent too.
class RecordingRequester : public IDetailRequester {
public:
    BOOL SendCharaDetailRequest(int, int) override { return TRUE; }
    BOOL SendFieldObjectDetailRequest(int id) override
    {
        sent.push_back("14/2:" + std::to_string(id));
        return !refuse;
    }
    Strings sent;
    BOOL refuse = FALSE;
};

class FieldObjectTest : public ::testing::Test {
protected:
    FieldObjectTest()
    {
        core.SetHost(&host);
        core.SetDetailRequester(&requests);
        // The factory makes the core's objects CFieldObject, which the cast in Make relies on.
        core.SetFieldObjectFactory(CreateFieldObject);
        context.SetGameCore(&core);
    }
    // Members are destroyed in reverse order, so core goes before context; the context must drop
    // its pointer first.
    ~FieldObjectTest() override { context.SetGameCore(nullptr); }

    // The core owns the result, so callers must not delete it. An id that already exists gives the
    // same object with its flags overwritten.
    CFieldObject* Make(int id, BYTE flags)
    {
        auto* object = dynamic_cast<CFieldObject*>(core.FindOrCreateFieldObject(id));
        EXPECT_NE(object, nullptr);
        if (object) object->SetFlags(flags);
        return object;
    }
    // A complete object with the details a notice brings.
    CFieldObject* Complete(int id, short kind, D3DXVECTOR4 position, float size, float height)
    {
        CFieldObject* object = Make(id, FIELDOBJ_ACTIVE | FIELDOBJ_DETAIL_RECEIVED);
        object->m_nKindValue = kind;
        object->m_vPosition[0] = position.x;
        object->m_vPosition[1] = position.y;
        object->m_vPosition[2] = position.z;
        object->m_vPosition[3] = 1.0f;
        object->m_vDirection[2] = 1.0f;  // facing +z
        object->m_fX2 = size;
        object->m_fZ2 = height;
        // Comes last, so that the shape is rebuilt with the values set above.
        object->RebuildPickShape();
        return object;
    }

    CDataContext context;
    testsupport::SceneCoreHost host;
    RecordingRequester requests;
    CGameCore core;
};

TEST_F(FieldObjectTest, OnlyPresentObjectsAreAskedForOnce)
{
    CFieldObject* object = Make(40, 0);
    EXPECT_EQ(object->RequestDetailsIfNeeded(), 0u);
    EXPECT_TRUE(requests.sent.empty());
    EXPECT_EQ(object->GetFlags(), 0);

    object->SetPresent(TRUE);
    EXPECT_EQ(object->GetFlags(), FIELDOBJ_ACTIVE);
    // The result is the cost of the request, 2 for one that was sent and 0 otherwise; the tick
    // test below spends a budget in these units.
    EXPECT_EQ(object->RequestDetailsIfNeeded(), 2u);
    EXPECT_EQ(object->GetFlags(), FIELDOBJ_ACTIVE | FIELDOBJ_DETAIL_REQUESTED);
    // The requested flag alone stops a second request.
    EXPECT_EQ(object->RequestDetailsIfNeeded(), 0u);
    EXPECT_EQ(requests.sent, Strings{"14/2:40"});

    // A refused send costs nothing and leaves the object to be asked again.
    CFieldObject* other = Make(41, FIELDOBJ_ACTIVE);
    requests.refuse = TRUE;
    EXPECT_EQ(other->RequestDetailsIfNeeded(), 0u);
    EXPECT_EQ(other->GetFlags(), FIELDOBJ_ACTIVE);

    object->SetPresent(FALSE);
    // Leaving clears only the active flag, so the object still counts as requested when it comes
    // back.
    EXPECT_EQ(object->GetFlags(), FIELDOBJ_DETAIL_REQUESTED);
}

TEST_F(FieldObjectTest, ACachedNoticeCompletesTheObjectWithinTheCall)
{
    // The host replays the cached notice as the application does: the
    // handler finds the object requested and completes it.
    host.cachedFieldObject = [&](int id) {
        if (id != 50) return FALSE;
        CCoreFieldObject* object = core.FindFieldObject(id);
        // The requested flag is already set while the replay runs, so a notice handled within the
        // call finds the object waiting for it.
        EXPECT_EQ(object->GetFlags(), FIELDOBJ_ACTIVE | FIELDOBJ_DETAIL_REQUESTED);
        object->OnDetailReceived();
        return TRUE;
    };
    CFieldObject* cached = Make(50, FIELDOBJ_ACTIVE);
    // Nothing was sent, so the call costs nothing, and the requested flag has given way to the
    // received one.
    EXPECT_EQ(cached->RequestDetailsIfNeeded(), 0u);
    EXPECT_EQ(cached->GetFlags(), FIELDOBJ_ACTIVE | FIELDOBJ_DETAIL_RECEIVED);
    EXPECT_TRUE(requests.sent.empty());
}

TEST_F(FieldObjectTest, AFieldTickSendsAtMostSixRequests)
{
    for (int id = 1; id <= 9; ++id) Make(id, FIELDOBJ_ACTIVE);
    Make(10, 0);  // not present: never asked for
    // A budget of 12 at 2 for each request allows six; the second tick sends the three that are
    // left.
    core.RequestPendingDetails(12);
    EXPECT_EQ(requests.sent.size(), 6u);
    core.RequestPendingDetails(12);
    EXPECT_EQ(requests.sent.size(), 9u);
    for (const std::string& r : requests.sent) EXPECT_NE(r, "14/2:10");
}

// Kinds 0 and 2 are cylinders, 1 and 3 rectangles. Kinds 2 and 3 are not pickable, yet HitTest
// still reports a hit on them, so a caller who wants only pickable objects has to ask IsPickable
// as well.
TEST_F(FieldObjectTest, PickShapesAreHitOnlyWhenCompleteAndPickable)
{
    // A ray straight down onto the object.
    const SPickRay down{D3DXVECTOR4(0, 500, 0, 1), D3DXVECTOR4(0, -1000, 0, 0)};
    // A ray along -z through the middle of a rectangle facing +z.
    const SPickRay across{D3DXVECTOR4(0, 50, 500, 1), D3DXVECTOR4(0, 0, -1000, 0)};
    struct Case {
        const char* name;
        short kind;
        const SPickRay& ray;
        bool pickable;
        int hit;
    } cases[] = {
        {"cylinder", 0, down, true, 1},
        {"rectangle", 1, across, true, 1},
        {"unpicked cylinder", 2, down, false, 1},
        {"unpicked rectangle", 3, across, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Id 7 is used in each case, so the old object is removed and the next one starts fresh.
        core.ClearFieldObjects();
        CFieldObject* object = Complete(7, c.kind, D3DXVECTOR4(0, 0, 0, 1), 100.0f, 200.0f);
        EXPECT_EQ(object->IsPickable() != 0, c.pickable);
        EXPECT_EQ(object->HitTest(c.ray) != 0, c.hit != 0);
        D3DXVECTOR4 position;
        object->GetPosition(&position);
        EXPECT_EQ(position.w, 1.0f);
        // Not complete, or no longer present: never hit.
        object->SetFlags(FIELDOBJ_ACTIVE | FIELDOBJ_DETAIL_REQUESTED);
        EXPECT_EQ(object->HitTest(c.ray), 0);
        object->SetFlags(FIELDOBJ_DETAIL_RECEIVED);
        EXPECT_EQ(object->HitTest(c.ray), 0);
    }
    core.ClearFieldObjects();
    // The ray falls at x = 0, far outside a shape of size 100 placed at x = 1000.
    CFieldObject* away = Complete(8, 0, D3DXVECTOR4(1000, 0, 0, 1), 100.0f, 200.0f);
    EXPECT_EQ(away->HitTest(down), 0);
}

// The depth is the signed z in camera space, negative in front. Both limits are exclusive: 0 and
// -1000 are not visible, while -999 is.
TEST_F(FieldObjectTest, ViewDepthInFrontOfTheCameraWithinItsFarPlane)
{
    // The engine camera at the origin looks along -z, far plane 1000.
    CCamera camera;
    struct Case {
        const char* name;
        float z;
        BOOL visible;
        float depth;
    } cases[] = {
        {"in front", -300.0f, TRUE, -300.0f},    {"on the camera plane", 0.0f, FALSE, 0.0f},
        {"behind", 10.0f, FALSE, 10.0f},         {"at the far plane", -1000.0f, FALSE, -1000.0f},
        {"just inside", -999.0f, TRUE, -999.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core.ClearFieldObjects();
        CFieldObject* object = Complete(9, 0, D3DXVECTOR4(0, 0, c.z, 1), 10.0f, 10.0f);
        // A value that no case expects, which shows that the depth is written even when the result
        // is FALSE.
        float depth = 12345.0f;
        EXPECT_EQ(object->GetViewDepth(&depth, &camera), c.visible);
        EXPECT_NEAR(depth, c.depth, 1e-3f);
    }
    CFieldObject* object = Complete(9, 0, D3DXVECTOR4(0, 0, -300, 1), 10.0f, 10.0f);
    float depth = 0.0f;
    EXPECT_FALSE(object->GetViewDepth(&depth, nullptr));
    // With the details no longer marked as received, the object has no view depth even though it
    // is in front of the camera.
    object->SetFlags(FIELDOBJ_ACTIVE);
    EXPECT_FALSE(object->GetViewDepth(&depth, &camera));
}

TEST_F(FieldObjectTest, TheListDeletesItsObjects)
{
    CFieldObject* object = Make(3, FIELDOBJ_ACTIVE);
    EXPECT_TRUE(object->CanDelete());
    EXPECT_TRUE(object->GetName().IsEmpty());  // no data key
    // The object pointer must not be used after this call, so the check looks the id up again.
    core.ClearFieldObjects();
    EXPECT_EQ(core.FindFieldObject(3), nullptr);
}

}  // namespace
