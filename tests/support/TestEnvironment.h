#pragma once

#include "platform/foundation/ManualClock.h"

#include <filesystem>
#include <memory>

namespace testing_support {

// Every test process starts in a world of its own: a fresh temporary folder holds the documents
// directory, the settings, the address book and the XDG folders, and the run loop runs on a manual
// clock. The test main sets this up before the first test and removes the folder at exit.
std::filesystem::path temporaryRoot();
foundation::ManualClock& manualClock();

// A new empty folder under the temporary root.
std::filesystem::path makeTemporaryDirectory(const char* prefix = "dir");

} // namespace testing_support
