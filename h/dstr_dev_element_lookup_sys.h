#pragma once
// Device element kinds by name, in any letter case: "lab" and "LAB" give
// the same kind. A name that is no element gives the generic kind, which
// callers test against to reject it.
#include <cctype>
#include <string>
#include "dsym_dev_element_enum_sys.h"
#include "ysym_sys.h"

inline DEV_ELEMENT_ENUM dstr_get_dev_element_enum_by_string(const char* name)
{
    if (name == nullptr) return dsym_get_generic_dev_element_enum();
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    YSYM_SCOPED_SYMBOL<DEV_LOCATION_ELEMENT_NAMESPACE> symbol(YSYM::get(DEV_LOCATION_ELEMENT_NAMESPACE, upper.c_str()));
    if (!symbol.is_null()) {
        DEV_ELEMENT_ENUM element = dsym_symbol_to_enum(symbol);
        if (element != DEV_ELEMENT_INVALID) return element;
    }
    return dsym_get_generic_dev_element_enum();
}
