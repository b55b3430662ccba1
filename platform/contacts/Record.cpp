/*
 * Creates person records and changes their modelled properties. Every setter stores the value
 * exactly as given and sets m_modified, even when the new value equals the old one. The getters
 * return copies, and nothing when a property was never set.
 */
#include "platform/contacts/Record.h"

#include <glib.h>

namespace contacts {

std::shared_ptr<Record> Record::createPerson()
{
    std::shared_ptr<Record> record(new Record);
    // g_uuid_string_random gives a newly allocated random UUID string; it is freed once it has
    // been copied into the "urn:uuid:" form the UID takes.
    gchar* uuid = g_uuid_string_random();
    record->m_uid = std::string("urn:uuid:") + uuid;
    g_free(uuid);
    return record;
}

void Record::setKind(Kind kind)
{
    m_kind = kind;
    m_modified = true;
}

std::optional<std::string> Record::copyValue(StringProperty property) const
{
    auto it = m_strings.find(property);
    // A property that was never set yields no value, which is not the same as one set to an empty
    // string.
    if (it == m_strings.end())
        return std::nullopt;
    return it->second;
}

void Record::setValue(StringProperty property, std::string value)
{
    m_strings[property] = std::move(value);
    m_modified = true;
}

std::optional<StringMultiValue> Record::copyValue(MultiStringProperty property) const
{
    auto it = m_multiStrings.find(property);
    if (it == m_multiStrings.end())
        return std::nullopt;
    return it->second;
}

void Record::setValue(MultiStringProperty property, StringMultiValue value)
{
    m_multiStrings[property] = std::move(value);
    m_modified = true;
}

void Record::setAddresses(DictionaryMultiValue value)
{
    m_addresses = std::move(value);
    m_modified = true;
}

void Record::setImageData(foundation::Data data)
{
    m_imageData = std::move(data);
    m_modified = true;
}

void Record::setProductIdentifier(std::string identifier)
{
    m_productIdentifier = std::move(identifier);
    m_modified = true;
}

} // namespace contacts
