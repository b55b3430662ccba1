// adnetwork_artwork: draws the local ad network's pictures (icons, ad pictures, banners, contact
// pictures and the landing and canvas pages' pictures) into its content folder. The PNG files are
// committed; run this again after changing a drawing:
//
//     adnetwork_artwork adnetwork/content

#include "adnetwork/artwork/Drawing.h"
#include "adnetwork/artwork/Motifs.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>

using namespace artwork;

namespace {

using Motif = void (*)(cairo_t*);

// Draws `motif` scaled into a square of `size` at (x, y), with a soft shadow of `shadow` below it.
void drawMotif(cairo_t* cr, Motif motif, double x, double y, double size, double shadow = 0, double alpha = 1)
{
    // The group records the motif on its own, so it can be painted twice: once as a shadow mask
    // and once as itself. cairo_push_group also saves the state and cairo_pop_group restores it,
    // so the translate and scale below never reach the caller's drawing.
    cairo_push_group(cr);
    cairo_translate(cr, x, y);
    // The motif draws in a 100-unit box, so `size / 100` maps that box onto `size` pixels. For
    // example, size 24 gives a scale of 0.24.
    cairo_scale(cr, size / 100, size / 100);
    motif(cr);
    cairo_pattern_t* group = cairo_pop_group(cr);
    // The shadow is the motif's own shape, moved down by `shadow` pixels and filled with black at
    // 40 % of `alpha`. It is painted before the motif so the motif sits on top of it.
    if (shadow > 0) {
        cairo_save(cr);
        cairo_translate(cr, 0, shadow);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.4 * alpha);
        cairo_mask(cr, group);
        cairo_restore(cr);
    }
    cairo_set_source(cr, group);
    cairo_paint_with_alpha(cr, alpha);
    cairo_pattern_destroy(group);
}

// A deterministic sequence, so that every run draws the same stars.
struct Random {
    std::uint32_t state;
    double next()
    {
        // This is a linear congruential step. The unsigned arithmetic wraps modulo 2^32, so the
        // sequence depends only on the seed.
        state = state * 1664525u + 1013904223u;
        // The top 24 bits are divided by 2^24, so the result lies in [0, 1). The largest state
        // gives (2^24 − 1) / 2^24, which is just under 1.
        return (state >> 8) / 16777216.0;
    }
};

void backArrow(cairo_t* cr)
{
    // The arrow fills with the current source, so the colour has to be set first. This wrapper
    // also turns the two-argument arrow into a plain `Motif` that `drawMotif` can take.
    cairo_set_source_rgb(cr, 1, 1, 1);
    motifs::arrow(cr, true);
}

void forwardArrow(cairo_t* cr)
{
    cairo_set_source_rgb(cr, 1, 1, 1);
    motifs::arrow(cr, false);
}

// The browser's toolbar arrows: white with a shadow, or faded when the button is disabled.
void browserIcon(const std::filesystem::path& file, Motif arrow, bool enabled)
{
    Picture picture(24, 24);
    // An enabled button gets a 1-pixel shadow at full opacity. A disabled one gets no shadow (0)
    // and an opacity of 0.35.
    drawMotif(picture.cr, arrow, 0, 0, 24, enabled ? 1 : 0, enabled ? 1 : 0.35);
    picture.save(file);
}

void actionIcon(const std::filesystem::path& file, Motif motif)
{
    Picture picture(24, 24);
    // The 22-pixel motif at (1, 0.5) leaves a 1-pixel margin at the sides and 1.5 pixels below it,
    // which makes room for the 1-pixel shadow inside the 24-pixel icon.
    drawMotif(picture.cr, motif, 1, 0.5, 22, 1);
    picture.save(file);
}

// A text ad's picture: the subject on a tile of its colour, edge to edge (the client rounds it).
void adPicture(const std::filesystem::path& file, Motif motif, const char* top, const char* bottom)
{
    Picture picture(38, 38);
    cairo_t* cr = picture.cr;
    cairo_rectangle(cr, 0, 0, 38, 38);
    fillVertical(cr, 0, 38, hex(top), hex(bottom));
    // Drops whatever path remains, so the highlight paint and the motif start from an empty path.
    cairo_new_path(cr);
    // This highlight is centred near the top-left corner at (12, 6) and fades from 35 % white to
    // nothing over 30 pixels. Beyond that radius the pattern is transparent, so painting the whole
    // picture only lights that corner.
    cairo_pattern_t* light = cairo_pattern_create_radial(12, 6, 0, 12, 6, 30);
    cairo_pattern_add_color_stop_rgba(light, 0, 1, 1, 1, 0.35);
    cairo_pattern_add_color_stop_rgba(light, 1, 1, 1, 1, 0);
    cairo_set_source(cr, light);
    cairo_paint(cr);
    cairo_pattern_destroy(light);
    // A 34-pixel subject at (2, 2) leaves a 2-pixel border on each side of the 38-pixel tile.
    drawMotif(cr, motif, 2, 2, 34, 1);
    picture.save(file);
}

// A logo tile: rounded, glossy, for a contact card.
void contactPicture(const std::filesystem::path& file, Motif motif, const char* top, const char* bottom)
{
    Picture picture(96, 96);
    cairo_t* cr = picture.cr;
    // The tile is inset 2 pixels from the 96-pixel picture. The motif at (12, 12) with size 72 is
    // centred, because 12 + 72 + 12 = 96.
    roundedRect(cr, 2, 2, 92, 92, 20);
    fillVertical(cr, 2, 94, hex(top), hex(bottom));
    cairo_new_path(cr);
    drawMotif(cr, motif, 12, 12, 72, 2);
    // The gloss comes after the motif, so its highlight also lies over the subject.
    gloss(cr, 2, 2, 92, 92, 20, 0.3);
    picture.save(file);
}

// A landing page's header picture: the subject large on its colour with soft light circles.
void heroPicture(
    const std::filesystem::path& file, Motif motif, const char* top, const char* bottom, std::uint32_t seed)
{
    Picture picture(320, 140);
    cairo_t* cr = picture.cr;
    cairo_rectangle(cr, 0, 0, 320, 140);
    fillVertical(cr, 0, 140, hex(top), hex(bottom));
    cairo_new_path(cr);
    Random random {seed};
    // Each circle takes four draws from the sequence, in a fixed order: x, y, a radius in [12, 52)
    // and an opacity in [0.05, 0.13). Because each page passes its own seed, each page gets its
    // own layout, and that layout is the same on every run.
    for (int i = 0; i < 9; ++i) {
        double x = random.next() * 320, y = random.next() * 140, r = 12 + random.next() * 40;
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.05 + random.next() * 0.08);
        cairo_fill(cr);
    }
    // 120 pixels at (100, 10) centres the subject, since 100 + 120 + 100 = 320 across and 10 + 120
    // + 10 = 140 down.
    drawMotif(cr, motif, 100, 10, 120, 3);
    picture.save(file);
}

void pill(cairo_t* cr, double x, double y, double width, double height, const char* top, const char* bottom)
{
    // A corner radius of half the height makes both ends full semicircles.
    roundedRect(cr, x, y, width, height, height / 2);
    fillVertical(cr, y, y + height, hex(top), hex(bottom));
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_stroke(cr);
    gloss(cr, x, y, width, height, height / 2, 0.45);
}

void bankBanner(const std::filesystem::path& file)
{
    Picture picture(320, 48);
    cairo_t* cr = picture.cr;
    cairo_rectangle(cr, 0, 0, 320, 48);
    fillVertical(cr, 0, 48, hex("#2348a8"), hex("#0b1f5c"));
    cairo_new_path(cr);
    // A wave of lighter blue behind the words.
    cairo_move_to(cr, 0, 40);
    cairo_curve_to(cr, 90, 22, 180, 58, 320, 30);
    cairo_line_to(cr, 320, 48);
    cairo_line_to(cr, 0, 48);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.07);
    cairo_fill(cr);
    drawMotif(cr, motifs::bankBuilding, 6, 5, 38, 1);
    text(cr, "Northwind Bank", 50, 6, 16, Weight::Bold, hex("#ffffff"));
    text(cr, "2.50% APY savings \xC2\xB7 no monthly fees", 50, 27, 11, Weight::Regular, hex("#c9d6f2"));
    pill(cr, 238, 11, 76, 26, "#ffe08a", "#e0a800");
    double width = textWidth(cr, "Open now \xE2\x80\xBA", 12, Weight::Bold);
    // The label is centred in the 76-pixel pill that starts at x = 238. For instance, a text width
    // of 56 gives 238 + (76 − 56) / 2 = 248.
    text(cr, "Open now \xE2\x80\xBA", 238 + (76 - width) / 2, 17, 12, Weight::Bold, hex("#14306f"));
    // The faint gloss over the whole banner comes last, so it also covers the text and the button.
    gloss(cr, 0, 0, 320, 48, 0, 0.18);
    picture.save(file);
}

void starfield(cairo_t* cr, double width, double height, std::uint32_t seed)
{
    cairo_rectangle(cr, 0, 0, width, height);
    fillVertical(cr, 0, height, hex("#120a3a"), hex("#3a0d5e"));
    cairo_new_path(cr);
    // The sequence is seeded here but only the stars consume it. The same seed therefore always
    // gives the same stars for a given size.
    Random random {seed};
    // There are two soft glows. One sits upper right with a radius of 1.2 × height, the other
    // lower left with a radius of height. Each fades from 45 % of its colour to transparent and is
    // painted over the whole background.
    for (auto [x, y, r, color] : {std::tuple {width * 0.7, height * 0.3, height * 1.2, "#7b2ff7"},
             {width * 0.2, height * 0.9, height, "#1f6feb"}}) {
        RGB c = hex(color);
        cairo_pattern_t* nebula = cairo_pattern_create_radial(x, y, 0, x, y, r);
        cairo_pattern_add_color_stop_rgba(nebula, 0, c.r, c.g, c.b, 0.45);
        cairo_pattern_add_color_stop_rgba(nebula, 1, c.r, c.g, c.b, 0);
        cairo_set_source(cr, nebula);
        cairo_paint(cr);
        cairo_pattern_destroy(nebula);
    }
    // The star count follows the area: 320 × 48 / 90 gives 170 stars for the banner, and 300 × 150
    // / 90 gives 500 for the game scene.
    int stars = static_cast<int>(width * height / 90);
    for (int i = 0; i < stars; ++i) {
        double x = random.next() * width, y = random.next() * height;
        // About nine stars in ten get a radius of 0.6 and the rest 1.2. Each star's opacity lies
        // in [0.4, 1).
        double size = random.next() < 0.9 ? 0.6 : 1.2;
        cairo_arc(cr, x, y, size, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.4 + random.next() * 0.6);
        cairo_fill(cr);
    }
}

void gradientTitle(cairo_t* cr, const std::string& title, double x, double y, double size)
{
    textPath(cr, title, x, y, size, Weight::Bold, 0.5);
    // The gradient covers roughly the height of the letters. With size 17 at y = 6, it runs from
    // 9.4 down to 24.7, pale yellow at the top to orange at the bottom.
    cairo_pattern_t* fill = verticalGradient(y + size * 0.2, y + size * 1.1, hex("#fff6a8"), hex("#ff8a00"));
    cairo_set_source(cr, fill);
    // The path is preserved so the same letter outlines can then be stroked as a dark rim.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(fill);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 0.45, 0.1, 0, 0.9);
    cairo_stroke(cr);
}

void gameBanner(const std::filesystem::path& file)
{
    Picture picture(320, 48);
    cairo_t* cr = picture.cr;
    starfield(cr, 320, 48, 7);
    // The shadow is 0, so the rocket sits directly on the starfield.
    drawMotif(cr, motifs::rocket, 4, 2, 46, 0);
    gradientTitle(cr, "GALAXY RAIDERS", 56, 6, 17);
    text(cr, "Free to play \xC2\xB7 50 missions", 57, 29, 10, Weight::Regular, hex("#d7c8ff"));
    pill(cr, 236, 11, 78, 26, "#5ef08a", "#14a44d");
    double width = textWidth(cr, "PLAY FREE \xE2\x80\xBA", 11, Weight::Bold);
    text(cr, "PLAY FREE \xE2\x80\xBA", 236 + (78 - width) / 2, 17, 11, Weight::Bold, hex("#063b1b"));
    picture.save(file);
}

// The storm tracker's radar: streets, a river, rain bands and the reader's position.
void radarPicture(const std::filesystem::path& file)
{
    Picture picture(300, 170);
    cairo_t* cr = picture.cr;
    cairo_rectangle(cr, 0, 0, 300, 170);
    setColor(cr, hex("#1b2431"));
    cairo_fill(cr);
    cairo_set_line_width(cr, 1);
    setColor(cr, hex("#2f3d52"));
    // Every street line is added to one path and stroked once. The slanted lines start at x = 10,
    // 36, … 296 (12 of them) and the cross streets start at y = 8, 30, … 162 (8 of them). Each
    // line slants by 20 or 12 pixels across the picture.
    for (int x = 10; x < 300; x += 26) {
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x + 20, 170);
    }
    for (int y = 8; y < 170; y += 22) {
        cairo_move_to(cr, 0, y);
        cairo_line_to(cr, 300, y - 12);
    }
    cairo_stroke(cr);
    // The river starts at x = −10 and ends at x = 310, so both ends run past the picture's edges.
    cairo_move_to(cr, -10, 120);
    cairo_curve_to(cr, 80, 90, 140, 160, 310, 110);
    cairo_set_line_width(cr, 7);
    setColor(cr, hex("#1e4e79"));
    cairo_stroke(cr);
    struct Cell {
        double x, y, r;
        const char* color;
        double alpha;
    };
    // The cells are painted in array order. A wide, faint green area comes first, then a smaller
    // yellow core and a red core over it, so the stronger rain shows on top. The second storm at
    // (210, 110) has only green and yellow.
    const Cell cells[] = {
        {90, 70, 70, "#2ecc71", 0.55},
        {120, 60, 45, "#f1c40f", 0.6},
        {135, 55, 22, "#e74c3c", 0.75},
        {210, 110, 50, "#2ecc71", 0.5},
        {225, 105, 24, "#f1c40f", 0.55},
    };
    for (const auto& cell : cells) {
        RGB c = hex(cell.color);
        cairo_pattern_t* rain = cairo_pattern_create_radial(cell.x, cell.y, 0, cell.x, cell.y, cell.r);
        cairo_pattern_add_color_stop_rgba(rain, 0, c.r, c.g, c.b, cell.alpha);
        cairo_pattern_add_color_stop_rgba(rain, 1, c.r, c.g, c.b, 0);
        cairo_set_source(cr, rain);
        cairo_paint(cr);
        cairo_pattern_destroy(rain);
    }
    // A translucent halo of radius 9 lies under a solid dot of radius 4.5. The dot's path is kept
    // so a white rim can be stroked around it.
    cairo_arc(cr, 168, 92, 9, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 0.3, 0.65, 1, 0.35);
    cairo_fill(cr);
    cairo_arc(cr, 168, 92, 4.5, 0, 2 * M_PI);
    setColor(cr, hex("#4da3ff"));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.5);
    setColor(cr, hex("#ffffff"));
    cairo_stroke(cr);
    text(cr, "LIVE \xC2\xB7 5 min", 8, 6, 10, Weight::Bold, hex("#ffffff"), 0.85);
    picture.save(file);
}

// The photo contest's entries: three autumn scenes.
void photo(const std::filesystem::path& file, int scene)
{
    Picture picture(140, 100);
    cairo_t* cr = picture.cr;
    // `scene` indexes this three-row table of sky colours, so only 0, 1 and 2 are valid values.
    // `main` passes exactly these.
    const char* skies[][2] = {{"#ffd194", "#f78d4a"}, {"#ff9a8b", "#6a3093"}, {"#a1c4fd", "#e8f0ff"}};
    cairo_rectangle(cr, 0, 0, 140, 100);
    fillVertical(cr, 0, 100, hex(skies[scene][0]), hex(skies[scene][1]));
    cairo_new_path(cr);
    // Each scene has its own seed (11, 12 or 13), so its tree spacing, crown sizes or reflections
    // are the same on every run.
    Random random {static_cast<std::uint32_t>(11 + scene)};
    if (scene == 0) {
        // A hill of autumn trees.
        cairo_move_to(cr, 0, 80);
        cairo_curve_to(cr, 40, 60, 90, 70, 140, 62);
        cairo_line_to(cr, 140, 100);
        cairo_line_to(cr, 0, 100);
        cairo_close_path(cr);
        setColor(cr, hex("#6b3e1f"));
        cairo_fill(cr);
        const char* leaves[] = {"#d35400", "#e67e22", "#c0392b", "#f1c40f"};
        for (int i = 0; i < 14; ++i) {
            // The trees are spaced 10 pixels apart, each shifted by up to 4 pixels. Their ground
            // line rises 1.1 pixels per tree to follow the hill. For example, tree 13 stands near
            // x = 136–140 on ground 63.7.
            double x = 6 + i * 10 + random.next() * 4, ground = 78 - i * 1.1;
            cairo_rectangle(cr, x - 1, ground - 10, 2, 12);
            setColor(cr, hex("#4a2a12"));
            cairo_fill(cr);
            // The crown has a radius between 7 and 11 and sits 16 pixels above the ground. Its
            // leaf colour cycles through the four colours by the tree's index.
            cairo_arc(cr, x, ground - 16, 7 + random.next() * 4, 0, 2 * M_PI);
            setColor(cr, hex(leaves[i % 4]));
            cairo_fill(cr);
        }
    } else if (scene == 1) {
        // Sunset over a lake.
        cairo_arc(cr, 70, 58, 16, 0, 2 * M_PI);
        setColor(cr, hex("#ffe29f"));
        cairo_fill(cr);
        // The lake begins at the sun's centre line, y = 58, and is drawn after the sun, so it
        // hides the lower half of the sun.
        cairo_rectangle(cr, 0, 58, 140, 42);
        fillVertical(cr, 58, 100, hex("#4b2c6f"), hex("#1d1238"));
        cairo_new_path(cr);
        for (int i = 0; i < 6; ++i) {
            // Six strips of reflected light step down by 5 pixels each. Their width shrinks from
            // 16 to 8.5 and their opacity from 0.7 to 0.2.
            cairo_rectangle(cr, 56 + random.next() * 6, 62 + i * 5, 16 - i * 1.5, 1.6);
            setColor(cr, hex("#ffd27f"), 0.7 - i * 0.1);
            cairo_fill(cr);
        }
        // The two hills are separate subpaths, each started with move_to. The fill closes each
        // subpath on its own.
        cairo_move_to(cr, 0, 58);
        cairo_line_to(cr, 20, 46);
        cairo_line_to(cr, 34, 58);
        cairo_move_to(cr, 100, 58);
        cairo_line_to(cr, 122, 42);
        cairo_line_to(cr, 140, 54);
        cairo_line_to(cr, 140, 58);
        setColor(cr, hex("#2b1846"));
        cairo_fill(cr);
    } else {
        // A mountain with the first snow.
        cairo_move_to(cr, 0, 84);
        cairo_line_to(cr, 52, 22);
        cairo_line_to(cr, 74, 46);
        cairo_line_to(cr, 92, 30);
        cairo_line_to(cr, 140, 80);
        cairo_line_to(cr, 140, 100);
        cairo_line_to(cr, 0, 100);
        cairo_close_path(cr);
        // The rock's gradient starts at the summit (y = 22) and runs to the bottom edge.
        fillVertical(cr, 22, 100, hex("#5d6d7e"), hex("#2c3e50"));
        cairo_new_path(cr);
        // The snow cap is a small polygon that starts at the summit point, so it lines up with the
        // peak.
        cairo_move_to(cr, 52, 22);
        cairo_line_to(cr, 64, 36);
        cairo_line_to(cr, 56, 34);
        cairo_line_to(cr, 48, 40);
        cairo_line_to(cr, 42, 34);
        cairo_close_path(cr);
        setColor(cr, hex("#ffffff"));
        cairo_fill(cr);
        // This band of autumn ground covers the bottom 14 pixels in front of the mountain's foot.
        cairo_rectangle(cr, 0, 86, 140, 14);
        setColor(cr, hex("#c0651b"));
        cairo_fill(cr);
    }
    picture.save(file);
}

void gameScene(const std::filesystem::path& file)
{
    Picture picture(300, 150);
    cairo_t* cr = picture.cr;
    starfield(cr, 300, 150, 21);
    // The planet's circle extends past the right and bottom edges (250 + 60 > 300, 120 + 60 >
    // 150), so only its upper-left part shows. The radial gradient starts from a small circle
    // offset up and left, which makes that side look lit.
    cairo_arc(cr, 250, 120, 60, 0, 2 * M_PI);
    cairo_pattern_t* planet = cairo_pattern_create_radial(230, 95, 5, 250, 120, 60);
    cairo_pattern_add_color_stop_rgb(planet, 0, 1, 0.75, 0.45);
    cairo_pattern_add_color_stop_rgb(planet, 1, 0.55, 0.15, 0.3);
    cairo_set_source(cr, planet);
    cairo_fill(cr);
    cairo_pattern_destroy(planet);
    // The title is drawn after the rocket, so it stays readable where the two overlap.
    drawMotif(cr, motifs::rocket, 40, 30, 110, 0);
    gradientTitle(cr, "GALAXY RAIDERS", 16, 8, 24);
    picture.save(file);
}

} // namespace

int main(int argc, char** argv)
{
    // Exactly one argument is required, the content folder. All output paths are built from it.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <content folder>\n", argv[0]);
        return 2;
    }
    std::filesystem::path content = argv[1];
    auto iphone = content / "static" / "iphone";

    browserIcon(iphone / "browser" / "back.png", backArrow, true);
    browserIcon(iphone / "browser" / "back_disable.png", backArrow, false);
    browserIcon(iphone / "browser" / "forward.png", forwardArrow, true);
    browserIcon(iphone / "browser" / "forward_disable.png", forwardArrow, false);

    actionIcon(iphone / "img" / "url.png", motifs::globe);
    actionIcon(iphone / "img" / "map.png", motifs::mapPin);
    actionIcon(iphone / "img" / "call.png", motifs::handset);
    actionIcon(iphone / "img" / "contact.png", motifs::personAdd);
    actionIcon(iphone / "img" / "canvas.png", motifs::sparkleFrame);
    actionIcon(iphone / "img" / "app.png", motifs::download);

    adPicture(iphone / "ads" / "coffee.png", motifs::coffeeCup, "#c98a4b", "#5e3015");
    adPicture(iphone / "ads" / "weather.png", motifs::stormCloud, "#4f7fc9", "#1b2f5e");
    adPicture(iphone / "ads" / "pizza.png", motifs::pizzaSlice, "#2f9e57", "#14532d");
    adPicture(iphone / "ads" / "dental.png", motifs::tooth, "#22c3a6", "#0b6e5c");
    adPicture(iphone / "ads" / "puzzle.png", motifs::puzzlePieces, "#9b59b6", "#4a235a");
    adPicture(iphone / "ads" / "shoes.png", motifs::runningShoe, "#ffb347", "#e0641a");
    adPicture(iphone / "ads" / "camera.png", motifs::camera, "#f0a04b", "#9c4a12");
    adPicture(iphone / "ads" / "taxi.png", motifs::taxi, "#34495e", "#111a24");
    adPicture(iphone / "ads" / "plumber.png", motifs::wrenchAndDrop, "#2d8cf0", "#0a3d7a");

    bankBanner(iphone / "banners" / "bank.png");
    gameBanner(iphone / "banners" / "game.png");

    contactPicture(iphone / "contacts" / "dental.png", motifs::tooth, "#22c3a6", "#0b6e5c");

    auto pages = content / "landing" / "img";
    heroPicture(pages / "coffee.png", motifs::coffeeCup, "#c98a4b", "#5e3015", 1);
    heroPicture(pages / "dental.png", motifs::tooth, "#22c3a6", "#0b6e5c", 2);
    heroPicture(pages / "puzzle.png", motifs::puzzlePieces, "#9b59b6", "#4a235a", 3);
    heroPicture(pages / "shoes.png", motifs::runningShoe, "#ffb347", "#e0641a", 4);
    heroPicture(pages / "plumber.png", motifs::wrenchAndDrop, "#2d8cf0", "#0a3d7a", 5);
    heroPicture(pages / "bank.png", motifs::bankBuilding, "#2348a8", "#0b1f5c", 6);

    auto canvas = content / "canvas" / "img";
    radarPicture(canvas / "radar.png");
    // The scene numbers 0 to 2 are saved as photo1 to photo3.
    for (int scene = 0; scene < 3; ++scene)
        photo(canvas / ("photo" + std::to_string(scene + 1) + ".png"), scene);
    gameScene(canvas / "game.png");
    return 0;
}
