/*
 * Keeps settings in a GVariant dictionary that is loaded from a text file at construction and
 * written back after every change. Values pass between the dictionary and the Value variant
 * through toVariant and fromVariant. Reads look in the dictionary first and then fall back to the
 * process's locale environment for two keys. Each setValue or removeValue saves the whole
 * dictionary through files::writeAtomically.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

#include <glib.h>

namespace foundation {

namespace {
constexpr std::size_t MaximumFileSize = 1024 * 1024;

GVariant* toVariant(const UserDefaults::Value& value)
{
    struct Visitor {
        GVariant* operator()(bool v) const { return g_variant_new_boolean(v); }
        GVariant* operator()(double v) const { return g_variant_new_double(v); }
        GVariant* operator()(const std::string& v) const { return g_variant_new_string(v.c_str()); }
        GVariant* operator()(const std::vector<std::string>& v) const
        {
            GVariantBuilder builder;
            g_variant_builder_init(&builder, G_VARIANT_TYPE_STRING_ARRAY);
            for (const auto& item : v)
                g_variant_builder_add(&builder, "s", item.c_str());
            return g_variant_builder_end(&builder);
        }
    };
    // A bool, a double, a string and a string list map to the GVariant types b, d, s and as.
    return std::visit(Visitor {}, value);
}

std::optional<UserDefaults::Value> fromVariant(GVariant* variant)
{
    switch (g_variant_classify(variant)) {
    case G_VARIANT_CLASS_BOOLEAN:
        return UserDefaults::Value { static_cast<bool>(g_variant_get_boolean(variant)) };
    case G_VARIANT_CLASS_DOUBLE:
        return UserDefaults::Value { g_variant_get_double(variant) };
    // Integers of every width are given to Value as a double; a 64-bit integer beyond 2^53 loses
    // precision on the way.
    case G_VARIANT_CLASS_BYTE:
        return UserDefaults::Value { double(g_variant_get_byte(variant)) };
    case G_VARIANT_CLASS_INT16:
        return UserDefaults::Value { double(g_variant_get_int16(variant)) };
    case G_VARIANT_CLASS_UINT16:
        return UserDefaults::Value { double(g_variant_get_uint16(variant)) };
    case G_VARIANT_CLASS_INT32:
        return UserDefaults::Value { double(g_variant_get_int32(variant)) };
    case G_VARIANT_CLASS_UINT32:
        return UserDefaults::Value { double(g_variant_get_uint32(variant)) };
    case G_VARIANT_CLASS_INT64:
        return UserDefaults::Value { double(g_variant_get_int64(variant)) };
    case G_VARIANT_CLASS_UINT64:
        return UserDefaults::Value { double(g_variant_get_uint64(variant)) };
    case G_VARIANT_CLASS_STRING:
        return UserDefaults::Value { std::string(g_variant_get_string(variant, nullptr)) };
    case G_VARIANT_CLASS_ARRAY:
        // Only arrays of strings are kept; arrays of other types, and every class not listed
        // above, give no value.
        if (g_variant_is_of_type(variant, G_VARIANT_TYPE_STRING_ARRAY)) {
            std::vector<std::string> items;
            gsize count = g_variant_n_children(variant);
            for (gsize i = 0; i < count; ++i) {
                GVariant* item = g_variant_get_child_value(variant, i);
                items.emplace_back(g_variant_get_string(item, nullptr));
                g_variant_unref(item);
            }
            return UserDefaults::Value { std::move(items) };
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}
} // namespace

UserDefaults& UserDefaults::standard()
{
    // The store is created on first use and never deleted; the path and the locale environment are
    // read once, at that moment.
    static UserDefaults* instance = new UserDefaults(paths::configDirectory() / "defaults", LocaleEnvironment::fromProcess());
    return *instance;
}

UserDefaults::UserDefaults(std::filesystem::path file, LocaleEnvironment environment)
    : m_file(std::move(file))
    , m_environment(std::move(environment))
{
    GVariant* stored = nullptr;
    if (auto data = files::read(m_file, MaximumFileSize)) {
        std::string text(stringView(*data));
        GError* error = nullptr;
        // The whole file must be one dictionary from string keys to variants (a{sv}), such as
        // {'Volume': <0.5>}.
        stored = g_variant_parse(G_VARIANT_TYPE_VARDICT, text.c_str(), nullptr, nullptr, &error);
        if (!stored) {
            // Keep the unreadable file for the user instead of overwriting it on the next change.
            std::filesystem::path aside = m_file;
            aside += ".unreadable";
            std::error_code ignored;
            // A failed rename is ignored, and loading goes on with empty settings.
            std::filesystem::rename(m_file, aside, ignored);
            log("Settings file " + m_file.string() + " is unreadable (" + error->message + "); moved it to "
                + aside.string());
            g_error_free(error);
        }
    }
    // g_variant_dict_new copies the entries of stored, or starts empty when stored is null, so
    // stored can be released right away.
    m_values = g_variant_dict_new(stored);
    if (stored)
        g_variant_unref(stored);
}

UserDefaults::~UserDefaults()
{
    g_variant_dict_unref(m_values);
}

std::optional<UserDefaults::Value> UserDefaults::valueForKey(std::string_view key) const
{
    std::string name(key);
    // A stored value wins over the environment fallback; a stored value of an unsupported type
    // gives no result rather than falling through.
    if (GVariant* variant = g_variant_dict_lookup_value(m_values, name.c_str(), nullptr)) {
        auto value = fromVariant(variant);
        g_variant_unref(variant);
        return value;
    }
    if (key == "AppleLanguages")
        return Value { m_environment.languages };
    if (key == "AppleLocale")
        return Value { m_environment.locale };
    return std::nullopt;
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const
{
    auto value = valueForKey(key);
    // A value of another type counts as absent: a stored bool asked for as a string gives no
    // result.
    if (auto* text = value ? std::get_if<std::string>(&*value) : nullptr)
        return std::move(*text);
    return std::nullopt;
}

std::optional<std::vector<std::string>> UserDefaults::stringArrayForKey(std::string_view key) const
{
    auto value = valueForKey(key);
    if (auto* list = value ? std::get_if<std::vector<std::string>>(&*value) : nullptr)
        return std::move(*list);
    return std::nullopt;
}

bool UserDefaults::setValue(std::string_view key, const Value& value)
{
    // g_variant_dict_insert_value sinks the floating variant made by toVariant, so no unref is
    // needed here.
    g_variant_dict_insert_value(m_values, std::string(key).c_str(), toVariant(value));
    // The change stays in memory even when saving fails; the return value reports only whether the
    // save succeeded.
    return save();
}

bool UserDefaults::removeValue(std::string_view key)
{
    g_variant_dict_remove(m_values, std::string(key).c_str());
    return save();
}

bool UserDefaults::save()
{
    GVariant* all = g_variant_ref_sink(g_variant_dict_end(m_values));
    gchar* text = g_variant_print(all, TRUE);
    std::string contents = std::string(text) + "\n";
    g_free(text);
    // g_variant_dict_end() empties the dictionary; start again from what was written.
    g_variant_dict_unref(m_values);
    m_values = g_variant_dict_new(all);
    g_variant_unref(all);
    // The settings folder may not exist yet, so it is created before each write.
    files::createDirectory(m_file.parent_path());
    return files::writeAtomically(m_file, dataFromString(contents));
}

} // namespace foundation
