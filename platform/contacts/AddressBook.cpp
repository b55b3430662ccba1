#include "platform/contacts/AddressBook.h"

#include "platform/contacts/VCardFormat.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace contacts {

namespace {

// The longest file name made from a UID, before ".vcf" (our UIDs' unique part has 36 characters).
constexpr std::size_t MaximumFileNameLength = 64;

void setError(foundation::Error* error, long code, std::string message)
{
    if (error)
        *error = {AddressBook::ErrorDomain, code, std::move(message)};
}

Record::FileIdentity identityOf(const struct stat& info)
{
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
        static_cast<std::int64_t>(info.st_size), static_cast<std::int64_t>(info.st_mtim.tv_sec),
        static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

struct CardFile {
    foundation::Data data;
    Record::FileIdentity identity;
};

// The bytes of the entry `name` of the open folder `directory` when it is a regular file of at most
// MaximumCardSize bytes. A symbolic link is never followed, and nothing else (a folder, a pipe, a
// device) is opened for reading; the size is known before any memory is taken.
std::optional<CardFile> readCard(int directory, const char* name)
{
    struct stat info;
    if (fstatat(directory, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)
        || static_cast<std::uint64_t>(info.st_size) > AddressBook::MaximumCardSize)
        return std::nullopt;
    int fd = openat(directory, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    // The entry may have been replaced since: what counts is what was opened.
    CardFile card;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
        && static_cast<std::uint64_t>(info.st_size) <= AddressBook::MaximumCardSize;
    if (ok) {
        card.identity = identityOf(info);
        card.data.resize(static_cast<std::size_t>(info.st_size));
    }
    std::size_t done = 0;
    while (ok && done < card.data.size()) {
        ssize_t count = read(fd, card.data.data() + done, card.data.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        ok = count >= 0;
        if (count <= 0)
            break;
        done += static_cast<std::size_t>(count);
    }
    // A file that grows while it is read is being written: not a card to take now.
    std::uint8_t more;
    ok = ok && read(fd, &more, 1) == 0;
    close(fd);
    if (!ok)
        return std::nullopt;
    card.data.resize(done);
    return card;
}

// Like rename(), but fails with EEXIST instead of replacing something already at `to`.
int renameWithoutReplacing(const char* from, const char* to)
{
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without the flag: as good as it allows.
    if (foundation::files::exists(to)) {
        errno = EEXIST;
        return -1;
    }
    return rename(from, to);
}

} // namespace

std::filesystem::path AddressBook::defaultDirectory()
{
    if (const char* directory = std::getenv("TAMBREL_ADDRESS_BOOK_DIR"); directory && *directory)
        return directory;
    return foundation::paths::dataHome() / "contacts" / "tambrel";
}

std::unique_ptr<AddressBook> AddressBook::open(const std::filesystem::path& directory)
{
    if (!foundation::files::createDirectory(directory))
        return nullptr;
    DIR* folder = opendir(directory.c_str());
    if (!folder)
        return nullptr;
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = readdir(folder)) {
        std::string_view name = entry->d_name;
        if (name.size() > 4 && name.ends_with(".vcf"))
            names.emplace_back(name);
    }
    if (errno != 0) {
        closedir(folder);
        return nullptr;
    }
    std::sort(names.begin(), names.end());

    // Each entry on its own: one that cannot be read is skipped and stops nothing.
    std::unique_ptr<AddressBook> book(new AddressBook(directory));
    for (const auto& name : names) {
        auto card = readCard(dirfd(folder), name.c_str());
        auto record = card ? VCardFormat::parse(foundation::stringView(card->data)) : nullptr;
        if (!record)
            continue;
        record->m_file = directory / name;
        record->m_fileIdentity = card->identity;
        book->m_records.push_back(std::move(record));
    }
    closedir(folder);
    return book;
}

bool AddressBook::addRecord(const std::shared_ptr<Record>& record)
{
    if (!record || std::find(m_records.begin(), m_records.end(), record) != m_records.end())
        return false;
    m_removed.erase(std::remove(m_removed.begin(), m_removed.end(), record), m_removed.end());
    m_records.push_back(record);
    return true;
}

bool AddressBook::removeRecord(const std::shared_ptr<Record>& record)
{
    auto it = std::find(m_records.begin(), m_records.end(), record);
    if (it == m_records.end())
        return false;
    m_records.erase(it);
    if (!record->m_file.empty())
        m_removed.push_back(record);
    return true;
}

bool AddressBook::hasUnsavedChanges() const
{
    return !m_removed.empty() || std::any_of(m_records.begin(), m_records.end(), [](const auto& record) {
        return record->m_modified;
    });
}

std::filesystem::path AddressBook::fileNameFor(const Record& record) const
{
    // The UID's unique part, reduced to ASCII letters, digits, '-' and '_' (whatever the locale
    // says), so that the name can never leave the folder, and bounded in length.
    std::string name = record.uid();
    if (name.rfind("urn:uuid:", 0) == 0)
        name = name.substr(9);
    name.erase(std::remove_if(name.begin(), name.end(),
                   [](char c) {
                       return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                           || c == '-' || c == '_');
                   }),
        name.end());
    if (name.size() > MaximumFileNameLength)
        name.resize(MaximumFileNameLength);
    if (name.empty())
        name = "record";
    std::filesystem::path path = m_directory / (name + ".vcf");
    for (int n = 2; foundation::files::exists(path); ++n)
        path = m_directory / (name + "-" + std::to_string(n) + ".vcf");
    return path;
}

std::optional<std::string> AddressBook::whyNotOwnFile(const Record& record)
{
    struct stat info;
    if (lstat(record.m_file.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return std::nullopt; // gone: nothing there to lose
        return "Could not look at " + record.m_file.string() + ": " + std::strerror(errno);
    }
    if (S_ISREG(info.st_mode) && record.m_fileIdentity == identityOf(info))
        return std::nullopt;
    return record.m_file.string() + " was changed by another program since it was read";
}

bool AddressBook::save(foundation::Error* error)
{
    // No file is replaced or deleted unless it is still the one this address book read or wrote.
    std::vector<std::shared_ptr<Record>> replaced = m_removed;
    for (const auto& record : m_records) {
        if (record->m_modified && !record->m_file.empty())
            replaced.push_back(record);
    }
    for (const auto& record : replaced) {
        if (auto why = whyNotOwnFile(*record)) {
            setError(error, -4, std::move(*why));
            return false;
        }
    }

    // First every new or changed card goes to a temporary file; only when all are written do they
    // replace their targets and do the removed cards go.
    struct PendingWrite {
        std::shared_ptr<Record> record;
        std::string temporary;
        Record::FileIdentity identity;
    };
    std::vector<PendingWrite> writes;
    auto discard = [&writes] {
        for (const auto& write : writes)
            unlink(write.temporary.c_str());
    };
    for (const auto& record : m_records) {
        if (!record->m_modified)
            continue;
        std::string text = VCardFormat::serialize(*record);
        // What is written must be a card that the next open() reads back.
        if (text.size() > MaximumCardSize || !VCardFormat::parse(text)) {
            discard();
            setError(error, -5, "A card too large to be read back was not written");
            return false;
        }
        std::string temporary = (m_directory / ".tambrel-XXXXXX").string();
        int fd = mkostemp(temporary.data(), O_CLOEXEC);
        struct stat info;
        bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())
            && fchmod(fd, 0644) == 0 && fsync(fd) == 0 && fstat(fd, &info) == 0;
        int savedErrno = errno;
        if (fd >= 0)
            ok = close(fd) == 0 && ok;
        if (!ok) {
            if (fd >= 0)
                unlink(temporary.c_str());
            discard();
            setError(error, -1,
                "Could not write a card in " + m_directory.string() + ": " + std::strerror(savedErrno));
            return false;
        }
        writes.push_back({record, temporary, identityOf(info)});
    }
    for (const auto& write : writes) {
        // A changed record replaces its own file; a new one takes a free name and never replaces
        // a file that appeared there in the meantime.
        std::filesystem::path target = write.record->m_file;
        int result;
        if (!target.empty()) {
            result = rename(write.temporary.c_str(), target.c_str());
        } else {
            int attempts = 0;
            do {
                target = fileNameFor(*write.record);
                result = renameWithoutReplacing(write.temporary.c_str(), target.c_str());
            } while (result != 0 && errno == EEXIST && ++attempts < 100);
        }
        if (result != 0) {
            int savedErrno = errno;
            discard();
            setError(error, -2, "Could not store " + target.string() + ": " + std::strerror(savedErrno));
            return false;
        }
        write.record->m_file = target;
        write.record->m_fileIdentity = write.identity;
        write.record->m_modified = false;
    }
    bool removedAll = true;
    for (auto it = m_removed.begin(); it != m_removed.end();) {
        if (unlink((*it)->m_file.c_str()) != 0 && errno != ENOENT) {
            int savedErrno = errno;
            setError(
                error, -3, "Could not remove " + (*it)->m_file.string() + ": " + std::strerror(savedErrno));
            removedAll = false;
            ++it;
            continue;
        }
        (*it)->m_file.clear();
        (*it)->m_fileIdentity.reset();
        (*it)->m_modified = true;
        it = m_removed.erase(it);
    }
    return removedAll;
}

} // namespace contacts
