#pragma once

#include <gio/gio.h>

#include <string>
#include <vector>

namespace testing_support {

// HTTPS servers on 127.0.0.1, one for each certificate file (see tests/support/certificates), each
// answering "/" with a small page, run by the tls_page_server program in a process of its own while
// this object lives. Needs TAMBREL_TLS_PAGE_SERVER, the program's path, defined for the test.
class TlsPageServers {
public:
    explicit TlsPageServers(const std::vector<std::string>& certificateFiles)
    {
        std::vector<const char*> argv {TAMBREL_TLS_PAGE_SERVER};
        for (const auto& file : certificateFiles)
            argv.push_back(file.c_str());
        argv.push_back(nullptr);
        GSubprocessLauncher* launcher = g_subprocess_launcher_new(
            GSubprocessFlags(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE));
        // Its own leaks are not what the tests look at.
        g_subprocess_launcher_setenv(launcher, "ASAN_OPTIONS", "detect_leaks=0", TRUE);
        m_process = g_subprocess_launcher_spawnv(launcher, argv.data(), nullptr);
        g_object_unref(launcher);
        if (!m_process)
            return;
        GDataInputStream* lines = g_data_input_stream_new(g_subprocess_get_stdout_pipe(m_process));
        for (std::size_t i = 0; i < certificateFiles.size(); ++i) {
            char* line = g_data_input_stream_read_line_utf8(lines, nullptr, nullptr, nullptr);
            if (!line)
                break;
            m_urls.emplace_back(line);
            g_free(line);
        }
        g_object_unref(lines);
    }
    ~TlsPageServers()
    {
        if (!m_process)
            return;
        g_output_stream_close(g_subprocess_get_stdin_pipe(m_process), nullptr, nullptr);
        g_subprocess_wait(m_process, nullptr, nullptr);
        g_object_unref(m_process);
    }
    TlsPageServers(const TlsPageServers&) = delete;
    TlsPageServers& operator=(const TlsPageServers&) = delete;

    // The servers' base URLs ("https://127.0.0.1:<port>"), in the order of the certificates; fewer when
    // the program did not start.
    const std::vector<std::string>& urls() const { return m_urls; }

private:
    GSubprocess* m_process = nullptr;
    std::vector<std::string> m_urls;
};

} // namespace testing_support
