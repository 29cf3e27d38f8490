#pragma once
// The ECO name translator: hierarchical names that users and scripts write
// turned into objects of the loaded atom netlist, and terms turned back
// into readable text; and the one place where the ECO library posts its
// errors and free-text messages.
//
// Names: "top|sub|reg1" is a node (and names its first output term);
// "top|sub|reg1:d" and "top|sub|reg1/d" name the input port d of that node;
// "reg1/datain[3]" names index 3 of the bus input datain. Terms print as
// "node/port[index]".
//
// Two maps, filled by init and kept current by whoever creates or deletes
// atoms, key atom ids and output ports by the identity of their instance
// names; no text is hashed. Because they hold ids, a name whose atom was
// deleted resolves to null, never to a dangling node.
//
// Calling order: init once a design is loaded for ECO (destroy and init
// again after a wholesale change of the netlist); associate_names_to_atom
// after a node has its name and output terms; disassociate_names_for_atom
// before a node is deleted. Lookups need the maps (an internal error
// otherwise); posting works at any time.
#include <cstdint>
#include <string>

class CDB_ATOM_ITERM;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class HDB_INSTANCE_NAME;
class MSG_POST;

class TESK_ECO_TRANSLATOR {
public:
    TESK_ECO_TRANSLATOR() = delete;

    // New maps filled from the whole netlist of the fitter environment
    // (existing maps are freed first).
    static void init();
    // Frees the maps; lookups fail until init runs again.
    static void destroy();
    // Whether maps exist.
    static bool has_maps();
    // The fill of init: every atom of the environment's netlist.
    static void associate_names_to_netlist();
    // Enters the names of one node and its output terms (a partition
    // boundary port is passed over).
    static void associate_names_to_atom(CDB_ATOM_NODE* node);
    // Removes the names of one node and its output terms, each only where it
    // maps to this node (a partition boundary port is passed over).
    static void disassociate_names_for_atom(CDB_ATOM_NODE* node);

    // The instance name of a full hierarchical name, or null.
    static HDB_INSTANCE_NAME* get_iname(const std::string& name);
    static CDB_ATOM_NODE* get_node_by_name(const std::string& name);
    static CDB_ATOM_NODE* get_node_by_iname(HDB_INSTANCE_NAME* iname);
    // An output term by its name; a text that names nothing but holds a "/"
    // is looked up by its part before the first "/".
    static CDB_ATOM_OTERM* get_oterm_by_name(const std::string& name);
    static CDB_ATOM_OTERM* get_oterm_by_iname(HDB_INSTANCE_NAME* iname);
    // An input term from "node:port" or "node/port" (or a node name alone:
    // a register's data input, or a node's only input).
    static CDB_ATOM_ITERM* get_iterm_by_name(const std::string& text);
    static CDB_ATOM_ITERM* get_iterm_by_name(const std::string& node_name, const std::string& port);

    // "node/port[index]", or "nullptr" for no term.
    static std::string get_iterm_descriptor(const CDB_ATOM_ITERM* iterm);
    static std::string get_oterm_descriptor(const CDB_ATOM_OTERM* oterm);

    // Posts a prepared message as an error, or as a warning while the ECO
    // error suppression is on, and deletes it; null is ignored.
    static void post_error(MSG_POST* msg);
    // Formats printf-style (at most 4095 characters) and posts the text
    // through the Tcl command post_message as an error, or a warning while
    // the suppression is on. The text travels as one literal word: names
    // holding brackets, dollar signs, backslashes or quotes reach the
    // message unchanged.
    static void post_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // The same with the caller's message type ("info", "warning", ...),
    // whatever the suppression.
    static void post_message(const char* type, const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Number of entries of the two maps (0 without maps).
    static uint32_t node_name_count();
    static uint32_t oterm_name_count();
};
