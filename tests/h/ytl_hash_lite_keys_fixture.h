#pragma once
// Key kinds of the light hash tests: how key number i of each kind is made
// and named, and the policy each kind is tested with.
#include <gtest/gtest.h>
#include <cstring>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "support/test_support.h"
#include "ytl_bbox_sys.h"
#include "ytl_growth.h"
#include "ytl_hash_lite_sys.h"
#include "ytl_hash_set_lite_sys.h"
#include "ytl_logical_port_ops_sys.h"
#include "ytl_small_vector_sys.h"

namespace {

enum class ELEMENT16 : uint16_t {};
enum PULSE : int {};

// A stand-in logical port with the accessors the policy reads.
struct PORT {
    uint32_t id, type;
    uint16_t index;
    uint32_t node_id() const { return id; }
    uint32_t port_type_id() const { return type; }
    uint16_t port_index() const { return index; }
};

using P2 = YTL::POINT<2, int>;
using P3 = YTL::POINT<3, int>;

// How a test makes key number i of a key kind, and a text that identifies
// the key's value for the reference container.
template <class K>
struct KEYS;

template <>
struct KEYS<int> {
    static int make(int i, std::mt19937&) { return i % 2 ? -i : i * 61; }
    static std::string text(int k) { return std::to_string(k); }
};
template <>
struct KEYS<unsigned> {
    static unsigned make(int i, std::mt19937&) { return 0xFFFFFFFFu - unsigned(i) * 7u; }
    static std::string text(unsigned k) { return std::to_string(k); }
};
template <>
struct KEYS<ELEMENT16> {
    static ELEMENT16 make(int i, std::mt19937&) { return ELEMENT16(uint16_t(0xFFFF - i * 3)); }
    static std::string text(ELEMENT16 k) { return std::to_string(unsigned(k)); }
};
template <>
struct KEYS<PULSE> {
    static PULSE make(int i, std::mt19937&) { return PULSE(i - 150); }
    static std::string text(PULSE k) { return std::to_string(int(k)); }
};
template <>
struct KEYS<const int*> {
    static const int* make(int i, std::mt19937&)
    {
        static int cells[1024];
        return &cells[i];
    }
    static std::string text(const int* k) { return std::to_string(reinterpret_cast<uintptr_t>(k)); }
};
template <>
struct KEYS<std::pair<int, int>> {
    static std::pair<int, int> make(int i, std::mt19937&) { return {i % 13 - 6, i / 13}; }
    static std::string text(const std::pair<int, int>& k)
    {
        return std::to_string(k.first) + "," + std::to_string(k.second);
    }
};
template <>
struct KEYS<std::string> {
    // Some keys are long enough to live on the heap, so leaks show.
    static std::string make(int i, std::mt19937&)
    {
        return i % 3 ? "n" + std::to_string(i) : "a rather long net name, number " + std::to_string(i);
    }
    static std::string text(const std::string& k) { return k; }
};
template <>
struct KEYS<const char*> {
    // Two copies of every text: equal keys need not share an address.
    static const char* make(int i, std::mt19937& rng)
    {
        static std::deque<std::string> copies[2];
        for (auto& c : copies)
            while (c.size() <= size_t(i)) c.push_back("t" + std::to_string(c.size()) + "\xe9");
        return copies[rng() % 2][i].c_str();
    }
    static std::string text(const char* k) { return k; }
};
template <>
struct KEYS<P2> {
    static P2 make(int i, std::mt19937&) { return P2(i % 17 - 8, i / 17); }
    static std::string text(const P2& k) { return std::to_string(k.x()) + "," + std::to_string(k.y()); }
};
template <>
struct KEYS<P3> {
    static P3 make(int i, std::mt19937&) { return P3(i % 5, (i / 5) % 7 - 3, i / 35); }
    static std::string text(const P3& k)
    {
        return std::to_string(k.x()) + "," + std::to_string(k.y()) + "," + std::to_string(k.z());
    }
};
template <>
struct KEYS<PORT> {
    static PORT make(int i, std::mt19937&) { return PORT{uint32_t(i % 7), uint32_t(i / 7 % 5), uint16_t(i / 35)}; }
    static std::string text(const PORT& k)
    {
        return std::to_string(k.id) + "," + std::to_string(k.type) + "," + std::to_string(k.index);
    }
};

template <class K, class O = YTL_OPS<K>>
struct CASE {
    using Key = K;
    using Ops = O;
};

// The key kinds are split between two test programs so they compile in parallel.
using CASES_A = ::testing::Types<CASE<int>, CASE<unsigned>, CASE<ELEMENT16>, CASE<PULSE>, CASE<const int*>,
                                 CASE<std::pair<int, int>>>;
using CASES_B = ::testing::Types<CASE<std::string>, CASE<const char*, YTL_CSTR_OPS>, CASE<P2>, CASE<P3>,
                                 CASE<PORT, CDB_ATOM_LOGICAL_PORT_OPS>>;

constexpr int KEY_RANGE = 400;
constexpr int OPS = 6000;

} // namespace
