// adnetwork: the local ad network on 127.0.0.1. Prints the URL it listens on, then every request it
// receives as one line of JSON, until it is interrupted.

#include "adnetwork/AdNetworkServer.h"

#include "platform/foundation/RunLoop.h"

#include <glib-unix.h>
#include <glib.h>

#include <csignal>
#include <cstdio>

namespace {

// The content folder beside the executable when it was installed with one, else the source tree's.
std::filesystem::path defaultContentDirectory()
{
    std::error_code error;
    auto beside = std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "content";
    if (!error && std::filesystem::exists(beside / "fixtures.jsonc", error))
        return beside;
    return adnetwork::AdNetworkServer::sourceContentDirectory();
}

gboolean quit(void*)
{
    foundation::RunLoop::main().quit();
    return G_SOURCE_REMOVE;
}

} // namespace

int main(int argc, char** argv)
{
    int port = 8077;
    char* content = nullptr;
    char* fixtures = nullptr;
    gboolean quiet = false;
    GOptionEntry entries[] = {
        {"port", 'p', 0, G_OPTION_ARG_INT, &port, "Port on 127.0.0.1 (0 picks a free one; default 8077)",
            "PORT"},
        {"content", 'c', 0, G_OPTION_ARG_FILENAME, &content, "Content folder (default: the source tree's)",
            "DIR"},
        {"fixtures", 'f', 0, G_OPTION_ARG_FILENAME, &fixtures, "Fixtures file (default: DIR/fixtures.jsonc)",
            "FILE"},
        {"quiet", 'q', 0, G_OPTION_ARG_NONE, &quiet, "Do not print the requests", nullptr},
        {},
    };
    GOptionContext* context = g_option_context_new("- the local ad network");
    g_option_context_add_main_entries(context, entries, nullptr);
    GError* failure = nullptr;
    bool parsed = g_option_context_parse(context, &argc, &argv, &failure);
    g_option_context_free(context);
    if (!parsed) {
        std::fprintf(stderr, "adnetwork: %s\n", failure->message);
        g_error_free(failure);
        return 2;
    }

    adnetwork::AdNetworkServer::Options options;
    options.port = port;
    options.contentDirectory = content ? std::filesystem::path(content) : defaultContentDirectory();
    if (fixtures)
        options.fixturesFile = fixtures;
    g_free(content);
    g_free(fixtures);

    // A reader that goes away (adnetwork | head -1) must not take the server with it.
    std::signal(SIGPIPE, SIG_IGN);

    std::string error;
    auto server = adnetwork::AdNetworkServer::start(options, error);
    if (!server) {
        std::fprintf(stderr, "adnetwork: %s\n", error.c_str());
        return 1;
    }
    if (!quiet) {
        server->setRequestObserver([](const adnetwork::RecordedRequest& request) {
            std::printf("%s\n", request.toJSONLine().c_str());
            std::fflush(stdout);
        });
    }
    std::printf("%s\n", server->baseURL().c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "adnetwork: serving %s with %zu ads at %s (Ctrl-C stops)\n",
        options.contentDirectory.c_str(), server->catalog().ads().size(), server->baseURL().c_str());

    g_unix_signal_add(SIGINT, quit, nullptr);
    g_unix_signal_add(SIGTERM, quit, nullptr);
    foundation::RunLoop::main().run();
    return 0;
}
