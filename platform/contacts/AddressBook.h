#pragma once

#include "platform/contacts/Record.h"
#include "platform/foundation/Error.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace contacts {

// The user's address book: a vdir, one vCard file per record in one folder, shared with other
// address-book programs. Opening reads every "*.vcf" file that holds exactly one readable card; files
// that do not (and anything else in the folder) are never rewritten or deleted. Changes made with
// addRecord() and removeRecord() stay in memory until save(), which writes the new records (each to a
// temporary file, then renamed into place) and deletes the files of the removed ones.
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

    static constexpr const char* ErrorDomain = "contacts.AddressBookErrorDomain";

private:
    explicit AddressBook(std::filesystem::path directory)
        : m_directory(std::move(directory))
    {
    }
    std::filesystem::path fileNameFor(const Record& record) const;

    std::filesystem::path m_directory;
    std::vector<std::shared_ptr<Record>> m_records;
    std::vector<std::shared_ptr<Record>> m_removed;
};

} // namespace contacts
