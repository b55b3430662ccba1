/*
 * Drives the launched application through AppFixture with simulated fingers and the manual clock.
 * It checks the pad screen's view tree, the pressed overlays, the sound mix captured from
 * SystemSounds, orientation and memory-warning handling, and the composited pixels. Helpers give
 * pad centres, the raw samples of a bundled pad sound, and expected blends of premultiplied ARGB
 * pixels.
 */
#include "tests/app/AppFixture.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/ImageNamed.h"

#include <cairo.h>

using graphics::Point;
using graphics::Rect;

namespace {

using SoundPadScreen = AppFixture;

Point centerOf(int pad)
{
    // Pads is zero-based while pads are numbered 1 to 8.
    return MainViewController::Pads[std::size_t(pad - 1)].frame.center();
}

std::vector<std::int16_t> soundSamples(int pad)
{
    // Yields an empty vector when the resource is missing or does not load.
    auto path = foundation::Bundle::pathForResource("Sound" + std::to_string(pad), "wav");
    auto sound = path ? audio::SoundData::loadWAV(*path) : nullptr;
    return sound ? std::vector<std::int16_t>(sound->samples().begin(), sound->samples().end())
                 : std::vector<std::int16_t> {};
}

TEST_F(SoundPadScreen, LaunchShowsTheScreenInAKeyVisibleWindow)
{
    ui::Window* window = delegate->window().get();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_FALSE(window->isHidden());
    // The window stays portrait, 320×480, while the main view is landscape, 480×320.
    EXPECT_EQ(window->frame(), (Rect {0, 0, 320, 480}));
    ui::NavigationController* navigation = delegate->navigationController();
    ASSERT_EQ(window->subviews().size(), 1u);
    EXPECT_EQ(window->subviews()[0], navigation->view());
    EXPECT_EQ(navigation->navigationBar().barStyle(), ui::BarStyle::Black);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_EQ(navigation->topViewController(), &screen());
    EXPECT_EQ(window->interfaceOrientation(), ui::InterfaceOrientation::LandscapeLeft);

    ui::View& mainView = *screen().mainView();
    EXPECT_EQ(screen().view().get(), &mainView);
    EXPECT_EQ(mainView.frame(), (Rect {0, 0, 480, 320}));
    EXPECT_EQ(mainView.backgroundColor(), graphics::Color::black());
    // One background and the eight buttons, with pad p's button at index p.
    ASSERT_EQ(mainView.subviews().size(), 9u);
    auto* background = dynamic_cast<ui::ImageView*>(mainView.subviews()[0].get());
    ASSERT_TRUE(background);
    EXPECT_EQ(background->frame(), (Rect {0, 0, 480, 320}));
    EXPECT_EQ(background->image(), ui::imageNamed("Default.png"));
    for (int pad = 1; pad <= 8; ++pad) {
        SCOPED_TRACE(pad);
        ui::ImageView* button = screen().soundButton(pad);
        EXPECT_EQ(mainView.subviews()[std::size_t(pad)].get(), button);
        EXPECT_EQ(button->frame(), MainViewController::Pads[std::size_t(pad - 1)].frame);
        EXPECT_EQ(button->image(), ui::imageNamed("SoundNormal.png"));
        EXPECT_TRUE(button->isUserInteractionEnabled());
        EXPECT_NE(screen().sound(pad)->soundID(), 0u);
        EXPECT_EQ(screen().soundPressed(pad), nullptr);
    }
}

TEST_F(SoundPadScreen, TouchOnPadSixShowsThePressedPictureAndPlaysSoundSix)
{
    // (213, 237) lies inside pad 6's frame, which spans x 166–261 and y 168–306.
    app().fingerDown(1, {213, 237});
    ui::ImageView* overlay = screen().soundPressed(6);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->frame(), (Rect {166, 168, 95, 138}));
    EXPECT_EQ(overlay->alpha(), 0.5);
    EXPECT_EQ(overlay->image(), ui::imageNamed("SoundPressed.png"));
    EXPECT_FALSE(overlay->isUserInteractionEnabled());
    EXPECT_EQ(screen().mainView()->subviews().back().get(), overlay);
    for (int pad = 1; pad <= 8; ++pad)
        EXPECT_EQ(screen().soundPressed(pad) != nullptr, pad == 6) << pad;

    // Half a second on the manual clock must produce exactly half a second of interleaved stereo,
    // equal to the start of sound 6.
    foundation::RunLoop::main().advanceBy(0.5);
    auto sound6 = soundSamples(6);
    auto& mix = audio::SystemSounds::shared().capturedSamples();
    ASSERT_EQ(mix.size(), std::size_t(audio::SampleRate / 2 * audio::Channels));
    EXPECT_TRUE(std::equal(mix.begin(), mix.end(), sound6.begin()));

    app().fingerUp(1, {213, 237});
    EXPECT_EQ(overlay->superview(), nullptr);
    EXPECT_EQ(screen().soundPressed(6), overlay); // the slot keeps its reference
}

TEST_F(SoundPadScreen, TouchesBetweenPadsOrOnTheBackgroundDoNothing)
{
    // Points between or around pads. (62.9, 15) is just left of pad 1's edge at x 63, which the
    // last tap checks.
    for (Point point : {Point {160, 50}, Point {20, 20}, Point {213, 160}, Point {470, 310}, Point {62.9, 15},
             Point {158, 100}}) {
        SCOPED_TRACE(point.x);
        tap(point);
    }
    for (int pad = 1; pad <= 8; ++pad)
        EXPECT_EQ(screen().soundPressed(pad), nullptr);
    EXPECT_EQ(screen().mainView()->subviews().size(), 9u);
    // No sound started for any of these touches.
    EXPECT_EQ(audio::SystemSounds::shared().mixer().startCount(), 0u);

    tap({63, 15}); // the top left corner belongs to pad 1
    EXPECT_NE(screen().soundPressed(1), nullptr);
}

TEST_F(SoundPadScreen, LiftingOneOfTwoFingersClearsBothOverlays)
{
    app().fingerDown(1, centerOf(1));
    app().fingerDown(2, centerOf(2));
    ui::ImageView* first = screen().soundPressed(1);
    ui::ImageView* second = screen().soundPressed(2);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->superview() && second->superview());
    // Lifting finger 2 removes both overlays although finger 1 stays down. Each finger-down
    // started one sound, hence 2.
    app().fingerUp(2);
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(second->superview(), nullptr);
    EXPECT_TRUE(app().isFingerDown(1));
    app().fingerUp(1);
    EXPECT_EQ(audio::SystemSounds::shared().mixer().startCount(), 2u);
}

TEST_F(SoundPadScreen, TheSamePadAgainOverlapsItsEarlierSound)
{
    auto& loop = foundation::RunLoop::main();
    tap(centerOf(3));
    loop.advanceBy(0.25);
    // The second start is 0.25 s after the first, which is the offset below.
    tap(centerOf(3));
    loop.advanceBy(1.5);
    auto sound = soundSamples(3);
    ASSERT_FALSE(sound.empty());
    auto& mix = audio::SystemSounds::shared().capturedSamples();
    const std::size_t offset = std::size_t(audio::SampleRate / 4);
    std::size_t overlapping = 0;
    for (std::size_t frame = 0; frame * 2 < mix.size(); ++frame) {
        int expected = 0;
        if (frame * 2 < sound.size())
            expected += sound[frame * 2];
        // Each left sample should equal sound 3 at this frame plus sound 3 shifted by the offset.
        // For example, at frame offset + 10 it is sound[2(offset + 10)] + sound[20], clamped to 16
        // bits.
        if (frame >= offset && (frame - offset) * 2 < sound.size())
            expected += sound[(frame - offset) * 2];
        // Counts frames after the second start where the first sound is still non-zero.
        overlapping += frame >= offset && frame * 2 < sound.size() && sound[frame * 2] != 0;
        ASSERT_EQ(mix[frame * 2], std::clamp(expected, -32768, 32767)) << frame;
    }
    EXPECT_GT(overlapping, std::size_t(audio::SampleRate / 2)); // the first went on under the second
}

TEST_F(SoundPadScreen, OnlyLandscapeLeftAndMemoryWarningsKeepEverything)
{
    // Of orientation values 0 through 6, only 4 may autorotate.
    for (int value = 0; value <= 6; ++value)
        EXPECT_EQ(
            screen().shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation(value)), value == 4)
            << value;

    tap(centerOf(4));
    ui::ImageView* overlay = screen().soundPressed(4);
    ui::ImageView* button = screen().soundButton(4);
    audio::SystemSoundID sound = screen().sound(4)->soundID();
    auto view = screen().view();
    // The warning must not unload the view or replace the buttons, overlays or sounds, and the pad
    // must still play afterwards.
    app().simulateMemoryWarning();
    EXPECT_TRUE(screen().isViewLoaded());
    EXPECT_EQ(screen().view(), view);
    EXPECT_EQ(screen().soundPressed(4), overlay);
    EXPECT_EQ(screen().soundButton(4), button);
    EXPECT_EQ(screen().sound(4)->soundID(), sound);
    tap(centerOf(4));
    EXPECT_EQ(audio::SystemSounds::shared().mixer().startCount(), 2u);
}

// Pixel of a picture, as 0xAARRGGBB premultiplied.
std::uint32_t pixel(const graphics::Image& image, int x, int y)
{
    // Row start from the surface stride. Pixels are read as 32-bit words, so the image must be 4
    // bytes per pixel.
    auto* row
        = cairo_image_surface_get_data(image.surface()) + y * cairo_image_surface_get_stride(image.surface());
    return reinterpret_cast<const std::uint32_t*>(row)[x];
}

// `top` at `alpha` over the opaque `bottom`, channel by channel.
std::uint32_t over(std::uint32_t bottom, std::uint32_t top, double alpha)
{
    // The bottom is opaque, so the result is too.
    std::uint32_t result = 0xFF000000;
    // Top alpha 0x80 at alpha 0.5 gives topAlpha ≈ 0.251. With a premultiplied top red of 128 over
    // a bottom red of 200, the result is 128·0.5 + 200·0.749 ≈ 214.
    double topAlpha = (top >> 24) / 255.0 * alpha;
    for (int shift : {16, 8, 0}) {
        double b = (bottom >> shift) & 0xFF;
        double t = (top >> shift) & 0xFF; // premultiplied
        result |= std::uint32_t(std::lround(t * alpha + b * (1 - topAlpha))) << shift;
    }
    return result;
}

void expectClose(std::uint32_t actual, std::uint32_t expected)
{
    // Allows one step per channel for rounding differences.
    for (int shift : {24, 16, 8, 0})
        EXPECT_NEAR(int((actual >> shift) & 0xFF), int((expected >> shift) & 0xFF), 1)
            << std::hex << actual << " vs " << expected;
}

TEST_F(SoundPadScreen, PictureShowsThePressedPadOverItsNormalPicture)
{
    app().fingerDown(1, centerOf(6));
    auto shot = ui::Compositor::renderScreen(*delegate->window(), 1);
    ASSERT_EQ(shot->size(), (graphics::Size {480, 320}));
    auto normal = ui::imageNamed("SoundNormal.png");
    auto pressed = ui::imageNamed("SoundPressed.png");
    auto background = ui::imageNamed("Default.png");
    for (Point inside : {Point {47, 69}, Point {5, 5}, Point {90, 130}, Point {20, 100}}) {
        SCOPED_TRACE(inside.x);
        int x = int(inside.x), y = int(inside.y);
        // Pad 6 at (166, 168) is pressed; pad 5 at (63, 168) is not.
        std::uint32_t base = over(pixel(*background, 166 + x, 168 + y), pixel(*normal, x, y), 1);
        expectClose(pixel(*shot, 166 + x, 168 + y), over(base, pixel(*pressed, x, y), 0.5));
        std::uint32_t unpressed = over(pixel(*background, 63 + x, 168 + y), pixel(*normal, x, y), 1);
        expectClose(pixel(*shot, 63 + x, 168 + y), unpressed);
    }
    // Pressed is visibly warmer than at rest.
    std::uint32_t centre = pixel(*shot, 166 + 47, 168 + 69);
    std::uint32_t rest = pixel(*shot, 63 + 47, 168 + 69);
    // At the pad centre, the pressed pad's red channel exceeds the resting pad's by more than 60.
    EXPECT_GT(int((centre >> 16) & 0xFF), int((rest >> 16) & 0xFF) + 60);
    // (10, 300) lies outside every pad, so only the background shows there.
    expectClose(pixel(*shot, 10, 300), pixel(*background, 10, 300)); // background outside the pads
}

} // namespace
