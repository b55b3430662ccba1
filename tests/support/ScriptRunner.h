#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// Runs `scripts` in order in one fresh script context of the web engine's script engine (the
// script_runner program) and returns each result as text, or none where the script threw.
// Needs TAMBREL_SCRIPT_RUNNER, the program's path, defined for the test.
inline std::vector<std::optional<std::string>> runScripts(const std::vector<std::string>& scripts)
{
    std::string input;
    for (const std::string& script : scripts)
        input += std::to_string(script.size()) + "\n" + script;
    const char* argv[] = {TAMBREL_SCRIPT_RUNNER, nullptr};
    GSubprocess* process = g_subprocess_newv(
        argv, GSubprocessFlags(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE), nullptr);
    std::vector<std::optional<std::string>> results;
    if (!process)
        return results;
    GBytes* in = g_bytes_new(input.data(), input.size());
    GBytes* out = nullptr;
    if (g_subprocess_communicate(process, in, nullptr, &out, nullptr, nullptr) && out) {
        gsize size = 0;
        const char* data = static_cast<const char*>(g_bytes_get_data(out, &size));
        std::string output(data, size);
        std::size_t position = 0;
        while (position < output.size()) {
            std::size_t space = output.find(' ', position);
            std::size_t newline = output.find('\n', position);
            if (space == std::string::npos || newline == std::string::npos)
                break;
            std::size_t length = std::stoul(output.substr(space + 1, newline - space - 1));
            bool threw = output.compare(position, space - position, "exception") == 0;
            std::string text = output.substr(newline + 1, length);
            results.push_back(threw ? std::nullopt : std::optional(text));
            position = newline + 1 + length + 1;
        }
    }
    if (out)
        g_bytes_unref(out);
    g_bytes_unref(in);
    g_object_unref(process);
    return results;
}

} // namespace testing_support
