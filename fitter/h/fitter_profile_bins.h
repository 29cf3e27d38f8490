#pragma once
// Profile bins of the library that includes this header, opened under its
// module tag (FITTER_MODULE_TAG, which each library's build defines) and
// closed on every way out of the scope.
#include <string>
#include "gen_profile_bins.h"
#include "module_tag.h"

// A bin of this library for the enclosing scope, with or without a category.
#define FITTER_PROFILE_BIN(var, name) GEN_PROFILE_BIN_SCOPE var(FITTER_MODULE_TAG, (name), nullptr)
#define FITTER_PROFILE_BIN_CAT(var, name, category) GEN_PROFILE_BIN_SCOPE var(FITTER_MODULE_TAG, (name), (category))

// A bin that also carries the user-visible tag of a stage (the category
// may be null).
class FITTER_USER_TAGGED_BIN {
public:
    FITTER_USER_TAGGED_BIN(const char* name, const char* category, const char* user_tag) : m_name(name ? name : "")
    {
        GEN_PROFILE_BINS::open_with_user_tag(FITTER_MODULE_TAG, m_name.c_str(), GEN_PROFILE_BINS::ALL_LEVELS, category,
                                             user_tag);
    }
    ~FITTER_USER_TAGGED_BIN() { GEN_PROFILE_BINS::close(m_name.c_str()); }
    FITTER_USER_TAGGED_BIN(const FITTER_USER_TAGGED_BIN&) = delete;
    FITTER_USER_TAGGED_BIN& operator=(const FITTER_USER_TAGGED_BIN&) = delete;

private:
    std::string m_name;
};
