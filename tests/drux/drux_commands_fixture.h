#pragma once
// What the scripted flow's 13 commands must be, written down apart from
// the generator: manager slot, definition, command word, handler, option
// rows ("-name kind", kinds value and list, "optional") and the number of
// prefix keys its option lookup holds.
#include <tcl.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
#include "h/drux_tcl_args_auto.h"

namespace DRUX_TEST {

using PARSE_ENTRY = int (*)(KTCL_ARGS*, bool*, int, Tcl_Obj* const*);

struct COMMAND {
    int slot;
    const char* definition;
    const char* word;
    const KTCL_CMD_DEFINITION* def;
    PARSE_ENTRY parse;
    Tcl_ObjCmdProc* handler;
    const char* rows;
    size_t prefix_keys;
};

#define CMD(slot, definition, rows, keys)                                                          \
    COMMAND { slot, #definition, "drux_" #definition, &drux_auto_##definition##_cmd_def, &drux_init_##definition, \
              &drux_##definition, rows, keys }

// In slot order.
inline const std::vector<COMMAND>& commands()
{
    static const std::vector<COMMAND> all = {
        CMD(0, load_stage, "-stage value", 14),
        CMD(1, commit_stage, "-stage value", 14),
        CMD(2, apply_atom_settings, "", 10),
        CMD(3, run_u2b, "-mode value", 13),
        CMD(4, check_ip_available, "", 10),
        CMD(5, place_constrained, "", 10),
        CMD(6, place_atom,
            "-atom value optional; -atom_id value optional; -dev_element value optional; -gid value optional; "
            "-i value optional; -location value optional; -x value optional; -y value optional; -z value optional",
            27),
        CMD(7, route_auto, "", 10),
        CMD(8, print_route,
            "-dst_re_gids list optional; -dst_res list optional; -src_re value optional; -src_re_gid value optional",
            17),
        CMD(9, place_unplaced_auto, "", 10),
        CMD(10, insert_virtual_ios, "", 10),
        CMD(11, populate_a2c_carry_chains, "", 10),
        CMD(12, mark_as_tepi, "-atom value", 13),
    };
    return all;
}
#undef CMD

inline const COMMAND& command(const std::string& word)
{
    for (const COMMAND& c : commands())
        if (word == c.word) return c;
    throw std::runtime_error("no command " + word);
}

// The option names of ids 1 to 18, in id order.
inline std::vector<std::string> option_names()
{
    return {"h",        "help", "long_help", "atom",   "atom_id",    "dev_element", "dst_re_gids", "dst_res", "gid",
            "i",        "location", "mode",  "src_re", "src_re_gid", "stage",       "x",           "y",       "z"};
}

struct ROW {
    std::string name;
    uint32_t kind = 0;
    bool optional = false;
};

// Reads the row notation above; an unreadable row gives a row named "?".
inline std::vector<ROW> rows_of(const COMMAND& c)
{
    std::vector<ROW> out;
    std::istringstream all(c.rows);
    for (std::string item; std::getline(all, item, ';');) {
        std::istringstream words(item);
        std::string name, kind, more;
        if (!(words >> name >> kind)) continue;
        ROW r;
        r.name = name[0] == '-' ? name.substr(1) : "?";
        r.kind = kind == "value" ? 1 : kind == "list" ? 5 : 99;
        while (words >> more) {
            if (more == "optional") r.optional = true;
            else r.name = "?";
        }
        out.push_back(r);
    }
    return out;
}

// The words of a Tcl call; the caller releases them with release().
inline std::vector<Tcl_Obj*> words(const std::vector<std::string>& texts)
{
    std::vector<Tcl_Obj*> out;
    for (const std::string& t : texts) {
        out.push_back(Tcl_NewStringObj(t.c_str(), static_cast<int>(t.size())));
        Tcl_IncrRefCount(out.back());
    }
    return out;
}
inline void release(std::vector<Tcl_Obj*>& objs)
{
    for (Tcl_Obj* o : objs) Tcl_DecrRefCount(o);
    objs.clear();
}

// A call that gives every required option a value.
inline std::vector<std::string> minimal_call(const COMMAND& c)
{
    std::vector<std::string> out = {c.word};
    for (const ROW& r : rows_of(c))
        if (!r.optional) out.insert(out.end(), {"-" + r.name, "v"});
    return out;
}

} // namespace DRUX_TEST
