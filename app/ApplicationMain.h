#pragma once

#include "platform/ui/Application.h"

#include <functional>
#include <memory>

// Runs the application: parses the command line, creates the delegate with `makeDelegate`, launches
// and drives it. Returns the process's exit status.
//
//   tambrel --headless --script FILE [--audio-out WAV]
//       without a window, on a manual clock: runs the script's commands (see ui::HeadlessScript) and
//       writes everything the sound layer mixed to WAV.
int applicationMain(
    int argc, char** argv, const std::function<std::shared_ptr<ui::ApplicationDelegate>()>& makeDelegate);
