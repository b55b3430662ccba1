/*
 * Loads the ad network's fixtures file, a JSON document that may contain comments, into a list of
 * FixtureAd values, and then serves ads from that list in turn. readFile reads the bytes and
 * readAds parses them; readAd checks each ad and replaces "{server}" and "{ad}" in its strings
 * before the fields are read. Each check throws FixturesError, and readFile turns that error into
 * a message that starts with the file's path. An AdCatalog keeps the file's modification time and
 * size, so reloadIfChanged reads the file again only after either one changes. next() and
 * nextWithAction() move through the ads in the file's order, and each action keeps its own
 * counter.
 */
#include "adnetwork/AdCatalog.h"

#include "platform/foundation/Files.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

namespace adnetwork {

namespace {
using Json = nlohmann::ordered_json;

// A larger file makes foundation::files::read fail, so load and reloadIfChanged report the file as
// unreadable.
constexpr std::size_t MaximumFixturesSize = 4 * 1024 * 1024;
// Every key of an ad must be one of these. Any other key, such as a misspelt "titel", rejects the
// whole file.
constexpr std::array AdFields {"id", "action", "text", "icon", "title", "picture", "banner", "target",
    "cpm_url", "tracking_pixel", "click", "extra"};

// A fault in the file, with the place it was found in.
struct FixturesError {
    // Holds the complete text, including the "ad N (\"id\")" prefix that readAd builds.
    std::string message;
};

void replaceAll(std::string& text, std::string_view placeholder, std::string_view value)
{
    // The next search starts after the inserted value, so a value that contains the placeholder is
    // not expanded again. For example, replacing "{ad}" with "x{ad}" in "{ad}{ad}" gives
    // "x{ad}x{ad}" and then stops.
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

// Walks arrays and objects recursively and rewrites only string values. Object keys are left as
// they are.
void expandPlaceholders(Json& value, const std::string& serverURL, const std::string& adId)
{
    if (value.is_string()) {
        auto text = value.get<std::string>();
        replaceAll(text, "{server}", serverURL);
        replaceAll(text, "{ad}", adId);
        value = text;
    } else if (value.is_structured()) {
        for (auto& element : value)
            expandPlaceholders(element, serverURL, adId);
    }
}

// Allows only letters, digits, '-' and '_', so the id can go into the "/click/<id>" path and into
// the "ad-<id>" publisher id without escaping.
bool isValidId(std::string_view id)
{
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
            || c == '_';
    });
}

// An absent field gives nullopt. A field that is present but not a string throws, so an explicit
// null counts as the wrong type and is not treated as absent.
std::optional<std::string> optionalString(const Json& ad, const char* field, const std::string& where)
{
    auto found = ad.find(field);
    if (found == ad.end())
        return std::nullopt;
    if (!found->is_string())
        throw FixturesError {where + ": \"" + field + "\" must be a string"};
    return found->get<std::string>();
}

std::string requiredString(const Json& ad, const char* field, const std::string& where)
{
    auto value = optionalString(ad, field, where);
    if (!value)
        throw FixturesError {where + ": \"" + field + "\" is missing"};
    return *value;
}

// Strings only: a contact is read the way a client would, and anything else is left out.
std::map<std::string, std::string> stringMap(const Json& object)
{
    // Input that is not an object gives an empty map, and non-string values inside an object are
    // skipped.
    std::map<std::string, std::string> result;
    if (!object.is_object())
        return result;
    for (const auto& [label, value] : object.items()) {
        if (value.is_string())
            result[label] = value.get<std::string>();
    }
    return result;
}

const Json& member(const Json& object, const char* key)
{
    // The function returns a reference, so a missing key needs a lasting null value to point at.
    // Every is_string or is_object check on that null is false.
    static const Json none;
    auto found = object.find(key);
    return found == object.end() ? none : *found;
}

// Unlike the ad fields, the contact is read leniently: entries with the wrong type are dropped and
// nothing throws.
FixtureContact readContact(const Json& contact)
{
    FixtureContact card;
    if (const auto& name = member(contact, "organization"); name.is_string())
        card.organization = name.get<std::string>();
    card.phoneNumbers = stringMap(member(contact, "phonenums"));
    card.emails = stringMap(member(contact, "emails"));
    if (const auto& addresses = member(contact, "addresses"); addresses.is_object()) {
        for (const auto& [label, address] : addresses.items()) {
            if (address.is_object())
                card.addresses[label] = stringMap(address);
        }
    }
    card.links = stringMap(member(contact, "links"));
    if (const auto& note = member(contact, "note"); note.is_string())
        card.note = note.get<std::string>();
    if (const auto& image = member(contact, "image"); image.is_string())
        card.image = image.get<std::string>();
    return card;
}

// Takes the ad by value because placeholder expansion rewrites it in place. The index is
// zero-based, while messages number ads from 1.
FixtureAd readAd(Json ad, std::size_t index, const std::string& serverURL)
{
    std::string where = "ad " + std::to_string(index + 1);
    if (!ad.is_object())
        throw FixturesError {where + " is not an object"};
    FixtureAd fixture;
    fixture.id = requiredString(ad, "id", where);
    // The id is checked before the unknown-field check, so later messages can name the ad by its
    // id.
    if (!isValidId(fixture.id))
        throw FixturesError {where + ": the id must be 1 to 64 letters, digits, '-' or '_'"};
    where += " (\"" + fixture.id + "\")";
    for (const auto& [field, value] : ad.items()) {
        if (std::find(AdFields.begin(), AdFields.end(), field) == AdFields.end())
            throw FixturesError {where + ": unknown field \"" + field + "\""};
    }
    // Runs after the id is known, because "{ad}" becomes that id. It runs before any field is
    // read, so the click and extra objects are expanded as well.
    expandPlaceholders(ad, serverURL, fixture.id);

    fixture.action = requiredString(ad, "action", where);
    fixture.text = optionalString(ad, "text", where);
    fixture.icon = optionalString(ad, "icon", where);
    fixture.title = optionalString(ad, "title", where);
    fixture.picture = optionalString(ad, "picture", where);
    fixture.banner = optionalString(ad, "banner", where);
    fixture.target = requiredString(ad, "target", where);
    fixture.cpmURL = optionalString(ad, "cpm_url", where);
    fixture.trackingPixel = optionalString(ad, "tracking_pixel", where);

    // Exactly one of the two is allowed; both or neither rejects the ad.
    if (fixture.picture.has_value() == fixture.banner.has_value())
        throw FixturesError {
            where + ": give either \"picture\" (a text ad) or \"banner\" (a picture banner)"};
    if (fixture.picture && !fixture.picture->starts_with('/'))
        throw FixturesError {where + ": \"picture\" is a path on this server and starts with \"/\""};
    // Here picture is set and banner is not, so this is the text-ad case, which must carry text. A
    // banner ad may have no text.
    if (!fixture.text && !fixture.banner)
        throw FixturesError {where + ": a text ad needs \"text\""};

    // An ad without "click" gets the empty object, so clickReply is then "{}".
    Json click = Json::object();
    if (auto found = ad.find("click"); found != ad.end()) {
        if (!found->is_object())
            throw FixturesError {where + ": \"click\" must be an object (the click reply)"};
        click = *found;
    }
    // Stored as JSON text and parsed again on each click. The three values below are taken out
    // only when they have the expected type.
    fixture.clickReply = click.dump();
    if (auto url = click.find("redirect_url"); url != click.end() && url->is_string())
        fixture.redirectURL = url->get<std::string>();
    if (auto url = click.find("acquisition_url"); url != click.end() && url->is_string())
        fixture.acquisitionURL = url->get<std::string>();
    if (auto contact = click.find("contact"); contact != click.end() && contact->is_object())
        fixture.contact = readContact(*contact);

    if (auto found = ad.find("extra"); found != ad.end()) {
        if (!found->is_object())
            throw FixturesError {where + ": \"extra\" must be an object of raw reply keys"};
        fixture.extra = found->dump();
    }
    return fixture;
}

std::vector<FixtureAd> readAds(std::string_view text, const std::string& serverURL)
{
    Json root;
    try {
        // The last argument allows comments. The bracketed tag that the library puts before its
        // message, up to "] ", is removed from the text shown to the user.
        root = Json::parse(text.begin(), text.end(), nullptr, true, /* ignore_comments */ true);
    } catch (const Json::parse_error& error) {
        std::string message = error.what();
        if (auto end = message.find("] "); end != std::string::npos)
            message.erase(0, end + 2);
        throw FixturesError {message};
    }
    // A non-empty list is required: next() and the modulo in reloadIfChanged divide by the number
    // of ads.
    if (!root.is_object() || !root.contains("ads") || !root["ads"].is_array() || root["ads"].empty())
        throw FixturesError {"the file must be an object whose \"ads\" is a list of at least one ad"};
    std::vector<FixtureAd> ads;
    // Duplicates make the load fail rather than being skipped. Ids "a", "b", "a" give "ad 3: the
    // id \"a\" is used twice".
    for (std::size_t i = 0; i < root["ads"].size(); ++i) {
        auto ad = readAd(root["ads"][i], i, serverURL);
        bool taken
            = std::any_of(ads.begin(), ads.end(), [&](const FixtureAd& other) { return other.id == ad.id; });
        if (taken)
            throw FixturesError {"ad " + std::to_string(i + 1) + ": the id \"" + ad.id + "\" is used twice"};
        ads.push_back(std::move(ad));
    }
    return ads;
}

// A change in either value counts as a change. An edit that keeps both the same time and the same
// size goes unnoticed.
struct FileStamp {
    std::filesystem::file_time_type modificationTime;
    std::uintmax_t size;
    bool operator==(const FileStamp&) const = default;
};

// Gives nullopt when either query fails, for example after the file has been removed.
std::optional<FileStamp> stamp(const std::filesystem::path& file)
{
    std::error_code error;
    auto time = std::filesystem::last_write_time(file, error);
    if (error)
        return std::nullopt;
    auto size = std::filesystem::file_size(file, error);
    if (error)
        return std::nullopt;
    return FileStamp {time, size};
}

// JSON type errors that escape readAd's own checks are caught here too, so both kinds of error
// reach the caller only as a message.
std::optional<std::vector<FixtureAd>> readFile(
    const std::filesystem::path& file, const std::string& serverURL, std::string& error)
{
    auto contents = foundation::files::read(file, MaximumFixturesSize);
    if (!contents) {
        error = file.string() + ": cannot be read (missing, unreadable or larger than 4 MiB)";
        return std::nullopt;
    }
    try {
        return readAds(foundation::stringView(*contents), serverURL);
    } catch (const FixturesError& fault) {
        error = file.string() + ": " + fault.message;
    } catch (const Json::exception& fault) {
        error = file.string() + ": " + fault.what();
    }
    return std::nullopt;
}
} // namespace

std::optional<AdCatalog> AdCatalog::load(
    const std::filesystem::path& file, const std::string& serverURL, std::string& error)
{
    // The stamp is taken before reading. If the file is edited during the read, the next stamp
    // differs and the file is read again. If stamp fails here, time and size keep their zero
    // defaults, which also leads to a later reload.
    auto before = stamp(file);
    auto ads = readFile(file, serverURL, error);
    if (!ads)
        return std::nullopt;
    AdCatalog catalog;
    catalog.m_file = file;
    catalog.m_serverURL = serverURL;
    if (before) {
        catalog.m_modificationTime = before->modificationTime;
        catalog.m_size = before->size;
    }
    catalog.m_ads = std::move(*ads);
    return catalog;
}

bool AdCatalog::reloadIfChanged(std::string& error)
{
    // A missing file returns false with no message and keeps the current ads.
    auto now = stamp(m_file);
    if (!now || *now == FileStamp {m_modificationTime, m_size})
        return false;
    // The stamp is stored before reading, so a broken file is reported once and not read again
    // until it changes.
    m_modificationTime = now->modificationTime;
    m_size = now->size;
    auto ads = readFile(m_file, m_serverURL, error);
    if (!ads)
        return false;
    m_ads = std::move(*ads);
    // The list is never empty at this point. The per-action counters are left alone, because
    // nextWithAction reduces them modulo the current number of matches.
    m_nextIndex %= m_ads.size();
    return true;
}

// The pointer points into m_ads. A reload replaces that vector, so the pointer must not be kept
// past the next reloadIfChanged.
const FixtureAd* AdCatalog::find(std::string_view id) const
{
    auto found = std::find_if(m_ads.begin(), m_ads.end(), [&](const FixtureAd& ad) { return ad.id == id; });
    return found == m_ads.end() ? nullptr : &*found;
}

std::vector<const FixtureAd*> AdCatalog::withAction(std::string_view action) const
{
    std::vector<const FixtureAd*> matching;
    for (const auto& ad : m_ads) {
        if (ad.action == action)
            matching.push_back(&ad);
    }
    return matching;
}

const FixtureAd& AdCatalog::next()
{
    // With 3 ads, successive calls give indices 0, 1, 2, 0. Because of the modulo on the next
    // line, m_nextIndex stays below the size.
    const FixtureAd& ad = m_ads[m_nextIndex % m_ads.size()];
    m_nextIndex = (m_nextIndex + 1) % m_ads.size();
    return ad;
}

const FixtureAd* AdCatalog::nextWithAction(std::string_view action)
{
    auto matching = withAction(action);
    if (matching.empty())
        return nullptr;
    // A new action starts at 0. With two "contact" ads, calls alternate first, second, first. If a
    // reload leaves only one, the stored counter modulo 1 picks that one.
    auto slot = m_nextIndexByAction.try_emplace(std::string(action), 0).first;
    const FixtureAd* ad = matching[slot->second % matching.size()];
    slot->second = (slot->second + 1) % matching.size();
    return ad;
}

} // namespace adnetwork
