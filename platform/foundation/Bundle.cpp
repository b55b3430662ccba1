/*
 * Locates the application's resource folder and the files in it, recomputing everything on each
 * call. An environment override comes first, then a folder derived from the executable's own path;
 * pathForResource joins a checked file name onto whichever folder resourcesDirectory yields.
 */
#include "platform/foundation/Bundle.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace foundation {

std::filesystem::path Bundle::resourcesDirectory()
{
    if (const char* configured = std::getenv("TAMBREL_RESOURCES_DIR"); configured && *configured)
        return configured;
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // Without /proc the executable is unknown, so the fallback is relative to the working
    // directory.
    if (error)
        return "resources";
    return resourcesDirectoryOf(executable);
}

std::filesystem::path Bundle::resourcesDirectoryOf(const std::filesystem::path& executable)
{
    std::filesystem::path folder = executable.parent_path();
    auto beside = folder / "resources";
    std::error_code error;
    // For /opt/app/bin/tool with no bin/resources, /opt/app/share/tambrel/resources is tried;
    // outside a "bin" folder the missing beside path is returned as is.
    if (std::filesystem::is_directory(beside, error) || folder.filename() != "bin")
        return beside;
    auto installed = folder.parent_path() / "share" / "tambrel" / "resources";
    return std::filesystem::is_directory(installed, error) ? installed : beside;
}

std::optional<std::filesystem::path> Bundle::pathForResource(std::string_view name, std::string_view type)
{
    std::string file(name);
    if (!type.empty()) {
        file += '.';
        file += type;
    }
    if (file.empty() || file.find('/') != std::string::npos || file == "." || file == "..")
        return std::nullopt;
    auto path = resourcesDirectory() / file;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    return path;
}

} // namespace foundation
