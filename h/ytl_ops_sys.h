#pragma once
// Key policies of the template library's hash containers: a policy gives
// the 32-bit hash of a key (`hash`) and the equality of two keys (`equal`).
// Every container reduces the hash itself (modulo its bucket count, or
// times 37 masked to its capacity), so the hashes here are the raw values.
//
// Policies for key types that live in other headers (device points, atom
// logical ports) are specialisations of YTL_OPS placed beside those types.
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include "gen_str.h"

// The text hash shared by std::string keys and C-string keys. Bytes are
// taken as signed chars and sign-extended, as the stored tables expect.
inline uint32_t ytl_string_hash(const char* text, std::size_t length)
{
    uint32_t h = 0;
    for (std::size_t i = 0; i < length; ++i) {
        uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i])));
        h ^= (h << 5) + (h >> 2) + c;
    }
    return h;
}

inline uint32_t ytl_string_hash(const char* text)
{
    uint32_t h = 0;
    for (; *text != '\0'; ++text) {
        uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*text)));
        h ^= (h << 5) + (h >> 2) + c;
    }
    return h;
}

// No policy for this key type: a specialisation must be provided.
template <class Key, class Enable = void>
struct YTL_OPS {
    static_assert(sizeof(Key) == 0, "YTL_OPS has no policy for this key type");
};

// Integers and enums: the value itself. Types narrower than 32 bits (the
// 16-bit device element enum) are zero-extended, so a negative 16-bit value
// hashes the same in every library.
template <class Key>
struct YTL_OPS<Key, std::enable_if_t<(std::is_integral<Key>::value && !std::is_same<Key, bool>::value) ||
                                     std::is_enum<Key>::value>> {
    static uint32_t hash(Key key)
    {
        using RAW = typename std::conditional_t<std::is_enum<Key>::value, std::underlying_type<Key>,
                                                std::common_type<Key>>::type;
        return static_cast<uint32_t>(static_cast<std::make_unsigned_t<RAW>>(static_cast<RAW>(key)));
    }
    static bool equal(Key a, Key b) { return a == b; }
};

// Pointers: the address shifted right by 3 (allocations are 8-byte aligned),
// truncated to 32 bits; equality is identity.
template <class T>
struct YTL_OPS<T*, void> {
    static uint32_t hash(const T* key)
    {
        return static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(key) >> 3);
    }
    static bool equal(const T* a, const T* b) { return a == b; }
};

// Pairs: first × 7 + second over the members' own hashes (for two ints,
// first × 7 + second on the values), wrapping in 32 bits.
template <class A, class B>
struct YTL_OPS<std::pair<A, B>, void> {
    static uint32_t hash(const std::pair<A, B>& key)
    {
        return YTL_OPS<A>::hash(key.first) * 7u + YTL_OPS<B>::hash(key.second);
    }
    static bool equal(const std::pair<A, B>& a, const std::pair<A, B>& b)
    {
        return YTL_OPS<A>::equal(a.first, b.first) && YTL_OPS<B>::equal(a.second, b.second);
    }
};

template <>
struct YTL_OPS<std::string, void> {
    static uint32_t hash(const std::string& key) { return ytl_string_hash(key.data(), key.size()); }
    static bool equal(const std::string& a, const std::string& b) { return a == b; }
};

// C strings compared by their text. The containers store the caller's
// pointer, never a copy, so keys must outlive the container; a key is never
// null.
struct YTL_CSTR_OPS {
    static uint32_t hash(const char* key) { return ytl_string_hash(key); }
    static bool equal(const char* a, const char* b) { return gen_strcmp(a, b) == 0; }
};
