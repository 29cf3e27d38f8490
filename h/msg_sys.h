#pragma once
// The host's message system: message objects, the message index, id
// registration, reports and the debug channel. The libraries build a
// message with one of the classes below, fill it, give it an id and post it
// (see msg_base.h for the inline front the libraries use).
//
// Start here: MSG_BASE (what every message holds), MSG_POST (what can be
// posted), then MSG_E / MSG_I / MSG_W and the debug message MSG_D.
//
// Message texts use the host's positional placeholders "%N!t!": N is the
// argument's number counted from 1, t its type ("s" a C string, "d" an int,
// "u" an unsigned int). A placeholder may occur several times and in any
// order; every argument from 1 to the highest number must occur at least
// once, so the host knows how to read it. A percent sign that does not open
// a placeholder is text. A text ends with "/", the severity letter and the
// message's key ("/EKORVA_FAIL"); the printed line leaves that suffix off.
//
// Printed forms, on standard output and in the report:
//   Error (ID): text      Warning (ID): text      Info (ID): text
// then, indented four spaces, the message's location lists (msg_location.h)
// and its sub-messages, each printed the same way one level deeper:
//   Error (900001): Too many DSP blocks in region "r"
//       DSP locations in region "r"
//           Chip area (4, 1) to (4, 9)
//           Node top|mac_3 at DSP_X4_Y5_N0
//       Info (900002): Nodes of region "r":
//           Info (900003): Node "top|mac_3"
// Debug lines are printed as they are, one line per call.
#include <cstdarg>
#include <cstdint>
#include "host_api.h"

// The post type of a message id, as registered: 0 error, 1 information,
// 2 warning.
enum MSG_POST_TYPE : int32_t {
    MSG_POST_TYPE_ERROR = 0,
    MSG_POST_TYPE_INFO = 1,
    MSG_POST_TYPE_WARNING = 2,
};

// Debug verbosity. The libraries write their debug text at level 2; a line
// is printed when its level is at most the host's debug level (setting
// "host_debug_level", default 2) and debug messages are enabled (setting
// "host_debug_messages", default off).
enum MSG_D_LEVEL : int32_t {
    MSG_D_LEVEL_0 = 0,
    MSG_D_LEVEL_1 = 1,
    MSG_D_LEVEL_2 = 2,
    MSG_D_LEVEL_3 = 3,
    MSG_D_LEVEL_4 = 4,
};

// The severity level a new message has. Messages that matter more set
// 0 or 1 themselves.
constexpr int32_t MSG_DEFAULT_SEVERITY_LEVEL = 2;

struct MSG_HOST_PART;   // the host's part of a message: its text and arguments
struct MSG_HOST_ACCESS; // host-side access to the private parts below

// A report messages are posted to, with a count per post type. The host
// keeps one default report (msg_get_default_report); a message posted
// with a null report goes there.
class HOST_API MSG_REPORT {
public:
    explicit MSG_REPORT(const char* name);
    ~MSG_REPORT();
    MSG_REPORT(const MSG_REPORT&) = delete;
    MSG_REPORT& operator=(const MSG_REPORT&) = delete;

    const char* get_name() const;
    // Stores in *count the number of messages of the type posted to this
    // report so far. A null count or an unknown type is an internal error.
    void get_message_count(MSG_POST_TYPE type, int* count) const;

private:
    friend struct MSG_HOST_ACCESS;
    struct DATA;
    DATA* m_data;
};

HOST_API MSG_REPORT* msg_get_default_report();

// The base of every message. The three setters only store their argument;
// they are virtual so a host subclass may do more.
class HOST_API MSG_BASE {
public:
    virtual ~MSG_BASE();
    virtual void set_report(MSG_REPORT* report) { m_report = report; }
    virtual void set_id(uint32_t id) { m_id = id; }
    virtual void set_severity_level(int32_t level) { m_severity_level = level; }

    // Formats the arguments into the message: positional placeholders for
    // errors, information and warnings, printf conversions for debug
    // messages. String arguments are C strings.
    void fill_args(const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        fill_args(format, args);
        va_end(args);
    }
    void fill_args(const char* format, va_list args);

    int32_t get_severity_level() const { return m_severity_level; }
    uint32_t get_id() const { return m_id; }
    MSG_REPORT* get_report() const { return m_report; }

protected:
    // A message with a host part of the given type.
    explicit MSG_BASE(MSG_POST_TYPE type);
    // A message with no host part (the do-nothing messages).
    MSG_BASE();
    MSG_BASE(const MSG_BASE&) = delete;
    MSG_BASE& operator=(const MSG_BASE&) = delete;

    int32_t m_severity_level;
    uint32_t m_id;
    MSG_REPORT* m_report;

private:
    friend struct MSG_HOST_ACCESS;
    MSG_HOST_PART* m_host_part;
};

struct MSG_ATTACHMENTS; // a message's sub-messages and location objects

// What can be posted. post() delivers the message: it answers 1 when the
// message went out (printed and recorded) and 0 when it did nothing (a
// do-nothing message, a debug message whose output is off). Posting an id
// that no registrar registered, in the message or any of its sub-messages,
// is an internal error of the host, and then nothing of it is printed.
//
// Sub-messages. add_sub_message appends a message under this one; the
// parent owns it from then on and deletes it with itself. Sub-messages nest
// to any depth. Posting the parent prints each sub-message on its own line
// under it, indented four spaces a level, counts each in the parent's report
// under its own post type and records it in the parent's record; a
// sub-message is never posted by itself. A do-nothing message (a suppressed
// id) prints nothing and neither does anything under it, so suppressing a
// parent suppresses its sub-messages. Location objects attach with
// msg_add_gen_loc_obj_to_msg (msg_location.h).
class HOST_API MSG_POST : public MSG_BASE {
public:
    // Deletes the sub-messages and location objects; a sub-message deleted
    // by itself leaves its parent first.
    ~MSG_POST() override;
    virtual int post() = 0;
    // Changes the post type (0 error, 1 information, 2 warning) that the
    // message is printed, counted and recorded with.
    void set_type(MSG_POST_TYPE type);

    // Appends `sub` as the last sub-message. A null sub-message, a debug
    // message on either side, a message that already has a parent, and
    // the message itself or one of its parents are internal errors.
    void add_sub_message(MSG_POST* sub);
    // The direct sub-messages, in the order they were added.
    int get_sub_message_count() const;
    MSG_POST* get_sub_message(int index) const; // null outside the range
    MSG_POST* get_parent() const { return m_parent; }

protected:
    explicit MSG_POST(MSG_POST_TYPE type) : MSG_BASE(type) {}
    MSG_POST() = default;

private:
    friend struct MSG_HOST_ACCESS;
    MSG_POST* m_parent = nullptr;
    MSG_ATTACHMENTS* m_attachments = nullptr;
};

class HOST_API MSG_E : public MSG_POST {
public:
    explicit MSG_E(MSG_REPORT* report);
    ~MSG_E() override;
    int post() override;
};

class HOST_API MSG_I : public MSG_POST {
public:
    explicit MSG_I(MSG_REPORT* report);
    ~MSG_I() override;
    int post() override;
};

class HOST_API MSG_W : public MSG_POST {
public:
    explicit MSG_W(MSG_REPORT* report);
    ~MSG_W() override;
    int post() override;
};

// Do-nothing messages for suppressed information and warning ids: they
// carry neither text nor id, and posting them prints and records nothing.
class HOST_API MSG_I_NULL : public MSG_POST {
public:
    MSG_I_NULL();
    ~MSG_I_NULL() override;
    int post() override;
};

class HOST_API MSG_W_NULL : public MSG_POST {
public:
    MSG_W_NULL();
    ~MSG_W_NULL() override;
    int post() override;
};

// A debug message for a module and a level. Its text is printf-formatted;
// posting prints it as a debug line when debug output is on for its module
// and level (module "" and level 2 until set_module_and_level).
class HOST_API MSG_D : public MSG_POST {
public:
    explicit MSG_D(MSG_REPORT* report);
    ~MSG_D() override;
    int post() override;
    virtual void set_module_and_level(const char* module, MSG_D_LEVEL level);

    // Takes the module and level, and answers whether a debug message of
    // them is printed: the host's message system is initialised, debug
    // messages are enabled and the level is at most the host's debug level.
    bool set_enabled(const char* module, MSG_D_LEVEL level);
    // Whether debug messages are enabled at all (module null) or for the
    // module; read from the settings at each call.
    static bool debug_messages_enabled(const char* module);
};

// The message index: which ids are suppressed. Suppression is a host
// control (HOST::msg_suppress_id); errors are never suppressed, whatever
// the index answers, because their constructors never ask it.
class HOST_API MSG_INDEX {
public:
    static MSG_INDEX* get_default_index();
    virtual ~MSG_INDEX();
    virtual bool is_suppressed(uint32_t id) const;

protected:
    MSG_INDEX() = default;
    MSG_INDEX(const MSG_INDEX&) = delete;
    MSG_INDEX& operator=(const MSG_INDEX&) = delete;
};

// Registers a table's ids with their post types while it exists. An id may
// be registered again with the same type (the same table loaded twice);
// with another type it is an internal error of the host. The arrays must
// outlive the registrar.
class HOST_API MSG_ID_REGISTRAR {
public:
    MSG_ID_REGISTRAR(const uint32_t* ids, const MSG_POST_TYPE* types, int count);
    ~MSG_ID_REGISTRAR();
    MSG_ID_REGISTRAR(const MSG_ID_REGISTRAR&) = delete;
    MSG_ID_REGISTRAR& operator=(const MSG_ID_REGISTRAR&) = delete;

private:
    const uint32_t* m_ids;
    const MSG_POST_TYPE* m_types;
    int m_count;
};

// True once the host has set up its message system (HOST::msg_initialize;
// the program does so at start, a test when it needs debug output).
HOST_API bool msg_initialized();

// The debug channel: prints the printf-formatted line when debug output is
// on for the module and level.
HOST_API void msg_local_vdebug(const char* module, MSG_D_LEVEL level, const char* format, va_list args);
// Prints the printf-formatted line without asking; the caller has asked.
HOST_API void msg_local_vdebug_no_checking(const char* module, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
