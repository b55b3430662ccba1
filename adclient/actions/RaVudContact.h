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
// address book. Adding it replaces every earlier organisation record of the same name that this
// application wrote, so repeated clicks never leave duplicates; a card with a picture address is
// saved at once and saved again with its picture once that has arrived.
//
// The address book is shared with the user and other programs, so the cards this application
// writes carry ProductIdentifier as their PRODID, and only such cards ever match: the duplicate rule
// (deleteContact), removeFromAddressBook and initWithAddressBookEntryForOrganization never see a
// card of the user's or of another program, whatever organisation it names.
//
// Everything in a click reply comes from an ad server: the fields are normalised as cards hold text
// (contacts::normalizedCardText: line breaks as LF, no other control characters, well-formed UTF-8)
// and bounded by the limits below, far above any real business card, when the contact is made from
// the reply, read back, saved and matched. Text beyond its limit is cut at a character boundary; a
// telephone number, e-mail address, link or picture address beyond its limit is left out, since cut
// it would name something else; labelled entries beyond MaximumLabeledEntries are left out. The
// picture is stored only if it decodes, scaled down to fit MaximumPictureSize and written as PNG, so
// a card stays far below what the address book reads back.
//
// Created by the click-to-contacts confirmation, which owns it. While its picture downloads, the
// contact keeps itself alive (and the download), until the download's callback. It never keeps the
// address book open: every operation opens it, uses it and lets it go. Main thread only.
class RaVudContact : public std::enable_shared_from_this<RaVudContact> {
public:
    // Label → value, as the click reply's labelled objects and the address book's labelled values.
    using LabeledStrings = std::map<std::string, std::string>;
    using LabeledAddresses = std::map<std::string, contacts::AddressComponents>;

    // The PRODID of the cards this application writes, by which it knows them again.
    static constexpr const char* ProductIdentifier = "-//Tambrel//RaVud//EN";

    // Limits, in characters (code points).
    static constexpr std::size_t MaximumOrganizationLength = 256;
    static constexpr std::size_t MaximumNoteLength = 4096;
    static constexpr std::size_t MaximumLabelLength = 64;
    static constexpr std::size_t MaximumAddressComponentLength = 256;
    static constexpr std::size_t MaximumPhoneNumberLength = 64;
    static constexpr std::size_t MaximumEmailAddressLength = 254;
    static constexpr std::size_t MaximumURLLength = 2048; // links and the picture's address
    // Entries of each labelled field (numbers, e-mail addresses, postal addresses, links).
    static constexpr std::size_t MaximumLabeledEntries = 32;
    // The stored picture's largest width and height, in pixels.
    static constexpr int MaximumPictureSize = 512;

    static std::shared_ptr<RaVudContact> create();
    // Fills the fields from the click reply's "contact" object: "organization", "phonenums",
    // "emails", "addresses", "links", "note", "image", normalised and bounded. Only string values are
    // taken (a value of another type counts as absent, as does a labelled entry that is not a string),
    // and of an address only the components a card stores ("Street", "City", "State", "ZIP",
    // "Country", "CountryCode"); the picture itself stays empty.
    static std::shared_ptr<RaVudContact> initWithDictionary(const json::Dictionary& dictionary);
    // The first organisation record of that name that this application wrote, its values bounded as
    // above; no result when there is none.
    static std::shared_ptr<RaVudContact> initWithAddressBookEntryForOrganization(
        const std::string& organization);

    // Saves the contact, then fetches its picture if it has a picture address.
    void addToAddressBook();
    // Writes the contact (normalised and bounded, its picture made storable or left out) as a new
    // organisation record after removing every earlier one of its name that this application wrote.
    void saveToAddressBook();
    // Starts the picture download, unless there is no picture address or the picture is present.
    void downloadContactImageAndAddToAddressBook();
    // Removes every organisation record of this contact's name that this application wrote; see
    // deleteContact.
    bool removeFromAddressBook();
    // Removes every organisation record named `organization` (both names normalised and bounded as
    // above) that carries ProductIdentifier from the open address book, and saves it when the last
    // removal succeeded. Returns that last removal's result (false when none matched).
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
    // The picture's bytes (PNG, JPEG or GIF); a downloaded picture is kept as the PNG that is stored.
    const std::optional<foundation::Data>& image() const { return m_image; }
    void setImage(std::optional<foundation::Data> value) { m_image = std::move(value); }

private:
    RaVudContact() = default;
    void finishImageDownload();
    // Every field normalised and bounded as the class comment says.
    void applyLimits();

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
