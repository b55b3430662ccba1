#pragma once

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace json {

class Value;

// JSON null: a value in its own right, distinct from a key that is absent.
struct Null {
    bool operator==(const Null&) const = default;
};

// The elements of a JSON array, in text order.
using Array = std::vector<Value>;

// The members of a JSON object, keyed by strings of UTF-16 code units, each key once. Members keep
// the order of the text; a key that occurs again keeps its first place and takes the later value.
// The keys of all members share one block of storage owned by the dictionary, so a member's `key`
// lives as long as the dictionary (moving the dictionary keeps it). Immutable once made; copying
// copies the whole tree, moving is cheap.
class Dictionary {
public:
    struct Member;
    using const_iterator = std::vector<Member>::const_iterator;

    Dictionary() = default;
    // Copies the keys, which may point anywhere, into the dictionary's own storage.
    explicit Dictionary(std::vector<Member> members);
    Dictionary(std::initializer_list<Member> members);
    Dictionary(const Dictionary& other);
    Dictionary& operator=(const Dictionary& other);
    Dictionary(Dictionary&&) noexcept = default;
    Dictionary& operator=(Dictionary&&) noexcept = default;
    ~Dictionary() = default;

    std::size_t size() const;
    bool empty() const;
    const_iterator begin() const;
    const_iterator end() const;

    // The value under `key`, or null when the key is absent. `key` is UTF-8; an ASCII key is
    // compared in place, any other is converted once.
    const Value* find(std::string_view key) const;
    const Value* find(std::u16string_view key) const;

    // Equal when both hold the same keys with equal values, in whatever order.
    bool operator==(const Dictionary& other) const;

private:
    void adoptKeys();
    void removeRepeatedKeys();

    std::vector<Member> m_members;
    std::unique_ptr<char16_t[]> m_keyStorage;
};

// One JSON value: null, a boolean, a number (always a double), a string of UTF-16 code units, an
// array or a dictionary. The reader hands out trees of these; they are immutable, own their
// children, copy deeply and move cheaply, so parts of a tree can be kept after the rest is gone.
class Value {
public:
    enum class Kind { Null, Boolean, Number, String, Array, Dictionary };

    Value() = default;
    Value(Null);
    // Only a real bool makes a boolean (a pointer or an integer would otherwise convert to one).
    template<std::same_as<bool> Boolean> explicit Value(Boolean boolean);
    explicit Value(double number);
    explicit Value(std::u16string string);
    explicit Value(Array array);
    explicit Value(Dictionary dictionary);

    Kind kind() const { return static_cast<Kind>(m_storage.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isBoolean() const { return kind() == Kind::Boolean; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isString() const { return kind() == Kind::String; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isDictionary() const { return kind() == Kind::Dictionary; }

    // Each accessor gives the value when it is of that kind, and nothing otherwise.
    std::optional<bool> boolean() const;
    std::optional<double> number() const;
    const std::u16string* string() const { return std::get_if<std::u16string>(&m_storage); }
    const Array* array() const { return std::get_if<Array>(&m_storage); }
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&m_storage); }

    bool operator==(const Value&) const = default;

private:
    friend class CJSONScanner; // builds values in place

    // The order of the alternatives is that of `Kind`.
    std::variant<Null, bool, double, std::u16string, Array, Dictionary> m_storage;
};

struct Dictionary::Member {
    std::u16string_view key;
    Value value;

    bool operator==(const Member&) const = default;
};

// Defined here, where `Dictionary::Member` is complete.
inline Value::Value(Null)
{
}

template<std::same_as<bool> Boolean>
Value::Value(Boolean boolean)
    : m_storage(boolean)
{
}

inline Value::Value(double number)
    : m_storage(number)
{
}

inline Value::Value(std::u16string string)
    : m_storage(std::move(string))
{
}

inline Value::Value(Array array)
    : m_storage(std::move(array))
{
}

inline Value::Value(Dictionary dictionary)
    : m_storage(std::move(dictionary))
{
}

inline std::size_t Dictionary::size() const
{
    return m_members.size();
}
inline bool Dictionary::empty() const
{
    return m_members.empty();
}
inline Dictionary::const_iterator Dictionary::begin() const
{
    return m_members.begin();
}
inline Dictionary::const_iterator Dictionary::end() const
{
    return m_members.end();
}

inline std::optional<bool> Value::boolean() const
{
    if (const bool* boolean = std::get_if<bool>(&m_storage))
        return *boolean;
    return std::nullopt;
}

inline std::optional<double> Value::number() const
{
    if (const double* number = std::get_if<double>(&m_storage))
        return *number;
    return std::nullopt;
}

} // namespace json
