#include "platform/foundation/Log.h"

#include "platform/foundation/Date.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace foundation {

namespace {
LogCapture* currentCapture = nullptr;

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

void log(std::string_view line)
{
    if (!currentCapture) {
        writeToStandardError(line);
        return;
    }
    currentCapture->m_lines.emplace_back(line);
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
