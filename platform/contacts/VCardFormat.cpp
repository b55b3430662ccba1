/*
 * Reads one vCard into a Record and writes a Record back as a version 4.0 card. Parsing refuses
 * text that is not UTF-8 or that holds stray control characters, unfolds continuation lines, and
 * splits each line into group, name, parameters and value. It then maps the known properties into
 * the record and keeps every other line raw. Grouped X-ABLabel and X-ABADR lines are gathered
 * first, so the values in their groups get their labels and country codes. Serialising rebuilds
 * the modelled properties, folds each line, and then appends the kept lines unchanged.
 */
#include "platform/contacts/VCardFormat.h"

#include "platform/contacts/CardText.h"
#include "platform/foundation/Text.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <set>

namespace contacts {

namespace {

// vCard's line limit in octets, not counting the CRLF; appendFolded allows it for the first piece
// and one less for each continuation.
constexpr std::size_t FoldWidth = 75;
// No real card comes near this many content lines (one per value, a folded picture counts once);
// beyond it a card is refused rather than costing a hundred bytes of bookkeeping a line.
constexpr std::size_t MaximumContentLines = 10000;

// The address components in their ADR order (post office box and extended address are not kept).
constexpr std::array<const char*, 5> AddressKeys = {"Street", "City", "State", "ZIP", "Country"};

std::string upper(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    return out;
}

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// One unfolded content line, split into its parts; raw keeps the whole line so that unmodelled
// lines can be written back exactly as they were read.
struct ContentLine {
    std::string group; // without the dot
    std::string name; // upper case
    std::vector<std::pair<std::string, std::string>> parameters; // upper-case names, raw values
    std::string value;
    std::string raw;

    // Gathers every comma-separated item of every parameter with this name, dropping empty items
    // and one pair of quotes around an item: "TYPE=work,voice;TYPE="pref"" gives work, voice and
    // pref.
    std::vector<std::string> parameterValues(std::string_view parameter) const
    {
        std::vector<std::string> values;
        for (const auto& [key, value] : parameters) {
            if (key != parameter)
                continue;
            std::size_t start = 0;
            while (start <= value.size()) {
                std::size_t comma = value.find(',', start);
                std::string item
                    = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                if (item.size() >= 2 && item.front() == '"' && item.back() == '"')
                    item = item.substr(1, item.size() - 2);
                if (!item.empty())
                    values.push_back(item);
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
        }
        return values;
    }
};

// The content lines of `text`; none when there are more than MaximumContentLines.
std::vector<std::string> unfold(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view line
            = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // A leading space or tab marks a continuation: that character is dropped and the rest is
        // joined to the previous line, so "NOTE:ab" followed by " cd" becomes "NOTE:abcd".
        // Continuations never count toward the limit. Empty lines are skipped. The line past
        // MaximumContentLines empties the result, which parse then refuses for lacking BEGIN.
        if (!line.empty() && (line.front() == ' ' || line.front() == '\t') && !lines.empty())
            lines.back().append(line.substr(1));
        else if (!line.empty() && lines.size() == MaximumContentLines)
            return {};
        else if (!line.empty())
            lines.emplace_back(line);
    }
    return lines;
}

// True when `text` holds a control character other than a tab, a line feed, or a carriage return
// that ends a line: a binary file, or one no card writer made.
bool holdsControlCharacters(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up pass here; parse has already checked that they form valid UTF-8.
        if (c >= 0x20 && c != 0x7F)
            continue;
        // A carriage return passes only before a line feed or at the very end of the text, so
        // "a\rb" is refused.
        if (c == '\t' || c == '\n' || (c == '\r' && (i + 1 == text.size() || text[i + 1] == '\n')))
            continue;
        return true;
    }
    return false;
}

// Splits the line at its first unquoted colon into head and value, then splits the head at
// unquoted semicolons into name and parameters. A line with no such colon, or with an empty name,
// yields nothing, and parse then refuses the whole card.
std::optional<ContentLine> parseLine(const std::string& raw)
{
    ContentLine line;
    line.raw = raw;
    // The value starts after the first colon that is not inside a quoted parameter value.
    bool quoted = false;
    std::size_t colon = std::string::npos;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '"')
            quoted = !quoted;
        else if (raw[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == std::string::npos)
        return std::nullopt;
    line.value = raw.substr(colon + 1);
    std::string_view head(raw.data(), colon);

    std::vector<std::string> pieces;
    quoted = false;
    std::size_t pieceStart = 0;
    // The loop runs one step past the end so that the last piece is pushed; pieces is therefore
    // never empty, which front() below relies on.
    for (std::size_t i = 0; i <= head.size(); ++i) {
        if (i < head.size() && head[i] == '"')
            quoted = !quoted;
        if (i == head.size() || (head[i] == ';' && !quoted)) {
            pieces.emplace_back(head.substr(pieceStart, i - pieceStart));
            pieceStart = i + 1;
        }
    }
    std::string name = pieces.front();
    // "item1.TEL" gives the group "item1" and the name TEL; groups are lower-cased, so labels
    // match their values whatever the case.
    if (std::size_t dot = name.find('.'); dot != std::string::npos) {
        line.group = lower(name.substr(0, dot));
        name = name.substr(dot + 1);
    }
    if (name.empty())
        return std::nullopt;
    line.name = upper(name);
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        std::size_t equals = pieces[i].find('=');
        if (equals == std::string::npos)
            line.parameters.emplace_back("TYPE", pieces[i]); // vCard 2.1 bare types
        else
            line.parameters.emplace_back(upper(pieces[i].substr(0, equals)), pieces[i].substr(equals + 1));
    }
    return line;
}

// Any backslash pair becomes its second character, except that \n or \N becomes a line feed; a
// lone backslash at the very end is kept as it is.
std::string unescape(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        char next = value[++i];
        out += (next == 'n' || next == 'N') ? '\n' : next;
    }
    return out;
}

// Splits a structured value at the semicolons that are not escaped, unescaping each component.
std::vector<std::string> components(std::string_view value)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Skipping the character after a backslash keeps "\;" inside its component. "Doe;Jane;;;"
    // gives Doe, Jane and three empty parts, and an empty value gives one empty part.
    for (std::size_t i = 0; i <= value.size(); ++i) {
        if (i < value.size() && value[i] == '\\') {
            ++i;
            continue;
        }
        if (i == value.size() || value[i] == ';') {
            parts.push_back(unescape(value.substr(start, i - start)));
            start = i + 1;
        }
    }
    return parts;
}

// The value normalised (normalizedCardText()) and escaped.
std::string escape(std::string_view text)
{
    // After normalising, line breaks reach the switch only as line feeds, which become \n.
    // Backslash, comma and semicolon are escaped, so components() splits a written ORG or ADR only
    // at the semicolons serialize puts between components.
    std::string normalized = normalizedCardText(text);
    std::string_view value = normalized;
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case ',':
            out += "\\,";
            break;
        case ';':
            out += "\\;";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::optional<foundation::Data> decodeBase64(std::string_view text)
{
    std::string clean;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c)))
            clean += c;
    }
    gsize length = 0;
    // The buffer returned by g_base64_decode is copied into the Data and then freed.
    guchar* bytes = g_base64_decode(clean.c_str(), &length);
    if (!bytes)
        return std::nullopt;
    foundation::Data data(bytes, bytes + length);
    g_free(bytes);
    return data;
}

std::optional<foundation::Data> photoData(const ContentLine& line)
{
    // A PHOTO value is decoded when ENCODING is b or BASE64, or when it is a data: URI whose part
    // before the comma holds ";base64". A photo given as a plain URL yields nothing, so parse
    // keeps that line raw.
    for (const auto& encoding : line.parameterValues("ENCODING")) {
        std::string upperEncoding = upper(encoding);
        if (upperEncoding == "B" || upperEncoding == "BASE64")
            return decodeBase64(line.value);
    }
    if (line.value.rfind("data:", 0) == 0) {
        std::size_t comma = line.value.find(',');
        if (comma != std::string::npos && line.value.substr(0, comma).find(";base64") != std::string::npos)
            return decodeBase64(std::string_view(line.value).substr(comma + 1));
    }
    return std::nullopt;
}

const char* mimeTypeOf(const foundation::Data& data)
{
    // Recognises PNG, JPEG and GIF by their leading signature bytes; anything else is labelled
    // application/octet-stream.
    auto startsWith = [&](std::string_view signature) {
        return data.size() >= signature.size()
            && std::equal(signature.begin(), signature.end(), data.begin(),
                [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
    };
    if (startsWith("\x89PNG"))
        return "image/png";
    if (startsWith("\xFF\xD8\xFF"))
        return "image/jpeg";
    if (startsWith("GIF8"))
        return "image/gif";
    return "application/octet-stream";
}

// The label of a value: its group's X-ABLabel, else its first TYPE that is not a technical one.
std::optional<std::string> labelOf(
    const ContentLine& line, const std::map<std::string, std::string>& groupLabels)
{
    if (!line.group.empty()) {
        if (auto it = groupLabels.find(line.group); it != groupLabels.end())
            return it->second;
    }
    // With no group label, the first TYPE that is not in this list wins, lower-cased:
    // "EMAIL;TYPE=INTERNET,WORK" gives "work".
    static const char* const technical[] = {"pref", "voice", "internet", "x400", "msg", "cell-voice"};
    for (const auto& type : line.parameterValues("TYPE")) {
        std::string value = lower(type);
        if (std::find(std::begin(technical), std::end(technical), value) == std::end(technical))
            return value;
    }
    return std::nullopt;
}

void appendFolded(std::string& out, std::string_view line)
{
    std::size_t width = FoldWidth;
    // For example, a 200-byte ASCII line goes out as pieces of 75, 74 and 51 bytes, each
    // continuation following a CRLF and a space.
    while (line.size() > width) {
        std::size_t cut = width;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut; // never split a UTF-8 sequence
        if (cut == 0)
            cut = width; // not UTF-8 there: the reader refuses the card either way
        out.append(line.substr(0, cut));
        out += "\r\n ";
        line.remove_prefix(cut);
        width = FoldWidth - 1; // the continuation's leading space counts
    }
    out.append(line);
    out += "\r\n";
}

} // namespace

// Returns null for anything other than exactly one card. That covers invalid UTF-8, stray control
// characters, a line with no unquoted colon or name, too many lines, no BEGIN:VCARD first or
// END:VCARD last, and any BEGIN or END between them.
std::shared_ptr<Record> VCardFormat::parse(std::string_view text)
{
    if (!foundation::isValidUtf8(text) || holdsControlCharacters(text))
        return nullptr;
    std::vector<ContentLine> lines;
    for (const auto& raw : unfold(text)) {
        auto line = parseLine(raw);
        if (!line)
            return nullptr;
        lines.push_back(std::move(*line));
    }
    if (lines.size() < 2 || lines.front().name != "BEGIN" || upper(lines.front().value) != "VCARD"
        || lines.back().name != "END" || upper(lines.back().value) != "VCARD")
        return nullptr;

    std::shared_ptr<Record> record(new Record);
    // A freshly parsed record matches what it was read from, so it starts unmodified, unlike one
    // made by createPerson.
    record->m_modified = false;
    std::set<std::string> modelledGroups; // groups whose value this class reads
    // Only the labels of groups that hold TEL, EMAIL, URL or ADR are dropped from the kept lines.
    // A label in any other group stays raw, because serialize writes labels only next to the
    // values it models.
    for (const auto& line : lines) {
        if (!line.group.empty()
            && (line.name == "TEL" || line.name == "EMAIL" || line.name == "URL" || line.name == "ADR"))
            modelledGroups.insert(line.group);
    }
    // These are collected before the main pass because a group's X-ABLabel or X-ABADR may come
    // after the value it belongs to; a later line in the same group overrides an earlier one.
    std::map<std::string, std::string> groupLabels;
    std::map<std::string, std::string> groupCountryCodes;
    for (const auto& line : lines) {
        if (line.group.empty())
            continue;
        if (line.name == "X-ABLABEL")
            groupLabels[line.group] = unescape(line.value);
        else if (line.name == "X-ABADR")
            groupCountryCodes[line.group] = unescape(line.value);
    }

    // The first and last lines are the BEGIN and END already checked, so the loop covers only the
    // lines between them.
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const ContentLine& line = lines[i];
        const std::string& name = line.name;
        if (name == "BEGIN" || name == "END")
            return nullptr; // a second card, or a nested one: not a file we can own
        if (name == "VERSION") {
            record->m_version = line.value;
        } else if (name == "UID") {
            record->m_uid = line.value;
        } else if (name == "PRODID") {
            record->m_productIdentifier = unescape(line.value);
        } else if (name == "KIND" || name == "X-ADDRESSBOOKSERVER-KIND") {
            // "group" changes the record's type rather than its kind; any value other than the
            // four handled here is kept raw.
            std::string kind = lower(line.value);
            if (kind == "org" || kind == "organization")
                record->m_kind = Kind::Organization;
            else if (kind == "individual")
                record->m_kind = Kind::Person;
            else if (kind == "group")
                record->m_type = RecordType::Group;
            else
                record->m_otherLines.push_back(line.raw);
        } else if (name == "X-ABSHOWAS") {
            // X-ABShowAs:COMPANY marks an organisation in the same way as KIND:org; any other
            // value stays raw.
            if (upper(line.value) == "COMPANY")
                record->m_kind = Kind::Organization;
            else
                record->m_otherLines.push_back(line.raw);
        } else if (name == "N") {
            // N is family;given;additional;prefix;suffix. Only the first two are kept, and only
            // when they are non-empty.
            auto parts = components(line.value);
            if (!parts.empty() && !parts[0].empty())
                record->m_strings[StringProperty::LastName] = parts[0];
            if (parts.size() > 1 && !parts[1].empty())
                record->m_strings[StringProperty::FirstName] = parts[1];
        } else if (name == "ORG") {
            auto parts = components(line.value);
            if (!parts.empty())
                record->m_strings[StringProperty::Organization] = parts[0];
        } else if (name == "NOTE") {
            record->m_strings[StringProperty::Note] = unescape(line.value);
        } else if (name == "TEL" || name == "EMAIL" || name == "URL") {
            auto property = name == "TEL" ? MultiStringProperty::Phone
                : name == "EMAIL"         ? MultiStringProperty::Email
                                          : MultiStringProperty::URL;
            std::string value = unescape(line.value);
            // A "tel:" URI value is reduced to the number it carries, so "tel:123" gives "123".
            if (property == MultiStringProperty::Phone && value.rfind("tel:", 0) == 0)
                value = value.substr(4);
            record->m_multiStrings[property].push_back({labelOf(line, groupLabels), value});
        } else if (name == "ADR") {
            auto parts = components(line.value);
            AddressComponents address;
            for (std::size_t k = 0; k < AddressKeys.size(); ++k) {
                // ADR is box;extended;street;city;region;code;country, and k + 2 skips the first
                // two. "ADR:;;Main St;Town;;;Land" gives Street, City and Country; empty
                // components are left out.
                if (k + 2 < parts.size() && !parts[k + 2].empty())
                    address[AddressKeys[k]] = parts[k + 2];
            }
            // The country code comes only from an X-ABADR line in the same group, so an ungrouped
            // ADR never gets one.
            if (auto it = groupCountryCodes.find(line.group);
                !line.group.empty() && it != groupCountryCodes.end())
                address["CountryCode"] = it->second;
            if (!record->m_addresses)
                record->m_addresses.emplace();
            record->m_addresses->push_back({labelOf(line, groupLabels), std::move(address)});
        } else if (auto photo = name == "PHOTO" ? photoData(line) : std::nullopt) {
            record->m_imageData = std::move(photo);
        } else if (name == "FN"
            || ((name == "X-ABLABEL" || name == "X-ABADR") && modelledGroups.count(line.group))) {
            // FN is derived from the names when written; labels and country codes belong to their values.
        } else {
            record->m_otherLines.push_back(line.raw);
        }
    }
    return record;
}

// Writes BEGIN, VERSION 4.0, then PRODID, UID, KIND, FN, N, ORG, TEL, EMAIL, URL, ADR, NOTE and
// PHOTO, then the kept lines, then END, each folded by appendFolded. The UID is written as it is
// stored; the modelled text values go through escape().
std::string VCardFormat::serialize(const Record& record)
{
    std::string out;
    auto add = [&out](std::string_view line) { appendFolded(out, line); };
    add("BEGIN:VCARD");
    add("VERSION:4.0");
    if (record.m_productIdentifier)
        add("PRODID:" + escape(*record.m_productIdentifier));
    if (!record.m_uid.empty())
        add("UID:" + record.m_uid);
    if (record.m_type == RecordType::Group)
        add("KIND:group");
    else if (record.m_kind == Kind::Organization)
        add("KIND:org");
    else if (record.m_kind == Kind::Person)
        add("KIND:individual");

    auto first = record.copyValue(StringProperty::FirstName);
    auto last = record.copyValue(StringProperty::LastName);
    auto organization = record.copyValue(StringProperty::Organization);
    std::string formattedName;
    // FN is derived: an organisation's name for an organisation, otherwise "First Last" from
    // whichever of the two exist, otherwise the organisation or empty. A first name "Ada" with no
    // last name gives "Ada". An FN line is written even when it is empty.
    if (record.m_kind == Kind::Organization && organization)
        formattedName = *organization;
    else if (first || last)
        formattedName = first.value_or("") + (first && last ? " " : "") + last.value_or("");
    else
        formattedName = organization.value_or("");
    add("FN:" + escape(formattedName));
    if (first || last)
        add("N:" + escape(last.value_or("")) + ";" + escape(first.value_or("")) + ";;;");
    if (organization)
        add("ORG:" + escape(*organization));

    // Our groups are "itemN." groups that no kept line of another program uses.
    std::set<std::string> keptGroups;
    // Kept lines are parsed again only to learn their groups, so new itemN groups cannot collide
    // with them: with item1 kept, the first labelled value becomes item2.
    for (const auto& line : record.m_otherLines) {
        if (auto kept = parseLine(line); kept && !kept->group.empty())
            keptGroups.insert(kept->group);
    }
    // The counter runs on across phones, emails, URLs and addresses, so each labelled value gets
    // its own itemN group.
    std::size_t group = 0;
    auto addLabeled = [&](const std::optional<std::string>& label, const std::string& property,
                          const std::optional<std::string>& countryCode = std::nullopt) {
        // A value with neither a label nor a country code needs no group and is written bare;
        // otherwise it is written as, for example, item1.TEL followed by item1.X-ABLabel.
        if (!label && !countryCode) {
            add(property);
            return;
        }
        while (keptGroups.count("item" + std::to_string(++group)))
            continue;
        std::string prefix = "item" + std::to_string(group) + ".";
        add(prefix + property);
        if (label)
            add(prefix + "X-ABLabel:" + escape(*label));
        if (countryCode)
            add(prefix + "X-ABADR:" + escape(*countryCode));
    };
    const std::pair<MultiStringProperty, const char*> multiStrings[] = {
        {MultiStringProperty::Phone, "TEL:"},
        {MultiStringProperty::Email, "EMAIL:"},
        {MultiStringProperty::URL, "URL:"},
    };
    for (const auto& [property, name] : multiStrings) {
        if (auto values = record.copyValue(property)) {
            for (const auto& entry : *values)
                addLabeled(entry.label, name + escape(entry.value));
        }
    }
    if (record.m_addresses) {
        for (const auto& entry : *record.m_addresses) {
            // The value starts with an empty box and extended address, then adds one ';' per key,
            // giving the seven components that parse reads back at parts[2] to parts[6].
            std::string value = "ADR:;";
            for (const char* key : AddressKeys) {
                auto it = entry.value.find(key);
                value += ';';
                value += escape(it == entry.value.end() ? std::string() : it->second);
            }
            auto code = entry.value.find("CountryCode");
            addLabeled(entry.label, value,
                code == entry.value.end() ? std::nullopt : std::optional<std::string>(code->second));
        }
    }
    if (auto note = record.copyValue(StringProperty::Note))
        add("NOTE:" + escape(*note));
    // The picture is written as a data: URI with a media type taken from its leading bytes, which
    // photoData decodes again on reading; the base64 string from GLib is freed after use.
    if (record.m_imageData) {
        gchar* base64 = g_base64_encode(record.m_imageData->data(), record.m_imageData->size());
        add(std::string("PHOTO:data:") + mimeTypeOf(*record.m_imageData) + ";base64," + base64);
        g_free(base64);
    }
    for (const auto& line : record.m_otherLines)
        add(line);
    add("END:VCARD");
    return out;
}

} // namespace contacts
