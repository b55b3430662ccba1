#pragma once

#include <filesystem>

// Where the application keeps its files. Each call reads the environment afresh, so that a test can
// point the application at a temporary folder before it starts.
namespace foundation::paths {

// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
std::filesystem::path dataHome();
// $XDG_CONFIG_HOME, or ~/.config when it is unset or not absolute.
std::filesystem::path configHome();

// The application's documents directory: $TAMBREL_DOCUMENTS_DIR when set, otherwise
// <data home>/tambrel/Documents. Not created here.
std::filesystem::path documentsDirectory();

// The folder of the application's settings: $TAMBREL_CONFIG_DIR when set, otherwise
// <config home>/tambrel. Not created here.
std::filesystem::path configDirectory();

} // namespace foundation::paths
