#pragma once

#include "platform/contacts/Record.h"
#include "platform/foundation/Data.h"
#include "json/Value.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace contacts {
class AddressBook;
}
class RaVudURLDownload;

// An advertiser's business card from a click reply, and its organisation record in the user's
// address book. Adding it replaces every earlier organisation record of the same name, so repeated
// clicks never leave duplicates; a card with a picture address is saved at once and saved again with
// its picture once that has arrived.
//
// Created by the click-to-contacts confirmation, which owns it. While its picture downloads, the
// contact keeps itself alive (and the download), until the download's callback. It never keeps the
// address book open: every operation opens it, uses it and lets it go. Main thread only.
class RaVudContact : public std::enable_shared_from_this<RaVudContact> {
public:
    // Label → value, as the click reply's labelled objects and the address book's labelled values.
    using LabeledStrings = std::map<std::string, std::string>;
    using LabeledAddresses = std::map<std::string, contacts::AddressComponents>;

    static std::shared_ptr<RaVudContact> create();
    // Fills the fields from the click reply's "contact" object: "organization", "phonenums",
    // "emails", "addresses", "links", "note", "image". Only string values are taken (a value of
    // another type counts as absent, as does a labelled entry that is not a string); the picture
    // itself stays empty.
    static std::shared_ptr<RaVudContact> initWithDictionary(const json::Dictionary& dictionary);
    // The first organisation record of that name in the address book; no result when there is none.
    static std::shared_ptr<RaVudContact> initWithAddressBookEntryForOrganization(
        const std::string& organization);

    // Saves the contact, then fetches its picture if it has a picture address.
    void addToAddressBook();
    // Writes the contact as a new organisation record after removing every earlier one of its name.
    void saveToAddressBook();
    // Starts the picture download, unless there is no picture address or the picture is present.
    void downloadContactImageAndAddToAddressBook();
    // Removes every organisation record of this contact's name; see deleteContact.
    bool removeFromAddressBook();
    // Removes every organisation record named `organization` from the open address book and saves it
    // when the last removal succeeded. Returns that last removal's result (false when none matched).
    static bool deleteContact(const std::string& organization, contacts::AddressBook& addressBook);

    void contactImageDownloadDidSucceed(const std::shared_ptr<RaVudURLDownload>& download);
    void contactImageDownloadDidFail(const std::shared_ptr<RaVudURLDownload>& download);

    const std::optional<std::string>& organization() const { return m_organization; }
    void setOrganization(std::optional<std::string> value) { m_organization = std::move(value); }
    const std::optional<LabeledStrings>& phoneNumbers() const { return m_phoneNumbers; }
    void setPhoneNumbers(std::optional<LabeledStrings> value) { m_phoneNumbers = std::move(value); }
    const std::optional<LabeledStrings>& emailAddresses() const { return m_emailAddresses; }
    void setEmailAddresses(std::optional<LabeledStrings> value) { m_emailAddresses = std::move(value); }
    const std::optional<LabeledAddresses>& addresses() const { return m_addresses; }
    void setAddresses(std::optional<LabeledAddresses> value) { m_addresses = std::move(value); }
    const std::optional<LabeledStrings>& links() const { return m_links; }
    void setLinks(std::optional<LabeledStrings> value) { m_links = std::move(value); }
    const std::optional<std::string>& note() const { return m_note; }
    void setNote(std::optional<std::string> value) { m_note = std::move(value); }
    const std::optional<std::string>& imageLocation() const { return m_imageLocation; }
    void setImageLocation(std::optional<std::string> value) { m_imageLocation = std::move(value); }
    // The picture's bytes (PNG, JPEG or GIF), as the address book stores them.
    const std::optional<foundation::Data>& image() const { return m_image; }
    void setImage(std::optional<foundation::Data> value) { m_image = std::move(value); }

private:
    RaVudContact() = default;
    void finishImageDownload();

    std::optional<std::string> m_organization;
    std::optional<LabeledStrings> m_phoneNumbers;
    std::optional<LabeledStrings> m_emailAddresses;
    std::optional<LabeledAddresses> m_addresses;
    std::optional<LabeledStrings> m_links;
    std::optional<std::string> m_note;
    std::optional<std::string> m_imageLocation;
    std::optional<foundation::Data> m_image;

    // Set while the picture downloads: the contact keeps itself and the download alive.
    std::shared_ptr<RaVudContact> m_keepAliveForImage;
    std::shared_ptr<RaVudURLDownload> m_imageDownload;
};
