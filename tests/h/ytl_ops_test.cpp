// Key policies of the hash containers: the exact hashes every library must
// agree on, and the equalities.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "ytl_ops_sys.h"

namespace {

// The fixed 16-bit type matters: -2 must hash as 0xFFFE, the bits of the enum's own width, and not
// as 0xFFFFFFFE after sign extension.
enum class SHORT_ENUM : int16_t { NEGATIVE = -2, SMALL = 9 };
enum PLAIN_ENUM { PLAIN_SEVEN = 7 };

TEST(YtlOps, IntegersEnumsAndPointersHashToTheirValue)
{
    struct ROW {
        const char* what;
        uint32_t hash, expected;
    };
    // The addresses are only hashed and never dereferenced, so made-up values will do. The pairs
    // (0, 7) and (1, 0) both hash to 7, so containers must rely on equality to tell them apart.
    const ROW rows[] = {
        {"int 5", YTL_OPS<int>::hash(5), 5u},
        {"int -1 as unsigned", YTL_OPS<int>::hash(-1), 0xFFFFFFFFu},
        {"unsigned top bit", YTL_OPS<unsigned>::hash(0x80000000u), 0x80000000u},
        {"16-bit enum, zero-extended", YTL_OPS<SHORT_ENUM>::hash(SHORT_ENUM::NEGATIVE), 0xFFFEu},
        {"16-bit enum", YTL_OPS<SHORT_ENUM>::hash(SHORT_ENUM::SMALL), 9u},
        {"plain enum", YTL_OPS<PLAIN_ENUM>::hash(PLAIN_SEVEN), 7u},
        {"pointer shifted by 3", YTL_OPS<int*>::hash(reinterpret_cast<int*>(0x1000)), 0x200u},
        {"pointer truncated to 32 bits",
         YTL_OPS<const char*>::hash(reinterpret_cast<const char*>(uintptr_t(0x7fff12345678ull))), 0xE2468ACFu},
        {"pair (0, 7)", YTL_OPS<std::pair<int, int>>::hash({0, 7}), 7u},
        {"pair (1, 0)", YTL_OPS<std::pair<int, int>>::hash({1, 0}), 7u},
        {"pair (-1, 0) wraps", YTL_OPS<std::pair<int, int>>::hash({-1, 0}), 0xFFFFFFF9u},
    };
    for (const ROW& row : rows) EXPECT_EQ(row.hash, row.expected) << row.what;
}

TEST(YtlOps, TextHashSignExtendsEveryByte)
{
    struct ROW {
        std::string text;
        uint32_t expected;
    };
    // The values for bytes above 127 must hold whether or not plain char is signed on the
    // platform.
    const ROW rows[] = {
        {"", 0u},
        {"ab", 3323u},
        {"\xff", 0xFFFFFFFFu},  // a byte above 127 counts as negative
        {"\xe9", 0xFFFFFFE9u},
        {"place_atom", 3547695062u},
        {std::string("a\0b", 3), 99009u},  // std::string hashes its whole length
    };
    for (const ROW& row : rows) {
        EXPECT_EQ(YTL_OPS<std::string>::hash(row.text), row.expected) << row.text;
        // A text with an embedded zero is skipped here, since the C-string hash stops at the zero
        // and would see only "a".
        if (row.text.find('\0') == std::string::npos) {
            EXPECT_EQ(YTL_CSTR_OPS::hash(row.text.c_str()), row.expected) << row.text;
        }
    }
    EXPECT_EQ(YTL_CSTR_OPS::hash("a\0b"), YTL_CSTR_OPS::hash("a"));  // a C string ends at its zero
}

TEST(YtlOps, Equalities)
{
    // Separate arrays give equal text at different addresses, which sets the text policy apart
    // from the pointer policy further down.
    char first[] = "clk";
    char second[] = "clk";
    EXPECT_TRUE(YTL_CSTR_OPS::equal(first, second));
    EXPECT_FALSE(YTL_CSTR_OPS::equal(first, "clr"));
    EXPECT_FALSE(YTL_CSTR_OPS::equal("clk", "clk_n"));
    EXPECT_FALSE(YTL_OPS<char*>::equal(first, second));  // pointers compare by identity
    EXPECT_TRUE(YTL_OPS<char*>::equal(first, first));
    // The extra parentheses keep the macro from splitting its argument at the commas of the
    // template and brace lists.
    EXPECT_TRUE((YTL_OPS<std::pair<int, int>>::equal({1, 2}, {1, 2})));
    EXPECT_FALSE((YTL_OPS<std::pair<int, int>>::equal({1, 2}, {2, 1})));
    // The lengths 3 and 1 differ, so the comparison must not stop at the embedded zero.
    EXPECT_FALSE(YTL_OPS<std::string>::equal(std::string("a\0b", 3), "a"));
    EXPECT_FALSE(YTL_OPS<SHORT_ENUM>::equal(SHORT_ENUM::NEGATIVE, SHORT_ENUM::SMALL));
}

} // namespace
