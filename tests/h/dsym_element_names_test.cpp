// Debug names of device element kinds.
#include <gtest/gtest.h>

#include <string>

#include "dsym_dev_element_enum_sys.h"
#include "support/test_support.h"

namespace {

TEST(ElementDebugNames, OutOfRangeKindsAreInternalErrorsWithTheirValue)
{
    struct ROW {
        int value;
        const char* text;
    };
    const int generic = dsym_get_generic_dev_element_enum();
    const std::string at_generic = "Invalid element " + std::to_string(generic);
    const ROW rows[] = {
        {0, "Invalid element 0"},
        {generic, at_generic.c_str()},
        {0x10000, "Invalid element 0"},     // only the low 16 bits count
        {0xFFFF, "Invalid element 65535"},
    };
    for (const ROW& r : rows) {
        try {
            dstr_get_debug_string(static_cast<DEV_ELEMENT_ENUM>(r.value));
            ADD_FAILURE() << "no internal error for " << r.value;
        } catch (const TEST::INTERNAL_ERROR& e) {
            EXPECT_EQ(e.text, r.text);
            EXPECT_EQ(e.file, "h/dsym_dev_element_enum_sys.h");
            EXPECT_EQ(e.tag, "HOST");
        }
    }
}

TEST(ElementDebugNames, EveryValidKindHasANameThatLooksBackUp)
{
    const int generic = dsym_get_generic_dev_element_enum();
    EXPECT_EQ(dsym_get_max_dev_element_enum(), generic + 1);
    EXPECT_STREQ(dstr_get_debug_string(static_cast<DEV_ELEMENT_ENUM>(generic - 1)), ("ELEMENT_" + std::to_string(generic - 1)).c_str());
    EXPECT_STREQ(dstr_get_debug_string(static_cast<DEV_ELEMENT_ENUM>(0x10000 + DEV_ELEMENT_LAB)), "LAB");
    for (int v = 1; v < generic; ++v) {
        const char* name = dstr_get_debug_string(static_cast<DEV_ELEMENT_ENUM>(v));
        ASSERT_NE(name, nullptr);
        ASSERT_EQ(dsym_name_to_enum(name), v) << name;
        // The text belongs to the host and stays put.
        ASSERT_EQ(name, dstr_get_debug_string(static_cast<DEV_ELEMENT_ENUM>(v)));
    }
    const struct {
        DEV_ELEMENT_ENUM e;
        const char* name;
    } fixed[] = {{DEV_ELEMENT_LAB, "LAB"}, {DEV_ELEMENT_LAB_RE, "LAB_RE"}, {DEV_ELEMENT_FF, "FF"}, {DEV_ELEMENT_H4, "H4"}, {DEV_ELEMENT_V4, "V4"},
                 {DEV_ELEMENT_H1, "H1"}, {DEV_ELEMENT_H12, "H12"}, {DEV_ELEMENT_V1, "V1"}, {DEV_ELEMENT_V8, "V8"}, {DEV_ELEMENT_DSP, "DSP"}};
    for (const auto& f : fixed) EXPECT_STREQ(dstr_get_debug_string(f.e), f.name);
    EXPECT_EQ(dsym_name_to_enum("lab"), DEV_ELEMENT_INVALID) << "names are exact";
    EXPECT_EQ(dsym_name_to_enum(nullptr), DEV_ELEMENT_INVALID);
    EXPECT_TRUE(dsym_enum_to_symbol(DEV_ELEMENT_INVALID).is_null());
}

TEST(ElementDebugNames, NamesAreSymbolsOfTheElementNamespaceFromTheStart)
{
    // Interned when the host loaded: a lookup by text finds them without a prior conversion.
    EXPECT_EQ(dsym_symbol_to_enum(YSYM::get(DEV_LOCATION_ELEMENT_NAMESPACE, "LAB_RE")), DEV_ELEMENT_LAB_RE);
    EXPECT_EQ(dsym_symbol_to_enum(YSYM::get(DEV_LOCATION_ELEMENT_NAMESPACE, "ELEMENT_17")), 17);
    EXPECT_EQ(dsym_enum_to_symbol(DEV_ELEMENT_H4).get_namespace().get_id(), DEV_LOCATION_ELEMENT_NAMESPACE);
    EXPECT_EQ(dsym_enum_to_symbol(DEV_ELEMENT_H4), YSYM::get(DEV_LOCATION_ELEMENT_NAMESPACE, "H4"));
    EXPECT_EQ(dsym_symbol_to_enum(YSYM::use(A2C_METADATA_NAMESPACE, "LAB")), DEV_ELEMENT_INVALID) << "another namespace";
    EXPECT_EQ(dsym_symbol_to_enum(YSYM()), DEV_ELEMENT_INVALID);
}

} // namespace
