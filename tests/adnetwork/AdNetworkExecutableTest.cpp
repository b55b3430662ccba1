/*
 * Runs the built adnetwork program as a child process and checks what a user sees of it. It prints
 * its base URL as the first line of standard output, then one JSON line per request. It exits with
 * 0 on SIGTERM, with 1 and the reason when the fixtures file is bad, and with 2 for bad --chaos
 * options. RunningProgram wraps a GSubprocess with both output pipes; readLine and waitForExit
 * each start an asynchronous GIO call and run the main run loop until its callback sets a flag or
 * 30 seconds pass.
 */
#include "tests/adnetwork/HttpFetch.h"

#include "platform/foundation/RunLoop.h"
#include "tests/support/TestEnvironment.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>

using foundation::RunLoop;

namespace {

// The adnetwork program run as a user runs it, its standard output read line by line.
class RunningProgram {
public:
    explicit RunningProgram(std::vector<std::string> arguments)
    {
        // argv starts with the executable path and must end with nullptr for g_subprocess_newv;
        // its pointers borrow from arguments, which outlives the spawn because the spawn happens
        // inside this constructor.
        std::vector<const char*> argv {TAMBREL_ADNETWORK_EXECUTABLE};
        for (const auto& argument : arguments)
            argv.push_back(argument.c_str());
        argv.push_back(nullptr);
        GError* error = nullptr;
        m_process = g_subprocess_newv(argv.data(),
            static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE),
            &error);
        // A failed spawn fails the test but does not stop it; m_output stays null, so readLine
        // then returns nothing.
        EXPECT_TRUE(m_process) << (error ? error->message : "");
        g_clear_error(&error);
        if (m_process)
            m_output = g_data_input_stream_new(g_subprocess_get_stdout_pipe(m_process));
    }

    ~RunningProgram()
    {
        // A child still running is killed and waited for before its objects are freed, so a test
        // that fails early leaves no process behind.
        if (m_process && !m_exited) {
            g_subprocess_force_exit(m_process);
            waitForExit();
        }
        g_clear_object(&m_output);
        g_clear_object(&m_process);
    }

    // The next line of standard output, waiting up to 30 s; none at the end of the output.
    std::optional<std::string> readLine()
    {
        if (!m_output)
            return std::nullopt;
        struct Read {
            bool done = false;
            std::optional<std::string> line;
        } read;
        // The callback gets read through the data pointer and sets done whether or not a line
        // came.
        g_data_input_stream_read_line_async(
            m_output, G_PRIORITY_DEFAULT, nullptr,
            [](GObject* stream, GAsyncResult* result, void* data) {
                auto* read = static_cast<Read*>(data);
                char* line = g_data_input_stream_read_line_finish(
                    G_DATA_INPUT_STREAM(stream), result, nullptr, nullptr);
                // A null line means the output ended or the read failed; line then stays empty.
                if (line)
                    read->line = line;
                g_free(line);
                read->done = true;
            },
            &read);
        RunLoop::main().runUntil([&] { return read.done; }, 30);
        EXPECT_TRUE(read.done);
        return read.line;
    }

    void signal(int number) { g_subprocess_send_signal(m_process, number); }

    // The exit status, waiting up to 30 s.
    int waitForExit()
    {
        // The callback sets m_exited through its address, which also stops the destructor from
        // killing the child again.
        g_subprocess_wait_async(
            m_process, nullptr, [](GObject*, GAsyncResult*, void* data) { *static_cast<bool*>(data) = true; },
            &m_exited);
        RunLoop::main().runUntil([&] { return m_exited; }, 30);
        EXPECT_TRUE(m_exited);
        // -1 when the child did not exit normally, for example when a signal ended it.
        return g_subprocess_get_if_exited(m_process) ? g_subprocess_get_exit_status(m_process) : -1;
    }

    std::string standardError()
    {
        char buffer[4096];
        gsize read = 0;
        // Blocks until standard error ends or 4096 bytes arrive; callers use it after the exit,
        // when the pipe is at its end. Longer output is cut.
        g_input_stream_read_all(
            g_subprocess_get_stderr_pipe(m_process), buffer, sizeof buffer, &read, nullptr, nullptr);
        return std::string(buffer, read);
    }

private:
    GSubprocess* m_process = nullptr;
    GDataInputStream* m_output = nullptr;
    bool m_exited = false;
};

TEST(AdNetworkExecutableTest, PrintsItsURLThenEachRequestAndStopsOnSignal)
{
    // Port 0 leaves the choice of port to the program; the URL it prints tells which one it got.
    RunningProgram program({"--port", "0"});
    auto url = program.readLine();
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->starts_with("http://127.0.0.1:")) << *url;

    testing_support::HttpFetch http;
    auto reply = http.get(*url + "/ad_source.php?s=c3d9e07b51a4f62");
    EXPECT_EQ(reply.status, 200u);
    EXPECT_TRUE(nlohmann::json::parse(reply.body).contains("jsonp_url"));

    // The request just made comes back as one JSON object, with its path and its parsed query
    // parameters.
    auto line = program.readLine();
    ASSERT_TRUE(line);
    auto recorded = nlohmann::json::parse(*line);
    EXPECT_EQ(recorded["path"], "/ad_source.php");
    EXPECT_EQ(recorded["parameters"]["s"], "c3d9e07b51a4f62");

    program.signal(SIGTERM);
    EXPECT_EQ(program.waitForExit(), 0);
}

TEST(AdNetworkExecutableTest, ABadFixturesFileStopsItWithTheReason)
{
    auto file = testing_support::makeTemporaryDirectory("fixtures") / "broken.jsonc";
    // The unknown field "colour" must stop the program at start, before it serves anything.
    std::ofstream(file) << "{\"ads\": [{\"id\": \"x\", \"colour\": \"red\"}]}";
    RunningProgram program({"--port", "0", "--fixtures", file.string()});
    EXPECT_EQ(program.waitForExit(), 1);
    EXPECT_NE(program.standardError().find("unknown field \"colour\""), std::string::npos);
}

TEST(AdNetworkExecutableTest, ChaosModeTakesAnUnsignedSeed)
{
    {
        // The seed is 18446744073709551615, the largest value of an unsigned 64-bit integer.
        // --quiet still leaves the URL line, which readLine needs.
        RunningProgram program({"--port", "0", "--quiet", "--chaos", "18446744073709551615"});
        auto url = program.readLine();
        ASSERT_TRUE(url);
        testing_support::HttpFetch http;
        // In chaos mode, ad replies carry an X-Tambrel-Chaos header naming what was drawn, and the
        // index page shows the seed.
        EXPECT_EQ(
            http.get(*url + "/ad_source.php?s=c3d9e07b51a4f62").header("X-Tambrel-Chaos"), "well-formed");
        EXPECT_NE(http.get(*url + "/").body.find("draws with the seed <code>18446744073709551615</code>"),
            std::string::npos);
        program.signal(SIGTERM);
        EXPECT_EQ(program.waitForExit(), 0);
    }
    // Each seed is refused with 2: words, a sign, nothing, one past the largest 64-bit value, and
    // digits followed by junk.
    for (const char* bad : {"seven", "-1", "", "18446744073709551616", "7x"}) {
        SCOPED_TRACE(bad);
        RunningProgram program({"--port", "0", "--chaos", bad});
        EXPECT_EQ(program.waitForExit(), 2);
        EXPECT_NE(program.standardError().find("--chaos needs a seed"), std::string::npos);
    }
    // --chaos-only is refused without --chaos, and an unknown case name in its list is quoted in
    // the message.
    RunningProgram withoutSeed({"--port", "0", "--chaos-only", "chaos-long-text"});
    EXPECT_EQ(withoutSeed.waitForExit(), 2);
    EXPECT_NE(withoutSeed.standardError().find("--chaos-only needs --chaos"), std::string::npos);
    RunningProgram unknownCase(
        {"--port", "0", "--chaos", "1", "--chaos-only", "chaos-long-text,chaos-nothing"});
    EXPECT_EQ(unknownCase.waitForExit(), 2);
    EXPECT_NE(unknownCase.standardError().find("\"chaos-nothing\""), std::string::npos);
}

} // namespace
