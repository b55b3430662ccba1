#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/ui/Application.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// How the application is shown in a desktop window. The executable brings the window (the desktop
// shell), so that this library and its tests do not depend on it.
struct WindowRequest {
    // Window pixels per point of the device.
    double scale = 2;
    // Keys that touch the screen (as the user sees it) where they say while they are held: the digits
    // 1 to 8 touch the pads' centres.
    std::vector<std::pair<char32_t, graphics::Point>> keyTouches;
};
using WindowRunner
    = std::function<int(const WindowRequest& request, std::shared_ptr<ui::ApplicationDelegate> delegate)>;

// Runs the application: parses the command line, creates the delegate with `makeDelegate`, launches
// and drives it. Returns the process's exit status.
//
//   tambrel [--scale N]
//       in a desktop window (`runWindow`), the device shown at N window pixels per point (default 2).
//   tambrel --headless --script FILE [--audio-out WAV]
//       without a window, on a manual clock: runs the script's commands (see ui::HeadlessScript) and
//       writes everything the sound layer mixed to WAV. Network transfers get real time to end before
//       the clock moves on, so `wait 2` is enough for the first ad and `wait 60` brings a fresh one
//       at once. Web views play scripted pages; the ad network's canvas container is described.
int applicationMain(int argc, char** argv,
    const std::function<std::shared_ptr<ui::ApplicationDelegate>()>& makeDelegate,
    const WindowRunner& runWindow);
