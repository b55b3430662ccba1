#pragma once

#include "platform/graphics/AffineTransform.h"

namespace ui {

// A layer's 4 × 4 transform, row-vector convention: a point (x, y, z, 1) times the matrix. Layers are
// drawn flat, so the compositor uses its 2-D part (m11, m12, m21, m22, m41, m42); the rest is kept
// for completeness. Interpolation is element by element, exact for scales and translations.
struct Transform3D {
    double m11 = 1, m12 = 0, m13 = 0, m14 = 0;
    double m21 = 0, m22 = 1, m23 = 0, m24 = 0;
    double m31 = 0, m32 = 0, m33 = 1, m34 = 0;
    double m41 = 0, m42 = 0, m43 = 0, m44 = 1;

    static Transform3D identity() { return {}; }
    static Transform3D makeScale(double sx, double sy, double sz)
    {
        Transform3D t;
        t.m11 = sx;
        t.m22 = sy;
        t.m33 = sz;
        return t;
    }
    static Transform3D makeAffine(const graphics::AffineTransform& a)
    {
        Transform3D t;
        t.m11 = a.a;
        t.m12 = a.b;
        t.m21 = a.c;
        t.m22 = a.d;
        t.m41 = a.tx;
        t.m42 = a.ty;
        return t;
    }

    graphics::AffineTransform affine() const { return {m11, m12, m21, m22, m41, m42}; }
    bool isIdentity() const { return *this == Transform3D {}; }

    static Transform3D interpolate(const Transform3D& from, const Transform3D& to, double t)
    {
        auto mix = [t](double a, double b) { return a + (b - a) * t; };
        return {mix(from.m11, to.m11), mix(from.m12, to.m12), mix(from.m13, to.m13), mix(from.m14, to.m14),
            mix(from.m21, to.m21), mix(from.m22, to.m22), mix(from.m23, to.m23), mix(from.m24, to.m24),
            mix(from.m31, to.m31), mix(from.m32, to.m32), mix(from.m33, to.m33), mix(from.m34, to.m34),
            mix(from.m41, to.m41), mix(from.m42, to.m42), mix(from.m43, to.m43), mix(from.m44, to.m44)};
    }

    bool operator==(const Transform3D&) const = default;
};

} // namespace ui
