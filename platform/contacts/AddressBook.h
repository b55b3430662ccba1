#pragma once

#include "platform/contacts/Record.h"
#include "platform/foundation/Error.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace contacts {

// The user's address book: a vdir, one vCard file per record in one folder, shared with other
// address-book programs. Opening reads every "*.vcf" entry that is a regular file of at most
// MaximumCardSize bytes holding exactly one readable card. Everything else is skipped, on its own,
// without stopping the rest: symbolic links (never followed, wherever they point), folders, pipes,
// larger files (their size is looked at before anything is read), entries that cannot be opened,
// broken cards. Skipped entries and anything else in the folder are never rewritten or deleted.
//
// Changes made with addRecord() and removeRecord() stay in memory until save(), which writes the new
// and changed records (each to a temporary file, then renamed into place) and deletes the files of
// the removed ones. Files are only ever written inside the folder: a new record's file is named
// after its UID reduced to ASCII letters, digits, '-' and '_', and never replaces a file already
// there. A file is replaced or deleted only while it is still the very file that this address book
// read or wrote (same file, size and modification time): one that another program has rewritten or
// replaced since is left alone and the save fails. Every card written is one that open() reads back.
//
// Every user opens its own AddressBook, uses it and lets it go; it keeps nothing open between calls.
// Main thread only.
class AddressBook {
public:
    // $TAMBREL_ADDRESS_BOOK_DIR, or <XDG data home>/contacts/tambrel.
    static std::filesystem::path defaultDirectory();

    // Opens the folder, creating it when needed. No result when it cannot be created or read.
    static std::unique_ptr<AddressBook> open(const std::filesystem::path& directory = defaultDirectory());

    // The records in the order of their file names, then the records added since opening.
    std::vector<std::shared_ptr<Record>> allPeople() const { return m_records; }

    // False when the record is already in this address book.
    bool addRecord(const std::shared_ptr<Record>& record);
    // False when the record is not in this address book.
    bool removeRecord(const std::shared_ptr<Record>& record);

    bool hasUnsavedChanges() const;
    // Writes the changes; on failure nothing of them is on disk (as far as the file system allows)
    // and `error`, when given, says why.
    bool save(foundation::Error* error = nullptr);

    // save()'s errors: -1 a card could not be written, -2 nor put in place, -3 a removed card's file
    // could not be deleted, -4 a file to replace or delete was changed by another program (or could
    // not be looked at), -5 a card would be too large to be read back.
    static constexpr const char* ErrorDomain = "contacts.AddressBookErrorDomain";
    // Card files larger than this are skipped unread. Real cards stay far below it, even with a
    // picture taken by a camera.
    static constexpr std::size_t MaximumCardSize = 16 * 1024 * 1024;

private:
    explicit AddressBook(std::filesystem::path directory)
        : m_directory(std::move(directory))
    {
    }
    std::filesystem::path fileNameFor(const Record& record) const;
    // Why the record's file may not be replaced or deleted; nothing when it may.
    static std::optional<std::string> whyNotOwnFile(const Record& record);

    std::filesystem::path m_directory;
    std::vector<std::shared_ptr<Record>> m_records;
    std::vector<std::shared_ptr<Record>> m_removed;
};

} // namespace contacts
