// Scoped symbols and snapshot path joining in the shared header code.
#include <gtest/gtest.h>
#include "support/test_support.h"
#include "ydb_path_sys.h"
#include "ysym_sys.h"

namespace {

TEST(ScopedSymbol, NullSymbolStoresZeroAndChecksNothing)
{
    // A default YSYM has id 0. The constructor must let it through, since a namespace check that
    // rejected it would throw TEST::INTERNAL_ERROR and fail the test.
    YSYM_SCOPED_SYMBOL<BCM_NAMESPACE> s{YSYM()};
    EXPECT_EQ(s.get_id(), 0u);
    EXPECT_TRUE(s.is_null());
}

TEST(ScopedSymbol, SymbolOfItsNamespaceIsKept)
{
    YSYM d = YSYM::use(DB_INPUT_PORT_TYPE_NAMESPACE, "DB_IPORT_DATAA");
    YSYM_SCOPED_SYMBOL<DB_INPUT_PORT_TYPE_NAMESPACE> s(d);
    EXPECT_EQ(s.get_symbol(), d);
    YSYM b = YSYM::use(BCM_NAMESPACE, "x");
    EXPECT_EQ(YSYM_SCOPED_SYMBOL<BCM_NAMESPACE>(b).get_id(), b.get_id());
}

TEST(ScopedSymbol, SymbolOfAnotherNamespaceIsAnInternalError)
{
    struct CASE {
        uint32_t ns;
        const char* text;
        const char* expected;
    };
    const CASE cases[] = {
        {DB_OUTPUT_PORT_TYPE_NAMESPACE, "DB_OPORT_Q",
         "Symbol DB_OUTPUT_PORT_TYPE_NAMESPACE::DB_OPORT_Q does not belong to namespace DB_INPUT_PORT_TYPE_NAMESPACE"},
        {DEV_LOCATION_ELEMENT_NAMESPACE, "LAB",
         "Symbol DEV_LOCATION_ELEMENT_NAMESPACE::LAB does not belong to namespace DB_INPUT_PORT_TYPE_NAMESPACE"},
    };
    for (const CASE& c : cases) {
        try {
            // The namespace is compared at run time in the constructor, so both rows must throw
            // here. FAIL also returns from the test, which means a row that gets through stops the
            // rows after it.
            YSYM_SCOPED_SYMBOL<DB_INPUT_PORT_TYPE_NAMESPACE> s(YSYM::use(c.ns, c.text));
            (void)s;
            FAIL() << "no internal error";
        } catch (const TEST::INTERNAL_ERROR& e) {
            EXPECT_EQ(e.text, c.expected);
            EXPECT_EQ(e.file, "h/ysym_sys.h");
        }
    }
    // A namespace symbol itself lies in no namespace.
    EXPECT_THROW(YSYM_SCOPED_SYMBOL<BCM_NAMESPACE>(YSYM::get_namespace_symbol(BCM_NAMESPACE)), TEST::INTERNAL_ERROR);
}

TEST(TriePath, JoinsComponentsWithSlashesBetween)
{
    struct CASE {
        std::vector<std::string> parts;
        const char* expected;
    };
    const CASE cases[] = {
        {{"one"}, "one"},
        {{"a", "bb", "ccc"}, "a/bb/ccc"},
        {{"", "x"}, "/x"},
    };
    for (const CASE& c : cases) {
        YDB_PATH::TRIE t(c.parts);
        std::string s = t.as_string();
        EXPECT_EQ(s, c.expected);
        // total_length has to count the separators too: a, bb and ccc give 1 + 2 + 3 letters and
        // two slashes, so 8. An empty leading component adds no letter but keeps its slash, so the
        // last row has length 2.
        EXPECT_EQ(s.size(), t.total_length);
    }
}

} // namespace
