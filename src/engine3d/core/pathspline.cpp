/*
 * Builds and evaluates a path through timed 4-component points, stored as polynomial segments that
 * each have a start time. Build and SetLinear write segments through SetSegment, in the row layout
 * that ValueAt, RateAt and AccelerationAt read back. To evaluate, find the index for t with
 * FindSegment, then pass both on; the search relies on ascending start times. The object owns one
 * aligned block, which Allocate replaces and Free releases.
 */
#include "engine3d/core/pathspline.h"

#include <cmath>
#include <cstring>

namespace {

D3DXVECTOR4 Row(const D3DXMATRIX& m, int r) { return D3DXVECTOR4(m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]); }

void SetRow(D3DXMATRIX& m, int r, const D3DXVECTOR4& v)
{
    m.m[r][0] = v.x;
    m.m[r][1] = v.y;
    m.m[r][2] = v.z;
    m.m[r][3] = v.w;
}

D3DXVECTOR4 operator+(const D3DXVECTOR4& a, const D3DXVECTOR4& b)
{
    return D3DXVECTOR4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
D3DXVECTOR4 operator-(const D3DXVECTOR4& a, const D3DXVECTOR4& b)
{
    return D3DXVECTOR4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
D3DXVECTOR4 operator*(const D3DXVECTOR4& a, float s) { return D3DXVECTOR4(a.x * s, a.y * s, a.z * s, a.w * s); }
D3DXVECTOR4 operator/(const D3DXVECTOR4& a, float s) { return D3DXVECTOR4(a.x / s, a.y / s, a.z / s, a.w / s); }
D3DXVECTOR4& operator*=(D3DXVECTOR4& a, float s) { return a = a * s; }

float Length4(const D3DXVECTOR4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w); }

// The constant term A sits in row 3, so the row vector (u, u^2, u^3, 1) times the matrix gives A +
// B u + C u^2 + D u^3.
constexpr int kRowB = 0, kRowC = 1, kRowD = 2, kRowA = 3;

void SetSegment(SPathSegment& s, float start, const D3DXVECTOR4& a, const D3DXVECTOR4& b, const D3DXVECTOR4& c,
                const D3DXVECTOR4& d)
{
    SetRow(s.coefficients, kRowB, b);
    SetRow(s.coefficients, kRowC, c);
    SetRow(s.coefficients, kRowD, d);
    SetRow(s.coefficients, kRowA, a);
    s.start = start;
}

}  // namespace

void CPathSpline::Init()
{
    // Forgets the pointer without releasing it, so it must not be called while a block is owned;
    // Free releases first.
    m_nCapacity = 0;
    m_nCount = 0;
    m_pSegments = nullptr;
}

void CPathSpline::Free()
{
    if (m_pSegments) AlignedFree16(m_pSegments);
    Init();
}

bool CPathSpline::Allocate(int n)
{
    // The old path is gone from here on, even when n is negative or the allocation fails. Zero is
    // a valid size and leaves the path empty.
    Free();
    if (n <= 0) return n == 0;
    void* block = AlignedAlloc16(sizeof(SPathSegment) * static_cast<std::size_t>(n));
    if (!block) return false;
    std::memset(block, 0, sizeof(SPathSegment) * static_cast<std::size_t>(n));
    m_pSegments = static_cast<SPathSegment*>(block);
    m_nCapacity = m_nCount = n;
    return true;
}

bool CPathSpline::AllocateWithUnitW(int n)
{
    if (!Allocate(n)) return false;
    // Entry [3][3] is the w of the constant term, so an otherwise zero segment evaluates to (0, 0,
    // 0, 1).
    for (int i = 0; i < n; ++i) m_pSegments[i].coefficients.m[3][3] = 1.0f;
    return true;
}

void CPathSpline::SetLinear(float startTime, const D3DXVECTOR4& value, const D3DXVECTOR4& rate)
{
    if (m_nCapacity == 0 && !Allocate(1)) return;
    const D3DXVECTOR4 zero(0, 0, 0, 0);
    SetSegment(m_pSegments[0], startTime, value, rate, zero, zero);
    m_nCount = 1;
}

bool CPathSpline::Build(int n, const float* times, const D3DXVECTOR4* values, const D3DXVECTOR4& startRate)
{
    if (n < 2 || !times || !values) return false;
    // Times that do not increase would divide by zero (or go backwards) and
    // fill the path with infinities: the old path stays.
    for (int i = 0; i + 1 < n; ++i)
        if (!(times[i + 1] > times[i])) return false;
    // A larger block is reused, so capacity may exceed the count. The checks above come first
    // because Allocate discards the old path.
    if (m_nCapacity < n) {
        if (!Allocate(n)) return false;
    }
    m_nCount = n;
    const D3DXVECTOR4 zero(0, 0, 0, 0);
    D3DXVECTOR4 rate = startRate;
    for (int i = 0; i + 2 < n; ++i) {
        const float t1 = times[i + 1] - times[i], t2 = times[i + 2] - times[i + 1];
        const D3DXVECTOR4 d1 = values[i + 1] - values[i], d2 = values[i + 2] - values[i + 1];
        const float l1 = Length4(d1), l2 = Length4(d2);
        D3DXVECTOR4 next;
        if (l1 + l2 > 1e-6f) {
            // The rate at the middle point leans towards the shorter neighbouring span: lengths 1
            // and 3 give k = 0.25, so the first span's velocity counts 0.75.
            const float k = l1 / (l1 + l2);
            next = d1 / t1 * (1.0f - k) + d2 / t2 * k;
        } else {
            next = zero;
            const float current = Length4(rate);
            // The points practically coincide here; shrinking the rate to l1 keeps a large start
            // rate from swinging the path away and back.
            if (current != 0.0f) rate *= l1 / current;
        }
        // The cubic from (P_i, rate) to (P_i+1, next) over t1.
        const D3DXVECTOR4 c = (d1 * (3.0f / t1) - rate * 2.0f - next) / t1;
        // With t1 = 2, d1 = 4 and both rates 0, c = 3 and d = -1; at u = 2 the cubic gives 12 - 8
        // = 4, which is d1.
        const D3DXVECTOR4 d = (d1 * (-2.0f / t1) + rate + next) / (t1 * t1);
        SetSegment(m_pSegments[i], times[i], values[i], rate, c, d);
        rate = next;
    }
    // The last span ends free; the path then goes on in a straight line.
    const int last = n - 2;
    const float T = times[n - 1] - times[last];
    // A quadratic suffices with no end rate prescribed. For a difference of 4, T = 2 and rate 1, c
    // = 0.5, and the closing line continues at rate 3. With n = 2 this is the whole curve, led by
    // startRate.
    const D3DXVECTOR4 c = (values[n - 1] - values[last] - rate * T) / (T * T);
    SetSegment(m_pSegments[last], times[last], values[last], rate, c, zero);
    SetSegment(m_pSegments[n - 1], times[n - 1], values[n - 1], rate + c * (2.0f * T), zero, zero);
    return true;
}

int CPathSpline::FindSegment(float t) const
{
    const int count = m_nCount;
    if (count <= 1) return 0;
    if (count < 8) {
        for (int i = 0; i + 1 < count; ++i)
            if (t < m_pSegments[i + 1].start) return i;
        return count - 1;
    }
    // Keeps the answer in [lo, hi), with hi = count standing for no upper limit. Segment 0's start
    // is never tested, so earlier times give 0. For 8 segments and t in segment 5, the range goes
    // 4-8, 4-6, 5-6.
    int lo = 0, hi = count;
    const int mid = (count + 1) / 2;
    if (t < m_pSegments[mid].start)
        hi = mid;
    else
        lo = mid;
    while (lo != hi && hi - lo != 1) {
        const int m = lo + (hi - lo) / 2;
        if (t < m_pSegments[m].start)
            hi = m;
        else
            lo = m;
    }
    return lo;
}

D3DXVECTOR4 CPathSpline::ValueAt(int segment, float t) const
{
    const SPathSegment* s = GetSegment(segment);
    if (!s) return D3DXVECTOR4(0, 0, 0, 0);
    // The time is not clamped to the segment, so a t outside it extrapolates the same polynomial.
    const float u = t - s->start;
    const D3DXVECTOR4 powers(u, u * u, u * u * u, 1.0f);
    D3DXVECTOR4 out;
    D3DXVec4Transform(&out, &powers, &s->coefficients);
    return out;
}

D3DXVECTOR4 CPathSpline::RateAt(int segment, float t) const
{
    const SPathSegment* s = GetSegment(segment);
    if (!s) return D3DXVECTOR4(0, 0, 0, 0);
    const float u = t - s->start;
    const D3DXMATRIX& m = s->coefficients;
    // The derivative of the polynomial in ValueAt; the constant row A drops out.
    return Row(m, kRowB) + Row(m, kRowC) * (2.0f * u) + Row(m, kRowD) * (3.0f * u * u);
}

D3DXVECTOR4 CPathSpline::AccelerationAt(int segment, float t) const
{
    const SPathSegment* s = GetSegment(segment);
    if (!s) return D3DXVECTOR4(0, 0, 0, 0);
    const float u = t - s->start;
    const D3DXMATRIX& m = s->coefficients;
    // Build matches positions and rates where segments meet, not this second derivative, so it can
    // jump there.
    return Row(m, kRowC) * 2.0f + Row(m, kRowD) * (6.0f * u);
}
