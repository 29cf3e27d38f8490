#pragma once
// The construction steps shared by the message tables of the libraries:
// information and warning ids that the host's index suppresses give
// do-nothing messages, errors are always built; the text is filled, a
// warning's own severity level set, then the id.
#include <cstdarg>
#include <cstdint>
#include <memory>

#include "module_tag.h"
#include "msg_sys.h"

namespace MSG_TABLE {

// The severity level a warning sets; LEVEL_KEPT keeps a new warning's.
enum LEVEL : int32_t { LEVEL_KEPT = -1, LEVEL_0 = 0, LEVEL_1 = 1 };

template <class... A>
MSG_POST* make_error(uint32_t id, const char* text, A... args)
{
    std::unique_ptr<MSG_E> msg(new MSG_E(nullptr));
    msg->fill_args(text, args...);
    msg->set_id(id);
    return msg.release();
}

template <class... A>
MSG_POST* make_info(uint32_t id, const char* text, A... args)
{
    if (MSG_INDEX::get_default_index()->is_suppressed(id)) return new MSG_I_NULL;
    std::unique_ptr<MSG_I> msg(new MSG_I(nullptr));
    msg->fill_args(text, args...);
    msg->set_id(id);
    return msg.release();
}

template <class... A>
MSG_POST* make_warning(uint32_t id, LEVEL level, const char* text, A... args)
{
    if (MSG_INDEX::get_default_index()->is_suppressed(id)) return new MSG_W_NULL;
    std::unique_ptr<MSG_W> msg(new MSG_W(nullptr));
    msg->fill_args(text, args...);
    if (level != LEVEL_KEPT) msg->set_severity_level(level);
    msg->set_id(id);
    return msg.release();
}

// A debug message of the library's module at a level.
inline MSG_D* make_debug(MSG_D_LEVEL level, const char* format, va_list args)
{
    std::unique_ptr<MSG_D> msg(new MSG_D(nullptr));
    msg->fill_args(format, args);
    msg->set_module_and_level(FITTER_MODULE_TAG, level);
    return msg.release();
}

// A debug message of the library's module at the level (level 2 in the
// second form), printf-formatted; each table names it as its own
// (MSG_KORVA::DEBUG_MSG, MSG_TESK::DEBUG_MSG). The argument list is ended
// on every way out, also when building the message throws.
inline __attribute__((format(printf, 2, 3))) MSG_D* DEBUG_MSG(MSG_D_LEVEL level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    MSG_D* msg = nullptr;
    try {
        msg = make_debug(level, format, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
    return msg;
}

inline __attribute__((format(printf, 1, 2))) MSG_D* DEBUG_MSG(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    MSG_D* msg = nullptr;
    try {
        msg = make_debug(MSG_D_LEVEL_2, format, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
    return msg;
}

} // namespace MSG_TABLE
