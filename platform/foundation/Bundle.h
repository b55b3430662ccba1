#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace foundation {

// The application's resources: the folder named by $TAMBREL_RESOURCES_DIR when it is set, otherwise
// the one that belongs to the running executable (resourcesDirectoryOf). Read afresh on each call.
class Bundle {
public:
    static std::filesystem::path resourcesDirectory();
    // The folder "resources" next to the executable (a build tree), otherwise, when that does not exist
    // and the executable sits in an installation's "bin", that installation's "share/tambrel/resources".
    static std::filesystem::path resourcesDirectoryOf(const std::filesystem::path& executable);
    // The path of resource `name` with extension `type` ("Sound1", "wav"; or "Default.png", ""), when
    // such a regular file exists. Names that would leave the folder are refused.
    static std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view type);
};

} // namespace foundation
