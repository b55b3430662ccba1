#pragma once

#include "tests/support/TestEnvironment.h"

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace testing_support {

// What a real address-book program says about a contact in an address-book folder: the output of
// `khard show QUERY` with a configuration that names only that folder. Empty when khard fails.
inline std::string khardShow(const std::filesystem::path& folder, const std::string& query)
{
    auto config = makeTemporaryDirectory("khard") / "khard.conf";
    std::ofstream(config) << "[addressbooks]\n[[tambrel]]\npath = " << folder.string() << "\n";
    std::string configPath = config.string();
    const char* argv[] = {"khard", "-c", configPath.c_str(), "show", query.c_str(), nullptr};
    gchar* out = nullptr;
    gint status = 0;
    bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
        GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL), nullptr, nullptr, &out, nullptr,
        &status, nullptr);
    std::string shown = ran && g_spawn_check_wait_status(status, nullptr) && out ? out : "";
    g_free(out);
    return shown;
}

} // namespace testing_support
