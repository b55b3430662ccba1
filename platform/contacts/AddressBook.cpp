#include "platform/contacts/AddressBook.h"

#include "platform/contacts/VCardFormat.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Paths.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace contacts {

namespace {
constexpr std::size_t MaximumCardSize = 16 * 1024 * 1024;

void setError(foundation::Error* error, long code, std::string message)
{
    if (error)
        *error = {AddressBook::ErrorDomain, code, std::move(message)};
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
    std::error_code error;
    std::vector<std::filesystem::path> cards;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        if (entry.path().extension() == ".vcf" && entry.is_regular_file(error))
            cards.push_back(entry.path());
    }
    if (error)
        return nullptr;
    std::sort(cards.begin(), cards.end());

    std::unique_ptr<AddressBook> book(new AddressBook(directory));
    for (const auto& path : cards) {
        auto data = foundation::files::read(path, MaximumCardSize);
        auto record = data ? VCardFormat::parse(foundation::stringView(*data)) : nullptr;
        if (!record)
            continue;
        record->m_file = path;
        book->m_records.push_back(std::move(record));
    }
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
    // The UID's unique part, reduced to characters that are safe in a file name.
    std::string name = record.uid();
    if (name.rfind("urn:uuid:", 0) == 0)
        name = name.substr(9);
    name.erase(std::remove_if(name.begin(), name.end(),
                   [](unsigned char c) { return !(std::isalnum(c) || c == '-' || c == '_'); }),
        name.end());
    if (name.empty())
        name = "record";
    std::filesystem::path path = m_directory / (name + ".vcf");
    for (int n = 2; foundation::files::exists(path); ++n)
        path = m_directory / (name + "-" + std::to_string(n) + ".vcf");
    return path;
}

bool AddressBook::save(foundation::Error* error)
{
    // First every new or changed card goes to a temporary file; only when all are written do they
    // replace their targets and do the removed cards go.
    struct PendingWrite {
        std::shared_ptr<Record> record;
        std::filesystem::path target;
        std::string temporary;
    };
    std::vector<PendingWrite> writes;
    auto discard = [&writes] {
        for (const auto& write : writes)
            unlink(write.temporary.c_str());
    };
    for (const auto& record : m_records) {
        if (!record->m_modified)
            continue;
        std::filesystem::path target = record->m_file.empty() ? fileNameFor(*record) : record->m_file;
        std::string temporary = (m_directory / ".tambrel-XXXXXX").string();
        int fd = mkostemp(temporary.data(), O_CLOEXEC);
        std::string text = VCardFormat::serialize(*record);
        bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())
            && fchmod(fd, 0644) == 0 && fsync(fd) == 0;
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
        writes.push_back({record, target, temporary});
    }
    for (const auto& write : writes) {
        if (rename(write.temporary.c_str(), write.target.c_str()) != 0) {
            int savedErrno = errno;
            discard();
            setError(
                error, -2, "Could not store " + write.target.string() + ": " + std::strerror(savedErrno));
            return false;
        }
        write.record->m_file = write.target;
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
        (*it)->m_modified = true;
        it = m_removed.erase(it);
    }
    return removedAll;
}

} // namespace contacts
