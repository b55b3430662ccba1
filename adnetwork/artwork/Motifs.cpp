/*
 * Draws icon motifs on a 0 to 100 square in the context's current user space. Each function adds
 * its shapes directly to the picture. Some are plain white shapes, others use gradients and flat
 * colours, and arrow paints with whatever source is current. Every motif leaves the current path
 * empty, but it may leave the source, line width, cap or join changed: strokeWhite sets all three,
 * and several motifs set round caps.
 */
#include "adnetwork/artwork/Motifs.h"

#include "adnetwork/artwork/Drawing.h"

#include <cmath>

namespace artwork::motifs {

namespace {
const RGB White = {1, 1, 1};

// Starts a new sub-path so the arc gets no straight line from the current point, and several
// circles can share one fill.
void circle(cairo_t* cr, double x, double y, double radius)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, radius, 0, 2 * M_PI);
}

void ellipse(cairo_t* cr, double x, double y, double rx, double ry)
{
    // Scales the unit circle inside save and restore. The path keeps the ellipse shape, but a
    // later stroke uses the unscaled line width, so the outline stays even instead of thickening
    // along the long axis.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
}

// Width, round caps and round joins stay set on the context after the stroke, and later strokes in
// the same motif inherit them.
void strokeWhite(cairo_t* cr, double width)
{
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColor(cr, White);
    cairo_stroke(cr);
}

// A radial gradient filling the current path: light at (x, y), darker outwards.
void fillRadial(cairo_t* cr, double x, double y, double radius, RGB inner, RGB outer)
{
    cairo_pattern_t* pattern = cairo_pattern_create_radial(x, y, 0, x, y, radius);
    cairo_pattern_add_color_stop_rgb(pattern, 0, inner.r, inner.g, inner.b);
    cairo_pattern_add_color_stop_rgb(pattern, 1, outer.r, outer.g, outer.b);
    cairo_set_source(cr, pattern);
    // Keeps the path, so callers either clear it with cairo_new_path or stroke it next.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(pattern);
}

void star(cairo_t* cr, double x, double y, double outer, double inner, int points)
{
    cairo_new_sub_path(cr);
    // Draws 2 × points vertices that alternate between the outer and inner radius, starting
    // straight up. For points 4 the step is 45°: the outer tips point up, right, down and left,
    // and the inner corners lie on the diagonals.
    for (int i = 0; i < points * 2; ++i) {
        double radius = i % 2 ? inner : outer;
        double angle = -M_PI / 2 + i * M_PI / points;
        cairo_line_to(cr, x + radius * std::cos(angle), y + radius * std::sin(angle));
    }
    cairo_close_path(cr);
}
} // namespace

void globe(cairo_t* cr)
{
    circle(cr, 50, 50, 38);
    strokeWhite(cr, 8);
    ellipse(cr, 50, 50, 16, 38);
    strokeWhite(cr, 6);
    cairo_move_to(cr, 14, 50);
    cairo_line_to(cr, 86, 50);
    strokeWhite(cr, 6);
    // Each parallel lies 21 from the centre, where the half chord is √(38² − 21²) ≈ 31.7. Taking 3
    // off puts the round cap's far edge near 31.2, still inside the ring's 8-wide stroke, whose
    // outer edge lies near 36.4 at that height.
    for (double y : {29.0, 71.0}) {
        double half = std::sqrt(38 * 38 - (y - 50) * (y - 50)) - 3;
        cairo_move_to(cr, 50 - half, y);
        cairo_line_to(cr, 50 + half, y);
        strokeWhite(cr, 5);
    }
}

void mapPin(cairo_t* cr)
{
    double cx = 50, cy = 38, radius = 28, tipY = 94;
    // Finds where lines from the tip touch the circle: acos(28 / 56) = 60°, so the tangent points
    // sit at 30° and 150°. The path runs from the tip to the first point, arcs backwards over the
    // top to the second, and closes back to the tip, so the sides meet the circle without a kink.
    double spread = std::acos(radius / (tipY - cy));
    cairo_move_to(cr, cx, tipY);
    cairo_arc_negative(cr, cx, cy, radius, M_PI / 2 - spread, M_PI / 2 + spread);
    cairo_close_path(cr);
    circle(cr, cx, cy, 11);
    // Even-odd makes the inner circle a hole. The rule is set back to winding after the fill
    // because it stays on the context.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    setColor(cr, White);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void handset(cairo_t* cr)
{
    // A handset lying on its back, ear and mouth pieces downwards, then turned so that its back
    // faces the lower left and the pieces the upper right.
    cairo_save(cr);
    // Turns the shape by −135° around the centre, shrinks it to 90%, then shifts it 4 along the
    // turned vertical axis. The path below is written in these coordinates, centred on the origin.
    cairo_translate(cr, 50, 50);
    cairo_rotate(cr, -3 * M_PI / 4);
    cairo_scale(cr, 0.9, 0.9);
    cairo_translate(cr, 0, 4);
    cairo_move_to(cr, -46, 12);
    cairo_curve_to(cr, -46, -20, -24, -28, 0, -28);
    cairo_curve_to(cr, 24, -28, 46, -20, 46, 12);
    cairo_line_to(cr, 46, 15);
    cairo_curve_to(cr, 46, 19, 43, 21, 40, 21);
    cairo_line_to(cr, 24, 21);
    cairo_curve_to(cr, 20, 21, 17, 19, 17, 15);
    cairo_line_to(cr, 17, 8);
    cairo_curve_to(cr, 13, -13, -13, -13, -17, 8);
    cairo_line_to(cr, -17, 15);
    cairo_curve_to(cr, -17, 19, -20, 21, -24, 21);
    cairo_line_to(cr, -40, 21);
    cairo_curve_to(cr, -43, 21, -46, 19, -46, 15);
    cairo_close_path(cr);
    setColor(cr, White);
    cairo_fill(cr);
    cairo_restore(cr);
}

void personAdd(cairo_t* cr)
{
    setColor(cr, White);
    circle(cr, 42, 32, 17);
    cairo_fill(cr);
    cairo_move_to(cr, 10, 90);
    cairo_curve_to(cr, 10, 62, 24, 54, 42, 54);
    cairo_curve_to(cr, 60, 54, 74, 62, 74, 90);
    cairo_close_path(cr);
    cairo_fill(cr);
    // The plus badge, cut out of the shoulder with a ring of clear space.
    cairo_save(cr);
    // The clear circle has radius 25 around the plus's centre at (74, 70), and the plus's arms
    // reach 20 out, which leaves a clear ring 5 wide. CLEAR erases every pixel of the target in
    // that circle, including anything drawn there before this motif; restore puts the previous
    // operator back.
    circle(cr, 74, 70, 25);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr);
    cairo_restore(cr);
    // Two bars, 10 wide and 40 long, crossing at (74, 70).
    cairo_rectangle(cr, 69, 50, 10, 40);
    cairo_rectangle(cr, 54, 65, 40, 10);
    setColor(cr, White);
    cairo_fill(cr);
}

void sparkleFrame(cairo_t* cr)
{
    roundedRect(cr, 12, 20, 76, 64, 10);
    strokeWhite(cr, 7);
    setColor(cr, White);
    star(cr, 44, 54, 22, 6, 4);
    cairo_fill(cr);
    star(cr, 68, 38, 11, 3, 4);
    cairo_fill(cr);
    star(cr, 70, 68, 7, 2, 4);
    cairo_fill(cr);
}

void download(cairo_t* cr)
{
    cairo_move_to(cr, 50, 10);
    // The shaft ends at 58, just above the arrowhead's tip at 62, so its round cap merges into the
    // joint.
    cairo_line_to(cr, 50, 58);
    strokeWhite(cr, 11);
    cairo_move_to(cr, 30, 42);
    cairo_line_to(cr, 50, 62);
    cairo_line_to(cr, 70, 42);
    strokeWhite(cr, 11);
    cairo_move_to(cr, 14, 66);
    cairo_line_to(cr, 14, 86);
    cairo_line_to(cr, 86, 86);
    cairo_line_to(cr, 86, 66);
    strokeWhite(cr, 9);
}

// Sets no colour: the triangle is painted with the context's current source.
void arrow(cairo_t* cr, bool pointsLeft)
{
    cairo_save(cr);
    if (!pointsLeft) {
        // Maps x to 100 − x, which mirrors the left-pointing triangle about the square's vertical
        // centre line.
        cairo_translate(cr, 100, 0);
        cairo_scale(cr, -1, 1);
    }
    cairo_move_to(cr, 24, 50);
    cairo_line_to(cr, 72, 18);
    cairo_line_to(cr, 72, 82);
    cairo_close_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 10);
    // Stroking with round joins and then filling the same path rounds the triangle's corners and
    // grows it by half the 10-wide line.
    cairo_stroke_preserve(cr);
    cairo_fill(cr);
    cairo_restore(cr);
}

void coffeeCup(cairo_t* cr)
{
    // Steam.
    for (double x : {38.0, 50.0, 62.0}) {
        cairo_move_to(cr, x, 34);
        cairo_curve_to(cr, x - 7, 27, x + 7, 21, x, 12);
        cairo_set_line_width(cr, 4);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        setColor(cr, White, 0.75);
        cairo_stroke(cr);
    }
    // Saucer.
    ellipse(cr, 50, 84, 36, 7);
    fillVertical(cr, 77, 91, hex("#ffffff"), hex("#c9ccd1"));
    // fillVertical kept the saucer's path. Without this clear, the handle's stroke would outline
    // the saucer too.
    cairo_new_path(cr);
    // Handle.
    circle(cr, 76, 58, 10);
    cairo_set_line_width(cr, 6);
    setColor(cr, hex("#eceef1"));
    cairo_stroke(cr);
    // Cup.
    cairo_move_to(cr, 24, 40);
    cairo_line_to(cr, 76, 40);
    cairo_curve_to(cr, 76, 62, 72, 80, 56, 82);
    cairo_line_to(cr, 44, 82);
    cairo_curve_to(cr, 28, 80, 24, 62, 24, 40);
    cairo_close_path(cr);
    cairo_pattern_t* body = cairo_pattern_create_linear(24, 0, 76, 0);
    cairo_pattern_add_color_stop_rgb(body, 0, 0.86, 0.87, 0.89);
    cairo_pattern_add_color_stop_rgb(body, 0.35, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(body, 1, 0.78, 0.8, 0.83);
    cairo_set_source(cr, body);
    cairo_fill(cr);
    cairo_pattern_destroy(body);
    // The brand band with a bean on it.
    cairo_save(cr);
    // Draws the cup outline again, clipped to the band from y 52 to 66, so the band follows the
    // cup's curved sides.
    cairo_rectangle(cr, 20, 52, 60, 14);
    cairo_clip(cr);
    cairo_move_to(cr, 24, 40);
    cairo_line_to(cr, 76, 40);
    cairo_curve_to(cr, 76, 62, 72, 80, 56, 82);
    cairo_line_to(cr, 44, 82);
    cairo_curve_to(cr, 28, 80, 24, 62, 24, 40);
    setColor(cr, hex("#b5472b"));
    cairo_fill(cr);
    cairo_restore(cr);
    ellipse(cr, 50, 59, 5, 3.6);
    setColor(cr, hex("#fbe3c4"));
    cairo_fill(cr);
    // Coffee.
    ellipse(cr, 50, 40, 26, 6);
    setColor(cr, hex("#f4f5f7"));
    cairo_fill(cr);
    ellipse(cr, 50, 41, 22, 4.2);
    fillVertical(cr, 37, 45, hex("#3b1d0e"), hex("#7a4322"));
    cairo_new_path(cr);
}

void stormCloud(cairo_t* cr)
{
    // Rain.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 3.5);
    setColor(cr, hex("#a9d6ff"), 0.9);
    for (auto [x, y] : {std::pair {30.0, 68.0}, {24.0, 82.0}, {78.0, 68.0}, {72.0, 82.0}}) {
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x - 4, y + 9);
    }
    cairo_stroke(cr);
    // Cloud.
    circle(cr, 34, 48, 16);
    circle(cr, 54, 38, 21);
    circle(cr, 72, 50, 14);
    roundedRect(cr, 18, 46, 68, 20, 10);
    // Winding fill makes the overlapping circles and rectangle one solid cloud under a single
    // gradient. The gradient runs from y 17, the top of the largest circle, to 66.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    fillVertical(cr, 17, 66, hex("#ffffff"), hex("#b8c4d6"));
    cairo_new_path(cr);
    // Lightning.
    cairo_move_to(cr, 56, 52);
    cairo_line_to(cr, 42, 76);
    cairo_line_to(cr, 53, 75);
    cairo_line_to(cr, 46, 96);
    cairo_line_to(cr, 68, 66);
    cairo_line_to(cr, 57, 67);
    cairo_line_to(cr, 64, 52);
    cairo_close_path(cr);
    // fillVertical keeps the bolt's path, so the stroke that follows outlines it.
    fillVertical(cr, 52, 96, hex("#fff27a"), hex("#ffb000"));
    cairo_set_line_width(cr, 1.5);
    setColor(cr, hex("#d35400"));
    cairo_stroke(cr);
}

void pizzaSlice(cairo_t* cr)
{
    // Builds the slice outline as a lambda, used once for the fill and once for the clip that
    // keeps the pepperoni inside.
    auto slice = [&] {
        cairo_move_to(cr, 50, 92);
        cairo_line_to(cr, 16, 26);
        cairo_curve_to(cr, 36, 14, 64, 14, 84, 26);
        cairo_close_path(cr);
    };
    slice();
    fillVertical(cr, 16, 92, hex("#ffd866"), hex("#f5a623"));
    cairo_new_path(cr);
    // Crust along the wide end.
    cairo_move_to(cr, 14, 26);
    cairo_curve_to(cr, 36, 12, 64, 12, 86, 26);
    cairo_set_line_width(cr, 10);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_pattern_t* crust = verticalGradient(12, 30, hex("#f0b563"), hex("#b86b25"));
    cairo_set_source(cr, crust);
    cairo_stroke(cr);
    cairo_pattern_destroy(crust);
    // Pepperoni, kept inside the slice.
    cairo_save(cr);
    slice();
    cairo_clip(cr);
    for (auto [x, y, r] : {std::tuple {38.0, 38.0, 8.0}, {60.0, 36.0, 7.0}, {50.0, 56.0, 7.5},
             {44.0, 74.0, 5.0}, {64.0, 52.0, 4.0}}) {
        circle(cr, x, y, r);
        // The highlight is offset up and left from the centre by a third of the radius and reaches
        // 1.3 radii. For r 8 at (38, 38) it is centred at about (35.3, 35.3) with radius 10.4.
        fillRadial(cr, x - r / 3, y - r / 3, r * 1.3, hex("#e8503a"), hex("#9e1f12"));
        cairo_new_path(cr);
    }
    cairo_restore(cr);
    // Basil.
    for (auto [x, y, angle] : {std::tuple {30.0, 52.0, 0.6}, {68.0, 68.0, -0.4}}) {
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, angle);
        ellipse(cr, 0, 0, 6, 3);
        setColor(cr, hex("#2e8b3a"));
        cairo_fill(cr);
        cairo_restore(cr);
    }
}

void tooth(cairo_t* cr)
{
    cairo_move_to(cr, 26, 34);
    cairo_curve_to(cr, 26, 16, 42, 14, 50, 21);
    cairo_curve_to(cr, 58, 14, 74, 16, 74, 34);
    cairo_curve_to(cr, 74, 48, 67, 55, 65, 67);
    cairo_curve_to(cr, 63, 80, 61, 90, 55, 90);
    cairo_curve_to(cr, 49, 90, 52, 68, 50, 64);
    cairo_curve_to(cr, 48, 68, 51, 90, 45, 90);
    cairo_curve_to(cr, 39, 90, 37, 80, 35, 67);
    cairo_curve_to(cr, 33, 55, 26, 48, 26, 34);
    cairo_close_path(cr);
    // A horizontal gradient, darker at both sides and brightest 40% of the way across.
    cairo_pattern_t* enamel = cairo_pattern_create_linear(26, 0, 74, 0);
    cairo_pattern_add_color_stop_rgb(enamel, 0, 0.85, 0.92, 0.95);
    cairo_pattern_add_color_stop_rgb(enamel, 0.4, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(enamel, 1, 0.8, 0.88, 0.92);
    cairo_set_source(cr, enamel);
    cairo_fill(cr);
    cairo_pattern_destroy(enamel);
    // Shine and sparkle.
    cairo_move_to(cr, 34, 30);
    cairo_curve_to(cr, 34, 24, 38, 22, 42, 23);
    cairo_set_line_width(cr, 4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColor(cr, White, 0.9);
    cairo_stroke(cr);
    star(cr, 80, 20, 11, 2.5, 4);
    setColor(cr, hex("#fffbd1"));
    cairo_fill(cr);
    star(cr, 18, 66, 6, 1.5, 4);
    cairo_fill(cr);
}

void puzzlePieces(cairo_t* cr)
{
    struct Piece {
        double x, y;
        const char* light;
        const char* dark;
        double knobX, knobY;
    };
    // Four 34-square tiles sit in a 2 × 2 grid with a gap of 4, spanning 14–48 and 52–86 on each
    // axis. Each knob sits 5 past one edge of its piece, at the middle of that edge, over the next
    // piece round the square: the first piece's knob at (53, 31) lies over the second piece.
    const Piece pieces[] = {
        {14, 14, "#ff6b6b", "#c0392b", 53, 31},
        {52, 14, "#ffd93d", "#e1a500", 69, 53},
        {52, 52, "#6bcb77", "#2e8b57", 47, 69},
        {14, 52, "#4d96ff", "#1c5fd1", 31, 47},
    };
    // The bodies first, then each knob over the neighbour it locks into.
    for (const auto& piece : pieces) {
        roundedRect(cr, piece.x, piece.y, 34, 34, 5);
        fillVertical(cr, piece.y, piece.y + 34, hex(piece.light), hex(piece.dark));
        cairo_set_line_width(cr, 1.5);
        setColor(cr, White, 0.45);
        cairo_stroke(cr);
    }
    for (const auto& piece : pieces) {
        circle(cr, piece.knobX, piece.knobY, 8);
        // Each knob takes its own piece's gradient over that piece's rows, so it matches its body
        // rather than the tile beneath it.
        fillVertical(cr, piece.y, piece.y + 34, hex(piece.light), hex(piece.dark));
        cairo_set_line_width(cr, 1.5);
        setColor(cr, White, 0.45);
        cairo_stroke(cr);
    }
}

void runningShoe(cairo_t* cr)
{
    // Upper.
    cairo_move_to(cr, 14, 70);
    cairo_line_to(cr, 14, 44);
    cairo_curve_to(cr, 14, 36, 22, 34, 28, 37);
    cairo_line_to(cr, 36, 43);
    cairo_curve_to(cr, 42, 47, 48, 45, 52, 42);
    cairo_line_to(cr, 60, 47);
    cairo_curve_to(cr, 72, 54, 84, 55, 90, 62);
    cairo_curve_to(cr, 93, 66, 92, 70, 88, 70);
    cairo_close_path(cr);
    fillVertical(cr, 34, 70, hex("#4aa3ff"), hex("#1d4ed8"));
    cairo_new_path(cr);
    // Stripe.
    cairo_move_to(cr, 26, 64);
    cairo_curve_to(cr, 44, 52, 60, 60, 78, 56);
    cairo_set_line_width(cr, 5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColor(cr, White);
    cairo_stroke(cr);
    // Laces.
    cairo_set_line_width(cr, 3);
    // Adds three strokes, each shifted 7 right and 1.5 down, to one path and strokes them together
    // after the loop.
    for (double i = 0; i < 3; ++i) {
        cairo_move_to(cr, 40 + i * 7, 49 + i * 1.5);
        cairo_line_to(cr, 46 + i * 7, 45 + i * 1.5);
    }
    setColor(cr, White, 0.9);
    cairo_stroke(cr);
    // Heel tab.
    roundedRect(cr, 11, 40, 7, 16, 3);
    setColor(cr, hex("#ff7a1a"));
    cairo_fill(cr);
    // Sole.
    cairo_move_to(cr, 10, 68);
    cairo_line_to(cr, 88, 68);
    cairo_curve_to(cr, 95, 68, 95, 77, 88, 78);
    cairo_line_to(cr, 16, 80);
    cairo_curve_to(cr, 10, 80, 8, 74, 10, 68);
    cairo_close_path(cr);
    fillVertical(cr, 68, 80, hex("#ffffff"), hex("#d5d9de"));
    cairo_new_path(cr);
    cairo_move_to(cr, 14, 79);
    cairo_line_to(cr, 88, 77);
    cairo_set_line_width(cr, 3);
    setColor(cr, hex("#ff7a1a"));
    cairo_stroke(cr);
}

void camera(cairo_t* cr)
{
    roundedRect(cr, 34, 22, 30, 14, 4);
    fillVertical(cr, 22, 36, hex("#4b5563"), hex("#1f2937"));
    cairo_new_path(cr);
    roundedRect(cr, 12, 32, 76, 50, 9);
    fillVertical(cr, 32, 82, hex("#4b5563"), hex("#111827"));
    cairo_new_path(cr);
    // The leather band.
    cairo_rectangle(cr, 12, 44, 76, 26);
    setColor(cr, hex("#000000"), 0.25);
    cairo_fill(cr);
    roundedRect(cr, 18, 26, 11, 7, 2);
    setColor(cr, hex("#e74c3c"));
    cairo_fill(cr);
    roundedRect(cr, 70, 38, 12, 7, 2);
    setColor(cr, hex("#f8fafc"), 0.9);
    cairo_fill(cr);
    // Lens.
    circle(cr, 50, 57, 21);
    fillRadial(cr, 44, 50, 26, hex("#f1f5f9"), hex("#64748b"));
    cairo_new_path(cr);
    circle(cr, 50, 57, 15);
    fillRadial(cr, 46, 53, 18, hex("#1e3a8a"), hex("#020617"));
    cairo_new_path(cr);
    circle(cr, 50, 57, 7);
    setColor(cr, hex("#0b1226"));
    cairo_fill(cr);
    circle(cr, 44, 51, 4);
    setColor(cr, White, 0.75);
    cairo_fill(cr);
}

void taxi(cairo_t* cr)
{
    // Sign on the roof.
    roundedRect(cr, 39, 16, 22, 10, 3);
    fillVertical(cr, 16, 26, hex("#fffbe6"), hex("#f6d365"));
    cairo_new_path(cr);
    // Cabin and windscreen.
    cairo_move_to(cr, 28, 26);
    cairo_line_to(cr, 72, 26);
    cairo_line_to(cr, 82, 48);
    cairo_line_to(cr, 18, 48);
    cairo_close_path(cr);
    fillVertical(cr, 26, 48, hex("#ffd32a"), hex("#f5b400"));
    cairo_new_path(cr);
    cairo_move_to(cr, 31, 30);
    cairo_line_to(cr, 69, 30);
    cairo_line_to(cr, 76, 46);
    cairo_line_to(cr, 24, 46);
    cairo_close_path(cr);
    fillVertical(cr, 30, 46, hex("#9ec9ff"), hex("#3b6fb6"));
    cairo_new_path(cr);
    // Body.
    roundedRect(cr, 12, 46, 76, 28, 9);
    fillVertical(cr, 46, 74, hex("#ffd32a"), hex("#f0a500"));
    cairo_new_path(cr);
    // Chequered band.
    for (int i = 0; i < 12; ++i) {
        for (int row = 0; row < 2; ++row) {
            if ((i + row) % 2)
                continue;
            cairo_rectangle(cr, 14 + i * 6, 64 + row * 3, 6, 3);
        }
    }
    setColor(cr, hex("#1f2937"));
    cairo_fill(cr);
    // Lights and grille.
    for (double x : {24.0, 76.0}) {
        circle(cr, x, 56, 6);
        fillRadial(cr, x - 2, 54, 7, hex("#ffffff"), hex("#fde68a"));
        cairo_new_path(cr);
    }
    roundedRect(cr, 38, 52, 24, 9, 2);
    setColor(cr, hex("#374151"));
    cairo_fill(cr);
    // Bumper and wheels.
    roundedRect(cr, 16, 76, 14, 10, 3);
    roundedRect(cr, 70, 76, 14, 10, 3);
    setColor(cr, hex("#111827"));
    cairo_fill(cr);
    roundedRect(cr, 10, 72, 80, 7, 3.5);
    fillVertical(cr, 72, 79, hex("#9ca3af"), hex("#4b5563"));
    cairo_new_path(cr);
}

void wrenchAndDrop(cairo_t* cr)
{
    // Water drop.
    cairo_move_to(cr, 30, 12);
    cairo_curve_to(cr, 22, 26, 14, 34, 14, 44);
    cairo_curve_to(cr, 14, 53, 21, 60, 30, 60);
    cairo_curve_to(cr, 39, 60, 46, 53, 46, 44);
    cairo_curve_to(cr, 46, 34, 38, 26, 30, 12);
    cairo_close_path(cr);
    fillVertical(cr, 12, 60, hex("#bdf2ff"), hex("#38bdf8"));
    cairo_new_path(cr);
    ellipse(cr, 24, 46, 3, 6);
    setColor(cr, White, 0.8);
    cairo_fill(cr);
    // Wrench, drawn in a group so that the jaw can be cut out of it.
    cairo_push_group(cr);
    cairo_translate(cr, 62, 62);
    cairo_rotate(cr, M_PI / 4);
    roundedRect(cr, -6.5, -20, 13, 56, 6.5);
    // The handle comes first, then a head of radius 15 centred 24 above the pivot. The jaw
    // rectangle later removes the head's top from y −42 to −24, and the small circle punches a
    // hole near the handle's end.
    circle(cr, 0, -24, 15);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_pattern_t* steel = cairo_pattern_create_linear(-15, 0, 15, 0);
    cairo_pattern_add_color_stop_rgb(steel, 0, 0.62, 0.66, 0.72);
    cairo_pattern_add_color_stop_rgb(steel, 0.45, 0.96, 0.97, 0.98);
    cairo_pattern_add_color_stop_rgb(steel, 1, 0.55, 0.6, 0.66);
    cairo_set_source(cr, steel);
    cairo_fill(cr);
    cairo_pattern_destroy(steel);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(cr, -6, -42, 12, 18);
    cairo_fill(cr);
    circle(cr, 0, 26, 3.5);
    cairo_fill(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
}

void bankBuilding(cairo_t* cr)
{
    // One gradient source is set before the path is built, and the pediment and every rectangle
    // share a single fill, so the shading runs top to bottom across the whole building.
    cairo_pattern_t* gold = verticalGradient(14, 88, hex("#ffe7a3"), hex("#d4a017"));
    cairo_set_source(cr, gold);
    // Pediment.
    cairo_move_to(cr, 50, 12);
    cairo_line_to(cr, 90, 34);
    cairo_line_to(cr, 10, 34);
    cairo_close_path(cr);
    // Entablature, columns, base.
    cairo_rectangle(cr, 14, 37, 72, 7);
    for (int i = 0; i < 4; ++i)
        cairo_rectangle(cr, 20 + i * 17.5, 47, 8, 30);
    cairo_rectangle(cr, 14, 79, 72, 6);
    cairo_rectangle(cr, 8, 87, 84, 6);
    cairo_fill(cr);
    cairo_pattern_destroy(gold);
    // A dark dot on the pediment, added after the gold fill cleared the path.
    circle(cr, 50, 26, 4);
    setColor(cr, hex("#1e3a8a"));
    cairo_fill(cr);
}

void rocket(cairo_t* cr)
{
    // Flame.
    cairo_move_to(cr, 22, 40);
    cairo_curve_to(cr, 8, 44, 2, 50, 0, 50);
    cairo_curve_to(cr, 2, 50, 8, 56, 22, 60);
    cairo_close_path(cr);
    cairo_pattern_t* flame = cairo_pattern_create_linear(0, 0, 24, 0);
    // The flame fades from transparent at x 0 to opaque yellow at 24, over the body's tail at 22.
    cairo_pattern_add_color_stop_rgba(flame, 0, 1, 0.3, 0, 0);
    cairo_pattern_add_color_stop_rgba(flame, 0.5, 1, 0.55, 0.1, 0.9);
    cairo_pattern_add_color_stop_rgb(flame, 1, 1, 0.95, 0.5);
    cairo_set_source(cr, flame);
    cairo_fill(cr);
    cairo_pattern_destroy(flame);
    // Fins.
    cairo_move_to(cr, 30, 40);
    cairo_line_to(cr, 18, 24);
    cairo_line_to(cr, 44, 38);
    cairo_close_path(cr);
    cairo_move_to(cr, 30, 60);
    cairo_line_to(cr, 18, 76);
    cairo_line_to(cr, 44, 62);
    cairo_close_path(cr);
    fillVertical(cr, 24, 76, hex("#ff5a5f"), hex("#b3121c"));
    cairo_new_path(cr);
    // Body.
    cairo_move_to(cr, 22, 40);
    cairo_curve_to(cr, 50, 34, 76, 36, 96, 50);
    cairo_curve_to(cr, 76, 64, 50, 66, 22, 60);
    cairo_close_path(cr);
    fillVertical(cr, 36, 64, hex("#ffffff"), hex("#9aa5b1"));
    cairo_new_path(cr);
    // Window.
    circle(cr, 62, 50, 7);
    fillRadial(cr, 60, 48, 8, hex("#9be7ff"), hex("#0b4f8a"));
    cairo_set_line_width(cr, 2);
    setColor(cr, hex("#5b6673"));
    cairo_stroke(cr);
}

} // namespace artwork::motifs
