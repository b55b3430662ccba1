#pragma once

#include "platform/foundation/Data.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace contacts {

enum class RecordType { Person = 0, Group = 1 };

// The kind of a person record: a human, or an organisation's card.
enum class Kind { Person, Organization };

enum class StringProperty { FirstName, LastName, Organization, Note };
enum class MultiStringProperty { Phone, Email, URL };

// A value with the label it is stored under ("work", "home", or any text the writer chose).
template<typename T> struct Labeled {
    std::optional<std::string> label;
    T value;
    bool operator==(const Labeled&) const = default;
};

// The components of a postal address, by the keys "Street", "City", "State", "ZIP", "Country" and
// "CountryCode"; other keys are not stored.
using AddressComponents = std::map<std::string, std::string>;

using StringMultiValue = std::vector<Labeled<std::string>>;
using DictionaryMultiValue = std::vector<Labeled<AddressComponents>>;

// One record of the address book, as a vCard holds it. Records are shared between the address book
// that loaded or received them and their users; an address book writes a record only on save().
// Properties this class does not model (from cards written by other programs) are kept as they were
// and written back unchanged if the record is ever rewritten. Text values are stored as given; the
// card they are written to holds them normalised (see normalizedCardText()). Main thread only.
class Record {
public:
    // Which file a record was read from or written to, as the address book recognises it again.
    struct FileIdentity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        bool operator==(const FileIdentity&) const = default;
    };

    // A new, empty person record with a fresh UID, in no address book yet.
    static std::shared_ptr<Record> createPerson();

    RecordType type() const { return m_type; }
    const std::string& uid() const { return m_uid; }

    std::optional<Kind> kind() const { return m_kind; }
    void setKind(Kind kind);

    std::optional<std::string> copyValue(StringProperty property) const;
    void setValue(StringProperty property, std::string value);

    std::optional<StringMultiValue> copyValue(MultiStringProperty property) const;
    void setValue(MultiStringProperty property, StringMultiValue value);

    std::optional<DictionaryMultiValue> copyAddresses() const { return m_addresses; }
    void setAddresses(DictionaryMultiValue value);

    const std::optional<foundation::Data>& imageData() const { return m_imageData; }
    void setImageData(foundation::Data data);

    // The card's PRODID: which program wrote it, in the form "-//Vendor//Product//EN". A program
    // marks the cards it writes with it so as to recognise them later among the cards of others.
    const std::optional<std::string>& productIdentifier() const { return m_productIdentifier; }
    void setProductIdentifier(std::string identifier);

private:
    friend class VCardFormat;
    friend class AddressBook;
    Record() = default;

    RecordType m_type = RecordType::Person;
    std::string m_uid;
    std::optional<Kind> m_kind;
    std::map<StringProperty, std::string> m_strings;
    std::map<MultiStringProperty, StringMultiValue> m_multiStrings;
    std::optional<DictionaryMultiValue> m_addresses;
    std::optional<foundation::Data> m_imageData;
    std::optional<std::string> m_productIdentifier;
    std::vector<std::string> m_otherLines; // unfolded content lines kept verbatim
    std::string m_version = "4.0";

    // Where the record lives on disk; empty until it has been saved or loaded.
    std::filesystem::path m_file;
    // What m_file was when this record was read from it or written to it: the address book replaces
    // or deletes the file only while it is still that one (not changed or replaced by another
    // program since).
    std::optional<FileIdentity> m_fileIdentity;
    bool m_modified = true;
};

} // namespace contacts
