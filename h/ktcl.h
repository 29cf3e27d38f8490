#pragma once
// The host's Tcl argument layer and package services.
//
// A library describes each Tcl command with a static KTCL_CMD_DEFINITION:
// its option rows, its option-name translators and its option groups. A
// handler builds a KTCL_ARGS on its stack, parses its words against the
// command object (KTCL_CMD, built once from the definition) and then reads
// each option by its id. The parser understands
//   - option words written with a leading "-" and looked up without it
//     through the definition's name-to-id translator (so unique prefixes
//     work); the translator answers 0 for an unknown or ambiguous word and
//     its "none" id for an empty one;
//   - the help options h, help and long_help (ids 1, 2 and 3 of every
//     library's vocabulary): the usage goes into the interpreter result and
//     the stop flag is set;
//   - positional values: words that are not option words fill the
//     positional rows in row order; a word that looks like a number, or a
//     lone "-", is a value while a positional row is free; every word after
//     "--" is a value;
//   - value kinds, required options, value lists and option groups.
// Every parse error leaves one sentence in the interpreter result and the
// parser returns TCL_ERROR with the stop flag untouched.
//
// Packages: a library's init function opens a package setup, registers its
// callback table and ends the setup; the host binds every command in the
// package's namespace and imports it into the global namespace, so users
// call it by its plain name. An exception escaping a handler becomes
// TCL_ERROR with its text; internal errors stay internal errors.
#include <tcl.h>
#include <cstdint>
#include <string>
#include <vector>
#include "host_api.h"

// ---- command definitions ------------------------------------------------

// Kinds of an option row.
enum KTCL_ARG_KIND : uint32_t {
    KTCL_ARG_KIND_FLAG = 0,     // no value
    KTCL_ARG_KIND_TEXT = 1,     // one text value
    KTCL_ARG_KIND_INT = 3,      // a signed 32-bit integer
    KTCL_ARG_KIND_UINT = 4,     // an unsigned 32-bit integer
    KTCL_ARG_KIND_TEXT_LIST = 5 // a Tcl list of texts; repeating the option adds to it
};

// The help options every command accepts.
enum KTCL_HELP_ID : int { KTCL_HELP_H = 1, KTCL_HELP_HELP = 2, KTCL_HELP_LONG_HELP = 3 };

// One option row; a row list ends with an all-zero row (id 0).
struct KTCL_ARG_DEFINITION {
    uint32_t id;
    uint32_t kind;                   // a KTCL_ARG_KIND
    uint8_t positional;              // 1: given by position, not after an option word
    uint8_t optional;                // 1: may be left out
    const uint32_t* allowed_values;  // value ids ending with 0, or null for any value
    const void* reserved;            // null
};
static_assert(sizeof(KTCL_ARG_DEFINITION) == 32, "option rows are 32 bytes");

// Translators. Name-to-id functions take the word without its "-" (may be
// null); they answer 0 for no match and their "none" id for null or empty.
typedef const char* (*KTCL_ARG_ID_TO_NAME)(int id);
typedef int (*KTCL_ARG_NAME_TO_ID)(const char* name);
typedef const char* (*KTCL_VALUE_ID_TO_NAME)(int id);
typedef int (*KTCL_VALUE_NAME_TO_ID)(const char* name);

// A group list is an array of pointers ending with null; each points at
// option ids ending with 0. In an exclusive group at most one option may
// be given, in a require-one-of group at least one must be.
typedef const uint32_t* const* KTCL_GROUP_LIST;

// Nine pointer-size fields, in this order.
struct KTCL_CMD_DEFINITION {
    const char* package;                 // the package's short name
    const char* command;                 // the Tcl command word
    KTCL_ARG_ID_TO_NAME arg_id_to_name;
    KTCL_ARG_NAME_TO_ID arg_name_to_id;
    KTCL_VALUE_ID_TO_NAME value_id_to_name; // null when no option has a value list
    KTCL_VALUE_NAME_TO_ID value_name_to_id; // null when no option has a value list
    const KTCL_ARG_DEFINITION* args;
    KTCL_GROUP_LIST exclusive_groups;    // or null
    KTCL_GROUP_LIST require_one_of_groups; // or null
};
static_assert(sizeof(KTCL_CMD_DEFINITION) == 9 * sizeof(void*), "nine pointer-size fields");

// ---- command objects and the parser ---------------------------------------

// The command object of one definition, which must outlive it. A broken
// definition (no translators, an unknown kind, a positional flag, a value
// list without value translators, a repeated id) is an internal error.
class HOST_API KTCL_CMD {
public:
    explicit KTCL_CMD(const KTCL_CMD_DEFINITION* definition);
    ~KTCL_CMD();
    KTCL_CMD(const KTCL_CMD&) = delete;
    KTCL_CMD& operator=(const KTCL_CMD&) = delete;

    const KTCL_CMD_DEFINITION* get_definition() const;
    const char* get_name() const;
    // The usage text that -help (long: -long_help) puts into the result,
    // under the command's name or the name it was called by.
    std::string get_usage(bool long_help, const char* called_as = nullptr) const;

    struct IMPL;

private:
    friend class KTCL_ARGS;
    IMPL* m_impl;
};

// The parsed words of one call, on the handler's stack.
class HOST_API KTCL_ARGS {
public:
    KTCL_ARGS();
    ~KTCL_ARGS();
    KTCL_ARGS(const KTCL_ARGS&) = delete;
    KTCL_ARGS& operator=(const KTCL_ARGS&) = delete;

    // Parses objv[1..objc-1] against the command (objv[0] is the command
    // word). Help: the usage into the result, *stop set, TCL_OK. A parse
    // error: its sentence into the result, TCL_ERROR. Messages go to the
    // host's interpreter; get_message() keeps them too.
    int process_tcl_command_arguments(const KTCL_CMD* cmd, bool* stop, int objc, Tcl_Obj* const objv[]);

    // Accessors by option id. An option that was not given reads as false,
    // "" (never null), 0 or null. Where a `given` flag is asked for it is
    // true only when the option was given and its value reads as a number
    // of the asked kind (decimal or 0x hexadecimal, surrounding blanks
    // allowed); text options can be read as numbers this way.
    bool get_no_arg_option(int id) const;
    const char* get_one_arg_option(int id) const;
    int32_t get_int_arg_option(int id, bool* given = nullptr) const;
    uint32_t get_uint_arg_option(int id, bool* given = nullptr) const;
    // The value id of an option with a value list; 0 when not given.
    int get_enum_arg_option(int id, bool* given = nullptr) const;
    // The value word as the interpreter passed it; null when not given.
    Tcl_Obj* get_tcl_obj_one_arg_option(int id) const;
    // The texts of a list option in the order given; null when not given.
    const std::vector<std::string>* get_mult_arg_option(int id) const;

    // Positional options, read the same way.
    const char* get_one_arg_pos_option(int id) const;
    int32_t get_int_arg_pos_option(int id, bool* given = nullptr) const;
    uint32_t get_uint_arg_pos_option(int id, bool* given = nullptr) const;

    bool is_option_specified_by_user(int id) const;

    // The usage or the error sentence of the last parse ("" after success).
    const std::string& get_message() const;

    struct IMPL;

private:
    IMPL* m_impl;
};

// ---- packages ------------------------------------------------------------

// One callback row; a table ends with an all-zero row.
struct KTCL_CALLBACK {
    uint64_t flags;
    const char* command;
    Tcl_ObjCmdProc* handler;
};

// The host's interpreter; null while none exists.
HOST_API Tcl_Interp* ktcl_get_interpreter();

// Evaluates text at global level and returns the Tcl status; the result
// (or the error) stays in the interpreter. With print_errors a failure's
// error information is also written to standard error.
HOST_API int ktcl_tcl_eval(Tcl_Interp* interp, const char* text, bool print_errors);
inline int ktcl_tcl_eval(Tcl_Interp* interp, const std::string& text, bool print_errors)
{
    return ktcl_tcl_eval(interp, text.c_str(), print_errors);
}

// True while the host loads packages dynamically (static registration at
// library load is skipped then).
HOST_API bool ktcl_is_dynamically_loading();
// True when the shell is driven by another process (the GUI).
HOST_API bool ktcl_is_ipc_sh_mode();

// Puts an error text into the interpreter result (null: the host's
// interpreter). The text is data, never a format.
HOST_API void ktcl_error_msg_impl(Tcl_Interp* interp, const char* text);

// Package setup, always begin, then register or unregister, then end.
HOST_API void ktcl_begin_package_setup(const char* name_space, const char* version, const char* library_name,
                                       const char* module_name, bool unregister);
HOST_API void ktcl_register_callbacks(const KTCL_CALLBACK* table);
HOST_API void ktcl_unregister_package(Tcl_Interp* interp);
// TCL_OK, or TCL_ERROR when the setup could not be carried out.
HOST_API int ktcl_end_package_setup();
