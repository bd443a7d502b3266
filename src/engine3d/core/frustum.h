// The view frustum of the current camera: one 4 x 4 clip matrix that takes a
// world point into a clip space of its own, in which the side planes are
// x = +-w and y = +-w and the near and far limits are w = near / far and
// w = 1 (w is the distance along the view axis divided by the far distance).
// Boxes are tested as a centre and three half-axes taken into that space;
// near and far are decided on w alone.
#pragma once

#include "d3d9/d3dx9.h"

class CCamera;

class CViewFrustum {
public:
    CViewFrustum();

    // Fills every field from the camera and the viewport's width / height.
    void Build(const CCamera& camera, float aspectRatio);

    // Nonzero when the box [minimum, maximum] placed by M may be seen.
    int IsBoxVisible(const D3DXMATRIX& M, const D3DXVECTOR4& minimum, const D3DXVECTOR4& maximum) const;
    // The same for a world box.
    int IsWorldBoxVisible(const D3DXVECTOR4& minimum, const D3DXVECTOR4& maximum) const;
    // As IsWorldBoxVisible; partial = 1 when the box crosses a plane, 0 when
    // it lies wholly inside.
    int ClassifyWorldBox(const D3DXVECTOR4& minimum, const D3DXVECTOR4& maximum, int* partial) const;
    // The box test on a clip-space box: rows 0 to 2 its half-axes, row 3 its
    // centre.
    int IsClipBoxVisible(const D3DXMATRIX& box) const;
    int ClassifyClipBox(const D3DXMATRIX& box, int* partial) const;
    // Nonzero when the sphere (centre with w 1) may be seen.
    int IsSphereVisible(const D3DXVECTOR4& centre, float radius) const;
    // Nonzero when a screen-facing rectangle of that size around the centre
    // may be seen.
    int IsRectVisible(const D3DXVECTOR4& centre, float width, float height) const;

    const D3DXMATRIX& GetClipMatrix() const { return m_clip; }
    float GetScaleX() const { return m_scaleX; }
    float GetScaleY() const { return m_scaleY; }
    float GetNearLimit() const { return m_nearLimit; }
    float GetInverseFar() const { return m_inverseFar; }

private:
    // Taking the box [minimum, maximum] placed by M into clip space.
    D3DXMATRIX MakeClipBox(const D3DXMATRIX& M, const D3DXVECTOR4& minimum, const D3DXVECTOR4& maximum) const;

    D3DXMATRIX m_clip;
    float m_scaleX;
    float m_scaleY;
    float m_inverseFar;
    float m_nearLimit;
    float m_horizontalCos;
    float m_horizontalSin;
    float m_verticalCos;
    float m_verticalSin;
};
