/*
 * Turns a click reply's contact object, or one of this application's own address-book records,
 * into a RaVudContact whose every field is normalised and bounded by applyLimits. Saving first
 * removes earlier records of the same name that carry ProductIdentifier, then writes a fresh
 * organisation record. A card with a picture address is saved, then its picture is downloaded. A
 * picture that decodes is stored and the card saved again. The guards in
 * downloadContactImageAndAddToAddressBook stop that second save from starting another download.
 */
#include "adclient/actions/RaVudContact.h"

#include "adclient/net/RaVudURLDownload.h"
#include "platform/contacts/AddressBook.h"
#include "platform/contacts/CardText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "platform/graphics/Image.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using contacts::MultiStringProperty;
using contacts::StringProperty;

// The address components a card stores.
constexpr std::array<std::string_view, 6> AddressComponentKeys
    = {"Street", "City", "State", "ZIP", "Country", "CountryCode"};

// A missing key and a non-string value both give nothing; text arrives as UTF-16 and is kept as
// UTF-8.
std::optional<std::string> stringValue(const json::Dictionary& dictionary, std::string_view key)
{
    const json::Value* value = dictionary.find(key);
    if (!value || !value->string())
        return std::nullopt;
    return foundation::utf16ToUtf8(*value->string());
}

// label → string entries of a labelled object, the first MaximumLabeledEntries of them; entries
// that are not strings are left out.
std::optional<RaVudContact::LabeledStrings> labeledStrings(
    const json::Dictionary& dictionary, std::string_view key)
{
    const json::Value* value = dictionary.find(key);
    if (!value || !value->dictionary())
        return std::nullopt;
    RaVudContact::LabeledStrings result;
    std::size_t taken = 0;
    // The count ends the loop before the 33rd kept entry is added. Entries that are not strings
    // are skipped without using a slot. Labels equal after conversion share one map key, so the
    // later one wins.
    for (const auto& [label, entry] : *value->dictionary()) {
        if (!entry.string())
            continue;
        if (taken++ == RaVudContact::MaximumLabeledEntries)
            break;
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
    std::size_t taken = 0;
    for (const auto& [label, entry] : *value->dictionary()) {
        // As in labeledStrings, a non-object entry uses no slot.
        if (!entry.dictionary())
            continue;
        if (taken++ == RaVudContact::MaximumLabeledEntries)
            break;
        // Only the listed components are copied. An address with none of them is still kept, as an
        // empty one.
        contacts::AddressComponents address;
        for (std::string_view component : AddressComponentKeys) {
            const json::Value* text = entry.dictionary()->find(component);
            if (text && text->string())
                address[std::string(component)] = foundation::utf16ToUtf8(*text->string());
        }
        result[foundation::utf16ToUtf8(label)] = std::move(address);
    }
    return result;
}

// A value that cut would name something else (a number, an e-mail address, a URL): normalised, or
// nothing when it is longer than `limit`.
std::optional<std::string> wholeOrNothing(std::string_view text, std::size_t limit)
{
    // Normalising to one character past the limit makes an overlong value detectable. With the
    // phone limit of 64, a 70-character number is cut to 65, counts as over and is dropped, while
    // a 64-character one is kept. Control characters are removed first, so a value that shrinks to
    // within the limit passes.
    std::string value = contacts::normalizedCardText(text, limit + 1);
    if (contacts::characterCount(value) > limit)
        return std::nullopt;
    return value;
}

// At most MaximumLabeledEntries entries, labels and values normalised and bounded by `bound` (which
// leaves out a value by giving nothing).
template<typename T, typename Bound>
std::optional<std::map<std::string, T>> boundedEntries(
    const std::optional<std::map<std::string, T>>& entries, Bound bound)
{
    if (!entries)
        return std::nullopt;
    std::map<std::string, T> result;
    std::size_t taken = 0;
    for (const auto& [label, value] : *entries) {
        // A slot is used before `bound` runs, so a dropped value still counts toward
        // MaximumLabeledEntries. Labels that normalise to the same text keep the later value in
        // map order.
        if (taken++ == RaVudContact::MaximumLabeledEntries)
            break;
        if (auto bounded = bound(value))
            result[contacts::normalizedCardText(label, RaVudContact::MaximumLabelLength)]
                = std::move(*bounded);
    }
    // When every value is dropped the result is an empty map, not nothing.
    return result;
}

// The picture as the address book stores it: decoded, scaled down to fit MaximumPictureSize (keeping
// its proportions) and encoded as PNG, which also leaves behind whatever else the file carried.
// Nothing when the bytes are not a picture.
std::optional<foundation::Data> storablePicture(std::span<const std::uint8_t> bytes)
{
    auto image = graphics::Image::decode(bytes);
    if (!image)
        return std::nullopt;
    const int limit = RaVudContact::MaximumPictureSize;
    int width = image->pixelWidth();
    int height = image->pixelHeight();
    // Small pictures are still re-encoded, so only decoded pixels are ever stored.
    if (width <= limit && height <= limit)
        return image->encodePNG();
    // One factor keeps the proportions. For 2048×1024 it is min(0.25, 0.5) = 0.25, giving 512×256.
    double scale = std::min(double(limit) / width, double(limit) / height);
    // The clamp keeps a very thin picture at least one pixel wide. For 10000×1 the height rounds
    // to 0 and becomes 1.
    int scaledWidth = std::clamp(int(std::lround(width * scale)), 1, limit);
    int scaledHeight = std::clamp(int(std::lround(height * scale)), 1, limit);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, scaledWidth, scaledHeight);
    cairo_t* cairo = cairo_create(surface);
    // Separate x and y factors make the source fill the target exactly, even after rounding or
    // clamping.
    cairo_scale(cairo, double(scaledWidth) / width, double(scaledHeight) / height);
    cairo_set_source_surface(cairo, image->surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_GOOD);
    cairo_paint(cairo);
    cairo_destroy(cairo);
    // The surface is flushed so its pixels are complete before they are read for encoding.
    cairo_surface_flush(surface);
    std::optional<foundation::Data> png;
    // If drawing failed, no picture is stored rather than a broken one.
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS)
        png = graphics::Image::fromSurface(surface)->encodePNG();
    cairo_surface_destroy(surface);
    return png;
}

template<typename T> std::vector<contacts::Labeled<T>> multiValue(const std::map<std::string, T>& entries)
{
    std::vector<contacts::Labeled<T>> values;
    // Entries come out in the map's label order.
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

std::string boundedOrganization(std::string_view organization)
{
    return contacts::normalizedCardText(organization, RaVudContact::MaximumOrganizationLength);
}

// A record of an organisation named `organization` (normalised and bounded) that this application
// wrote.
bool isOwnOrganizationRecord(const contacts::Record& record, const std::string& organization)
{
    // All three conditions must hold, so the user's own cards and other programs' cards never
    // match, whatever name they carry.
    if (record.type() != contacts::RecordType::Person || record.kind() != contacts::Kind::Organization
        || record.productIdentifier() != RaVudContact::ProductIdentifier)
        return false;
    auto name = record.copyValue(StringProperty::Organization);
    // The stored name is bounded before comparing, so callers must pass an already bounded name.
    return name && boundedOrganization(*name) == organization;
}

std::string describe(const foundation::Error& error)
{
    // Without a message, the domain and numeric code stand in.
    return error.message.value_or(error.domain + " " + std::to_string(error.code));
}

} // namespace

std::shared_ptr<RaVudContact> RaVudContact::create()
{
    // The constructor is private, so the object is made with new; shared ownership is needed for
    // shared_from_this and weak_from_this later.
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
    // The picture's bytes are not filled here, only its address.
    contact->m_imageLocation = stringValue(dictionary, "image");
    contact->applyLimits();
    return contact;
}

void RaVudContact::applyLimits()
{
    // The organisation and note are cut; the picture address is all or nothing.
    if (m_organization)
        m_organization = boundedOrganization(*m_organization);
    if (m_note)
        m_note = contacts::normalizedCardText(*m_note, MaximumNoteLength);
    if (m_imageLocation)
        m_imageLocation = wholeOrNothing(*m_imageLocation, MaximumURLLength);
    // Makes one bounding function per limit for the labelled string fields.
    auto wholeUpTo = [](std::size_t limit) {
        return [limit](const std::string& value) { return wholeOrNothing(value, limit); };
    };
    m_phoneNumbers = boundedEntries(m_phoneNumbers, wholeUpTo(MaximumPhoneNumberLength));
    m_emailAddresses = boundedEntries(m_emailAddresses, wholeUpTo(MaximumEmailAddressLength));
    m_links = boundedEntries(m_links, wholeUpTo(MaximumURLLength));
    m_addresses = boundedEntries(m_addresses, [](const contacts::AddressComponents& address) {
        contacts::AddressComponents bounded;
        for (std::string_view key : AddressComponentKeys) {
            if (auto it = address.find(std::string(key)); it != address.end())
                bounded[it->first] = contacts::normalizedCardText(it->second, MaximumAddressComponentLength);
        }
        return std::optional(std::move(bounded));
    });
}

std::shared_ptr<RaVudContact> RaVudContact::initWithAddressBookEntryForOrganization(
    const std::string& organization)
{
    auto addressBook = contacts::AddressBook::open();
    if (!addressBook)
        return nullptr;
    const std::string name = boundedOrganization(organization);
    // Records are scanned in the address book's order, and the first match is used.
    for (const auto& record : addressBook->allPeople()) {
        if (!isOwnOrganizationRecord(*record, name))
            continue;
        auto contact = create();
        // The given name is kept and bounded by applyLimits below.
        contact->m_organization = organization;
        auto labeled = [&](MultiStringProperty property) -> std::optional<LabeledStrings> {
            auto values = record->copyValue(property);
            // An empty multi-value counts as absent, as in a click reply that had none.
            if (!values || values->empty())
                return std::nullopt;
            return labeledMap(*values);
        };
        contact->m_phoneNumbers = labeled(MultiStringProperty::Phone);
        contact->m_emailAddresses = labeled(MultiStringProperty::Email);
        contact->m_links = labeled(MultiStringProperty::URL);
        if (auto addresses = record->copyAddresses(); addresses && !addresses->empty())
            contact->m_addresses = labeledMap(*addresses);
        // The picture and its address are not read back.
        contact->m_note = record->copyValue(StringProperty::Note);
        contact->applyLimits();
        return contact;
    }
    return nullptr;
}

void RaVudContact::addToAddressBook()
{
    if (!m_organization || m_organization->empty())
        return;
    saveToAddressBook();
    // Saving happens before the download, so the card is present even if the picture never
    // arrives.
    if (m_imageLocation)
        downloadContactImageAndAddToAddressBook();
}

void RaVudContact::saveToAddressBook()
{
    if (!m_organization || m_organization->empty())
        return;
    // The setters take anything: what is written is bounded all the same.
    applyLimits();
    // Normalising can empty a name made only of control characters, so the check is repeated.
    if (m_organization->empty())
        return;
    auto addressBook = contacts::AddressBook::open();
    if (!addressBook)
        return;
    // Earlier records of this name are removed first, so adding again replaces them instead of
    // leaving duplicates.
    deleteContact(*m_organization, *addressBook);

    auto record = contacts::Record::createPerson();
    record->setProductIdentifier(ProductIdentifier);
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
    if (m_image) {
        // A picture set through setImage is checked and scaled here, as a downloaded one was.
        if (auto picture = storablePicture(*m_image))
            record->setImageData(std::move(*picture));
    }

    // Only success is logged; a failed add or save leaves nothing written and no message.
    if (addressBook->addRecord(record) && addressBook->save())
        foundation::log("Added contact " + *m_organization + " to the address book.");
}

bool RaVudContact::deleteContact(const std::string& givenOrganization, contacts::AddressBook& addressBook)
{
    const std::string organization = boundedOrganization(givenOrganization);
    bool removed = false;
    for (const auto& record : addressBook.allPeople()) {
        if (!isOwnOrganizationRecord(*record, organization))
            continue;
        foundation::log("Address " + organization
            + " is already in the address book.  Erasing the old entry before adding the new one.");
        // Each match is removed, but `removed` keeps only the last result.
        removed = addressBook.removeRecord(record);
    }
    // One save after the loop covers every removal.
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
    // Without a name nothing is searched and the result is false.
    if (!m_organization)
        return false;
    auto addressBook = contacts::AddressBook::open();
    return addressBook && deleteContact(*m_organization, *addressBook);
}

void RaVudContact::downloadContactImageAndAddToAddressBook()
{
    // A present picture or a running download ends the call. This stops the second save after the
    // picture arrives from starting another download.
    if (!m_imageLocation || m_imageLocation->empty() || m_image || m_imageDownload)
        return;
    // The self-reference keeps the contact alive after the alert that owns it is gone; the
    // download holds only a weak reference.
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
    if (auto picture = storablePicture(download->data())) {
        // The stored form is kept, so the next save stores it without change.
        m_image = std::move(*picture);
        // Saves again, now with the picture. Earlier records are replaced, and no new download
        // starts because m_image is set.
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
    // The self-reference is dropped last, so the contact may be destroyed when this call returns.
    // Callers must not touch members after it.
    auto keepAlive = std::move(m_keepAliveForImage); // released when this call returns
    // The download is cancelled and released whichever way it ended.
    if (auto download = std::move(m_imageDownload))
        download->cancel();
}
