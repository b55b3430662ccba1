/*
 * Resolves the data, settings and documents folders from environment variables, each falling back
 * to a path under the user's home directory. The home directory itself comes from $HOME, then the
 * password database, then the root folder.
 */
#include "platform/foundation/Paths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace foundation::paths {

namespace {
std::filesystem::path homeDirectory()
{
    // An empty HOME counts as unset, just like a missing one.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

std::filesystem::path fromEnvironment(const char* variable, const std::filesystem::path& fallback)
{
    const char* value = std::getenv(variable);
    if (value && *value && std::filesystem::path(value).is_absolute())
        return value;
    return fallback;
}
} // namespace

std::filesystem::path dataHome()
{
    return fromEnvironment("XDG_DATA_HOME", homeDirectory() / ".local/share");
}

std::filesystem::path configHome()
{
    return fromEnvironment("XDG_CONFIG_HOME", homeDirectory() / ".config");
}

std::filesystem::path documentsDirectory()
{
    // The application's own variables must be absolute too, so a relative override is ignored and
    // the default under the data home is used.
    return fromEnvironment("TAMBREL_DOCUMENTS_DIR", dataHome() / "tambrel" / "Documents");
}

std::filesystem::path configDirectory()
{
    return fromEnvironment("TAMBREL_CONFIG_DIR", configHome() / "tambrel");
}

} // namespace foundation::paths
