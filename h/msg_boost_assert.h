#pragma once
// Boost's assertions become internal errors of the library that holds the
// failing code. The build enables Boost's user-supplied handler
// (BOOST_ENABLE_ASSERT_HANDLER); this header supplies it.
//
// The handler is an inline function marked `used`: every object file that
// includes this header emits one weak copy, the linker keeps one per
// library, and hidden visibility keeps each library's copy (and its module
// tag) to itself. So several objects of a library may include it, and an
// object that reaches Boost's assertions without this header still finds
// its library's copy at link time.
#include <boost/assert.hpp>
#include <cstdio>
#include "module_tag.h"
#include "msg_internal_error.h"

#if defined(BOOST_ENABLE_ASSERT_HANDLER)
namespace boost {

// The function name is not used; the report never returns.
inline __attribute__((used)) void assertion_failed(char const* expr, char const* /*function*/, char const* file,
                                                   long line)
{
    MSG_INTERNAL_ERROR::report(expr, FITTER_MODULE_TAG, file, static_cast<int>(line));
}

// Boost's assertions with a message (BOOST_ASSERT_MSG) take the same way;
// without a definition they would not link. The text is the expression
// followed by the message.
inline __attribute__((used)) void assertion_failed_msg(char const* expr, char const* msg, char const* /*function*/,
                                                       char const* file, long line)
{
    char text[4096];
    std::snprintf(text, sizeof text, "%s: %s", expr ? expr : "", msg ? msg : "");
    MSG_INTERNAL_ERROR::report(text, FITTER_MODULE_TAG, file, static_cast<int>(line));
}

} // namespace boost
#endif
