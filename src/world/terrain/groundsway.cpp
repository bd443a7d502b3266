/*
 * Sways ground objects by rewriting one local matrix of each and then updating its frames.
 * UpdateWind turns time into a swirl and gusts, and the spring controllers read both from the
 * object's sway state, sharing one integrator and differing in how Place turns its displacement
 * into a translation. Ships follow time alone. For the springs, Animate and Update work as a pair:
 * an Update that finds no Animate since the last one puts the spring back to rest.
 */
#include "world/terrain/groundsway.h"

#include "d3d9/d3dx9.h"
#include "engine3d/core/math3d.h"
#include "engine3d/core/noise.h"
#include "win32/crt_rand.h"
#include "world/terrain/groundobject.h"

namespace {

constexpr float kGustThreshold = 0.8f;
constexpr float kJitterRate = 0.0102459015f;
constexpr float kStall = 0.2f;
constexpr float kDamping = 1.2f;
constexpr float kSwirlDistance = 15000.0f;
constexpr float kGustDistance = 5000.0f;
// Without damping, a spring constant k swings once in 2*pi/sqrt(k) seconds: about 2.3 for the
// plants and 2.8 for the cloth.
constexpr float kPlantSpring = 7.4022036f;
constexpr float kClothSpring = 4.9348025f;

float Signed(float x) { return 2.0f * engine::Noise1(x) - 1.0f; }

// The spring of the plants, laundry, tents and flags: components z and x.
class CGroundSwayController : public IRyGroundObjectController {
public:
    CGroundSwayController(CRyGroundObject& object, float spring) : m_fSpring(spring)
    {
        // Copied once, so turning the object later does not turn its gusts. Frame 1 must exist and
        // have its world matrix by now.
        const D3DXMATRIX& m = object.WorldMatrix(1);
        m_gust[0] = m._33;
        m_gust[1] = m._13;
        m_gust[2] = m._31;
        m_gust[3] = m._11;
    }
    void Update(CRyGroundObject*, float) override
    {
        // After the last Animate the first Update only clears the flag; the second resets the
        // spring, so an object coming back into view does not resume an old swing.
        if (m_bAnimated) {
            m_bAnimated = false;
            return;
        }
        for (int i = 0; i < 2; ++i) m_velocity[i] = m_acceleration[i] = m_displacement[i] = 0.0f;
    }
    void Animate(CRyGroundObject* object, float distance) override
    {
        const SGroundSwayState& sway = *object->GetSwayState();
        if (object->IsSwaying()) {
            const float dt = sway.elapsed;
            // A step of 0.2 or more is not integrated, since so coarse a step could throw the
            // spring far out; the old displacement is placed again.
            if (dt < kStall) {
                const SGroundWind& w = sway.wind;
                const float swirl[2] = {w.swirlA, w.swirlB};
                const float gust[2] = {w.gustX * m_gust[0] + w.gustZ * m_gust[2],
                                       w.gustX * m_gust[1] + w.gustZ * m_gust[3]};
                for (int i = 0; i < 2; ++i) {
                    // The velocity uses the previous step's acceleration. A near plant at rest
                    // with swirl 3, no gust and steps of 0.1 first gets only the acceleration 3,
                    // then velocity 0.3, displacement 0.03 and acceleration -0.22 - 0.36 + 3 =
                    // 2.42.
                    m_velocity[i] += dt * m_acceleration[i];
                    m_displacement[i] += dt * m_velocity[i];
                    m_acceleration[i] = -m_fSpring * m_displacement[i] - kDamping * m_velocity[i];
                    if (distance < kSwirlDistance) m_acceleration[i] += swirl[i];
                    if (distance < kGustDistance) m_acceleration[i] += gust[i];
                }
            }
            D3DXMATRIX& local = object->LocalMatrix(2);
            // Component 1 is x and component 0 is z, hence the order.
            Place(local, m_displacement[1], m_displacement[0], sway.scale);
            object->UpdateFrames(2);
        }
        // Set even when the object is not swaying, so a pause keeps the spring's state.
        m_bAnimated = true;
    }
    void HalveGusts()
    {
        for (float& g : m_gust) g *= 0.5f;
    }

protected:
    // Frame 2's translation from the displacement's x and z.
    virtual void Place(D3DXMATRIX& local, float px, float pz, float scale) = 0;

private:
    float m_fSpring;
    float m_velocity[2] = {};
    float m_acceleration[2] = {};
    float m_displacement[2] = {};
    float m_gust[4] = {};
    bool m_bAnimated = false;
};

void SetTranslation(D3DXMATRIX& m, float x, float y, float z)
{
    m._41 = x;
    m._42 = y;
    m._43 = z;
}

class CRyGroundPlantModelController : public CGroundSwayController {
public:
    explicit CRyGroundPlantModelController(CRyGroundObject& o) : CGroundSwayController(o, kPlantSpring) {}

protected:
    void Place(D3DXMATRIX& m, float px, float pz, float scale) override
    {
        // The frame sinks with the square of its shift, as on an arc: x 10 and z 0 give y -0.4. A
        // scale of 0 holds it still.
        const float x = px * scale, z = pz * scale;
        SetTranslation(m, x, -0.004f * (x * x + z * z), z);
    }
};

class CRyGroundLaundryModelController : public CGroundSwayController {
public:
    explicit CRyGroundLaundryModelController(CRyGroundObject& o) : CGroundSwayController(o, kClothSpring)
    {
        HalveGusts();
    }

protected:
    void Place(D3DXMATRIX& m, float px, float pz, float) override
    {
        // The frame rises whichever way it swings: px 0.5 and pz 0 give x 10 and y 2.
        const float x = px * 20.0f, z = pz * 40.0f;
        SetTranslation(m, x, 0.02f * (x * x + z * z), z);
    }
};

class CRyGroundTentModelController : public CGroundSwayController {
public:
    explicit CRyGroundTentModelController(CRyGroundObject& o) : CGroundSwayController(o, kClothSpring) { HalveGusts(); }

protected:
    void Place(D3DXMATRIX& m, float px, float pz, float) override
    {
        // The lift takes z at the laundry's 40, not the tent's 30.
        const float x = px * 20.0f, z = pz * 30.0f, lifted = pz * 40.0f;
        SetTranslation(m, x, -0.008f * (x * x + lifted * lifted), z);
    }
};

class CRyGroundHangedFlagModelController : public CGroundSwayController {
public:
    CRyGroundHangedFlagModelController(CRyGroundObject& o, bool flag)
        : CGroundSwayController(o, kClothSpring), m_bFlag(flag)
    {}

protected:
    void Place(D3DXMATRIX& m, float px, float pz, float) override
    {
        const float x = px * (m_bFlag ? 20.0f : 7.0f), z = pz * (m_bFlag ? 10.0f : 14.0f);
        SetTranslation(m, x, 0.01f * (x * x + z * z), z);
    }

private:
    bool m_bFlag;
};

class CRyGroundShipModelController : public IRyGroundObjectController {
public:
    explicit CRyGroundShipModelController(int type) : m_nType(type)
    {
        if (type == 3) {
            m_fPeriod = 7.0f;
            m_fAmplitudeX = 0.0008726647f;
            m_fAmplitudeZ = 0.017453292f;
        }
        // Lengthens the period by up to 5 percent (32767 * 1.5259255e-6 is 0.05), so ships of one
        // type do not all rock in step.
        m_fPeriod *= 1.0f + float(crt_rand()) * 1.5259255e-6f;
    }
    // A ship rocks from its sway time when it is seen; the frame adds
    // nothing.
    void Update(CRyGroundObject*, float) override {}
    void Animate(CRyGroundObject* object, float) override
    {
        const float theta = 2.0f * D3DX_PI * object->GetSwayState()->time / m_fPeriod;
        float s = 0.0f, c = 0.0f;
        FastSinCos(&s, &c, theta);
        // Double-angle identities. At time 0 the x angle is zero and the z angle at its full
        // amplitude, a quarter cycle apart.
        const float sine = 2.0f * s * c, cosine = 1.0f - 2.0f * s * s;
        D3DXMATRIX& m = object->LocalMatrix(0);
        D3DXMatrixIdentity(&m);
        MatrixRotationXYZ(&m, m_fAmplitudeX * sine, 0.0f, m_fAmplitudeZ * cosine);
        // Row vectors take the point (0, 200, 0) to 200 times the second row plus the translation;
        // this translation brings it back to (0, 200, 0).
        if (m_nType == 2) {
            // Rocking about a point 200 above the keel.
            m._41 = -200.0f * m._21;
            m._42 = 200.0f - 200.0f * m._22;
            m._43 = -200.0f * m._23;
        }
        object->UpdateFrames(0);
    }
    float GetPeriod() const { return m_fPeriod; }

private:
    float m_fPeriod = 3.0f;
    float m_fAmplitudeX = 0.0017453294f;
    float m_fAmplitudeZ = 0.06981317f;
    int m_nType;
};

}  // namespace

void UpdateWind(SGroundWind& wind, float t)
{
    const float b = engine::Noise1(t / 48.0f);
    if (b - kGustThreshold > 0.0f && wind.strength > 0.0f) {
        // Counting from the threshold lets a gust rise from zero without a jump: noise 0.9 at
        // strength 25 gives f 2.5.
        const float f = (b - kGustThreshold) * wind.strength;
        wind.gustX = f * (wind.baseX + 0.3f * Signed((t + 23.0f) * kJitterRate));
        wind.gustZ = f * (wind.baseZ + 0.3f * Signed(t * kJitterRate));
    } else {
        wind.gustX = wind.gustZ = 0.0f;
    }
    wind.swirlB = 3.0f * Signed(t / 32.0f);
    wind.swirlA = 3.0f * Signed((t + 11.0f) / 32.0f);
}

std::unique_ptr<IRyGroundObjectController> CreateGroundController(int type, CRyGroundObject& object)
{
    // The swaying kinds move frame 2 and take their gusts from frame 1; a
    // ship rocks frame 0.
    const int frames = object.GetFrameCount();
    if (type >= 1 && type <= 3) {
        if (frames < 1) return nullptr;
        return std::make_unique<CRyGroundShipModelController>(type);
    }
    // The constructor reads frame 1 and Animate writes frame 2, so the count is checked before a
    // controller is made.
    if ((type == 0 || (type >= 4 && type <= 7)) && frames < 3) return nullptr;
    switch (type) {
    case 0: return std::make_unique<CRyGroundPlantModelController>(object);
    case 4: return std::make_unique<CRyGroundLaundryModelController>(object);
    case 5: return std::make_unique<CRyGroundTentModelController>(object);
    case 6: return std::make_unique<CRyGroundHangedFlagModelController>(object, true);
    case 7: return std::make_unique<CRyGroundHangedFlagModelController>(object, false);
    default: return nullptr;
    }
}
