/*
 * Runs the jsoncheck program as a child process through GIO, gives it text on standard input or
 * names a file, and compares its exit status and standard output with expected values. The
 * jsoncheck helper builds the argument vector, pipes the input in, waits for the process and
 * collects what it printed. Each test is a table or a short series of such runs. The cases fix the
 * exit codes: 0 with the compact value, 1 with an error line for text the reader rejects, and 2
 * for a bad option or a file that cannot be opened.
 */
#include <gio/gio.h>
#include <glib/gstdio.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Result of one run; status stays -1 when the process could not be started.
struct Outcome {
    int status = -1;
    std::string output;
};

// Runs jsoncheck with `arguments`, giving it `input` on standard input.
Outcome jsoncheck(std::vector<const char*> arguments, std::string_view input)
{
    // The program path goes first and a null pointer last, because g_subprocess_newv takes a
    // null-terminated argv; arguments is a copy, so the caller's vector is untouched.
    arguments.insert(arguments.begin(), JSONCHECK_PATH);
    arguments.push_back(nullptr);
    GError* error = nullptr;
    GSubprocess* process = g_subprocess_newv(arguments.data(),
        GSubprocessFlags(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE), &error);
    EXPECT_NE(process, nullptr) << (error ? error->message : "");
    Outcome run;
    if (!process)
        return run;
    GBytes* stdinBytes = g_bytes_new(input.data(), input.size());
    GBytes* stdoutBytes = nullptr;
    // Writes all of the input, closes the child's standard input and waits for it to exit, so the
    // exit status read below is final.
    EXPECT_TRUE(g_subprocess_communicate(process, stdinBytes, nullptr, &stdoutBytes, nullptr, &error));
    gsize size = 0;
    const char* output
        = stdoutBytes ? static_cast<const char*>(g_bytes_get_data(stdoutBytes, &size)) : nullptr;
    // Assigns by size, since GBytes data need not end in a NUL; with no output the string stays
    // empty.
    run.output.assign(output ? output : "", size);
    run.status = g_subprocess_get_exit_status(process);
    g_bytes_unref(stdinBytes);
    if (stdoutBytes)
        g_bytes_unref(stdoutBytes);
    g_object_unref(process);
    return run;
}

TEST(Jsoncheck, PrintsWhatTheReaderMakesOfATextOrItsError)
{
    struct Case {
        std::vector<const char*> arguments;
        std::string_view input;
        int status;
        std::string_view output;
    };
    // The reader keeps the later value of a repeated key and stops at the end of the value, so
    // trailing text is left unread; "-" also means standard input. With --dictionary even a
    // leading space fails, while without it spaces before the value are skipped. Rejected text
    // gives status 1 and one error line naming the error domain and code.
    const Case cases[] = {
        {{}, R"( {"a" : [1e+5, "\u00e9\n", true], "a": null} trailing)", 0, "{\"a\":null}\n"},
        {{"-"}, "[1.50, -0, 1e999]", 0, "[1.5,-0,1e999]\n"},
        {{"--dictionary"}, R"({"b":{}})", 0, "{\"b\":{}}\n"},
        {{"--dictionary"}, " {}", 1,
            "error CJSONScannerErrorDomain -1: Could not scan dictionary. Dictionary that does not start "
            "with '{' "
            "character.\n"},
        {{}, "[1 2]", 1,
            "error CJSONScannerErrorDomain -9: Could not scan array. Array not terminated by a ']' "
            "character.\n"},
        {{}, "", 1, "error kJSONDeserializerErrorDomain -1\n"},
        {{}, "nothing", 1, "error: the text does not begin with a value\n"},
        {{"--bad-option"}, "{}", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Outcome run = jsoncheck(c.arguments, c.input);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output, c.output);
    }
}

TEST(Jsoncheck, ReadsAFile)
{
    GError* error = nullptr;
    char* path = nullptr;
    int descriptor = g_file_open_tmp("jsoncheck-XXXXXX.json", &path, &error);
    ASSERT_GE(descriptor, 0);
    // Only the path is needed: g_file_set_contents writes the file by name, so the descriptor is
    // closed first.
    close(descriptor);
    ASSERT_TRUE(g_file_set_contents(path, "{\"x\":[\"y\"]}", -1, &error));
    Outcome run = jsoncheck({"--dictionary", path}, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "{\"x\":[\"y\"]}\n");
    // A file that cannot be opened gives status 2, like a bad option, not the status 1 of a
    // reading error.
    EXPECT_EQ(jsoncheck({"/nonexistent/file.json"}, "").status, 2);
    g_unlink(path);
    g_free(path);
}

} // namespace
