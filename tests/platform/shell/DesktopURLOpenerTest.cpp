/*
 * Checks DesktopURLOpener::open against a scheme handler registered through a desktop entry and
 * mimeapps.list in the test's XDG folders, and against a scheme nothing handles. The handler is a
 * shell script that writes its argument count and arguments to a file, so the test sees exactly
 * what the opener passed on.
 */
#include "platform/shell/DesktopURLOpener.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"

#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Registers, in this test's own XDG folders, a handler for "x-tambrel-test:" URLs that writes the
// number of its arguments and each argument on a line of `output`.
void registerRecordingHandler(const fs::path& output)
{
    // Relies on the test environment setting XDG_DATA_HOME and XDG_CONFIG_HOME to folders of this
    // test.
    fs::path data = std::getenv("XDG_DATA_HOME");
    fs::path config = std::getenv("XDG_CONFIG_HOME");
    fs::path script = testing_support::temporaryRoot() / "record-arguments";
    // The script writes a .part file and renames it, so the test, which polls for the output to
    // exist, never reads it half-written.
    std::string body = "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + output.string() + ".part'\nmv '"
        + output.string() + ".part' '" + output.string() + "'\n";
    ASSERT_TRUE(foundation::files::writeAtomically(script, foundation::dataFromString(body)));
    // owner_all makes the script executable, as the Exec line needs.
    fs::permissions(script, fs::perms::owner_all);
    fs::create_directories(data / "applications");
    ASSERT_TRUE(foundation::files::writeAtomically(data / "applications" / "tambrel-test-opener.desktop",
        foundation::dataFromString("[Desktop Entry]\nType=Application\nName=Test opener\nExec="
            + script.string() + " %u\nMimeType=x-scheme-handler/x-tambrel-test;\nNoDisplay=true\n")));
    ASSERT_TRUE(foundation::files::writeAtomically(config / "mimeapps.list",
        foundation::dataFromString(
            "[Default Applications]\nx-scheme-handler/x-tambrel-test=tambrel-test-opener.desktop\n")));
}

TEST(DesktopURLOpener, TheSchemesHandlerGetsTheURLAsOneArgument)
{
    fs::path output = testing_support::temporaryRoot() / "arguments.txt";
    registerRecordingHandler(output);
    // Characters a shell would act on arrive untouched.
    auto url = foundation::URL::fromString("x-tambrel-test://host/a;b?q=$(touch%20x)&n='1'&m=*");
    ASSERT_TRUE(url);

    foundation::LogCapture log;
    // open returns before the handler has run, so the test polls for the file for up to 20.
    EXPECT_TRUE(shell::DesktopURLOpener::open(*url));
    ASSERT_TRUE(testing_support::waitUntil([&] { return fs::exists(output); }, 20));
    auto written = foundation::files::read(output);
    ASSERT_TRUE(written);
    // Exactly one argument, the URL's absoluteString: no shell split it at ; or & or expanded $( )
    // or *.
    EXPECT_EQ(foundation::stringView(*written), "1\n" + url->absoluteString() + "\n");
    // A successful open logs nothing.
    EXPECT_TRUE(log.lines().empty());
}

TEST(DesktopURLOpener, WithoutAHandlerItSaysSoAndOpensNothing)
{
    auto url = foundation::URL::fromString("x-tambrel-nobody:call?n=1");
    ASSERT_TRUE(url);
    foundation::LogCapture log;
    EXPECT_FALSE(shell::DesktopURLOpener::open(*url));
    // The message names the scheme with its colon and then the whole URL.
    EXPECT_EQ(log.lines(),
        (std::vector<std::string> {
            "shell: no application opens \"x-tambrel-nobody:\" URLs; x-tambrel-nobody:call?n=1 "
            "is not opened"}));
}

} // namespace
