/*
 * Wraps POSIX calls that read, write and inspect whole files, reporting failures as empty or false
 * results. Reads check the file type on the open descriptor and enforce a byte limit. Writes go
 * through a temporary file in the same folder followed by a rename.
 */
#include "platform/foundation/Files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation::files {

bool createDirectory(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // Success is decided by checking afterwards, so a folder that already existed also counts.
    return std::filesystem::is_directory(path, error);
}

bool isPlainFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".."
        && name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

bool exists(const std::filesystem::path& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

std::optional<Data> read(const std::filesystem::path& path, std::size_t maxBytes)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)
        || static_cast<std::size_t>(info.st_size) > maxBytes) {
        close(fd);
        return std::nullopt;
    }
    Data data;
    data.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    for (;;) {
        // The buffer grows to at most maxBytes + 1. A file that outgrew its fstat size, or reports
        // size 0 as /proc files do, still fails once a read passes the limit: with maxBytes 10,
        // reading eleven bytes fails.
        if (done == data.size())
            data.resize(std::min(maxBytes + 1, data.size() * 2 + 4096));
        ssize_t count = ::read(fd, data.data() + done, data.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 || done + static_cast<std::size_t>(count) > maxBytes) {
            close(fd);
            return std::nullopt;
        }
        if (count == 0)
            break;
        done += static_cast<std::size_t>(count);
    }
    close(fd);
    data.resize(done);
    return data;
}

bool writeAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> contents)
{
    std::string temporary = path.string() + ".XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // mkostemp creates the file readable by its owner only, and the rename would give `path` those
    // permissions.
    bool ok = fchmod(fd, 0644) == 0;
    std::size_t done = 0;
    while (ok && done < contents.size()) {
        ssize_t count = write(fd, contents.data() + done, contents.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        ok = count > 0;
        if (ok)
            done += static_cast<std::size_t>(count);
    }
    ok = ok && fsync(fd) == 0;
    // close runs even after an earlier failure, so the descriptor is not leaked.
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        unlink(temporary.c_str());
    return ok;
}

std::optional<Date> modificationTime(const std::filesystem::path& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    return Date {static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9};
}

} // namespace foundation::files
