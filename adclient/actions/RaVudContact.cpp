#include "adclient/actions/RaVudContact.h"

#include "adclient/net/RaVudURLDownload.h"
#include "platform/contacts/AddressBook.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "platform/graphics/Image.h"

namespace {

using contacts::MultiStringProperty;
using contacts::StringProperty;

std::optional<std::string> stringValue(const json::Dictionary& dictionary, std::string_view key)
{
    const json::Value* value = dictionary.find(key);
    if (!value || !value->string())
        return std::nullopt;
    return foundation::utf16ToUtf8(*value->string());
}

// label → string entries of a labelled object; entries that are not strings are left out.
std::optional<RaVudContact::LabeledStrings> labeledStrings(
    const json::Dictionary& dictionary, std::string_view key)
{
    const json::Value* value = dictionary.find(key);
    if (!value || !value->dictionary())
        return std::nullopt;
    RaVudContact::LabeledStrings result;
    for (const auto& [label, entry] : *value->dictionary()) {
        if (entry.string())
            result[foundation::utf16ToUtf8(label)] = foundation::utf16ToUtf8(*entry.string());
    }
    return result;
}

std::optional<RaVudContact::LabeledAddresses> labeledAddresses(const json::Dictionary& dictionary)
{
    const json::Value* value = dictionary.find("addresses");
    if (!value || !value->dictionary())
        return std::nullopt;
    RaVudContact::LabeledAddresses result;
    for (const auto& [label, entry] : *value->dictionary()) {
        if (!entry.dictionary())
            continue;
        contacts::AddressComponents address;
        for (const auto& [component, text] : *entry.dictionary()) {
            if (text.string())
                address[foundation::utf16ToUtf8(component)] = foundation::utf16ToUtf8(*text.string());
        }
        result[foundation::utf16ToUtf8(label)] = std::move(address);
    }
    return result;
}

template<typename T> std::vector<contacts::Labeled<T>> multiValue(const std::map<std::string, T>& entries)
{
    std::vector<contacts::Labeled<T>> values;
    for (const auto& [label, value] : entries)
        values.push_back({label, value});
    return values;
}

// A multi-value read back as label → value; a later entry with the same label replaces an earlier
// one, and a value without a label is kept under the empty label.
template<typename T> std::map<std::string, T> labeledMap(const std::vector<contacts::Labeled<T>>& values)
{
    std::map<std::string, T> entries;
    for (const auto& entry : values)
        entries[entry.label.value_or("")] = entry.value;
    return entries;
}

bool isOrganizationRecord(const contacts::Record& record, const std::string& organization)
{
    return record.type() == contacts::RecordType::Person && record.kind() == contacts::Kind::Organization
        && record.copyValue(StringProperty::Organization) == organization;
}

std::string describe(const foundation::Error& error)
{
    return error.message.value_or(error.domain + " " + std::to_string(error.code));
}

} // namespace

std::shared_ptr<RaVudContact> RaVudContact::create()
{
    return std::shared_ptr<RaVudContact>(new RaVudContact);
}

std::shared_ptr<RaVudContact> RaVudContact::initWithDictionary(const json::Dictionary& dictionary)
{
    auto contact = create();
    contact->m_organization = stringValue(dictionary, "organization");
    contact->m_phoneNumbers = labeledStrings(dictionary, "phonenums");
    contact->m_emailAddresses = labeledStrings(dictionary, "emails");
    contact->m_addresses = labeledAddresses(dictionary);
    contact->m_links = labeledStrings(dictionary, "links");
    contact->m_note = stringValue(dictionary, "note");
    contact->m_imageLocation = stringValue(dictionary, "image");
    return contact;
}

std::shared_ptr<RaVudContact> RaVudContact::initWithAddressBookEntryForOrganization(
    const std::string& organization)
{
    auto addressBook = contacts::AddressBook::open();
    if (!addressBook)
        return nullptr;
    for (const auto& record : addressBook->allPeople()) {
        if (!isOrganizationRecord(*record, organization))
            continue;
        auto contact = create();
        contact->m_organization = organization;
        auto labeled = [&](MultiStringProperty property) -> std::optional<LabeledStrings> {
            auto values = record->copyValue(property);
            if (!values || values->empty())
                return std::nullopt;
            return labeledMap(*values);
        };
        contact->m_phoneNumbers = labeled(MultiStringProperty::Phone);
        contact->m_emailAddresses = labeled(MultiStringProperty::Email);
        contact->m_links = labeled(MultiStringProperty::URL);
        if (auto addresses = record->copyAddresses(); addresses && !addresses->empty())
            contact->m_addresses = labeledMap(*addresses);
        contact->m_note = record->copyValue(StringProperty::Note);
        return contact;
    }
    return nullptr;
}

void RaVudContact::addToAddressBook()
{
    if (!m_organization || m_organization->empty())
        return;
    saveToAddressBook();
    if (m_imageLocation)
        downloadContactImageAndAddToAddressBook();
}

void RaVudContact::saveToAddressBook()
{
    if (!m_organization || m_organization->empty())
        return;
    auto addressBook = contacts::AddressBook::open();
    if (!addressBook)
        return;
    deleteContact(*m_organization, *addressBook);

    auto record = contacts::Record::createPerson();
    record->setKind(contacts::Kind::Organization);
    record->setValue(StringProperty::Organization, *m_organization);
    if (m_phoneNumbers)
        record->setValue(MultiStringProperty::Phone, multiValue(*m_phoneNumbers));
    if (m_emailAddresses)
        record->setValue(MultiStringProperty::Email, multiValue(*m_emailAddresses));
    if (m_addresses)
        record->setAddresses(multiValue(*m_addresses));
    if (m_links)
        record->setValue(MultiStringProperty::URL, multiValue(*m_links));
    if (m_note)
        record->setValue(StringProperty::Note, *m_note);
    if (m_image)
        record->setImageData(*m_image);

    if (addressBook->addRecord(record) && addressBook->save())
        foundation::log("Added contact " + *m_organization + " to the address book.");
}

bool RaVudContact::deleteContact(const std::string& organization, contacts::AddressBook& addressBook)
{
    bool removed = false;
    for (const auto& record : addressBook.allPeople()) {
        if (!isOrganizationRecord(*record, organization))
            continue;
        foundation::log("Address " + organization
            + " is already in the address book.  Erasing the old entry before adding the new one.");
        removed = addressBook.removeRecord(record);
    }
    if (removed) {
        foundation::Error error;
        if (!addressBook.save(&error))
            foundation::log(
                "Error removing old contact " + organization + " from the address book:  " + describe(error));
    }
    return removed;
}

bool RaVudContact::removeFromAddressBook()
{
    if (!m_organization)
        return false;
    auto addressBook = contacts::AddressBook::open();
    return addressBook && deleteContact(*m_organization, *addressBook);
}

void RaVudContact::downloadContactImageAndAddToAddressBook()
{
    if (!m_imageLocation || m_imageLocation->empty() || m_image || m_imageDownload)
        return;
    m_keepAliveForImage = shared_from_this();
    m_imageDownload = RaVudURLDownload::create();
    m_imageDownload->setDelegate(weak_from_this(), &RaVudContact::contactImageDownloadDidSucceed,
        &RaVudContact::contactImageDownloadDidFail);
    // Keep a handle on the download even if it fails before the call returns.
    auto download = m_imageDownload;
    download->loadContentsOfURLAtString(m_imageLocation);
}

void RaVudContact::contactImageDownloadDidSucceed(const std::shared_ptr<RaVudURLDownload>& download)
{
    // Only a picture goes into the address book: what a server sends is not trusted to be one.
    if (graphics::Image::decode(download->data())) {
        m_image = download->data();
        addToAddressBook();
    }
    finishImageDownload();
}

void RaVudContact::contactImageDownloadDidFail(const std::shared_ptr<RaVudURLDownload>&)
{
    finishImageDownload();
}

void RaVudContact::finishImageDownload()
{
    auto keepAlive = std::move(m_keepAliveForImage); // released when this call returns
    if (auto download = std::move(m_imageDownload))
        download->cancel();
}
