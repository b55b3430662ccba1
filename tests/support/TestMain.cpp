/*
 * Sets up the test process: main makes a temporary root folder, points the XDG and application
 * folder variables at subfolders of it, gives the main run loop a manual clock, runs the tests and
 * removes the folder afterwards. The helpers hand tests that root, the clock and fresh folders
 * under it.
 */
#include "tests/support/TestEnvironment.h"

#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace testing_support {

namespace {
std::filesystem::path root;
std::shared_ptr<foundation::ManualClock> theClock;
} // namespace

std::filesystem::path temporaryRoot()
{
    return root;
}

foundation::ManualClock& manualClock()
{
    // Valid only once main has made the clock; earlier this dereferences null.
    return *theClock;
}

std::filesystem::path makeTemporaryDirectory(const char* prefix)
{
    // mkdtemp overwrites the trailing XXXXXX in place, so the buffer itself becomes the created
    // folder's path.
    std::string pattern = (root / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

} // namespace testing_support

int main(int argc, char** argv)
{
    using namespace testing_support;
    testing::InitGoogleTest(&argc, argv);

    std::string pattern = (std::filesystem::temp_directory_path() / "tambrel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return 2;
    root = pattern;
    auto set = [](const char* variable, const std::filesystem::path& path) {
        std::filesystem::create_directories(path);
        setenv(variable, path.c_str(), 1);
    };
    set("XDG_DATA_HOME", root / "data");
    set("XDG_CONFIG_HOME", root / "config");
    set("XDG_CACHE_HOME", root / "cache");
    set("TAMBREL_DOCUMENTS_DIR", root / "documents");
    set("TAMBREL_CONFIG_DIR", root / "settings");
    set("TAMBREL_ADDRESS_BOOK_DIR", root / "contacts");

    theClock = std::make_shared<foundation::ManualClock>();
    // Time on the main loop moves only when a test advances this clock.
    foundation::RunLoop::main().useClock(theClock);

    int result = RUN_ALL_TESTS();

    // Removal errors are ignored so the exit code stays the tests' result.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return result;
}
