// Tcl's header defines macros such as CONST; every shared header must still
// compile when it is included after it.
#include <tcl.h>
#include <gtest/gtest.h>

#include "all_h_headers.h"

TEST(SharedHeaders, CompileAfterTheTclHeader)
{
    YTL_HASH<const char*, int, YTL_CSTR_OPS> names;
    names["a"] = 1;
    EXPECT_EQ(names.size(), 1u);
}
