#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json {

class Arena;
class Value;

// JSON null: a value in its own right, distinct from a key that is absent.
struct Null {
    bool operator==(const Null&) const = default;
};

// Trees of values. A tree the reader makes lies in one `Arena`: the values, the elements of its
// arrays, the members of its dictionaries, its keys and strings, all freed at once when the tree's
// owner goes. The owner is the `Value`, `Array` or `Dictionary` object that the caller holds (the
// reader's result, or a copy); the arrays, dictionaries and values reached from it belong to the
// tree and live as long as it. Copying an owner copies the whole tree into an arena of its own, so
// any part of a tree can be kept after the rest is gone; moving one is cheap. Trees are immutable
// once made. One thread at a time, reads included: `Value::string` makes its strings on demand.

// The elements of a JSON array, in text order.
class Array {
public:
    using const_iterator = const Value*;
    using value_type = Value;

    Array() = default;
    Array(std::initializer_list<Value> elements);
    Array(const Array& other);
    Array& operator=(const Array& other);
    Array(Array&& other) noexcept;
    Array& operator=(Array&& other) noexcept;
    ~Array();

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const_iterator begin() const { return m_elements; }
    const_iterator end() const;
    const Value& operator[](std::size_t index) const;
    const Value& front() const { return (*this)[0]; }
    const Value& back() const { return (*this)[m_size - 1]; }

    bool operator==(const Array& other) const;

private:
    friend class Value;
    friend class CJSONScanner;

    Array(const Value* elements, std::uint32_t size, Arena* arena, bool ownsArena)
        : m_elements(elements)
        , m_arena(arena)
        , m_size(size)
        , m_ownsArena(ownsArena)
    {
    }

    const Value* m_elements = nullptr;
    // The arena the elements lie in; destroyed with this object when it owns it.
    Arena* m_arena = nullptr;
    std::uint32_t m_size = 0;
    bool m_ownsArena = false;
};

// The members of a JSON object, keyed by strings of UTF-16 code units, each key once. Members keep
// the order of the text; a key that occurs again keeps its first place and takes the later value.
// A member's `key` lies in the dictionary's tree and lives as long as it.
class Dictionary {
public:
    struct Member;
    using const_iterator = const Member*;

    Dictionary() = default;
    // Copies the keys, which may point anywhere, and the values into the dictionary's own tree.
    explicit Dictionary(std::vector<Member> members);
    Dictionary(std::initializer_list<Member> members);
    Dictionary(const Dictionary& other);
    Dictionary& operator=(const Dictionary& other);
    Dictionary(Dictionary&& other) noexcept;
    Dictionary& operator=(Dictionary&& other) noexcept;
    ~Dictionary();

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const_iterator begin() const { return m_members; }
    const_iterator end() const;

    // The value under `key`, or null when the key is absent. `key` is UTF-8; an ASCII key is
    // compared in place, any other is converted once.
    const Value* find(std::string_view key) const;
    const Value* find(std::u16string_view key) const;

    // Equal when both hold the same keys with equal values, in whatever order.
    bool operator==(const Dictionary& other) const;

private:
    friend class Value;
    friend class CJSONScanner;

    Dictionary(const Member* members, std::uint32_t size, Arena* arena, bool ownsArena)
        : m_members(members)
        , m_arena(arena)
        , m_size(size)
        , m_ownsArena(ownsArena)
    {
    }

    // Gives each key that occurs more than once the value of its last occurrence at the place of its
    // first, and closes up the later ones; returns how many members are left.
    static std::size_t removeRepeatedKeys(Member* members, std::size_t count);

    const Member* m_members = nullptr;
    // The arena the members lie in; destroyed with this object when it owns it.
    Arena* m_arena = nullptr;
    std::uint32_t m_size = 0;
    bool m_ownsArena = false;
};

// One JSON value: null, a boolean, a number (always a double), a string of UTF-16 code units, an
// array or a dictionary.
class Value {
public:
    enum class Kind : std::uint8_t { Null, Boolean, Number, String, Array, Dictionary };

    Value() = default;
    Value(Null) { }
    // Only a real bool makes a boolean (a pointer or an integer would otherwise convert to one).
    template<std::same_as<bool> Boolean> explicit Value(Boolean boolean);
    explicit Value(double number);
    explicit Value(std::u16string_view string);
    explicit Value(Array array);
    explicit Value(Dictionary dictionary);
    Value(const Value& other);
    Value& operator=(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(Value&& other) noexcept;
    ~Value()
    {
        if (m_ownsTree)
            releaseTree();
    }

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool isBoolean() const { return m_kind == Kind::Boolean; }
    bool isNumber() const { return m_kind == Kind::Number; }
    bool isString() const { return m_kind == Kind::String; }
    bool isArray() const { return m_kind == Kind::Array; }
    bool isDictionary() const { return m_kind == Kind::Dictionary; }

    // Each accessor gives the value when it is of that kind, and nothing otherwise.
    std::optional<bool> boolean() const;
    std::optional<double> number() const;
    // The string as a `std::u16string`, made the first time it is asked for and kept with the tree.
    const std::u16string* string() const;
    // The string's code units where they lie in the tree, without making a string.
    std::optional<std::u16string_view> stringView() const;
    const Array* array() const { return m_kind == Kind::Array ? m_payload.array : nullptr; }
    const Dictionary* dictionary() const
    {
        return m_kind == Kind::Dictionary ? m_payload.dictionary : nullptr;
    }

    bool operator==(const Value& other) const;

private:
    friend class Array;
    friend class Dictionary;
    friend class CJSONScanner;

    // A string in a tree: the arena it lies in, followed by its code units.
    struct StringNode {
        Arena* arena;

        const char16_t* units() const { return reinterpret_cast<const char16_t*>(this + 1); }
    };
    union Payload {
        double number;
        bool boolean;
        const StringNode* string;
        const Array* array;
        const Dictionary* dictionary;
    };
    // What a value inside a tree is made of: all of it but the ownership, which only the owner of a
    // tree has.
    struct Parts {
        Payload payload;
        std::uint32_t length; // of a string, in code units
        Kind kind;
    };

    // Where empty strings, arrays and dictionaries point: they need no arena.
    static const StringNode kEmptyStringNode;
    static const Array kEmptyArray;
    static const Dictionary kEmptyDictionary;

    explicit Value(const Parts& parts)
        : m_payload(parts.payload)
        , m_length(parts.length)
        , m_kind(parts.kind)
    {
    }
    Parts parts() const { return {m_payload, m_length, m_kind}; }

    // The bytes that a copy of `value` takes in an arena.
    static std::size_t bytesToCopy(const Value& value);
    // A copy of `value` whose strings, elements and members lie in `arena`.
    static Parts copiedInto(const Value& value, Arena& arena);
    // Makes this value the owner of a copy of `value` in a new arena (none when it needs none).
    void adoptCopyOf(const Value& value);
    void releaseTree();

    Payload m_payload {0.0};
    std::uint32_t m_length = 0;
    Kind m_kind = Kind::Null;
    // The arena that the string, array or dictionary lies in belongs to this value.
    bool m_ownsTree = false;
};

struct Dictionary::Member {
    std::u16string_view key;
    Value value;

    bool operator==(const Member&) const = default;
};

// Defined here, where `Value` and `Dictionary::Member` are complete.
template<std::same_as<bool> Boolean>
Value::Value(Boolean boolean)
    : m_kind(Kind::Boolean)
{
    m_payload.boolean = boolean;
}

inline Value::Value(double number)
    : m_payload {number}
    , m_kind(Kind::Number)
{
}

inline std::optional<bool> Value::boolean() const
{
    if (m_kind == Kind::Boolean)
        return m_payload.boolean;
    return std::nullopt;
}

inline std::optional<double> Value::number() const
{
    if (m_kind == Kind::Number)
        return m_payload.number;
    return std::nullopt;
}

inline std::optional<std::u16string_view> Value::stringView() const
{
    if (m_kind != Kind::String)
        return std::nullopt;
    return std::u16string_view(m_payload.string->units(), m_length);
}

inline Array::const_iterator Array::end() const
{
    return m_elements + m_size;
}

inline const Value& Array::operator[](std::size_t index) const
{
    return m_elements[index];
}

inline Dictionary::const_iterator Dictionary::end() const
{
    return m_members + m_size;
}

} // namespace json
