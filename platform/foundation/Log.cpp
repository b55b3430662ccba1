#include "platform/foundation/Log.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace foundation {

namespace {
LogCapture* currentCapture = nullptr;

// Longer lines are cut: a server's message or a page's address may be megabytes long.
constexpr std::size_t MaximumLineLength = 4096;

// `line` as one line that a terminal shows as it stands: line breaks and every other control
// character (C0, DEL and C1, which could forge lines of their own or steer the terminal) and bytes
// that are not UTF-8 are written as escapes ("\n", "\x1B").
std::string printable(std::string_view line)
{
    bool cut = line.size() > MaximumLineLength;
    line = utf8Prefix(line, MaximumLineLength);
    std::string text;
    text.reserve(line.size());
    auto escape = [&](unsigned byte) {
        static constexpr char Hex[] = "0123456789ABCDEF";
        text += "\\x";
        text += Hex[byte >> 4];
        text += Hex[byte & 0xF];
    };
    while (!line.empty()) {
        char32_t codePoint = 0;
        std::size_t badLength = 0;
        std::size_t length = decodeUtf8(line, codePoint, badLength);
        if (length == 0) {
            for (std::size_t i = 0; i < std::max<std::size_t>(badLength, 1); ++i)
                escape(static_cast<unsigned char>(line[i]));
            line.remove_prefix(std::max<std::size_t>(badLength, 1));
            continue;
        }
        if (codePoint == '\n')
            text += "\\n";
        else if (codePoint == '\r')
            text += "\\r";
        else if (codePoint == '\t')
            text += "\\t";
        else if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0))
            escape(unsigned(codePoint));
        else
            text.append(line.substr(0, length));
        line.remove_prefix(length);
    }
    if (cut)
        text += "...";
    return text;
}

void writeToStandardError(std::string_view line)
{
    std::string text = Date::now().format("yyyy-MM-dd HH:mm:ss.SSS");
    text += ' ';
    text += program_invocation_short_name;
    text += '[' + std::to_string(getpid()) + "] ";
    text += line;
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
}
} // namespace

void log(std::string_view message)
{
    std::string line = printable(message);
    if (!currentCapture) {
        writeToStandardError(line);
        return;
    }
    currentCapture->m_lines.push_back(line);
    if (currentCapture->m_echo == LogCapture::Echo::Yes)
        writeToStandardError(line);
}

LogCapture::LogCapture(Echo echo)
    : m_echo(echo)
    , m_outer(currentCapture)
{
    currentCapture = this;
}

LogCapture::~LogCapture()
{
    currentCapture = m_outer;
}

} // namespace foundation
