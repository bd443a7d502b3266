/*
 * Swaps, fades, turns and bends the sails of a rig, and poses its flags by the wind. State calls
 * choose a sail's model and may keep a second one in m_pFadeModel, with m_fFade as its weight.
 * Ripple leaves its results in members that the next Animate reads; Animate steps the fade, turns
 * the yard for the sail's kind, bends the cloth frame and then updates the frames. SetColours
 * turns the fade into alpha before drawing. For a flag, UpdateWind picks two motions, lets the
 * controller pose them and then turns the root downwind.
 */
#include "world/ships/sailmodel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine3d/core/math3d.h"
#include "engine3d/core/random.h"
#include "engine3d/device/device.h"
#include "engine3d/models/modeldata.h"
#include "engine3d/models/motiondata.h"
#include "world/ships/shipmodelhost.h"

void UnpackShipColour(DWORD colour, float rgb[3])
{
    // 0x000080FF gives red 1.0, green 128 / 255 = 0.50 and blue 0; the top byte is ignored.
    rgb[0] = float(colour & 0xFF) / 255.0f;
    rgb[1] = float((colour >> 8) & 0xFF) / 255.0f;
    rgb[2] = float((colour >> 16) & 0xFF) / 255.0f;
}

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegree = kPi / 180.0f;
// The lateen sail's rake and the swing's tilts.
constexpr float kLateenMinimum = 15.0f * kDegree;
constexpr float kLateenMaximum = 45.0f * kDegree;
// The distance frame 0 has moved along Z by the end of a lateen swing.
constexpr float kSwingOffset = 80.0f;

constexpr DWORD kModelType = 1;
constexpr DWORD kMotionType = 2;

BOOL ModelHasTranslucentParts(const CModelData* data)
{
    return data && data->GetImage().GetGroupCount(true) > 0 ? TRUE : FALSE;
}

void ReleaseModel(CModelData* model)
{
    if (model) static_cast<C3DResource*>(model)->Release();
}

// The caller owns the returned reference and gives it back with ReleaseModel. A resource that
// turns out not to be a model is released here, so null never leaves a reference behind.
CModelData* FetchModel(WORD id)
{
    IShipModelHost* host = GetShipModelHost();
    if (!host || IsShipResourceIdNone(id)) return nullptr;
    C3DResource* resource = host->FetchShipResource(kModelType, SHIP_MODEL_KEY + id);
    auto* model = resource ? static_cast<CModelData*>(resource->QueryType(CModelData::GetClassTypeID())) : nullptr;
    if (!model) ReleaseResource(resource);
    return model;
}

// The frame's local matrix set from outside: its rows stored, marked built.
void SetLocalMatrix(SModelFrame& frame, const D3DXMATRIX& m)
{
    // The frame's four pose vectors are reused as the four matrix rows, so after this call scale,
    // rotation and angles no longer hold pose values. WORLD is cleared along with the change
    // because the old world matrix no longer fits.
    const D3DXVECTOR4 r1 = MatrixRow(m, 1);
    frame.scale = MatrixRow(m, 0);
    frame.rotation = D3DXQUATERNION(r1.x, r1.y, r1.z, r1.w);
    frame.angles = MatrixRow(m, 2);
    frame.translation = MatrixRow(m, 3);
    frame.flags = (frame.flags & ~(SModelFrame::LOCAL | SModelFrame::WORLD)) | SModelFrame::LOCAL;
}

D3DXMATRIX LocalMatrixOf(SModelFrame& frame)
{
    frame.BuildLocalMatrix();
    return frame.GetLocalMatrix();
}

// Rows 0 to 2 of m turned first by r (row 3 kept).
D3DXMATRIX TurnRows(const D3DXMATRIX& r, const D3DXMATRIX& m)
{
    D3DXMATRIX out = Product(r, m);
    SetMatrixRow(&out, 3, MatrixRow(m, 3));
    return out;
}

D3DXMATRIX Translation(float x, float y, float z)
{
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, x, y, z);
    return t;
}

D3DXQUATERNION AboutY(float angle)
{
    const D3DXVECTOR3 axis(0.0f, 1.0f, 0.0f);
    D3DXQUATERNION q;
    D3DXQuaternionRotationAxis(&q, &axis, angle);
    return q;
}

D3DXQUATERNION AboutX(float angle)
{
    const D3DXVECTOR3 axis(1.0f, 0.0f, 0.0f);
    D3DXQUATERNION q;
    D3DXQuaternionRotationAxis(&q, &axis, angle);
    return q;
}

// Rotation a, then b.
D3DXQUATERNION Then(const D3DXQUATERNION& a, const D3DXQUATERNION& b)
{
    D3DXQUATERNION q;
    D3DXQuaternionMultiply(&q, &a, &b);
    return q;
}

// Closes half the gap per second: with 0.2 seconds a tenth of the way from a to b is covered.
float Ease(float a, float b, float elapsed) { return a + (b - a) * elapsed * 0.5f; }

}  // namespace

// ---------------------------------------------------------------------------
// Sails: models and states

CRySailModel::~CRySailModel()
{
    ReleaseModel(m_pFadeModel);
    m_pFadeModel = nullptr;
}

CModelData* CRySailModel::FetchStateModel(int state, bool fallback) const
{
    if (!m_pData) return nullptr;
    const bool emblem = m_bEmblem != FALSE;
    WORD id = m_pData->GetModel(state, emblem);
    if (IsShipResourceIdNone(id) && fallback) id = m_pData->GetModel(SET, emblem);
    return FetchModel(id);
}

// Frame indices belong to one model, so the bending frame has to be looked up again after each
// change. The caller keeps its own reference.
void CRySailModel::ShowModel(CModelData* model)
{
    AttachModelData(model);
    FindBendingFrame();
}

// The first frame whose name ends in "move" is the one Bend drives; without one the index stays -1
// and the sail does not bend. Missing sail data also removes the model here, which SetUp relies on
// when it is given null data.
void CRySailModel::FindBendingFrame()
{
    m_nBendingFrame = -1;
    if (!m_pData) {
        AttachModelData(nullptr);
        return;
    }
    const CModelData* data = GetModelData();
    if (!data) return;
    const CModelImage& image = data->GetImage();
    for (DWORD i = 0; i < data->GetFrameCount(); ++i) {
        const char* name = image.GetFrameName(i);
        const size_t length = name ? std::strlen(name) : 0;
        if (length > 3 && std::strcmp(name + length - 4, "move") == 0) {
            m_nBendingFrame = int(i);
            return;
        }
    }
}

void CRySailModel::SetUp(const CSailData* data, BOOL emblem, int state)
{
    // Ending the fade first moves m_nState on to the fade's target, so the comparison below sees
    // the state the sail was heading for.
    EndFade();
    if (state == m_nState && data == m_pData && emblem == m_bEmblem) return;
    m_nState = m_nTargetState = state;
    m_pData = data;
    m_bEmblem = emblem;
    m_bMirrored = FALSE;
    CModelData* model = FetchStateModel(state, true);
    if (data) AttachModelData(model);
    ReleaseModel(model);
    FindBendingFrame();
}

void CRySailModel::SetSailData(const CSailData* data)
{
    EndFade();
    if (data != m_pData) {
        m_pData = data;
        CModelData* model = FetchStateModel(m_nState, true);
        AttachModelData(model);
        ReleaseModel(model);
    }
    FindBendingFrame();
}

void CRySailModel::SetState(int state)
{
    // A fade from SET to FURLED followed by SetState(FURLED) just lands here: m_nState is already
    // FURLED after EndFade and no model is fetched again.
    EndFade();
    if (state != m_nState) {
        m_nState = m_nTargetState = state;
        // A state without a model of its own keeps the model shown.
        if (CModelData* model = FetchStateModel(state, false)) {
            AttachModelData(model);
            ReleaseModel(model);
        }
    }
    FindBendingFrame();
}

// Asking again for the state being faded to lets the fade run on, so this can be called every
// frame. Another state cuts the fade short: the sail jumps to the old target and fades from there.
void CRySailModel::SetTargetState(int state, float fadeTime)
{
    if (IsCrossFading()) {
        if (state == m_nTargetState) return;
        EndFade();
    }
    if (state == m_nState) return;
    m_nTargetState = state;
    StartFade(fadeTime);
}

void CRySailModel::StartFade(float fadeTime)
{
    CModelData* model = FetchStateModel(m_nTargetState, false);
    CModelData* shown = GetModelData();
    // With no model for the target, or the same one as shown, there is nothing to fade and
    // m_nState stays as it is. The fetched reference still has to be returned.
    if (!model || model == shown) {
        ReleaseModel(model);
        return;
    }
    if (fadeTime <= 0.0f || !shown) {
        m_nState = m_nTargetState;
        ShowModel(model);
        ReleaseModel(model);
        return;
    }
    // The model with more frames is the one shown: the other one draws with
    // its frames.
    if (shown->GetFrameCount() < model->GetFrameCount()) {
        // The old model needs a reference of its own before ShowModel replaces it. As it is the
        // one fading out, the weight runs from 1 down to 0; a fadeTime of 2 gives a rate of -0.5.
        static_cast<C3DResource*>(shown)->AddRef();
        m_pFadeModel = shown;
        ShowModel(model);
        ReleaseModel(model);
        m_fFade = 1.0f;
        m_fFadeRate = -1.0f / fadeTime;
    } else {
        // Here the fade model is the new one, so the weight rises from 0 to 1 and the fetched
        // reference passes to m_pFadeModel. The sign of the rate thus tells EndFade which of the
        // two models is the target.
        m_pFadeModel = model;
        m_fFade = 0.0f;
        m_fFadeRate = 1.0f / fadeTime;
    }
}

void CRySailModel::EndFade()
{
    if (!m_pFadeModel && m_fFadeRate == 0.0f) return;
    // A positive rate means the target is still the second model and must be attached before its
    // reference is dropped. With a negative rate the target has been attached since the fade
    // began.
    if (m_fFadeRate > 0.0f && m_pFadeModel) ShowModel(m_pFadeModel);
    ReleaseModel(m_pFadeModel);
    m_pFadeModel = nullptr;
    m_fFadeRate = 0.0f;
    m_fFade = 0.0f;
    m_nState = m_nTargetState;
}

void CRySailModel::Clear()
{
    // Drops a running fade without landing on its target; state, emblem and mast return to the
    // values of a new sail.
    ReleaseModel(m_pFadeModel);
    m_pFadeModel = nullptr;
    m_fFade = m_fFadeRate = 0.0f;
    m_pData = nullptr;
    m_bEmblem = TRUE;
    m_nState = m_nTargetState = SET;
    m_nMast = -1;
    m_nBendingFrame = -1;
    m_fYardAngle = m_fBulge = 0.0f;
    m_bSwinging = m_bMirrored = FALSE;
    AttachModelData(nullptr);
    SetTextureData(nullptr, 0);
    LinkToParent(nullptr, -1);
}

BOOL CRySailModel::HasTranslucentParts() const { return ModelHasTranslucentParts(GetModelData()); }

// ---------------------------------------------------------------------------
// Sails: colours and drawing

void CRySailModel::SetColours(DWORD colour1, DWORD colour2)
{
    float a[3], b[3];
    UnpackShipColour(colour1, a);
    UnpackShipColour(colour2, b);
    // Between set and broken one model stays opaque while the other changes, so the two are not
    // both see-through. Other fades share the alpha: at m_fFade 0.25 the attached model gets 0.75
    // and the fade model 0.25.
    const bool brokenToSet = m_nState == BROKEN && m_nTargetState == SET;
    const float x = !m_pFadeModel || brokenToSet ? 1.0f : 1.0f - m_fFade;
    auto paint = [&](CModelData* data, float cloth, float alpha) {
        // Entry 0 takes the two cloth colours and the later entries take the alpha, so a model
        // with a single entry is left unpainted.
        if (!data || data->GetColourParamCount() <= 1) return;
        SColourParam first = data->GetColourParam(0);
        if (first.record) {
            first.SetColourA(a[0], a[1], a[2], cloth);
            first.SetColourB(b[0], b[1], b[2], cloth);
        }
        for (DWORD i = 1; i < data->GetColourParamCount(); ++i)
            if (SColourParam param = data->GetColourParam(i); param.record) param.SetAlpha(alpha);
    };
    paint(GetModelData(), 1.0f, x);
    if (m_pFadeModel && m_pFadeModel != GetModelData()) {
        float y = 1.0f - x;
        if (brokenToSet)
            y = m_fFade;
        else if (m_nState == SET && m_nTargetState == BROKEN)
            y = 1.0f;
        paint(m_pFadeModel, 0.0f, y);
    }
}

void CRySailModel::DrawOpaque(C3DDevice* device)
{
    // A cross-fading sail is drawn with the translucent parts.
    if (!device || m_pFadeModel) return;
    // Mirroring the yard in X reverses the winding of the triangles, so the cull mode is swapped
    // for this sail and set back to CW for whatever draws next.
    if (m_bMirrored) device->SetCullMode(D3DCULL_CCW);
    CChildModelObject::DrawOpaque(device);
    if (m_bMirrored) device->SetCullMode(D3DCULL_CW);
}

void CRySailModel::DrawTranslucent(C3DDevice* device)
{
    if (!device) return;
    if (m_bMirrored) device->SetCullMode(D3DCULL_CCW);
    if (m_pFadeModel) {
        // Both models draw their opaque parts here too, since the fade's alpha applies to the
        // whole sail. Each gets this object, and so the frames of the attached model.
        if (CModelData* shown = GetModelData()) {
            shown->DrawOpaque(device, this);
            shown->DrawTranslucent(device, this);
        }
        m_pFadeModel->DrawOpaque(device, this);
        m_pFadeModel->DrawTranslucent(device, this);
    } else {
        CChildModelObject::DrawTranslucent(device);
    }
    device->SetCullMode(D3DCULL_CW);
}

// ---------------------------------------------------------------------------
// Sails: movement

void CRySailModel::Ripple(float, float elapsed)
{
    const float billow = m_pData ? m_pData->billow : 0.0f;
    // The ripple sums four sines at 1, 2, 4 and 8 times the base rate, each weaker by the same
    // factor. With billow 10 the amplitude is 1; a quarter through the period the first sine is 1
    // and the others 0, so the ripple is 1.
    m_fRippleAmplitude = billow * 0.1f;
    m_fRipplePhase += elapsed;
    // The guard bounds the loop for a huge elapsed time. The negated test after it then resets a
    // phase that is still too large, and also one that is not a number.
    for (int guard = 0; m_fRipplePhase > m_fRipplePeriod && guard < 64; ++guard) m_fRipplePhase -= m_fRipplePeriod;
    if (!(m_fRipplePhase <= m_fRipplePeriod)) m_fRipplePhase = 0.0f;
    const float u = m_fRipplePhase / m_fRipplePeriod;
    m_fRipple = 0.0f;
    for (float m : {1.0f, 2.0f, 4.0f, 8.0f}) m_fRipple += std::sin(m * u * 2.0f * kPi) * m_fRippleAmplitude / m;

    // The main sway is 5.6 degrees either way, with a second sine at twice the rate and half the
    // size. Bend uses the sum as an angle.
    m_fFlutterAmplitude = kPi / 32.0f;
    m_fFlutterPhase += elapsed;
    for (int guard = 0; m_fFlutterPhase > m_fFlutterPeriod && guard < 64; ++guard) m_fFlutterPhase -= m_fFlutterPeriod;
    if (!(m_fFlutterPhase <= m_fFlutterPeriod)) m_fFlutterPhase = 0.0f;
    const float v = m_fFlutterPhase / m_fFlutterPeriod;
    m_fFlutter = std::sin(v * 2.0f * kPi) * m_fFlutterAmplitude + std::sin(2.0f * v * 2.0f * kPi) * kPi / 64.0f;
}

SModelFrame* CRySailModel::GetYard() const
{
    CChildModelObject* rig = GetParent();
    const int index = GetParentFrame();
    return rig && index >= 0 ? rig->GetFrame(DWORD(index)) : nullptr;
}

// The angle handed in is half the real turn: a square sail at direction 90 degrees settles at 90 /
// 6 = 15, and its yard turns 30. The turn goes on top of the yard's present local matrix, so the
// yard's pose must be fresh at each call or the turns add up.
void CRySailModel::TurnYard(float t)
{
    SModelFrame* yard = GetYard();
    if (!yard) return;
    D3DXMATRIX turn;
    D3DXMatrixRotationY(&turn, 2.0f * t);
    SetLocalMatrix(*yard, TurnRows(turn, LocalMatrixOf(*yard)));
    yard->UpdateWorld(nullptr);
}

void CRySailModel::Animate(float angle, float fill, float elapsed, const D3DXVECTOR4& wind)
{
    // With at most 0.2 seconds a step, Ease covers no more than a tenth and Bend no more than a
    // fifth of the remaining gap, so a long frame cannot overshoot.
    elapsed = std::min(elapsed, kLongestStep);
    // The fade is stepped before the sail moves because Swing waits on IsCrossFading.
    if (m_pFadeModel || m_fFadeRate != 0.0f) {
        m_fFade += m_fFadeRate * elapsed;
        if (m_fFade < 0.0f || m_fFade > 1.0f) EndFade();
    }
    const int kind = m_pData ? int(m_pData->animationKind) : -1;
    switch (kind) {
    case KIND_SQUARE:
        m_fYardAngle = Ease(m_fYardAngle, angle / 6.0f, elapsed);
        TurnYard(m_fYardAngle);
        Bend(fill, elapsed, false, 1.0f);
        break;
    case KIND_LATEEN:
        Swing(angle, elapsed);
        Bend(fill, elapsed, true, 1.0f);
        break;
    case KIND_FORE_AND_AFT:
    case KIND_STAYSAIL: {
        // Kept 60 (30) degrees off the sail direction, toward the keel line.
        float t = kind == KIND_FORE_AND_AFT ? angle / 6.0f : angle / 3.0f;
        const float shift = kind == KIND_FORE_AND_AFT ? kPi / 3.0f : kPi / 6.0f;
        // For a fore-and-aft sail at 90 degrees this gives 15 - 60 = -45, a yard turn of -90. The
        // target jumps to the other side as the angle passes zero, and Ease spreads that jump over
        // time.
        t = t < 0.0f ? t + shift : t - shift;
        m_fYardAngle = Ease(m_fYardAngle, t, elapsed);
        TurnYard(m_fYardAngle);
        // The sail bends toward the side the wind comes from.
        D3DXMATRIX turn;
        D3DXMatrixRotationY(&turn, 2.0f * m_fYardAngle);
        D3DXVECTOR4 facing = Times(D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f), turn);
        const SModelFrame* yard = GetYard();
        // The facing is worked out in the yard's parent space, while wind is in world space; the
        // two have to be in the same space before their sides are compared.
        if (yard && yard->parent) ::TransformDirection(&facing, facing, yard->parent->world);
        // The sign of the horizontal cross product tells the wind's side. On the negative side the
        // bulge aims at twice the target, the other way round.
        const float sign = wind.x * facing.z - wind.z * facing.x < 0.0f ? -2.0f : 1.0f;
        Bend(fill, elapsed, true, sign);
        break;
    }
    case KIND_FIXED: Bend(fill, elapsed, true, 1.0f); break;
    case KIND_WORLD_TURN:
        m_fYardAngle = Ease(m_fYardAngle, angle / 6.0f, elapsed);
        if (SModelFrame* yard = GetYard()) {
            D3DXMATRIX turn;
            D3DXMatrixRotationY(&turn, 2.0f * m_fYardAngle);
            // This kind turns the world matrix directly and leaves the yard's local matrix alone,
            // unlike TurnYard.
            yard->world = TurnRows(turn, yard->world);
        }
        Bend(fill, elapsed, false, 1.0f);
        break;
    default: break;
    }
    UpdateLinkedFrameMatrices();
}

// Gives the cloth frame a bulge, a tilt and a flutter. The flag along selects the axes: cloth
// running along Z bulges in X, otherwise cloth running along X bulges in Z. The sign affects the
// bulge and not the tilt.
void CRySailModel::Bend(float fill, float elapsed, bool along, float sign)
{
    CModelData* data = GetModelData();
    if (m_nBendingFrame < 0 || !data || !m_pData || DWORD(m_nBendingFrame) >= GetFrameCount()) return;
    const float billow = m_pData->billow;
    // The ripple cannot push the sail past its billow: with billow 10, fill 0.95 and ripple 1 the
    // sum of 10.5 is cut to 10.
    const float target = std::min(billow * fill + m_fRipple, billow);
    m_fBulge += (target * sign - m_fBulge) * elapsed;
    const float e = along ? std::fabs(kPi / 2.0f - m_fYardAngle) : -m_fYardAngle;
    D3DXVECTOR4 low, high;
    data->GetBoundingBox(&low, &high);
    const float w = along ? high.z - low.z : high.x - low.x;
    // A sail without extent along the axis turns but is not bent.
    if (!(w > 0.0f)) return;
    const float se = std::sin(e);
    float m = se, k = std::cos(e);
    // Limits the tilt so that the cloth's far edge moves no further than the target. With width
    // 20, target 5 and a sine of 0.5 the edge would move 10, so the sine becomes 5 / 20 = 0.25 and
    // the cosine is worked out anew to match.
    if (target < std::fabs(se * w)) {
        m = target / w * (se < 0.0f ? -1.0f : 1.0f);
        k = std::sqrt(std::max(0.0f, 1.0f - m * m));
    }
    const float r = 0.5f * std::sqrt(std::max(0.0f, k + 1.0f));
    // r is the divisor of the next step, and it reaches zero when the cosine is -1.
    if (r < 1e-6f) return;
    const float s = 0.5f * m / r;
    const D3DXQUATERNION q(0.0f, -s, 0.0f, r);
    const float middle = (low.y + high.y) * 0.5f;
    const D3DXVECTOR4 pivot = along ? D3DXVECTOR4(low.x, middle, 0.0f, 1.0f) : D3DXVECTOR4(0.0f, middle, high.z, 1.0f);
    D3DXMATRIX flutter;
    if (along)
        D3DXMatrixRotationZ(&flutter, m_fFlutter);
    else
        D3DXMatrixRotationX(&flutter, m_fFlutter);
    D3DXMATRIX bulge;
    D3DXMatrixRotationQuaternion(&bulge, &q);
    SetMatrixRow(&bulge, 3, along ? D3DXVECTOR4(m_fBulge, 0.0f, 0.0f, 1.0f) : D3DXVECTOR4(0.0f, 0.0f, m_fBulge, 1.0f));
    // Products apply from left to right: the cloth flutters about its pivot edge, then tilts and
    // shifts by the bulge. The result replaces the frame's local matrix instead of adding to it,
    // so nothing builds up between frames.
    const D3DXMATRIX local = Product(
        Product(Product(Translation(-pivot.x, -pivot.y, -pivot.z), flutter), Translation(pivot.x, pivot.y, pivot.z)),
        bulge);
    SetLocalMatrix(GetFrames()[m_nBendingFrame], local);
}

void CRySailModel::Swing(float angle, float elapsed)
{
    // The direction becomes an angle of 15 to 45 degrees on the side opposite to it: 90 gives 30 -
    // 60 = -30, while 30 gives -50, cut to -45.
    float t = angle > 0.0f ? angle / 3.0f - kPi / 3.0f : angle / 3.0f + kPi / 3.0f;
    const float side = t < 0.0f ? -1.0f : 1.0f;
    if (std::fabs(t) < kLateenMinimum) t = side * kLateenMinimum;
    if (std::fabs(t) > kLateenMaximum) t = side * kLateenMaximum;
    // A yard angle of exactly 0 counts as the same side, so a new sail eases to its first position
    // without swinging over.
    const bool sameSide = m_fYardAngle == 0.0f || (t < 0.0f) == (m_fYardAngle < 0.0f);
    D3DXQUATERNION orientation;
    float offset = 0.0f;
    SModelFrame* yard = GetYard();
    D3DXMATRIX yardLocal;
    SetMatrixIdentity(&yardLocal);
    if (yard) yardLocal = LocalMatrixOf(*yard);
    if (!m_bSwinging && sameSide) {
        m_fYardAngle = Ease(m_fYardAngle, t, elapsed);
        // The model is posed for one side, whatever the sign of the angle; mirroring supplies the
        // other side.
        orientation = AboutY(-std::fabs(m_fYardAngle));
        m_bMirrored = m_fYardAngle > 0.0f;
    } else {
        if (!m_bSwinging) {
            // The wind changed sides: the sail swings over, furled.
            m_bSwinging = TRUE;
            // The start pose has to be taken before m_fYardAngle jumps to the new side. That jump
            // also makes the same-side test pass once the swing is over. A wind change during the
            // swing waits until it has finished.
            m_swing[0] = AboutY(-std::fabs(m_fYardAngle));
            m_fYardAngle = t;
            m_fSwingProgress = 1.0f;
            m_swing[1] = Then(AboutY(-90.0f * kDegree), AboutX(-0.8028515f));
            m_swing[2] = Then(AboutY(std::fabs(t) - 170.0f * kDegree), AboutX(-90.0f * kDegree));
            SetTargetState(FURLED, 1.0f);
        }
        // The swing holds at its start until the furling fade is done, then runs from 1 to -1 in 2
        // / 0.75, about 2.7 seconds.
        if (!IsCrossFading()) m_fSwingProgress -= elapsed * kSwingRate;
        if (m_fSwingProgress >= 0.0f) {
            // The first half turns from pose 0 to pose 1 and the second from pose 1 to pose 2:
            // progress 0.25 is 75 percent of the first, -0.25 is 25 percent of the second.
            D3DXQuaternionSlerp(&orientation, &m_swing[0], &m_swing[1], 1.0f - m_fSwingProgress);
            // SetState would end the fade at once, hence the check. The sail is still furled after
            // the swing; setting it again is left to the caller.
            if (!IsCrossFading()) SetState(FURLED);
        } else {
            if (m_fSwingProgress < -1.0f) {
                m_fSwingProgress = -1.0f;
                m_bSwinging = FALSE;
            } else {
                SetState(FURLED);
            }
            D3DXQuaternionSlerp(&orientation, &m_swing[1], &m_swing[2], -m_fSwingProgress);
        }
        // The test is the reverse of the same-side one because m_fYardAngle already holds the new
        // side, so the sail keeps its old mirroring while it swings. The yard's X meanwhile scales
        // from 1 through 0 to -1, which matches the mirroring flipping when the swing ends.
        m_bMirrored = m_fYardAngle < 0.0f;
        const float d = (m_fSwingProgress + 1.0f) * 0.5f;
        yardLocal._41 *= 2.0f * d - 1.0f;
        offset = (1.0f - d) * kSwingOffset;
    }
    if (m_bMirrored)
        for (int row = 0; row < 4; ++row) yardLocal.m[row][0] = -yardLocal.m[row][0];
    D3DXMATRIX turn;
    D3DXMatrixRotationQuaternion(&turn, &orientation);
    if (GetFrameCount() > 0) SetLocalMatrix(GetFrames()[0], Product(Translation(0.0f, 0.0f, offset), turn));
    if (yard) {
        SetLocalMatrix(*yard, yardLocal);
        yard->UpdateWorld(nullptr);
    }
}

// ---------------------------------------------------------------------------
// Flags

CRyShipFlagController::~CRyShipFlagController()
{
    m_a.Set(nullptr, 0, 0.0f);
    m_b.Set(nullptr, 0, 0.0f);
}

void CRyShipFlagController::SetMotions(C3DResource* a, C3DResource* b, float weight)
{
    auto startTime = [&](C3DResource* motion) {
        if (motion && motion == m_a.motion) return m_a.time;
        if (motion && motion == m_b.motion) return m_b.time;
        const auto* data =
            motion ? static_cast<const CMotionData*>(motion->QueryType(CMotionData::GetClassTypeID())) : nullptr;
        return data ? engine::RandomUnitFloat() * data->GetLength() : 0.0f;
    };
    // Both times are read before either slot is set. When the medium motion moves from slot B to
    // slot A, its time would otherwise be lost with the change.
    const float ta = startTime(a), tb = startTime(b);
    m_a.Set(a, 1, ta);
    m_b.Set(b, 1, tb);
    m_fWeight = weight;
}

void CRyShipFlagController::Update(CModelObject* model, float elapsed)
{
    if (!model) return;
    // Starting from the rest pose also removes the downwind turn UpdateWind put on the root in the
    // last frame, which would otherwise add up.
    if (const CModelData* data = model->GetModelData())
        for (DWORD i = 0; i < model->GetFrameCount(); ++i) data->LoadRestPose(i, model->GetFrames()[i]);
    m_a.Apply(*model);
    m_b.ApplyBlended(*model, m_fWeight);
    m_a.Advance(elapsed);
    m_b.Advance(elapsed);
    model->UpdateLinkedFrameMatrices();
}

CRyShipFlagModel::CRyShipFlagModel() { SetController(&m_controller); }

// The controller is a member and is destroyed before the base class, so the base must let go of it
// first.
CRyShipFlagModel::~CRyShipFlagModel() { SetController(nullptr); }

void CRyShipFlagModel::Clear()
{
    m_pRecord = nullptr;
    // With -1 stored, the next UpdateWind sees a different id and fetches its motions again.
    m_nFirstMotion = m_nSecondMotion = -1;
    m_controller.SetMotions(nullptr, nullptr, 0.0f);
    AttachModelData(nullptr);
    SetTextureData(nullptr, 0);
    LinkToParent(nullptr, -1);
}

BOOL CRyShipFlagModel::HasTranslucentParts() const { return ModelHasTranslucentParts(GetModelData()); }

void CRyShipFlagModel::UpdateWind(const D3DXVECTOR4& wind, int level, float elapsed)
{
    if (!m_pRecord) return;
    enum { LIGHT, MEDIUM, STRONG };
    int first = STRONG, second = STRONG;
    float weight = 0.0f;
    // Level 4 blends light and medium at 0.5. Level 7 has 0.875 of medium and level 8 starts with
    // pure medium, so the blend steps evenly across the change of motions. Negative levels count
    // as 0.
    if (level <= 7) {
        first = LIGHT;
        second = MEDIUM;
        weight = float(std::max(level, 0)) * 0.125f;
    } else if (level <= 15) {
        first = MEDIUM;
        second = STRONG;
        weight = float(level - 8) * 0.125f;
    }
    const int firstId = m_pRecord->motions[first], secondId = m_pRecord->motions[second];
    // While the first motion stays the same, only the weight changes; the motions play on and
    // nothing is fetched.
    if (firstId == m_nFirstMotion) {
        m_controller.SetWeight(weight);
    } else {
        m_nFirstMotion = firstId;
        m_nSecondMotion = secondId;
        IShipModelHost* host = GetShipModelHost();
        auto fetch = [&](int id) {
            return host && !IsShipResourceIdNone(WORD(id)) ? host->FetchShipResource(kMotionType, SHIP_MOTION_KEY + id)
                                                           : nullptr;
        };
        C3DResource* a = fetch(firstId);
        C3DResource* b = fetch(secondId);
        m_controller.SetMotions(a, b, weight);
        ReleaseResource(a);
        ReleaseResource(b);
    }
    // The pose comes before the turn, since Update reloads the root frame.
    m_controller.Update(this, elapsed);

    // Downwind: the wind across the attachment's up axis turns the root
    // frame about its own up axis.
    D3DXMATRIX attachment;
    // The flag's own matrix serves when it hangs from no parent frame.
    GetMatrix(&attachment, -1);
    if (CChildModelObject* parent = GetParent(); parent && GetParentFrame() >= 0)
        if (const SModelFrame* frame = parent->GetFrame(DWORD(GetParentFrame()))) attachment = frame->world;
    D3DXVECTOR4 up, x = MatrixRow(attachment, 0);
    Normalize3(&up, MatrixRow(attachment, 1));
    x.w = up.w = 0.0f;
    D3DXVECTOR4 across = wind;
    across.w = 0.0f;
    // Taking out the part of the wind along the up axis leaves its direction in the flag's turning
    // plane. If nothing is left, the flag keeps the pose of its motions.
    Vec4AddScaled(&across, up, -Dot3(wind, up));
    if (!IsNearZeroVector(across) && GetFrameCount() > 0) {
        Normalize3(&across, across);
        // Cosine and sine of the angle from the X axis to the wind. Upright with the wind along
        // +Z, c is 0 and s is -1, and the matrix sends X to +Z, so the flag streams with the wind.
        const float c = Dot3(x, across), s = Dot3(up, Cross(x, across));
        D3DXMATRIX turn;
        SetMatrixIdentity(&turn);
        turn._11 = c;
        turn._13 = -s;
        turn._31 = s;
        turn._33 = c;
        SModelFrame& root = GetFrames()[0];
        SetLocalMatrix(root, TurnRows(turn, LocalMatrixOf(root)));
    }
    UpdateLinkedFrameMatrices();
}
