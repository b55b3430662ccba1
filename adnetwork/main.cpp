// adnetwork: the local ad network on 127.0.0.1. Prints the URL it listens on, then every request it
// receives as one line of JSON, until it is interrupted.

#include "adnetwork/AdNetworkServer.h"

#include "platform/foundation/RunLoop.h"

#include <glib-unix.h>
#include <glib.h>

#include <charconv>
#include <csignal>
#include <cstdio>

namespace {

// The content folder beside the executable when it was installed with one, else the source tree's.
std::filesystem::path defaultContentDirectory()
{
    std::error_code error;
    // This resolves the running executable's path. If reading the link fails, `error` is set and
    // the check below rejects the result, so the fallback is used.
    auto beside = std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "content";
    // The folder only counts as installed content if it holds fixtures.jsonc. A missing or
    // unreadable file also falls through to the source tree.
    if (!error && std::filesystem::exists(beside / "fixtures.jsonc", error))
        return beside;
    return adnetwork::AdNetworkServer::sourceContentDirectory();
}

gboolean quit(void*)
{
    foundation::RunLoop::main().quit();
    // Removing the source means this callback runs once for a given signal handler.
    return G_SOURCE_REMOVE;
}

} // namespace

int main(int argc, char** argv)
{
    int port = 8077;
    char* content = nullptr;
    char* fixtures = nullptr;
    gboolean quiet = false;
    char* chaos = nullptr;
    char* chaosOnly = nullptr;
    // The empty entry at the end terminates the table, as GOption requires. Each entry writes
    // straight into the variable above it, which keeps its default when the option is absent.
    GOptionEntry entries[] = {
        {"port", 'p', 0, G_OPTION_ARG_INT, &port, "Port on 127.0.0.1 (0 picks a free one; default 8077)",
            "PORT"},
        {"content", 'c', 0, G_OPTION_ARG_FILENAME, &content, "Content folder (default: the source tree's)",
            "DIR"},
        {"fixtures", 'f', 0, G_OPTION_ARG_FILENAME, &fixtures, "Fixtures file (default: DIR/fixtures.jsonc)",
            "FILE"},
        {"quiet", 'q', 0, G_OPTION_ARG_NONE, &quiet, "Do not print the requests", nullptr},
        {"chaos", 0, 0, G_OPTION_ARG_STRING, &chaos,
            "Chaos mode: draw every ad reply, click reply and browser icon at random (reproducibly from "
            "SEED, "
            "an unsigned 64-bit number) from the fault modes, hostile pictures, URLs, texts and contact "
            "cards, "
            "and well-formed replies; the index page lists the cases",
            "SEED"},
        {"chaos-only", 0, 0, G_OPTION_ARG_STRING, &chaosOnly,
            "With --chaos: draw only these cases and fault modes (their publisher ids, separated by commas) "
            "besides well-formed replies",
            "IDS"},
        {},
    };
    GOptionContext* context = g_option_context_new("- the local ad network");
    g_option_context_add_main_entries(context, entries, nullptr);
    GError* failure = nullptr;
    // Parsing removes the recognised options from argc and argv.
    bool parsed = g_option_context_parse(context, &argc, &argv, &failure);
    g_option_context_free(context);
    if (!parsed) {
        std::fprintf(stderr, "adnetwork: %s\n", failure->message);
        g_error_free(failure);
        return 2;
    }

    adnetwork::AdNetworkServer::Options options;
    if (chaos) {
        std::string text = chaos;
        g_free(chaos);
        std::uint64_t seed = 0;
        auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), seed);
        // The whole text must be an unsigned 64-bit number. Input such as "12x", "-1", an empty
        // text or a value above 2^64 − 1 is refused.
        if (failed != std::errc() || end != text.data() + text.size() || text.empty()) {
            std::fprintf(
                stderr, "adnetwork: --chaos needs a seed, a number from 0 to 18446744073709551615\n");
            return 2;
        }
        options.chaosSeed = seed;
    }
    if (chaosOnly) {
        std::string list = chaosOnly;
        g_free(chaosOnly);
        // This tests whether a seed was set, not its value, so --chaos 0 still enables
        // --chaos-only.
        if (!options.chaosSeed) {
            std::fprintf(stderr, "adnetwork: --chaos-only needs --chaos\n");
            return 2;
        }
        // `<=` lets the last piece, after the final comma, be read as well. For example, "a,b"
        // yields "a" (start 0, end 1), then "b" (start 2, end 3), and the loop stops at start 4.
        for (std::size_t start = 0; start <= list.size();) {
            std::size_t end = std::min(list.find(',', start), list.size());
            std::string id = list.substr(start, end - start);
            // Every id must name a chaos case or a fault mode. The first one that names neither
            // ends the program with status 2.
            if (!adnetwork::chaosCaseForPublisherId(id) && !adnetwork::faultModeForPublisherId(id)) {
                std::fprintf(stderr,
                    "adnetwork: --chaos-only: no chaos case or fault mode is called \"%s\"\n", id.c_str());
                return 2;
            }
            options.chaosOnly.insert(id);
            start = end + 1;
        }
    }
    options.port = port;
    options.contentDirectory = content ? std::filesystem::path(content) : defaultContentDirectory();
    if (fixtures)
        options.fixturesFile = fixtures;
    // The paths have been built from these strings by now, so the glib-owned copies can be freed.
    g_free(content);
    g_free(fixtures);

    // A reader that goes away (adnetwork | head -1) must not take the server with it.
    std::signal(SIGPIPE, SIG_IGN);

    std::string error;
    // On failure, `start` returns nothing and fills `error` with the reason.
    auto server = adnetwork::AdNetworkServer::start(options, error);
    if (!server) {
        std::fprintf(stderr, "adnetwork: %s\n", error.c_str());
        return 1;
    }
    if (!quiet) {
        server->setRequestObserver([](const adnetwork::RecordedRequest& request) {
            // Flushing after each line lets a piped reader see each request as soon as it arrives.
            std::printf("%s\n", request.toJSONLine().c_str());
            std::fflush(stdout);
        });
    }
    // The URL goes to standard output first, so a script can read it from the first line. The
    // status messages go to standard error, which keeps standard output for the URL and the
    // request lines.
    std::printf("%s\n", server->baseURL().c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "adnetwork: serving %s with %zu ads at %s (Ctrl-C stops)\n",
        options.contentDirectory.c_str(), server->catalog().ads().size(), server->baseURL().c_str());
    if (options.chaosSeed)
        std::fprintf(stderr, "adnetwork: chaos mode, seed %llu\n",
            static_cast<unsigned long long>(*options.chaosSeed));

    // These glib handlers run on the main loop rather than inside the signal itself, so they can
    // stop the run loop. `run()` below returns once they do.
    g_unix_signal_add(SIGINT, quit, nullptr);
    g_unix_signal_add(SIGTERM, quit, nullptr);
    foundation::RunLoop::main().run();
    return 0;
}
