#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Transform3D.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace graphics {
class GraphicsContext;
}

namespace ui {

// Paints a layer's cached picture; views are the drawing delegates of their layers.
class LayerDrawingDelegate {
public:
    virtual ~LayerDrawingDelegate() = default;
    virtual void drawLayer(graphics::GraphicsContext& context, const graphics::Rect& bounds) = 0;
};

// A rectangle of the composited picture: geometry (position of its centre in the superlayer, bounds,
// transform about its centre), opacity, a background colour, a contents picture (scaled to the
// bounds), a cached drawing made by its delegate, and sublayers drawn above it in order.
//
// Cached drawing: the delegate draws only when the layer needs display (at first, after
// setNeedsDisplay(), after a change of its size). The drawing is recorded once and turned into pixels
// at the compositor's scale, so moving, fading or animating the layer never asks the delegate again.
//
// Model values change at once; animations (addAnimation) change only the presentation, computed from
// the run loop's clock at composing time. A layer owns its sublayers and its animations; the
// superlayer pointer and the drawing delegate are not owned (a view clears itself as delegate when it
// goes). Main thread only.
class Layer : public std::enable_shared_from_this<Layer> {
public:
    static std::shared_ptr<Layer> create();
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // Geometry (model values).
    const graphics::Rect& bounds() const { return m_bounds; }
    void setBounds(const graphics::Rect& bounds);
    graphics::Point position() const { return m_position; }
    void setPosition(graphics::Point position);
    const Transform3D& transform() const { return m_transform; }
    void setTransform(const Transform3D& transform);
    // The bounding box of the transformed bounds, in the superlayer's coordinates. Setting it sets the
    // position and the bounds size (its transform is best left alone meanwhile).
    graphics::Rect frame() const;
    void setFrame(const graphics::Rect& frame);

    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    const std::optional<graphics::Color>& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<graphics::Color> color);
    const graphics::ImagePtr& contents() const { return m_contents; }
    void setContents(graphics::ImagePtr contents);
    bool masksToBounds() const { return m_masksToBounds; }
    void setMasksToBounds(bool masks);

    // Tree.
    Layer* superlayer() const { return m_superlayer; }
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return m_sublayers; }
    void addSublayer(std::shared_ptr<Layer> layer);
    // Inserts at `index` of the sublayers (clamped to the end).
    void insertSublayer(std::shared_ptr<Layer> layer, std::size_t index);
    // Replaces every sublayer (each one taken away leaves its place in the tree).
    void setSublayers(std::vector<std::shared_ptr<Layer>> layers);
    void removeFromSuperlayer();

    // Cached drawing.
    void setDrawingDelegate(LayerDrawingDelegate* delegate);
    void setNeedsDisplay();
    bool needsDisplay() const { return m_needsDisplay; }
    // Asks the delegate to draw when the layer needs display; returns whether anything is drawn.
    bool displayIfNeeded();
    // The cached drawing in pixels at `scale` (made from the recording when the scale changes), or
    // null when the layer draws nothing. Call displayIfNeeded() first.
    cairo_surface_t* cachedPicture(double scale);
    // How often the delegate has drawn (for tests and benchmarks).
    int displayCount() const { return m_displayCount; }

    // Animations. Adding one under a key replaces (and stops, not finished) the one there.
    void addAnimation(std::shared_ptr<Animation> animation, const std::string& key);
    std::shared_ptr<Animation> animationForKey(const std::string& key) const;
    void removeAnimation(const std::string& key);
    void removeAllAnimations();
    std::vector<std::string> animationKeys() const;

    // The values the compositor shows at run loop time `now`.
    struct Presentation {
        graphics::Point position;
        graphics::Rect bounds;
        Transform3D transform;
        double opacity = 1;
        // While a transition runs: the sublayers shown and the width factor about the vertical axis.
        const std::vector<std::shared_ptr<Layer>>* sublayers = nullptr;
        double transitionScaleX = 1;
    };
    Presentation presentationAt(double now) const;
    // Convenience: presentationAt(the run loop's now).
    Presentation presentation() const;

private:
    friend class Animation;
    Layer() = default;
    void forgetAnimation(const Animation& animation);
    void detachSublayer(Layer& layer);
    void changed();

    graphics::Rect m_bounds;
    graphics::Point m_position;
    Transform3D m_transform;
    double m_opacity = 1;
    bool m_hidden = false;
    std::optional<graphics::Color> m_backgroundColor;
    graphics::ImagePtr m_contents;
    bool m_masksToBounds = false;

    Layer* m_superlayer = nullptr; // the superlayer owns this layer and clears the pointer on removal
    std::vector<std::shared_ptr<Layer>> m_sublayers;

    LayerDrawingDelegate* m_drawingDelegate = nullptr;
    bool m_needsDisplay = true;
    int m_displayCount = 0;
    std::shared_ptr<cairo_surface_t> m_recording; // null: draws nothing
    std::shared_ptr<cairo_surface_t> m_picture;
    double m_pictureScale = 0;

    // In the order they were added: later ones win for the same property.
    std::vector<std::pair<std::string, std::shared_ptr<Animation>>> m_animations;
};

using LayerPtr = std::shared_ptr<Layer>;

} // namespace ui
