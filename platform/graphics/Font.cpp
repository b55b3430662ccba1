/*
 * Builds Pango font descriptions from style-suffixed names and measures or lays out text through
 * one process-wide Pango context. named() splits the name at its last hyphen, looks the suffix up
 * in the style table and keeps the description in a shared pointer, so copies of a Font share one
 * description. Each measurement makes a fresh layout with makeLayout, reads its logical extents in
 * Pango units, converts them to points, rounds up and releases the layout. GraphicsContext draws
 * with makeLayout too, and whoever calls it must unref the layout.
 */
#include "platform/graphics/Font.h"

#include <pango/pangocairo.h>

#include <cmath>

namespace graphics {

namespace {

// One Pango context for measuring and laying out; unhinted metrics so that a text measures the same
// at every drawing scale, and 72 dots per inch so that one point is one unit.
PangoContext* sharedContext()
{
    // A function-local static, so it is created on the first call only; the context copies the
    // font options, which is why they can be destroyed right after.
    static PangoContext* context = [] {
        PangoContext* created = pango_font_map_create_context(pango_cairo_font_map_get_default());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(created, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(created, 72);
        // Fractional glyph advances are kept, so widths are not snapped to whole units.
        pango_context_set_round_glyph_positions(created, FALSE);
        return created;
    }(); // lives for the whole process
    return context;
}

struct Style {
    std::string_view suffix;
    PangoWeight weight;
    PangoStyle slant;
};

// The empty suffix is the entry for names without a hyphen (and for a name ending in one). A
// family that itself contains a hyphen, such as "Noto-Sans", gives the suffix "Sans", which
// matches no entry.
constexpr Style styles[] = {
    {"", PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL},
    {"Regular", PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL},
    {"Bold", PANGO_WEIGHT_BOLD, PANGO_STYLE_NORMAL},
    {"Oblique", PANGO_WEIGHT_NORMAL, PANGO_STYLE_OBLIQUE},
    {"Italic", PANGO_WEIGHT_NORMAL, PANGO_STYLE_ITALIC},
    {"BoldOblique", PANGO_WEIGHT_BOLD, PANGO_STYLE_OBLIQUE},
    {"BoldItalic", PANGO_WEIGHT_BOLD, PANGO_STYLE_ITALIC},
};

// PANGO_SCALE is 1024 units per point: 12288 units give 12 points.
double toPoints(int pangoUnits)
{
    return double(pangoUnits) / PANGO_SCALE;
}

// Whole points, forgiving the rounding noise of Pango's fixed-point units.
double roundUp(double points)
{
    // 12.0004 points gives ceil(11.9994) = 12, while 12.3 gives 13.
    return std::ceil(points - 1e-3);
}

} // namespace

// "Helvetica-Bold" splits into family "Helvetica" and suffix "Bold"; "Helvetica" has no hyphen and
// takes the first style entry.
std::optional<Font> Font::named(std::string_view name, double pointSize)
{
    std::string_view family = name;
    std::string_view suffix;
    if (auto hyphen = name.rfind('-'); hyphen != std::string_view::npos) {
        family = name.substr(0, hyphen);
        suffix = name.substr(hyphen + 1);
    }
    const Style* style = nullptr;
    for (const Style& candidate : styles) {
        if (candidate.suffix == suffix)
            style = &candidate;
    }
    // Written as !(pointSize > 0) so that a NaN size is refused as well.
    if (family.empty() || !style || !(pointSize > 0))
        return std::nullopt;

    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, std::string(family).c_str());
    pango_font_description_set_weight(description, style->weight);
    pango_font_description_set_style(description, style->slant);
    // An absolute size is in drawing units and ignores the context's resolution, so a 12-point
    // font is 12 units tall at any scale.
    pango_font_description_set_absolute_size(description, pointSize * PANGO_SCALE);
    return Font(std::string(name), pointSize,
        std::shared_ptr<PangoFontDescription>(description, pango_font_description_free));
}

Font::Font(std::string name, double pointSize, std::shared_ptr<PangoFontDescription> description)
    : m_name(std::move(name))
    , m_pointSize(pointSize)
    , m_description(std::move(description))
{
}

PangoLayout* Font::makeLayout(std::string_view text, double width) const
{
    PangoLayout* layout = pango_layout_new(sharedContext());
    pango_layout_set_font_description(layout, m_description.get());
    pango_layout_set_text(layout, text.data(), int(text.size()));
    // With no positive width the layout is not wrapped and lines break only at the text's own line
    // breaks; WORD_CHAR breaks between letters once a single word is wider than the width.
    if (width > 0) {
        pango_layout_set_width(layout, int(width * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    return layout;
}

// Uses the logical height of a one-letter layout, unrounded, unlike measure().
double Font::lineHeight() const
{
    PangoLayout* layout = makeLayout("X", 0);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    return toPoints(logical.height);
}

Size Font::measure(std::string_view text) const
{
    PangoLayout* layout = makeLayout(text, 0);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    return {roundUp(toPoints(logical.width)), roundUp(toPoints(logical.height))};
}

Size Font::measure(std::string_view text, Size constraint) const
{
    PangoLayout* layout = makeLayout(text, constraint.width);
    PangoLayoutIter* lines = pango_layout_get_iter(layout);
    double width = 0;
    double height = 0;
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(lines, nullptr, &logical);
        double bottom = toPoints(logical.y + logical.height);
        if (bottom > constraint.height + 1e-3)
            break;
        height = bottom;
        // Only the lines that fit add to the width.
        width = std::max(width, toPoints(logical.width));
    } while (pango_layout_iter_next_line(lines));
    pango_layout_iter_free(lines);
    g_object_unref(layout);
    return {roundUp(width), roundUp(height)};
}

} // namespace graphics
