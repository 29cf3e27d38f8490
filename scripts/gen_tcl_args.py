#!/usr/bin/env python3
"""Writes the generated Tcl layer of a fitter library from its table.

Every library with Tcl commands has one table, scripts/tcl_args_<prefix>.py
(the format is described at the end of this docstring). From it this script
writes

    <FOLDER>/h/<prefix>_tcl_args_auto.h
    <FOLDER>/<prefix>_tcl_args_auto.cpp

with the option (and value) vocabularies, the static command definitions
the host's argument parser reads, the exact and per-command prefix
translators of option words, the command manager, one parse entry per
command and the package registration with its callback tables.

    gen_tcl_args.py                  regenerate every library in place
    gen_tcl_args.py TABLE.py ...     regenerate only these tables
    gen_tcl_args.py --out DIR        write below DIR instead of the tree
    gen_tcl_args.py --check [--out DIR]
                                     compare every generated file with the
                                     committed one, byte for byte (with
                                     --out, also write the generated copies
                                     below DIR); exit 1 naming each file
                                     that differs

The build never runs it to produce library sources; the test
gen.tcl_args_up_to_date runs the check. The prefix tables are computed here
from the rule the option-name lookup follows: a proper prefix of a candidate
word (the help words and the command's own option words) maps to that word
when it is not a candidate itself and no other candidate begins with it.

Table format (a Python module; names in capitals are read):

  PREFIX          library prefix, lower case ("tesk"): enums and classes are
                  <PREFIX>_AUTO_*, functions <prefix>_auto_*, parse entries
                  <prefix>_init_<definition>, package functions
                  <prefix>_<package>_register_tcl and so on.
  FOLDER          optional, default "fitter/<prefix>".
  DESCRIPTION     the header's opening comment (text; lines as written).
  ARGUMENTS       option names of ids 1..n in id order; the first three are
                  "h", "help", "long_help"; n + 1 is the "none" id.
  VALUES          value names of ids 1..m; may be empty (then no value
                  vocabulary is generated and no row may have a value list).
  ROLE_CONSTANTS  optional [(CONSTANT, option name)]: extra <P>_AUTO_ARG_*
                  texts naming an option by its role.
  NOT_SELF_NAMED  optional option names of id 4 and up that get no
                  <P>_AUTO_ARG_<NAME> constant of their own.
  TEXTS           optional [(CONSTANT, text, comment)]: further text
                  constants <P>_AUTO_<CONSTANT>.
  PREFIX_CONSTANTS optional bool: every prefix-table key is also a named text
                  <P>_AUTO_SUBARG_<PREFIX> and the tables point at those.
  PACKAGES        short package names in registrar order; the namespace is
                  NAMESPACE_ROOT + name, the static package name the name
                  with a capital first letter, the callback table
                  <prefix>_<name>_tcl_callbacks and the module name given
                  at unregistration <prefix>_<name>.
  NAMESPACE_ROOT  optional, default "::orvane::".
  VERSION         package version.
  LIBRARY_NAME    optional, default "fitter_<prefix>" (given at unregistration).
  UNREGISTER_RETURNS_STATUS  optional bool: <prefix>_<package>_unregister_tcl
                  returns the package setup's status instead of nothing.
  UNLOAD_TAKES_FLAGS  optional bool: <Package>_Unload has Tcl's unload form
                  (interpreter, flags) instead of (interpreter).
  UNREGISTER_ERROR_LIKE_REGISTER  optional bool: without an interpreter the
                  unregister function reports the register function's text
                  ("... before registering <namespace>!") instead of its own
                  ("... before unregistering <namespace>!").
  INIT_RETURNS_STATUS  optional bool: <Package>_Init returns the status of
                  <prefix>_<package>_register_tcl instead of TCL_OK, so a
                  failed provide step reaches the loader.
  COMMANDS        [(slot, definition, package, command word, handler, rows)].
                  rows: "; "-separated option rows, "-name kind" for an
                  option word, "name kind positional" for a value given by
                  position; kinds flag (0), value (1), integer (3),
                  unsigned (4), list (5, a list of texts, may be repeated);
                  "optional" marks a row that may be left out; "(a, b)" is
                  the row's value list. Within a package the callback table
                  lists the commands in slot order.
  ALIASES         optional {definition: [command words]}: the callback rows
                  of a command bound under several words (all of them parse
                  against the one definition, whose name field keeps the
                  command word).
  GROUPS          optional {definition: ["exactly one of a, b",
                  "at most one of a, b", "at least one of a, b"]}.
"""
import argparse
import glob
import importlib.util
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
GENERATOR = "scripts/gen_tcl_args.py"

KINDS = {"flag": 0, "value": 1, "integer": 3, "unsigned": 4, "list": 5}
HELP_WORDS = ["h", "help", "long_help"]
NUMBER_WORDS = {1: "one", 2: "two", 3: "three", 4: "four", 5: "five"}


class GEN_ERROR(Exception):
    pass


def cstr(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


class ROW:
    def __init__(self, lib, text):
        m = re.fullmatch(r"\s*(-?)(\w+)\s+(flag|value|integer|unsigned|list)((?:\s+(?:positional|optional))*)\s*"
                         r"(?:\(([^)]*)\))?\s*", text)
        if not m:
            lib.fail("cannot read option row '%s'" % text)
        dash, self.name, kind, words, values = m.groups()
        self.id = lib.arg_id(self.name)
        if self.id <= 3:
            lib.fail("row '%s': the help options have no rows" % text)
        self.kind = KINDS[kind]
        words = words.split()
        self.positional = "positional" in words
        self.optional = "optional" in words
        if self.positional == bool(dash):
            lib.fail("row '%s': an option word has a dash, a positional value none" % text)
        if self.positional and self.kind == KINDS["flag"]:
            lib.fail("row '%s': a flag cannot be positional" % text)
        self.values = [lib.value_id(v.strip()) for v in values.split(",")] if values else []
        if self.values and self.kind == KINDS["flag"]:
            lib.fail("row '%s': a flag takes no value list" % text)


class GROUP:
    KINDS = {"exactly one of": (True, True), "at most one of": (True, False), "at least one of": (False, True)}

    def __init__(self, lib, text):
        m = re.fullmatch(r"\s*(exactly one of|at most one of|at least one of)\s+(.*?)\s*", text)
        if not m:
            lib.fail("cannot read group '%s'" % text)
        self.exclusive, self.require_one = GROUP.KINDS[m.group(1)]
        self.ids = [lib.arg_id(n.strip()) for n in m.group(2).split(",")]
        if len(self.ids) < 2:
            lib.fail("group '%s' names fewer than two options" % text)


class COMMAND:
    def __init__(self, lib, slot, definition, package, word, handler, rows):
        self.slot, self.definition, self.package, self.word, self.handler = slot, definition, package, word, handler
        self.rows = [ROW(lib, r) for r in rows.split(";")] if rows.strip() else []
        self.groups = [GROUP(lib, g) for g in lib.groups.get(definition, [])]
        self.words = list(lib.aliases.get(definition, [word]))
        self.has_values = any(r.values for r in self.rows)
        self.upper = definition.upper()
        self.lib = lib

    def option_words(self):
        return [r.name for r in self.rows if not r.positional]

    def prefixes(self):
        candidates = HELP_WORDS + self.option_words()
        out = []
        for w in candidates:
            for k in range(1, len(w)):
                p = w[:k]
                if p in candidates:
                    continue
                if sum(1 for c in candidates if c.startswith(p)) == 1:
                    out.append((p, self.lib.arg_id(w)))
        return out

    def accepted_ids(self):
        return [1, 2, 3] + [r.id for r in self.rows if not r.positional]

    def exclusive(self):
        return [k for k, g in enumerate(self.groups) if g.exclusive]

    def require_one(self):
        return [k for k, g in enumerate(self.groups) if g.require_one]

    def shared_groups(self):
        # One list serves both roles when every group has both.
        return bool(self.groups) and all(g.exclusive and g.require_one for g in self.groups)


class LIBRARY:
    def __init__(self, table_path):
        self.table = os.path.relpath(os.path.abspath(table_path), ROOT)
        found = importlib.util.spec_from_file_location(re.sub(r"\W", "_", self.table), table_path)
        if found is None:
            raise GEN_ERROR("%s: not a Python table" % self.table)
        T = importlib.util.module_from_spec(found)
        found.loader.exec_module(T)
        self.T = T
        self.p = self.need("PREFIX")
        if not re.fullmatch(r"[a-z][a-z0-9]*", self.p):
            self.fail("PREFIX must be a lower-case word")
        self.P = self.p.upper()
        self.folder = getattr(T, "FOLDER", "fitter/" + self.p)
        self.description = self.need("DESCRIPTION")
        self.arguments = list(self.need("ARGUMENTS"))
        if self.arguments[:3] != HELP_WORDS:
            self.fail("the first three option names must be " + ", ".join(HELP_WORDS))
        if len(set(self.arguments)) != len(self.arguments):
            self.fail("an option name is listed twice")
        self.values = list(self.need("VALUES"))
        if len(set(self.values)) != len(self.values):
            self.fail("a value name is listed twice")
        self.role_constants = list(getattr(T, "ROLE_CONSTANTS", []))
        self.not_self_named = list(getattr(T, "NOT_SELF_NAMED", []))
        for _, name in self.role_constants:
            self.arg_id(name)
        for name in self.not_self_named:
            self.arg_id(name)
        self.texts = list(getattr(T, "TEXTS", []))
        self.prefix_constants = bool(getattr(T, "PREFIX_CONSTANTS", False))
        self.packages = list(self.need("PACKAGES"))
        self.namespace_root = getattr(T, "NAMESPACE_ROOT", "::orvane::")
        self.version = self.need("VERSION")
        self.library_name = getattr(T, "LIBRARY_NAME", "fitter_" + self.p)
        self.unregister_status = bool(getattr(T, "UNREGISTER_RETURNS_STATUS", False))
        self.unload_flags = bool(getattr(T, "UNLOAD_TAKES_FLAGS", False))
        self.unregister_error_like_register = bool(getattr(T, "UNREGISTER_ERROR_LIKE_REGISTER", False))
        self.init_status = bool(getattr(T, "INIT_RETURNS_STATUS", False))
        self.aliases = dict(getattr(T, "ALIASES", {}))
        self.groups = dict(getattr(T, "GROUPS", {}))
        self.arg_count = len(self.arguments)
        self.arg_none = self.arg_count + 1
        self.value_count = len(self.values)
        self.value_none = self.value_count + 1
        self.cmds = self.load_commands()
        self.header_path = self.folder + "/h/" + self.p + "_tcl_args_auto.h"
        self.source_path = self.folder + "/" + self.p + "_tcl_args_auto.cpp"

    def need(self, name):
        if not hasattr(self.T, name):
            self.fail("the table has no " + name)
        return getattr(self.T, name)

    def fail(self, text):
        raise GEN_ERROR("%s: %s" % (self.table, text))

    def arg_id(self, name):
        try:
            return self.arguments.index(name) + 1
        except ValueError:
            self.fail("unknown option name " + name)

    def value_id(self, name):
        try:
            return self.values.index(name) + 1
        except ValueError:
            self.fail("unknown value name " + name)

    def load_commands(self):
        for d in self.groups:
            if d not in [c[1] for c in self.T.COMMANDS]:
                self.fail("groups of unknown definition " + d)
        for d in self.aliases:
            if d not in [c[1] for c in self.T.COMMANDS]:
                self.fail("aliases of unknown definition " + d)
        cmds = [COMMAND(self, *c) for c in self.need("COMMANDS")]
        if sorted(c.slot for c in cmds) != list(range(len(cmds))):
            self.fail("slots must be 0 to %d, each once" % (len(cmds) - 1))
        if len({c.definition for c in cmds}) != len(cmds):
            self.fail("definitions must be unique")
        words = [w for c in cmds for w in c.words]
        if len(set(words)) != len(words):
            self.fail("command words must be unique")
        for c in cmds:
            if c.package not in self.packages:
                self.fail("command %s: unknown package %s" % (c.word, c.package))
            if c.word not in c.words:
                self.fail("command %s: its aliases must include its own word" % c.word)
            ids = [r.id for r in c.rows]
            if len(set(ids)) != len(ids):
                self.fail("command %s: an option is listed twice" % c.word)
            for g in c.groups:
                for i in g.ids:
                    if i not in ids or next(r for r in c.rows if r.id == i).positional:
                        self.fail("command %s: group option %d is no option word of the command" % (c.word, i))
        handlers = {}
        for c in cmds:
            if handlers.setdefault(c.handler, c.package) != c.package:
                self.fail("handler %s is bound in two packages" % c.handler)
        if self.prefix_constants:
            keys = {}
            for c in cmds:
                for pre, _ in c.prefixes():
                    if keys.setdefault(pre.upper(), pre) != pre:
                        self.fail("prefixes %s and %s share a constant name" % (pre, keys[pre.upper()]))
        return sorted(cmds, key=lambda c: c.slot)

    # Library names in the C++ templates: XX_ and xx_ become the prefix.
    def t(self, text):
        return text.replace("XX_", self.P + "_").replace("xx_", self.p + "_")

    def arg_constants(self):
        out = [(n.upper(), n) for n in self.arguments[3:] if n not in self.not_self_named]
        return out + self.role_constants

    def subarg_constants(self):
        seen, out = set(), []
        for c in self.cmds:
            for pre, _ in c.prefixes():
                if pre not in seen:
                    seen.add(pre)
                    out.append(pre)
        return out

    def static_name(self, short):
        return short[0].upper() + short[1:]

    def banner(self):
        return ("// Generated by %s from %s; do not edit.\n"
                "// Change the table and run the script again.\n" % (GENERATOR, self.table))

    def handlers(self):
        seen, out = set(), []
        for c in self.cmds:
            if c.handler not in seen:
                seen.add(c.handler)
                out.append(c)
        return out

    def callback_rows(self, short):
        return [(w, c.handler) for c in self.cmds if c.package == short for w in c.words]

    def unload_params(self, named):
        if self.unload_flags:
            return "Tcl_Interp* interp, int flags" if named else "Tcl_Interp*, int"
        return "Tcl_Interp* interp" if named else "Tcl_Interp*"

    # ---- header -------------------------------------------------------------

    def header(self):
        t = self.t
        o = []
        w = o.append
        has_values = bool(self.values)
        w("#pragma once\n")
        w(self.banner())
        w("//\n")
        for line in self.description.split("\n"):
            w(("// " + line if line else "//") + "\n")
        w("\n")
        w("#include <tcl.h>\n#include <cstddef>\n#include <cstdint>\n#include \"host_api.h\"\n#include \"ktcl.h\"\n"
          "#include \"ytl_hash_sys.h\"\n\n")

        w("// Option ids, one id space for every command; 0 no match, %d none (the\n"
          "// word was null or empty).\n" % self.arg_none)
        w(t("enum XX_AUTO_ARGUMENT_ENUM : int32_t {\n    XX_AUTO_ARGUMENT_EMPTY = 0,\n"))
        for i, n in enumerate(self.arguments, 1):
            w(t("    XX_AUTO_ARGUMENT_%s = %d,\n") % (n.upper(), i))
        w(t("    XX_AUTO_ARGUMENT_NONE = %d\n};\n\n") % self.arg_none)
        if has_values:
            w("// Value ids of the options with a value list; 0 no match, %d none.\n" % self.value_none)
            w(t("enum XX_AUTO_VALUE_ENUM : int32_t {\n    XX_AUTO_VALUE_EMPTY = 0,\n"))
            for i, n in enumerate(self.values, 1):
                w(t("    XX_AUTO_VALUE_%s = %d,\n") % (n.upper(), i))
            w(t("    XX_AUTO_VALUE_NONE = %d\n};\n\n") % self.value_none)

        w("// The command manager's slot of each definition.\n")
        w(t("enum XX_AUTO_SLOT : int {\n"))
        for c in self.cmds:
            w(t("    XX_AUTO_SLOT_%s = %d,\n") % (c.upper, c.slot))
        w(t("    XX_AUTO_SLOT_COUNT = %d\n};\n\n") % len(self.cmds))

        w("// Option names by role or by themselves.\n")
        for const, _ in self.arg_constants():
            w(t("extern const char* const XX_AUTO_ARG_%s;\n") % const)
        w("\n")
        for short in self.packages:
            w(t("extern const char* const XX_AUTO_SHORT_PKG_%s;\n") % short.upper())
        for short in self.packages:
            w(t("extern const char* const XX_AUTO_LONG_PKG_%s;\n") % short.upper())
        for const, _, comment in self.texts:
            if comment:
                w("// %s\n" % comment)
            w(t("extern const char* const XX_AUTO_%s;\n") % const)
        w("\n")
        if self.prefix_constants:
            w("// The keys of the prefix translators, one text per prefix.\n")
            for pre in self.subarg_constants():
                w(t("extern const char* const XX_AUTO_SUBARG_%s;\n") % pre.upper())
            w("\n")

        w(t("// Exact lookups over every option%s name.\n"
            "class XX_AUTO_TRANSLATOR {\n"
            "public:\n"
            "    static XX_AUTO_TRANSLATOR& get_instance();\n") % (" and value" if has_values else ""))
        w(t("    // %d for a null or empty word, the id of an exact option name, else 0.\n"
            "    XX_AUTO_ARGUMENT_ENUM get_argument_enum_by_string(const char* name) const;\n") % self.arg_none)
        if has_values:
            w(t("    // %d for a null or empty word, the id of an exact value name, else 0.\n"
                "    XX_AUTO_VALUE_ENUM get_value_enum_by_string(const char* name) const;\n"
                "    // The name of ids 1 to %d (values: 1 to %d); any other id is an internal error.\n"
                "    const char* get_string_by_argument_enum(XX_AUTO_ARGUMENT_ENUM id) const;\n"
                "    const char* get_string_by_value_enum(XX_AUTO_VALUE_ENUM id) const;\n"
                "    bool exists_argument_enum_by_string(const char* name) const;\n"
                "    bool exists_value_enum_by_string(const char* name) const;\n\n")
              % (self.value_none, self.arg_count, self.value_count))
        else:
            w(t("    // The name of ids 1 to %d; any other id is an internal error.\n"
                "    const char* get_string_by_argument_enum(XX_AUTO_ARGUMENT_ENUM id) const;\n"
                "    bool exists_argument_enum_by_string(const char* name) const;\n\n") % self.arg_count)
        w(t("    using MAP = YTL_HASH<char const*, int, YTL_CSTR_OPS>;\n"
            "    // Inserts entries 1 to count of the table with their index as id.\n"
            "    static void init_hash_from_table(MAP& map, const char* const* table, int count);\n\n"
            "private:\n"
            "    XX_AUTO_TRANSLATOR();\n"
            "    XX_AUTO_TRANSLATOR(const XX_AUTO_TRANSLATOR&) = delete;\n"
            "    XX_AUTO_TRANSLATOR& operator=(const XX_AUTO_TRANSLATOR&) = delete;\n"
            "    void init_argument_enum_by_string();\n"))
        if has_values:
            w("    void init_value_enum_by_string();\n")
        w("\n    static const char* const m_argument_enum_string_table[%d];\n" % (self.arg_count + 1))
        if has_values:
            w("    static const char* const m_value_enum_string_table[%d];\n" % (self.value_count + 1))
        w("    MAP m_argument_enum_by_string;\n")
        if has_values:
            w("    MAP m_value_enum_by_string;\n")
        w("};\n\n")

        w(t("// The unique prefixes of one command's option words; every per-command\n"
            "// translator below has this shape and only its own table.\n"
            "struct XX_AUTO_PREFIX_ENTRY {\n    const char* prefix;\n    int id;\n};\n\n"
            "class XX_AUTO_PREFIX_TRANSLATOR_BASE {\n"
            "public:\n"
            "    // %d for a null or empty word, the entry's id for a listed prefix, else 0.\n"
            "    XX_AUTO_ARGUMENT_ENUM get_argument_enum_by_substring(const char* word) const;\n"
            "    std::size_t size() const { return m_argument_enum_by_substring.size(); }\n\n"
            "protected:\n"
            "    XX_AUTO_PREFIX_TRANSLATOR_BASE() = default;\n"
            "    XX_AUTO_PREFIX_TRANSLATOR_BASE(const XX_AUTO_PREFIX_TRANSLATOR_BASE&) = delete;\n"
            "    XX_AUTO_PREFIX_TRANSLATOR_BASE& operator=(const XX_AUTO_PREFIX_TRANSLATOR_BASE&) = delete;\n"
            "    // Sized for twice the entries first, so filling never regrows the map.\n"
            "    void fill(const XX_AUTO_PREFIX_ENTRY* entries, int count);\n\n"
            "private:\n"
            "    YTL_HASH<char const*, int, YTL_CSTR_OPS> m_argument_enum_by_substring;\n"
            "};\n\n") % self.arg_none)
        for c in self.cmds:
            w(t("class XX_AUTO_%s_TRANSLATOR : public XX_AUTO_PREFIX_TRANSLATOR_BASE {\n"
                "public:\n"
                "    static XX_AUTO_%s_TRANSLATOR& get_instance();\n\n"
                "private:\n"
                "    XX_AUTO_%s_TRANSLATOR() { init_argument_enum_by_substring(); }\n"
                "    void init_argument_enum_by_substring();\n"
                "};\n") % (c.upper, c.upper, c.upper))
        w("\n")

        w(t("// One host command object per slot, built at the command's first parse\n"
            "// and kept until the library unloads.\n"
            "class XX_AUTO_MANAGER {\n"
            "public:\n"
            "    static XX_AUTO_MANAGER& get_instance();\n"
            "    // The slot's object; built from the definition when the slot is empty.\n"
            "    KTCL_CMD* register_command(int slot, const KTCL_CMD_DEFINITION* definition);\n"
            "    ~XX_AUTO_MANAGER();\n\n"
            "private:\n"
            "    XX_AUTO_MANAGER();\n"
            "    XX_AUTO_MANAGER(const XX_AUTO_MANAGER&) = delete;\n"
            "    XX_AUTO_MANAGER& operator=(const XX_AUTO_MANAGER&) = delete;\n"
            "    KTCL_CMD* m_commands[XX_AUTO_SLOT_COUNT];\n"
            "};\n\n"))

        w("// Name functions the definitions hold (words without their leading dash).\n")
        w(t("const char* xx_auto_get_string_by_argument_enum(int id);\n"))
        if has_values:
            w(t("int xx_auto_get_value_enum_by_string(const char* name);\n"
                "const char* xx_auto_get_string_by_value_enum(int id);\n"))
        w(t("int xx_auto_get_argument_enum_by_string(const char* name);\n"
            "bool xx_auto_exists_argument_enum_by_string(const char* name);\n"))
        if has_values:
            w(t("bool xx_auto_exists_value_enum_by_string(const char* name);\n"))
        for c in self.cmds:
            w(t("int xx_auto_get_%s_argument_enum_by_string(const char* name);\n") % c.definition)
        w("\n// The definitions and their option rows.\n")
        for c in self.cmds:
            w(t("extern const KTCL_ARG_DEFINITION xx_auto_%s_args_def[];\n") % c.definition)
            w(t("extern const KTCL_CMD_DEFINITION xx_auto_%s_cmd_def;\n") % c.definition)
        w("\n// Parse entries: TCL_OK when the words fit the definition, else the\n"
          "// parser's status with its error in the interpreter.\n")
        for c in self.cmds:
            w(t("int xx_init_%s(KTCL_ARGS* args, bool* stop, int objc, Tcl_Obj* const objv[]);\n") % c.definition)
        w(t("\n// Every command's parse entry with its package and command word, for tools\n"
            "// that drive the argument parser alone (the fuzz harness).\n"
            "struct XX_AUTO_PARSE_ENTRY {\n"
            "    const char* package;\n"
            "    const char* command;\n"
            "    int (*parse)(KTCL_ARGS* args, bool* stop, int objc, Tcl_Obj* const objv[]);\n"
            "};\n"
            "extern const XX_AUTO_PARSE_ENTRY xx_auto_parse_entries[%d];\n") % len(self.cmds))

        w("\n// ---- packages ----------------------------------------------------------\n\n")
        w("// Handlers of the callback tables.\n")
        for c in self.handlers():
            w("int %s(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);\n" % c.handler)
        w("\n")
        for short in self.packages:
            w(t("extern const KTCL_CALLBACK xx_%s_tcl_callbacks[%d];\n") % (short, len(self.callback_rows(short)) + 1))
        w("\nextern \"C\" {\n")
        unregister = "int" if self.unregister_status else "void"
        for short in self.packages:
            static = self.static_name(short)
            w("FITTER_EXPORT int %s_Init(Tcl_Interp* interp);\n" % static)
            w("FITTER_EXPORT int %s_Unload(%s);\n" % (static, self.unload_params(True)))
            w(t("FITTER_EXPORT int xx_%s_register_tcl();\n") % short)
            w(t("FITTER_EXPORT %s xx_%s_unregister_tcl();\n") % (unregister, short))
        w("}\n\n")
        w("// Static registrars, one static object per package: the constructor makes\n"
          "// the package known to Tcl's load machinery (unless the host is loading\n"
          "// dynamically), the destructor unloads it at exit under the Qt interface.\n")
        for short in self.packages:
            w(t("struct XX_AUTO_%s_TCL_INIT {\n    XX_AUTO_%s_TCL_INIT();\n    ~XX_AUTO_%s_TCL_INIT();\n};\n")
              % ((short.upper(),) * 3))
        return "".join(o)

    # ---- source -------------------------------------------------------------

    def source(self):
        t = self.t
        o = []
        w = o.append
        has_values = bool(self.values)
        w(self.banner())
        w("#include \"h/%s_tcl_args_auto.h\"\n" % self.p)
        w("#include \"gen_sys.h\"\n#include \"mem_manager.h\"\n#include \"msg_internal_error.h\"\n\n"
          "#include <memory>\n\n")
        w("namespace {\n"
          "// Built when the library loads, before anything else of this unit.\n"
          "const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);\n\n"
          "[[noreturn]] void internal_error(const char* text, int line)\n"
          "{\n    MSG_INTERNAL_ERROR::report(text, FITTER_MODULE_TAG, __FILE__, line);\n}\n"
          "} // namespace\n\n")

        for const, name in self.arg_constants():
            w(t("const char* const XX_AUTO_ARG_%s = %s;\n") % (const, cstr(name)))
        w("\n")
        for short in self.packages:
            w(t("const char* const XX_AUTO_SHORT_PKG_%s = %s;\n") % (short.upper(), cstr(short)))
        for short in self.packages:
            w(t("const char* const XX_AUTO_LONG_PKG_%s = %s;\n") % (short.upper(), cstr(self.namespace_root + short)))
        for const, text, _ in self.texts:
            w(t("const char* const XX_AUTO_%s =\n    %s;\n") % (const, cstr(text)))
        w("\n")
        if self.prefix_constants:
            for pre in self.subarg_constants():
                w(t("const char* const XX_AUTO_SUBARG_%s = %s;\n") % (pre.upper(), cstr(pre)))
            w("\n")

        # exact translator
        w("// ---- exact translator ----------------------------------------------------\n\n")
        w(t("const char* const XX_AUTO_TRANSLATOR::m_argument_enum_string_table[%d] = {\n    \"\",")
          % (self.arg_count + 1))
        line = ""
        for n in self.arguments:
            item = " %s," % cstr(n)
            if len(line) + len(item) > 100:
                w(line + "\n   ")
                line = ""
            line += item
        w(line + "\n};\n\n")
        if has_values:
            w(t("const char* const XX_AUTO_TRANSLATOR::m_value_enum_string_table[%d] = {\n    \"\",%s\n};\n\n")
              % (self.value_count + 1, "".join(" %s," % cstr(v) for v in self.values)))
        w(t("XX_AUTO_TRANSLATOR& XX_AUTO_TRANSLATOR::get_instance()\n{\n"
            "    static XX_AUTO_TRANSLATOR instance;\n    return instance;\n}\n\n"
            "XX_AUTO_TRANSLATOR::XX_AUTO_TRANSLATOR()\n{\n"
            "    init_argument_enum_by_string();\n"))
        if has_values:
            w("    init_value_enum_by_string();\n")
        w(t("}\n\n"
            "void XX_AUTO_TRANSLATOR::init_hash_from_table(MAP& map, const char* const* table, int count)\n{\n"
            "    for (int id = 1; id <= count; ++id) map[table[id]] = id;\n}\n\n"
            "void XX_AUTO_TRANSLATOR::init_argument_enum_by_string()\n{\n"
            "    init_hash_from_table(m_argument_enum_by_string, m_argument_enum_string_table, %d);\n}\n\n")
          % self.arg_count)
        if has_values:
            w(t("void XX_AUTO_TRANSLATOR::init_value_enum_by_string()\n{\n"
                "    init_hash_from_table(m_value_enum_by_string, m_value_enum_string_table, %d);\n}\n\n")
              % self.value_count)
        w(t("XX_AUTO_ARGUMENT_ENUM XX_AUTO_TRANSLATOR::get_argument_enum_by_string(const char* name) const\n{\n"
            "    if (name == nullptr || *name == '\\0') return XX_AUTO_ARGUMENT_NONE;\n"
            "    MAP::const_iterator it = m_argument_enum_by_string.find(name);\n"
            "    return it.found() ? static_cast<XX_AUTO_ARGUMENT_ENUM>(it->second) : XX_AUTO_ARGUMENT_EMPTY;\n}\n\n"))
        if has_values:
            w(t("XX_AUTO_VALUE_ENUM XX_AUTO_TRANSLATOR::get_value_enum_by_string(const char* name) const\n{\n"
                "    if (name == nullptr || *name == '\\0') return XX_AUTO_VALUE_NONE;\n"
                "    MAP::const_iterator it = m_value_enum_by_string.find(name);\n"
                "    return it.found() ? static_cast<XX_AUTO_VALUE_ENUM>(it->second) : XX_AUTO_VALUE_EMPTY;\n}\n\n"))
        w(t("const char* XX_AUTO_TRANSLATOR::get_string_by_argument_enum(XX_AUTO_ARGUMENT_ENUM id) const\n{\n"
            "    if (id < 1 || id > %d)\n"
            "        internal_error(\"The calling function has passed an illegal XX_AUTO_ARGUMENT_ENUM\", __LINE__);\n"
            "    return m_argument_enum_string_table[id];\n}\n\n") % self.arg_count)
        if has_values:
            w(t("const char* XX_AUTO_TRANSLATOR::get_string_by_value_enum(XX_AUTO_VALUE_ENUM id) const\n{\n"
                "    if (id < 1 || id > %d)\n"
                "        internal_error(\"The calling function has passed an illegal XX_AUTO_VALUE_ENUM\", __LINE__);\n"
                "    return m_value_enum_string_table[id];\n}\n\n") % self.value_count)
        w(t("bool XX_AUTO_TRANSLATOR::exists_argument_enum_by_string(const char* name) const\n{\n"
            "    return name != nullptr && m_argument_enum_by_string.exists(name);\n}\n\n"))
        if has_values:
            w(t("bool XX_AUTO_TRANSLATOR::exists_value_enum_by_string(const char* name) const\n{\n"
                "    return name != nullptr && m_value_enum_by_string.exists(name);\n}\n\n"))
        w(t("const char* xx_auto_get_string_by_argument_enum(int id)\n{\n"
            "    return XX_AUTO_TRANSLATOR::get_instance().get_string_by_argument_enum(static_cast<XX_AUTO_ARGUMENT_ENUM>(id));\n}\n\n"))
        if has_values:
            w(t("int xx_auto_get_value_enum_by_string(const char* name)\n{\n"
                "    return XX_AUTO_TRANSLATOR::get_instance().get_value_enum_by_string(name);\n}\n\n"
                "const char* xx_auto_get_string_by_value_enum(int id)\n{\n"
                "    return XX_AUTO_TRANSLATOR::get_instance().get_string_by_value_enum(static_cast<XX_AUTO_VALUE_ENUM>(id));\n}\n\n"))
        w(t("int xx_auto_get_argument_enum_by_string(const char* name)\n{\n"
            "    return XX_AUTO_TRANSLATOR::get_instance().get_argument_enum_by_string(name);\n}\n\n"
            "bool xx_auto_exists_argument_enum_by_string(const char* name)\n{\n"
            "    return XX_AUTO_TRANSLATOR::get_instance().exists_argument_enum_by_string(name);\n}\n\n"))
        if has_values:
            w(t("bool xx_auto_exists_value_enum_by_string(const char* name)\n{\n"
                "    return XX_AUTO_TRANSLATOR::get_instance().exists_value_enum_by_string(name);\n}\n\n"))

        # prefix translators
        w("// ---- prefix translators ---------------------------------------------------\n\n")
        w(t("XX_AUTO_ARGUMENT_ENUM XX_AUTO_PREFIX_TRANSLATOR_BASE::get_argument_enum_by_substring(const char* word) const\n{\n"
            "    if (word == nullptr || *word == '\\0') return XX_AUTO_ARGUMENT_NONE;\n"
            "    auto it = m_argument_enum_by_substring.find(word);\n"
            "    return it.found() ? static_cast<XX_AUTO_ARGUMENT_ENUM>(it->second) : XX_AUTO_ARGUMENT_EMPTY;\n}\n\n"
            "void XX_AUTO_PREFIX_TRANSLATOR_BASE::fill(const XX_AUTO_PREFIX_ENTRY* entries, int count)\n{\n"
            "    m_argument_enum_by_substring.resize(static_cast<uint32_t>(2 * count));\n"
            "    for (int k = 0; k < count; ++k) m_argument_enum_by_substring[entries[k].prefix] = entries[k].id;\n}\n\n"))
        for c in self.cmds:
            p = c.prefixes()
            w(t("namespace {\n// Options: %s.\nconst XX_AUTO_PREFIX_ENTRY xx_auto_%s_prefixes[] = {\n")
              % (", ".join(c.option_words()) or "none but help", c.definition))
            line = "   "
            for pre, i in p:
                key = t("XX_AUTO_SUBARG_") + pre.upper() if self.prefix_constants else cstr(pre)
                item = " {%s, %d}," % (key, i)
                if len(line) + len(item) > 110:
                    w(line + "\n")
                    line = "   "
                line += item
            w(line + "\n};\n} // namespace\n\n")
            w(t("XX_AUTO_%s_TRANSLATOR& XX_AUTO_%s_TRANSLATOR::get_instance()\n{\n"
                "    static XX_AUTO_%s_TRANSLATOR instance;\n    return instance;\n}\n\n"
                "void XX_AUTO_%s_TRANSLATOR::init_argument_enum_by_substring()\n{\n"
                "    fill(xx_auto_%s_prefixes, %d);\n}\n\n")
              % (c.upper, c.upper, c.upper, c.upper, c.definition, len(p)))
            w(t("int xx_auto_get_%s_argument_enum_by_string(const char* name)\n{\n"
                "    const int id = XX_AUTO_TRANSLATOR::get_instance().get_argument_enum_by_string(name);\n"
                "    switch (id) {\n    %s\n        return id;\n    default:\n        break;\n    }\n"
                "    return XX_AUTO_%s_TRANSLATOR::get_instance().get_argument_enum_by_substring(name);\n}\n\n")
              % (c.definition, " ".join("case %d:" % i for i in c.accepted_ids()), c.upper))

        # definitions
        w("// ---- definitions -----------------------------------------------------------\n\n")
        w("namespace {\n")
        for c in self.cmds:
            for r in c.rows:
                if r.values:
                    w(t("const uint32_t xx_auto_%s_%s_values[] = {%s, 0};\n")
                      % (c.definition, r.name, ", ".join(str(v) for v in r.values)))
            for k, g in enumerate(c.groups):
                w(t("const uint32_t xx_auto_%s_group_%d[] = {%s, 0};\n")
                  % (c.definition, k, ", ".join(str(i) for i in g.ids)))
            if c.shared_groups():
                w("// One list serves as both the exclusive and the require-one-of groups.\n")
                w(t("const uint32_t* const xx_auto_%s_groups[] = {%s, nullptr};\n")
                  % (c.definition, ", ".join(t("xx_auto_%s_group_%d") % (c.definition, k)
                                             for k in range(len(c.groups)))))
            elif c.groups:
                for role, ks in (("exclusive", c.exclusive()), ("require_one_of", c.require_one())):
                    if ks:
                        w(t("const uint32_t* const xx_auto_%s_%s_groups[] = {%s, nullptr};\n")
                          % (c.definition, role, ", ".join(t("xx_auto_%s_group_%d") % (c.definition, k) for k in ks)))
        w("} // namespace\n\n")
        for c in self.cmds:
            w(t("const KTCL_ARG_DEFINITION xx_auto_%s_args_def[] = {\n") % c.definition)
            for r in c.rows:
                vals = t("xx_auto_%s_%s_values") % (c.definition, r.name) if r.values else "nullptr"
                w("    {%d, %d, %d, %d, %s, nullptr}, // %s\n"
                  % (r.id, r.kind, int(r.positional), int(r.optional), vals, r.name))
            w("    {0, 0, 0, 0, nullptr, nullptr},\n};\n")
            if c.shared_groups():
                exclusive = require = t("xx_auto_%s_groups") % c.definition
            else:
                exclusive = t("xx_auto_%s_exclusive_groups") % c.definition if c.exclusive() else "nullptr"
                require = t("xx_auto_%s_require_one_of_groups") % c.definition if c.require_one() else "nullptr"
            vfun = (t("&xx_auto_get_string_by_value_enum"), t("&xx_auto_get_value_enum_by_string")) \
                if c.has_values else ("nullptr", "nullptr")
            w(t("const KTCL_CMD_DEFINITION xx_auto_%s_cmd_def = {\n"
                "    %s, %s,\n    &xx_auto_get_string_by_argument_enum, &xx_auto_get_%s_argument_enum_by_string,\n"
                "    %s, %s,\n    xx_auto_%s_args_def, %s, %s};\n\n")
              % (c.definition, cstr(c.package), cstr(c.word), c.definition, vfun[0], vfun[1], c.definition,
                 exclusive, require))

        # manager and parse entries
        w("// ---- command manager and parse entries ----------------------------------\n\n")
        w(t("XX_AUTO_MANAGER& XX_AUTO_MANAGER::get_instance()\n{\n"
            "    static XX_AUTO_MANAGER instance;\n    return instance;\n}\n\n"
            "XX_AUTO_MANAGER::XX_AUTO_MANAGER()\n{\n"
            "    for (KTCL_CMD*& cmd : m_commands) cmd = nullptr;\n}\n\n"
            "XX_AUTO_MANAGER::~XX_AUTO_MANAGER()\n{\n"
            "    for (KTCL_CMD*& cmd : m_commands) {\n        delete cmd;\n        cmd = nullptr;\n    }\n}\n\n"
            "KTCL_CMD* XX_AUTO_MANAGER::register_command(int slot, const KTCL_CMD_DEFINITION* definition)\n{\n"
            "    if (slot < 0 || slot >= XX_AUTO_SLOT_COUNT) internal_error(\"slot >= 0 && slot < XX_AUTO_SLOT_COUNT\", __LINE__);\n"
            "    KTCL_CMD*& cmd = m_commands[slot];\n"
            "    // A constructor that throws leaves the slot empty; new releases the memory.\n"
            "    if (cmd == nullptr) cmd = new KTCL_CMD(definition);\n"
            "    return cmd;\n}\n\n"
            "namespace {\n"
            "int parse(int slot, const KTCL_CMD_DEFINITION* definition, KTCL_ARGS* args, bool* stop, int objc,\n"
            "          Tcl_Obj* const objv[])\n{\n"
            "    if (args == nullptr) internal_error(\"args != 0\", __LINE__);\n"
            "    KTCL_CMD* cmd = XX_AUTO_MANAGER::get_instance().register_command(slot, definition);\n"
            "    return args->process_tcl_command_arguments(cmd, stop, objc, objv);\n}\n"
            "} // namespace\n\n"))
        for c in self.cmds:
            w(t("int xx_init_%s(KTCL_ARGS* args, bool* stop, int objc, Tcl_Obj* const objv[])\n{\n"
                "    return parse(XX_AUTO_SLOT_%s, &xx_auto_%s_cmd_def, args, stop, objc, objv);\n}\n\n")
              % (c.definition, c.upper, c.definition))

        w(t("const XX_AUTO_PARSE_ENTRY xx_auto_parse_entries[%d] = {\n") % len(self.cmds))
        for c in self.cmds:
            w(t("    {%s, %s, &xx_init_%s},\n") % (cstr(c.package), cstr(c.word), c.definition))
        w("};\n\n")

        # packages
        w("// ---- packages --------------------------------------------------------------\n\n")
        for short in self.packages:
            rows = self.callback_rows(short)
            w(t("const KTCL_CALLBACK xx_%s_tcl_callbacks[%d] = {\n") % (short, len(rows) + 1))
            for word, handler in rows:
                w("    {0, %s, &%s},\n" % (cstr(word), handler))
            w("    {0, nullptr, nullptr},\n};\n\n")
        w("extern \"C\" {\n\n")
        for short in self.packages:
            static = self.static_name(short)
            ns = self.namespace_root + short
            siblings = [self.static_name(s) for s in self.packages if s != short]
            w("int %s_Init(Tcl_Interp*)\n{\n" % static)
            if len(siblings) == 1:
                w("    // Loading either package makes the other loadable.\n")
            elif siblings:
                w("    // Loading any one package makes the other %s loadable.\n"
                  % NUMBER_WORDS.get(len(siblings), str(len(siblings))))
            for s in siblings:
                w("    Tcl_StaticPackage(nullptr, %s, &%s_Init, nullptr);\n" % (cstr(s), s))
            if self.init_status:
                w(t("    return xx_%s_register_tcl();\n}\n\n") % short)
            else:
                w(t("    xx_%s_register_tcl();\n    return TCL_OK;\n}\n\n") % short)
            w(t("int %s_Unload(%s)\n{\n    xx_%s_unregister_tcl();\n    return TCL_OK;\n}\n\n")
              % (static, self.unload_params(False), short))
            w(t("int xx_%s_register_tcl()\n{\n"
                "    ktcl_begin_package_setup(%s, %s, nullptr, nullptr, false);\n"
                "    ktcl_register_callbacks(xx_%s_tcl_callbacks);\n"
                "    ktcl_end_package_setup();\n"
                "    Tcl_Interp* interp = ktcl_get_interpreter();\n"
                "    if (interp == nullptr) internal_error(%s, __LINE__);\n"
                "    return Tcl_PkgProvideEx(interp, %s, %s, nullptr);\n}\n\n")
              % (short, cstr(ns), cstr(self.version), short,
                 cstr("A Tcl interpreter must exist before registering %s!" % ns), cstr(ns), cstr(self.version)))
            w(t("%s xx_%s_unregister_tcl()\n{\n"
                "    Tcl_Interp* interp = ktcl_get_interpreter();\n"
                "    if (interp == nullptr) internal_error(%s, __LINE__);\n"
                "    ktcl_begin_package_setup(%s, %s, %s, %s, true);\n"
                "    ktcl_unregister_package(interp);\n"
                "    %sktcl_end_package_setup();\n}\n\n")
              % ("int" if self.unregister_status else "void", short,
                 cstr("A Tcl interpreter must exist before %s %s!"
                      % ("registering" if self.unregister_error_like_register else "unregistering", ns)),
                 cstr(ns), cstr(self.version),
                 cstr(self.library_name), cstr(self.p + "_" + short), "return " if self.unregister_status else ""))
        w("} // extern \"C\"\n\n")
        unload_args = "nullptr, 0" if self.unload_flags else "nullptr"
        for short in self.packages:
            u = short.upper()
            static = self.static_name(short)
            w(t("XX_AUTO_%s_TCL_INIT::XX_AUTO_%s_TCL_INIT()\n{\n"
                "    if (!ktcl_is_dynamically_loading()) Tcl_StaticPackage(nullptr, %s, &%s_Init, nullptr);\n}\n\n")
              % (u, u, cstr(static), static))
            w(t("XX_AUTO_%s_TCL_INIT::~XX_AUTO_%s_TCL_INIT()\n{\n"
                "    // The host deletes its interpreter before exit: with none left there\n"
                "    // is nothing to unregister from.\n"
                "    if (gen_get_is_qt() && ktcl_get_interpreter() != nullptr) %s_Unload(%s);\n}\n\n")
              % (u, u, static, unload_args))
        w("namespace {\n// Built at load in this order and destroyed at exit in the reverse order.\n")
        for short in self.packages:
            w(t("const XX_AUTO_%s_TCL_INIT s_%s_tcl_init;\n") % (short.upper(), short))
        w("} // namespace\n")
        return "".join(o)


def default_tables():
    return sorted(glob.glob(os.path.join(HERE, "tcl_args_*.py")))


def read(path):
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def first_difference(a, b):
    al, bl = a.split(b"\n"), b.split(b"\n")
    for k in range(min(len(al), len(bl))):
        if al[k] != bl[k]:
            return k + 1
    return min(len(al), len(bl)) + 1


def copy_note(args, target):
    return "; the generated copy is " + target if args.out else ""


def main(argv):
    ap = argparse.ArgumentParser(description="Writes the generated Tcl layer of the fitter libraries.")
    ap.add_argument("tables", nargs="*", help="tables to generate (default: every scripts/tcl_args_*.py)")
    ap.add_argument("--out", help="write the files below this folder instead of the source tree")
    ap.add_argument("--check", action="store_true",
                    help="compare the written files with the committed ones; exit 1 when any differs")
    ap.add_argument("--root", default=ROOT, help="where the committed files lie (default: the source tree)")
    args = ap.parse_args(argv)
    tables = args.tables or default_tables()
    if not tables:
        ap.error("no tables found")
    try:
        libs = [LIBRARY(t) for t in tables]
    except GEN_ERROR as e:
        sys.exit("gen_tcl_args: %s" % e)
    out_root = os.path.abspath(args.out) if args.out else ROOT
    stale = []
    for lib in libs:
        for rel, text in ((lib.header_path, lib.header()), (lib.source_path, lib.source())):
            data = text.encode("utf-8")
            target = os.path.join(out_root, rel)
            # A check without --out compares in memory and writes nothing.
            if (args.out or not args.check) and read(target) != data:
                write(target, data)
                if not args.check:
                    print("wrote " + os.path.relpath(target))
            if args.check:
                committed = read(os.path.join(args.root, rel))
                if committed is None:
                    stale.append("%s is missing (generated from %s%s)" % (rel, lib.table, copy_note(args, target)))
                elif committed != data:
                    stale.append("%s differs from what %s generates, first at line %d%s"
                                 % (rel, lib.table, first_difference(committed, data), copy_note(args, target)))
    if stale:
        for s in stale:
            print("gen_tcl_args: " + s, file=sys.stderr)
        print("gen_tcl_args: regenerate with: python3 %s" % GENERATOR, file=sys.stderr)
        return 1
    if args.check:
        print("gen_tcl_args: %d generated file(s) of %s match the committed files"
              % (2 * len(libs), ", ".join(lib.table for lib in libs)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
