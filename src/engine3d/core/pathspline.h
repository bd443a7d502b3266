// A piecewise-cubic path over time through timed four-float values
// (positions, or any four quantities): ships along their received route,
// seagulls along their flight paths, the sea camera. Time is in seconds.
//
// A segment holds its coefficients as one matrix so that evaluation is one
// row vector times matrix product: for s = t - start,
// value(t) = (s, s^2, s^3, 1) M = a + b s + c s^2 + d s^3 with the rows of M
// b, c, d and a.
#pragma once

#include "d3d9/d3dx9.h"
#include "win32/windef.h"

struct alignas(16) SPathSegment {
    D3DXMATRIX coefficients;  // rows: b (first order), c, d (third order), a (value at the start)
    float start;              // start time
};

class CPathSpline {
public:
    CPathSpline() { Init(); }
    ~CPathSpline() { Free(); }
    CPathSpline(const CPathSpline&) = delete;
    CPathSpline& operator=(const CPathSpline&) = delete;

    // An empty path (nothing released).
    void Init();
    // Releases the segments; capacity and count 0.
    void Free();
    // Releases the old segments and allocates n zeroed ones; capacity = count
    // = n; false when the memory is not there (the path is then empty).
    bool Allocate(int n);
    // The same, with each segment's coefficient row 3, column 3 set to 1.
    bool AllocateWithUnitW(int n);
    // One straight segment (allocated when the capacity is 0): a = value,
    // b = rate.
    void SetLinear(float startTime, const D3DXVECTOR4& value, const D3DXVECTOR4& rate);
    // A path through n >= 2 timed values starting with the given rate: n - 1
    // cubic spans, the last with a free end, and a straight continuation
    // after the last time. Times must increase: otherwise (and for n < 2)
    // nothing changes and the result is false.
    bool Build(int n, const float* times, const D3DXVECTOR4* values, const D3DXVECTOR4& startRate);

    // The segment t lies in: before the first start the first, after the
    // last start the last (evaluation extrapolates). Linear for fewer than 8
    // segments, else bisection. 0 for an empty path.
    int FindSegment(float t) const;
    // Value, first and second derivative of segment i at time t; zero for
    // an index outside the path.
    D3DXVECTOR4 ValueAt(int segment, float t) const;
    D3DXVECTOR4 RateAt(int segment, float t) const;
    D3DXVECTOR4 AccelerationAt(int segment, float t) const;

    int GetCapacity() const { return m_nCapacity; }
    int GetCount() const { return m_nCount; }
    const SPathSegment* GetSegment(int i) const { return i >= 0 && i < m_nCount ? &m_pSegments[i] : nullptr; }

private:
    int m_nCapacity;
    int m_nCount;
    SPathSegment* m_pSegments;
};
