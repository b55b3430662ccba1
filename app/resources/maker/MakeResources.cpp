// Draws the application's pictures with cairo and synthesises its eight pad sounds:
//   Default.png       the 480 × 320 background of the landscape screen
//   SoundNormal.png   a 95 × 138 pad at rest
//   SoundPressed.png  the glow laid over a pad (at half opacity) while it is held
//   Sound1.wav … Sound8.wav  struck-bar tones of a C major pentatonic scale, low to high
// Usage: make_resources OUTPUT_FOLDER

#include "platform/audio/SoundData.h"
#include "platform/foundation/Files.h"
#include "platform/graphics/Image.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr double pi = std::numbers::pi;

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
    cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

bool savePNG(cairo_surface_t* surface, const std::filesystem::path& path)
{
    cairo_surface_flush(surface);
    auto image = graphics::Image::fromSurface(surface);
    return foundation::files::writeAtomically(path, image->encodePNG());
}

bool makeBackground(const std::filesystem::path& path)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 480, 320);
    cairo_t* cr = cairo_create(surface);

    // A deep blue-violet stage, lighter in the middle.
    cairo_pattern_t* base = cairo_pattern_create_radial(265, 160, 20, 265, 160, 330);
    cairo_pattern_add_color_stop_rgb(base, 0, 0.16, 0.15, 0.30);
    cairo_pattern_add_color_stop_rgb(base, 1, 0.03, 0.03, 0.08);
    cairo_set_source(cr, base);
    cairo_paint(cr);
    cairo_pattern_destroy(base);

    // Fine diagonal brushed lines.
    cairo_set_line_width(cr, 1);
    for (int i = -320; i < 480; i += 6) {
        cairo_move_to(cr, i, 0);
        cairo_line_to(cr, i + 320, 320);
    }
    cairo_set_source_rgba(cr, 1, 1, 1, 0.025);
    cairo_stroke(cr);

    // A speaker grille on the left, where the hand rests.
    for (int row = 0; row < 14; ++row) {
        for (int column = 0; column < 3; ++column) {
            double x = 16 + column * 12 + (row % 2) * 6;
            double y = 62 + row * 14;
            cairo_arc(cr, x, y, 3, 0, 2 * pi);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
            cairo_fill(cr);
            cairo_arc(cr, x, y + 0.8, 3, 0, pi);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.08);
            cairo_set_line_width(cr, 0.8);
            cairo_stroke(cr);
        }
    }

    // A recessed tray around the two rows of pads.
    roundedRect(cr, 56.5, 8.5, 418, 305, 14);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.10);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);

    cairo_destroy(cr);
    bool ok = savePNG(surface, path);
    cairo_surface_destroy(surface);
    return ok;
}

// A pad: rounded, with a soft top light and a bevel. `pressed` makes the glowing overlay instead.
bool makePad(const std::filesystem::path& path, bool pressed)
{
    const int width = 95, height = 138;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    const double inset = 2, radius = 12;
    const double w = width - 2 * inset, h = height - 2 * inset;

    cairo_pattern_t* body = cairo_pattern_create_linear(0, inset, 0, inset + h);
    if (pressed) {
        cairo_pattern_add_color_stop_rgb(body, 0, 1.00, 0.86, 0.35);
        cairo_pattern_add_color_stop_rgb(body, 0.5, 1.00, 0.60, 0.10);
        cairo_pattern_add_color_stop_rgb(body, 1, 0.95, 0.35, 0.05);
    } else {
        cairo_pattern_add_color_stop_rgb(body, 0, 0.36, 0.37, 0.42);
        cairo_pattern_add_color_stop_rgb(body, 1, 0.15, 0.15, 0.19);
    }
    roundedRect(cr, inset, inset, w, h, radius);
    cairo_set_source(cr, body);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(body);
    cairo_set_line_width(cr, 2);
    if (pressed)
        cairo_set_source_rgba(cr, 1, 0.95, 0.7, 1);
    else
        cairo_set_source_rgba(cr, 0.05, 0.05, 0.07, 1);
    cairo_stroke(cr);

    // The bevel: a light upper-left edge.
    roundedRect(cr, inset + 1.5, inset + 1.5, w - 3, h - 3, radius - 1.5);
    cairo_pattern_t* bevel = cairo_pattern_create_linear(0, 0, width, height);
    cairo_pattern_add_color_stop_rgba(bevel, 0, 1, 1, 1, pressed ? 0.8 : 0.35);
    cairo_pattern_add_color_stop_rgba(bevel, 0.6, 1, 1, 1, 0);
    cairo_set_source(cr, bevel);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_pattern_destroy(bevel);

    // The rubber striking surface, a little recessed.
    const double padX = 14, padY = 16, padW = width - 28, padH = height - 32;
    roundedRect(cr, padX, padY, padW, padH, 9);
    cairo_pattern_t* face
        = cairo_pattern_create_radial(width / 2.0, height * 0.42, 4, width / 2.0, height * 0.5, 70);
    if (pressed) {
        cairo_pattern_add_color_stop_rgb(face, 0, 1.0, 1.0, 0.85);
        cairo_pattern_add_color_stop_rgb(face, 1, 1.0, 0.72, 0.20);
    } else {
        cairo_pattern_add_color_stop_rgb(face, 0, 0.27, 0.28, 0.33);
        cairo_pattern_add_color_stop_rgb(face, 1, 0.11, 0.11, 0.14);
    }
    cairo_set_source(cr, face);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(face);
    cairo_set_source_rgba(cr, 0, 0, 0, pressed ? 0.25 : 0.6);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);

    // A gloss across the top third.
    roundedRect(cr, inset + 3, inset + 3, w - 6, h * 0.33, radius - 3);
    cairo_pattern_t* gloss = cairo_pattern_create_linear(0, inset, 0, inset + h * 0.36);
    cairo_pattern_add_color_stop_rgba(gloss, 0, 1, 1, 1, pressed ? 0.45 : 0.18);
    cairo_pattern_add_color_stop_rgba(gloss, 1, 1, 1, 1, 0);
    cairo_set_source(cr, gloss);
    cairo_fill(cr);
    cairo_pattern_destroy(gloss);

    cairo_destroy(cr);
    bool ok = savePNG(surface, path);
    cairo_surface_destroy(surface);
    return ok;
}

// A struck wooden bar: the fundamental with its tuned overtones (4 and 10 times higher), each fading
// at its own rate, a soft mallet click at the start. Mono, 22,050 frames a second, 1.2 seconds.
bool makeTone(const std::filesystem::path& path, double frequency, unsigned seed)
{
    const int rate = 22050;
    const int frames = rate * 12 / 10;
    std::mt19937 noise(seed);
    std::uniform_real_distribution<double> uniform(-1, 1);
    std::vector<std::int16_t> samples(frames);
    for (int i = 0; i < frames; ++i) {
        double t = double(i) / rate;
        double attack = std::min(1.0, t / 0.002);
        double fundamental = std::sin(2 * pi * frequency * t) * std::exp(-t / 0.38);
        double second = 0.35 * std::sin(2 * pi * frequency * 4 * t) * std::exp(-t / 0.09);
        double third = frequency * 10 < rate / 2.5
            ? 0.12 * std::sin(2 * pi * frequency * 10 * t) * std::exp(-t / 0.03)
            : 0;
        double click = 0.25 * uniform(noise) * std::exp(-t / 0.004);
        double fadeOut = std::min(1.0, (1.2 - t) / 0.05);
        double value = attack * fadeOut * (fundamental + second + third + click);
        samples[std::size_t(i)] = std::int16_t(std::lround(std::clamp(value * 0.55, -1.0, 1.0) * 32767));
    }
    return audio::writeWAV(path, samples, 1, rate);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make_resources OUTPUT_FOLDER\n", stderr);
        return 2;
    }
    std::filesystem::path folder = argv[1];
    // C major pentatonic from middle C: C D E G A c d e.
    const double scale[] = {261.63, 293.66, 329.63, 392.00, 440.00, 523.25, 587.33, 659.26};
    bool ok = makeBackground(folder / "Default.png") && makePad(folder / "SoundNormal.png", false)
        && makePad(folder / "SoundPressed.png", true);
    for (int pad = 0; pad < 8 && ok; ++pad)
        ok = makeTone(folder / ("Sound" + std::to_string(pad + 1) + ".wav"), scale[pad], unsigned(pad + 1));
    if (!ok) {
        std::fprintf(stderr, "make_resources: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
