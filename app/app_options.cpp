/*
 * Turns the command line into one OPTIONS value, or into a single error line and false. Words are
 * read left to right by one index, which small helpers move on when an option takes a value. A
 * design file, --tcl, --shell and --list-parts each claim the mode, and a second claim is an
 * error. Rules that depend on the whole line, such as whether a project fits the mode, wait until
 * the loop has ended.
 */
#include "app_options.h"

#include <cstring>

namespace APP {

const char* usage_text()
{
    return "usage: orvane_fit DESIGN.json [--part PART] [--out DIR] [--ini FILE] [--set NAME=VALUE]... [--journal FILE]\n"
           "       orvane_fit --tcl SCRIPT [--project P] [ARGS...]\n"
           "       orvane_fit --shell [--project P]\n"
           "       orvane_fit --list-parts\n"
           "       orvane_fit --help\n"
           "\n"
           "  DESIGN.json        a design in the host's JSON format or a yosys JSON netlist\n"
           "  --part PART        the device part (default: the family's default part)\n"
           "  --out DIR          folder for the report, the fitted design and other files (default: out)\n"
           "  --ini FILE         read settings from FILE (after orvane.ini beside the design)\n"
           "  --set NAME=VALUE   set one setting (after every --ini file)\n"
           "  --journal FILE     write the host call journal to FILE at exit\n"
           "  --tcl SCRIPT ...   run a Tcl script in the host interpreter; ARGS become argv\n"
           "  --project P        the project of the stage commands: a design file or an earlier fit's --out folder\n"
           "  --shell            interactive Tcl shell\n"
           "  --list-parts       list the device parts\n"
           "\n"
           "exit status: 0 success, 1 failed fit or Tcl error, 2 bad arguments or unreadable design, 3 internal error\n";
}

bool parse_options(int argc, const char* const* argv, OPTIONS* o, std::string* error)
{
    *o = OPTIONS();
    bool have_mode = false;
    auto set_mode = [&](MODE m, const char* word) {
        // The same option given twice is refused too, since the test is whether a mode was claimed
        // and not which one.
        if (have_mode) {
            *error = std::string("orvane_fit: ") + word + " cannot be combined with another mode";
            return false;
        }
        have_mode = true;
        o->mode = m;
        return true;
    };
    auto value = [&](int& i, const char* opt, std::string* out) {
        // An empty word counts as missing. Any other word is taken as the value, even one that
        // starts with a dash. On success the index rests on the value, so the caller's loop goes
        // on with the word after it.
        if (i + 1 >= argc || argv[i + 1][0] == '\0') {
            *error = std::string("orvane_fit: option ") + opt + " needs a value";
            return false;
        }
        *out = argv[++i];
        return true;
    };
    auto project = [&](int& i) {
        // Shared by both places that accept --project, so one before --tcl and another after the
        // script are caught as two.
        if (!o->project.empty()) {
            *error = "orvane_fit: more than one project given";
            return false;
        }
        return value(i, "--project", &o->project);
    };

    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        std::string v;
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            // Help bypasses the mode claim and the closing checks, so it works next to another
            // mode. An error in an earlier word still wins, and after --tcl SCRIPT the word goes
            // to the script.
            o->mode = MODE::HELP;
            return true;
        } else if (!std::strcmp(a, "--tcl")) {
            if (!set_mode(MODE::TCL, a) || !value(i, a, &o->script)) return false;
            // The project may follow the script; everything after that
            // belongs to the script.
            if (i + 1 < argc && !std::strcmp(argv[i + 1], "--project") && !project(++i)) return false;
            // Starts after the last word consumed, be it the script or its project. With "--tcl
            // a.tcl --project p x --help" the script gets x and --help. Leaving the loop here
            // still runs the closing checks.
            for (++i; i < argc; ++i) o->script_args.push_back(argv[i]);
            break;
        } else if (!std::strcmp(a, "--shell")) {
            if (!set_mode(MODE::SHELL, a)) return false;
        } else if (!std::strcmp(a, "--list-parts")) {
            if (!set_mode(MODE::LIST_PARTS, a)) return false;
        } else if (!std::strcmp(a, "--project")) {
            if (!project(i)) return false;
        } else if (!std::strcmp(a, "--part")) {
            if (!value(i, a, &o->part)) return false;
        } else if (!std::strcmp(a, "--out")) {
            if (!value(i, a, &o->out_dir)) return false;
        } else if (!std::strcmp(a, "--ini")) {
            if (!value(i, a, &v)) return false;
            // Files and settings go into separate lists, each in command-line order; how an --ini
            // and a --set were interleaved is not kept.
            o->ini_files.push_back(v);
        } else if (!std::strcmp(a, "--set")) {
            if (!value(i, a, &v)) return false;
            // The name must not be empty but the value may be: "A=" passes, "=1" and "A" do not.
            if (v.find('=') == std::string::npos || v[0] == '=') {
                *error = "orvane_fit: --set needs NAME=VALUE, got '" + v + "'";
                return false;
            }
            o->settings.push_back(v);
        } else if (!std::strcmp(a, "--journal")) {
            if (!value(i, a, &o->journal)) return false;
        } else if (a[0] == '-' && a[1] != '\0') {
            *error = std::string("orvane_fit: unknown option ") + a;
            return false;
        } else {
            // A lone "-" also arrives here and is taken as a design. This test precedes the mode
            // claim so that two designs get the message naming both, not the one about modes.
            if (!o->design.empty()) {
                *error = std::string("orvane_fit: more than one design given: ") + o->design + " and " + a;
                return false;
            }
            if (!set_mode(MODE::FIT, a)) return false;
            o->design = a;
        }
    }
    if (!have_mode) {
        *error = "orvane_fit: no design given";
        return false;
    }
    // Tested last because --project may come before the option that sets the mode.
    if (!o->project.empty() && o->mode != MODE::TCL && o->mode != MODE::SHELL) {
        *error = "orvane_fit: --project goes with --tcl or --shell";
        return false;
    }
    return true;
}

} // namespace APP
