/*
 * Runs applicationMain as the command line would. In headless mode a script file drives the run,
 * and the test checks the screenshots, the mixed WAV it writes and the requests the local ad
 * network recorded. It also checks option parsing: windowed runs only record the window request
 * they would open, and bad command lines or scripts end with exit code 2. A Goertzel filter finds
 * which pad's pitch dominates each stretch of the captured audio.
 */
#include "app/ApplicationMain.h"
#include "app/MainViewController.h"
#include "app/TambrelAppDelegate.h"
#include "platform/audio/SoundData.h"
#include "platform/foundation/Files.h"
#include "platform/graphics/Image.h"

#include "tests/support/LocalAdNetwork.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

namespace {

// Strength of `frequency` in a stretch of the left channel (Goertzel).
double strength(
    const std::vector<std::int16_t>& stereo, std::size_t firstFrame, std::size_t frames, double frequency)
{
    // Goertzel recurrence coefficient 2·cos(2πf/SampleRate) for the single frequency being
    // measured.
    double coefficient = 2 * std::cos(2 * std::numbers::pi * frequency / audio::SampleRate);
    double previous = 0, beforePrevious = 0;
    // Reads only even indices, the left channel of interleaved stereo, and stops early if the
    // samples run out.
    for (std::size_t i = firstFrame; i < firstFrame + frames && i * 2 < stereo.size(); ++i) {
        double current = stereo[i * 2] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    // Magnitude of the frequency bin from the last two filter states.
    return std::sqrt(
        previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious);
}

// Runs the application's main with `arguments`; a window it asks for is only recorded in `window`.
int run(std::vector<std::string> arguments, std::optional<WindowRequest>* window = nullptr)
{
    std::vector<char*> argv;
    // Static so its buffer can hand out a non-const char* for argv.
    static std::string program = "tambrel";
    argv.push_back(program.data());
    // argv points into the by-value arguments, which live until applicationMain returns.
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    return applicationMain(
        int(argv.size()), argv.data(), [] { return std::make_shared<TambrelAppDelegate>(); },
        [&](const WindowRequest& request, std::shared_ptr<ui::ApplicationDelegate> delegate) {
            // Confirms the window receives the delegate made by the factory passed above.
            EXPECT_TRUE(dynamic_cast<TambrelAppDelegate*>(delegate.get()));
            if (window)
                *window = request;
            // This value becomes run's exit code when a window is requested.
            return 0;
        });
}

TEST(HeadlessRun, EachPadIsSeenAndHeard)
{
    testing_support::LocalAdNetwork network;
    setenv("TAMBREL_RESOURCES_DIR", TAMBREL_SOURCE_RESOURCES, 1);
    auto folder = testing_support::makeTemporaryDirectory();
    // Each pad gets press, screenshot, release and a 1.5 s wait. Eight pads make 12 s of audio,
    // which the frame count below checks.
    std::string script = "screenshot " + (folder / "idle.png").string() + "\n";
    for (int pad = 1; pad <= 8; ++pad) {
        graphics::Point centre = MainViewController::Pads[std::size_t(pad - 1)].frame.center();
        script += "down " + std::to_string(centre.x) + " " + std::to_string(centre.y) + "\n";
        script += "screenshot " + (folder / ("pad" + std::to_string(pad) + ".png")).string() + "\n";
        script += "up\nwait 1.5\n";
    }
    ASSERT_TRUE(
        foundation::files::writeAtomically(folder / "script.txt", foundation::dataFromString(script)));

    ASSERT_EQ(run({"--headless", "--script", (folder / "script.txt").string(), "--audio-out",
                  (folder / "pads.wav").string()}),
        0);

    auto idle = graphics::Image::fromFile(folder / "idle.png");
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->size(), (graphics::Size {480, 320}));
    for (int pad = 1; pad <= 8; ++pad)
        EXPECT_TRUE(graphics::Image::fromFile(folder / ("pad" + std::to_string(pad) + ".png"))) << pad;

    auto mix = audio::SoundData::loadWAV(folder / "pads.wav");
    ASSERT_TRUE(mix);
    // 8 pads × 1.5 s = 12 s of frames.
    EXPECT_EQ(mix->frameCount(), std::size_t(audio::SampleRate) * 12);
    std::vector<std::int16_t> samples(mix->samples().begin(), mix->samples().end());
    // One frequency per pad, in pad order.
    const double scale[] = {261.63, 293.66, 329.63, 392.00, 440.00, 523.25, 587.33, 659.26};
    for (int pad = 1; pad <= 8; ++pad) {
        SCOPED_TRACE(pad);
        // Pad p starts at (p − 1) × 1.5 s, so pad 3 starts 3 s in.
        std::size_t start = std::size_t((pad - 1) * 1.5 * audio::SampleRate);
        int strongest = 0;
        for (int candidate = 1; candidate <= 8; ++candidate) {
            // Compares each candidate's strength over the half second after the press. Candidate 1
            // compared with itself is never greater, so index 0 stays unless another pitch beats
            // it.
            if (strength(samples, start, audio::SampleRate / 2, scale[candidate - 1])
                > strength(samples, start, audio::SampleRate / 2, scale[strongest]))
                strongest = candidate - 1;
        }
        EXPECT_EQ(strongest + 1, pad);
    }
}

// `wait` is time for the network too: two seconds bring the first ad, a touch on the banner clicks
// it, and sixty seconds bring a fresh ad, all without waiting in real time.
TEST(HeadlessRun, TheScriptSeesTheFirstAdAndClicksIt)
{
    testing_support::LocalAdNetwork network;
    setenv("TAMBREL_RESOURCES_DIR", TAMBREL_SOURCE_RESOURCES, 1);
    auto folder = testing_support::makeTemporaryDirectory();
    std::string script = "screenshot " + (folder / "idle.png").string() + "\n" + "wait 2\n" + "screenshot "
        + (folder / "ad.png").string() + "\n" + "touch 24 160\n" + "wait 2\n" + "wait 60\n";
    ASSERT_TRUE(
        foundation::files::writeAtomically(folder / "script.txt", foundation::dataFromString(script)));
    ASSERT_EQ(run({"--headless", "--script", (folder / "script.txt").string()}), 0);

    auto idle = graphics::Image::fromFile(folder / "idle.png");
    auto ad = graphics::Image::fromFile(folder / "ad.png");
    ASSERT_TRUE(idle && ad);
    // The banner lies along the left edge of the landscape screen.
    EXPECT_NE(testing_support::pixelAt(*ad, 24, 160), testing_support::pixelAt(*idle, 24, 160));
    EXPECT_EQ(testing_support::pixelAt(*ad, 200, 160), testing_support::pixelAt(*idle, 200, 160));

    auto adRequests = network.requestsTo("/ad_source.php");
    // One request at launch and one after the 60-second wait.
    ASSERT_EQ(adRequests.size(), 2u);
    EXPECT_EQ(adRequests[0].parameter("s"), "c3d9e07b51a4f62");
    EXPECT_EQ(network.countRequestsTo("/static/iphone/browser/"), 4u);
    EXPECT_GE(network.countRequestsTo("/static/iphone/"), 5u);
    EXPECT_EQ(network.countRequestsTo("/click/coffee"), 1u);
}

TEST(HeadlessRun, WithoutHeadlessTheWindowShowsTheDeviceAtTheScaleAndTheDigitsPressThePads)
{
    std::optional<WindowRequest> window;
    // With no arguments a window is requested at scale 2, and the digit keys map to the pad
    // centres.
    EXPECT_EQ(run({}, &window), 0);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->scale, 2);
    ASSERT_EQ(window->keyTouches.size(), 8u);
    EXPECT_EQ(window->keyTouches[0], std::make_pair(U'1', graphics::Point {110.5, 84}));
    EXPECT_EQ(window->keyTouches[5], std::make_pair(U'6', graphics::Point {213.5, 237}));

    window.reset();
    EXPECT_EQ(run({"--scale", "1.5"}, &window), 0);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->scale, 1.5);

    // Values out of range or not plain numbers are refused with 2 and no window.
    for (const char* bad : {"0", "0.4", "-2", "8.5", "two", "2x", ""}) {
        SCOPED_TRACE(bad);
        window.reset();
        EXPECT_EQ(run({"--scale", bad}, &window), 2);
        EXPECT_FALSE(window);
    }
    EXPECT_EQ(run({"--scale"}, &window), 2);
    // --scale together with --headless is refused.
    EXPECT_EQ(run({"--headless", "--script", "x.txt", "--scale", "2"}, &window), 2);
    EXPECT_FALSE(window);
}

TEST(HeadlessRun, RefusesBadCommandLinesAndScripts)
{
    // Headless without a script, a script option without a path, and an unknown option all exit
    // with 2. So do a script with an unknown command and a missing script file.
    EXPECT_EQ(run({"--headless"}), 2);
    EXPECT_EQ(run({"--script"}), 2);
    EXPECT_EQ(run({"--bogus"}), 2);
    auto folder = testing_support::makeTemporaryDirectory();
    ASSERT_TRUE(
        foundation::files::writeAtomically(folder / "bad.txt", foundation::dataFromString("fly 1 2\n")));
    EXPECT_EQ(run({"--headless", "--script", (folder / "bad.txt").string()}), 2);
    EXPECT_EQ(run({"--headless", "--script", (folder / "missing.txt").string()}), 2);
}

} // namespace
