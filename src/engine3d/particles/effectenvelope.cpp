/*
 * Evaluates value curves over time, built from linear or smooth ramps, holds and exponential-like
 * lags chosen by kind. Ramps depend on the time alone, but lags continue from the number already
 * in *value, so the caller must keep it between calls and pass the step dt.
 */
#include "engine3d/particles/effectnodes.h"

namespace {

// Callers ensure a < t < b, so the division is by a positive span.
float Linear(float t, float a, float b, float p, float q)
{
    const float u = (t - a) / (b - a);
    return (1.0f - u) * p + u * q;
}

float Smooth(float t, float a, float b, float p, float q)
{
    float u = (t - a) / (b - a);
    // This smoothstep has zero slope at both ends: u = 0.25 becomes 0.15625, while 0.5 stays 0.5.
    u = u * u * (3.0f - 2.0f * u);
    return (1.0f - u) * p + u * q;
}

float Segment(bool smooth, float t, float a, float b, float p, float q)
{
    return smooth ? Smooth(t, a, b, p, q) : Linear(t, a, b, p, q);
}

// The implicit step cannot overshoot for positive rates, however long dt is. From 10 towards 0
// with rate 2 and dt 0.5 the value becomes 5.
void Lag(float* value, float target, float rate, float dt) { *value = target + (*value - target) / (dt * rate + 1.0f); }

// The start of a lag: at or just after t0 the value restarts from y0; TRUE
// when t has not passed t0 yet (nothing more to do).
bool LagStart(float* value, float t, float dt, float t0, float y0)
{
    if (dt + t0 >= t) {
        *value = y0;
        if (t <= t0) return true;
    }
    return false;
}

}  // namespace

void CEffectEnvelope::Bind()
{
    // Row is kind plus 1, leaving 0 to mean unbound or unknown; a row already set is kept.
    if (row == 0) row = kind < kEffectEnvelopeKinds ? kind + 1 : 0;
}

void CEffectEnvelope::Unbind() { row = 0; }

void CEffectEnvelope::Evaluate(float* value, float t, float dt) const
{
    const float* d = data;
    switch (kind) {
    case 0:
    case 2:
        if (t <= d[0])
            *value = d[2];
        else if (t < d[1])
            *value = Segment(kind == 2, t, d[0], d[1], d[2], d[3]);
        else
            *value = d[3];
        break;
    case 1:
        if (LagStart(value, t, dt, d[0], d[2])) break;
        Lag(value, d[3], d[1], dt);
        break;
    case 3:
    case 5:
    case 9:
    case 11: {
        // Of these four kinds, 9 and 11 smooth the first ramp, and 5 and 11 the second.
        const bool firstSmooth = kind >= 9, secondSmooth = kind == 5 || kind == 11;
        if (t <= d[0])
            *value = d[4];
        else if (t < d[1])
            *value = Segment(firstSmooth, t, d[0], d[1], d[4], d[5]);
        else if (t <= d[2])
            *value = d[5];
        else if (t < d[3])
            *value = Segment(secondSmooth, t, d[2], d[3], d[5], d[6]);
        else
            *value = d[6];
        break;
    }
    case 4:
    case 10:
        if (t <= d[0])
            *value = d[4];
        else if (t < d[1])
            *value = Segment(kind == 10, t, d[0], d[1], d[4], d[5]);
        else if (t <= d[2])
            *value = d[5];
        else
            Lag(value, d[6], d[3], dt);
        break;
    case 6:
    case 8:
        if (LagStart(value, t, dt, d[0], d[4])) break;
        if (t <= d[2])
            Lag(value, d[5], d[1], dt);
        else if (t < d[3])
            *value = Segment(kind == 8, t, d[2], d[3], d[5], d[6]);
        else
            *value = d[6];
        break;
    case 7:
        if (LagStart(value, t, dt, d[0], d[4])) break;
        if (t <= d[2])
            Lag(value, d[5], d[1], dt);
        else
            Lag(value, d[6], d[3], dt);
        break;
    default: break;
    }
}

BOOL CEffectEnvelope::IsActive(float t) const
{
    switch (kind) {
    case 0:
    case 2: return t < data[1];
    case 3:
    case 5:
    case 6:
    case 8:
    case 9:
    case 11: return t < data[3];
    // A lag has no exact end, so it counts as finished after eight time constants: start 1 and
    // rate 4 stay active until 3.
    case 1: return t < data[0] + 8.0f / data[1];
    case 4:
    case 7:
    case 10: return t < data[2] + 8.0f / data[3];
    default: return FALSE;
    }
}
