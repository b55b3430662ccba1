// Serves a small page over HTTPS for each certificate file given on the command line (PEM holding the
// certificate and its key), each on a free port of 127.0.0.1, and prints each server's base URL on a
// line of its own. Runs until its standard input closes. For the web engine's tests
// (TlsPageServers.h): in a process of its own, so that the TLS work of the servers stays out of the
// test process.

#include "tests/support/TestHttpServer.h"

#include <glib-unix.h>
#include <glib.h>

#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::unique_ptr<testing_support::TestHttpServer>> servers;
    auto page = testing_support::TestHttpServer::Reply::ok("<!DOCTYPE html><title>Secret</title>");
    page.headers = {{"Content-Type", "text/html"}};
    for (int i = 1; i < argc; ++i) {
        servers.push_back(std::make_unique<testing_support::TestHttpServer>(argv[i]));
        servers.back()->route("/", page);
        std::printf("%s\n", servers.back()->url("").c_str());
    }
    std::fflush(stdout);

    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_unix_fd_add(
        0, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](int fd, GIOCondition, gpointer data) -> gboolean {
            char buffer[256];
            if (read(fd, buffer, sizeof buffer) > 0)
                return G_SOURCE_CONTINUE;
            g_main_loop_quit(static_cast<GMainLoop*>(data));
            return G_SOURCE_REMOVE;
        },
        loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return 0;
}
