#pragma once

#include "platform/graphics/Geometry.h"

#include <cmath>

namespace graphics {

// A 2-D affine transform in the y-down coordinates of views: a point (x, y) goes to
// (a·x + c·y + tx, b·x + d·y + ty). A rotation by a positive angle turns clockwise on screen.
struct AffineTransform {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform rotation(double angle)
    {
        double cosine = std::cos(angle);
        double sine = std::sin(angle);
        // Snap the quarter turns, so that a turned screen maps whole points to whole points.
        auto snap = [](double v) { return std::abs(v) < 1e-12 ? 0.0 : v; };
        return {snap(cosine), snap(sine), snap(-sine), snap(cosine), 0, 0};
    }

    bool isIdentity() const { return *this == AffineTransform {}; }

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Only the linear part: for vectors and sizes.
    Point applyToVector(Point v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }

    // The bounding box of the transformed rectangle.
    Rect apply(const Rect& r) const
    {
        Point corners[] = {apply(Point {r.minX(), r.minY()}), apply(Point {r.maxX(), r.minY()}),
            apply(Point {r.minX(), r.maxY()}), apply(Point {r.maxX(), r.maxY()})};
        double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
        for (const Point& p : corners) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        return {minX, minY, maxX - minX, maxY - minY};
    }

    // This transform followed by `next`.
    AffineTransform then(const AffineTransform& next) const
    {
        return {a * next.a + b * next.c, a * next.b + b * next.d, c * next.a + d * next.c,
            c * next.b + d * next.d, tx * next.a + ty * next.c + next.tx,
            tx * next.b + ty * next.d + next.ty};
    }

    double determinant() const { return a * d - b * c; }
    // The identity when the transform cannot be inverted.
    AffineTransform inverted() const
    {
        double det = determinant();
        if (det == 0)
            return {};
        return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }

    bool operator==(const AffineTransform&) const = default;
};

} // namespace graphics
