#pragma once
// The message base every library builds on: posting, the debug channel
// under the library's module tag, and internal errors (msg_internal_error.h)
// including Boost's assertions (msg_boost_assert.h).
//
// Messages: a table constructor returns a new MSG_POST; msg_post posts and
// deletes it. Debug text: msg_vdebug_impl(MSG_D_LEVEL_2, "...", ...) for
// plain lines; when the arguments are costly to build, MSG_VDEBUG_GUARDED,
// which evaluates them only when the line will be printed.
//
// A message with a location list and sub-messages: build the parent, attach
// what it names, append the sub-messages, post the parent. Everything added
// belongs to the parent and is deleted with it; a suppressed parent (a
// do-nothing message) takes them all the same and prints none of them.
//
//   MSG_POST* msg = MSG_LIB::E::TOO_MANY_DSPS(used, region, capacity);
//   MSG_GEN_LOC_NODE_LIST* where = new MSG_GEN_LOC_NODE_LIST(title.c_str());
//   for (const auto& box : boxes)
//       where->add_gen_loc_obj(new MSG_GEN_LOC_CHIP_AREA(box));
//   where->add_gen_loc_obj(new MSG_GEN_LOC_NODE(atom));
//   msg_add_gen_loc_obj_to_msg(msg, where);
//   MSG_POST* names = MSG_LIB::I::NODES_OF_REGION(region);
//   names->add_sub_message(MSG_LIB::I::NODE_NAME(path.c_str())); // nests
//   msg->add_sub_message(names);
//   msg_post(msg, nullptr);
//
// The printed form is in msg_sys.h and msg_location.h.
#include <cstdarg>
#include <memory>
#include "module_tag.h"
#include "msg_boost_assert.h"
#include "msg_internal_error.h"
#include "msg_location.h"
#include "msg_sys.h"

// Sets the report, posts the message, deletes it and returns the post's
// status. The message is deleted also when posting does not return
// normally.
inline int msg_post(MSG_POST* msg, MSG_REPORT* report)
{
    if (msg == nullptr) INTERNAL_FAIL("msg != nullptr", FITTER_MODULE_TAG);
    std::unique_ptr<MSG_POST> owned(msg);
    owned->set_report(report);
    return owned->post();
}

// One debug line of this library at the level; the host decides whether
// it is printed.
inline __attribute__((format(printf, 2, 3))) void msg_vdebug_impl(MSG_D_LEVEL level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    msg_local_vdebug(FITTER_MODULE_TAG, level, format, args);
    va_end(args);
}

// Whether debug text of this library at the level would be printed. False
// before the host's message system is initialised and when debug messages
// are off, in which case no debug message is built.
inline bool msg_vdebug_is_enabled(MSG_D_LEVEL level)
{
    if (!msg_initialized()) return false;
    if (!MSG_D::debug_messages_enabled(nullptr)) return false;
    MSG_D probe(nullptr);
    return probe.set_enabled(FITTER_MODULE_TAG, level);
}

// The guarded debug form: MSG_VDEBUG_GUARDED("format", args...) asks the
// enable test at level 2 and only then evaluates the arguments and prints.
#define MSG_VDEBUG_GUARDED(...)                                                                    \
    do {                                                                                           \
        if (msg_vdebug_is_enabled(MSG_D_LEVEL_2)) msg_local_vdebug_no_checking(FITTER_MODULE_TAG, __VA_ARGS__); \
    } while (0)
