#pragma once

#include "platform/graphics/Geometry.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct _PangoFontDescription PangoFontDescription;
typedef struct _PangoLayout PangoLayout;

namespace graphics {

// A font by name and size, measured and drawn with Pango. Names are a family with an optional style
// after a hyphen: "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique".
// Fontconfig resolves the family; "Helvetica" becomes Nimbus Sans, whose letters have the same
// widths. Sizes are in points; a point is one unit of the drawing coordinates at every scale, and
// measured sizes do not depend on the scale a picture is later drawn at (no hinted metrics).
// A cheap value; main thread only.
class Font {
public:
    // No result for an empty family or an unknown style suffix.
    static std::optional<Font> named(std::string_view name, double pointSize);

    const std::string& name() const { return m_name; }
    double pointSize() const { return m_pointSize; }
    // The height of one line of text.
    double lineHeight() const;

    // The size of `text` set on one line (line breaks in the text still start new lines), rounded up
    // to whole points.
    Size measure(std::string_view text) const;
    // The size of `text` word-wrapped to `constraint.width` (a word longer than the width is broken
    // between letters), counting only the whole lines that fit in `constraint.height`; rounded up to
    // whole points. Zero when not even the first line fits.
    Size measure(std::string_view text, Size constraint) const;

    // For GraphicsContext: a new layout of `text`, wrapped to `width` when it is positive.
    PangoLayout* makeLayout(std::string_view text, double width) const;

private:
    Font(std::string name, double pointSize, std::shared_ptr<PangoFontDescription> description);

    std::string m_name;
    double m_pointSize = 0;
    std::shared_ptr<PangoFontDescription> m_description;
};

} // namespace graphics
