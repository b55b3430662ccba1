#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

// Whole-file operations on local paths. None throws; failures are results.
namespace foundation::files {

// Creates the directory and any missing parents. True when it exists afterwards.
bool createDirectory(const std::filesystem::path& path);

// Whether `name` (from outside: a server's picture name, a language code) names an entry directly
// inside a folder: not empty, not "." or "..", without "/" or NUL.
bool isPlainFileName(std::string_view name);

// True when something (a file, a directory, a symbolic link) is at `path`.
bool exists(const std::filesystem::path& path);

// The whole content of a regular file; no result when it is missing, unreadable, not a regular
// file, or longer than `maxBytes`.
std::optional<Data> read(const std::filesystem::path& path, std::size_t maxBytes = 64 * 1024 * 1024);

// Writes to a new temporary file beside `path`, flushes it and renames it over `path`, so that
// readers see the old content or the new one, never a part. The temporary file is removed on failure.
bool writeAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> contents);

// The modification time of what is at `path`, without following a final symbolic link.
std::optional<Date> modificationTime(const std::filesystem::path& path);

} // namespace foundation::files
