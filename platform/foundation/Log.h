#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// Writes one line to standard error, preceded by the date and time and "name[pid]" of the process,
// the way the system log of the phone platform prints. Whatever the message holds, it stays one line
// that a terminal shows as it stands: line breaks and other control characters, and bytes that are
// not UTF-8, are written as escapes ("\n", "\x1B"), and a message over 4096 bytes is cut ("...").
// Messages often carry what a server or a page sent.
void log(std::string_view message);

// While one exists, log lines are collected in it (the innermost capture wins) instead of being
// written to standard error, or in addition when `Echo::Yes`. For tests. Main thread only.
class LogCapture {
public:
    enum class Echo { No, Yes };
    explicit LogCapture(Echo echo = Echo::No);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The lines as written (escaped and cut) without their prefix, oldest first.
    const std::vector<std::string>& lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    friend void log(std::string_view);
    Echo m_echo;
    std::vector<std::string> m_lines;
    LogCapture* m_outer = nullptr;
};

} // namespace foundation
