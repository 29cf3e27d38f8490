// One run of the host program: settings, messages, the interpreter, the
// fitter libraries, then the chosen mode.
#include "app_session.h"
#include "app_fit.h"

#include "cfg.h"
#include "cfg/cfg_host.h"
#include "dev_device.h"
#include "dygr/dygr_host.h"
#include "fit2/fit2_host.h"
#include "gen/gen_host.h"
#include "gen/host_journal.h"
#include "ktcl/ktcl_host.h"
#include "msg/msg_host.h"
#include "msg/msg_host_msgs.h"
#include "msg_internal_error.h"

#include <dlfcn.h>
#include <tcl.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace APP {
namespace {

std::string s_journal_path;

void write_journal()
{
    if (!s_journal_path.empty() && !HOST::journal_write(s_journal_path))
        std::fprintf(stderr, "orvane_fit: cannot write the journal to %s\n", s_journal_path.c_str());
}

// Tcl's own `exit` ends the process from inside a script.
void flush_at_tcl_exit(ClientData)
{
    HOST::msg_flush();
    std::fflush(stdout);
    write_journal();
}

void flush_at_internal_error()
{
    HOST::msg_flush();
    std::fflush(stdout);
    write_journal();
}

// The folder that holds libfitter_host.so: the libraries live beside it.
std::string library_dir()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&MSG_INTERNAL_ERROR::report), &info) == 0 || !info.dli_fname) return ".";
    std::string p = info.dli_fname;
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

// Loads the flow library first: the ECO library binds two of its functions.
bool load_fitter_libraries(std::string* error)
{
    const std::string dir = library_dir();
    for (const char* name : {"fitter_korva", "fitter_tesk", "fitter_drux"}) {
        std::string path = dir + "/lib" + name + ".so";
        if (!dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL)) {
            const char* e = dlerror();
            *error = std::string("orvane_fit: cannot load ") + path + ": " + (e ? e : "unknown error");
            return false;
        }
    }
    return true;
}

// Opens the project of the stage commands on the part of --part.
bool open_project(const OPTIONS& o, std::string* error)
{
    DEV_PART_ENUM part = DEV_PART_MANAGER::get_default_part();
    if (!o.part.empty()) {
        part = dstr_get_dev_part_enum_by_string(o.part.c_str());
        if (!dstr_is_valid_dev_part_enum(part)) {
            *error = "orvane_fit: unknown part '" + o.part + "' (see --list-parts)";
            return false;
        }
    }
    if (HOST::fit2_open_project(o.project, part, *error)) return true;
    *error = "orvane_fit: " + *error;
    return false;
}

bool file_exists(const std::string& p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string dir_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool is_folder(const std::string& p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder of the design a fit or a project works on; "" for neither.
std::string design_folder(const OPTIONS& o)
{
    if (o.mode == MODE::FIT) return dir_of(o.design);
    if (o.project.empty()) return "";
    return is_folder(o.project) ? o.project : dir_of(o.project);
}

bool load_settings(const OPTIONS& o, std::string* error)
{
    if (!design_folder(o).empty()) {
        std::string beside = design_folder(o) + "/orvane.ini";
        if (file_exists(beside) && !HOST::cfg_load_ini_file(beside, error, HOST::CFG_LAYER::PROJECT_INI)) return false;
    }
    for (const std::string& f : o.ini_files)
        if (!HOST::cfg_load_ini_file(f, error)) return false;
    for (const std::string& s : o.settings)
        if (!HOST::cfg_set_from_text(s, error)) return false;
    // A fit of the program writes the timing summary panels into its report
    // unless the user's settings say otherwise.
    HOST::CFG_LAYER layer;
    if (o.mode == MODE::FIT && !HOST::cfg_layer_of("korva_finalize_create_sta_reports", &layer))
        cfg_set_on("korva_finalize_create_sta_reports");
    return true;
}

} // namespace

int run(int argc, char** argv, const OPTIONS& o)
{
    s_journal_path = o.journal;
    // Nothing in the program reads the journal but its file.
    HOST::journal_set_keeping(!o.journal.empty());
    HOST::set_internal_error_flush(&flush_at_internal_error);
    HOST::gen_set_command_line(argc, argv);
    // Absolute, so what the flow writes below it does not depend on the
    // working folder (the equivalence-check scripts refuse a relative one).
    std::error_code cwd_error;
    const std::filesystem::path out_dir = std::filesystem::absolute(o.out_dir, cwd_error);
    HOST::gen_set_project_output_directory(cwd_error ? o.out_dir : out_dir.string());
    if (!design_folder(o).empty()) HOST::gen_set_project_directory(design_folder(o));

    std::string error;
    if (!load_settings(o, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    HOST::msg_initialize();
    HOST::ktcl_create_interpreter(argv[0]);
    Tcl_CreateExitHandler(&flush_at_tcl_exit, nullptr);
    if (!load_fitter_libraries(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    for (const HOST::CFG_UNKNOWN_SETTING& u : HOST::cfg_take_unknown_settings())
        msg_post(MSG_HOST::W::UNKNOWN_SETTING(u.name, u.source, u.closest), nullptr);
    if (!o.project.empty() && !open_project(o, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }

    int status = 0;
    switch (o.mode) {
    case MODE::TCL: {
        int rc = HOST::ktcl_run_script_file(o.script, o.script_args, &error);
        if (rc != 0) {
            std::fprintf(stderr, "%s\n", error.c_str());
            status = 1;
        }
        break;
    }
    case MODE::SHELL:
        status = HOST::ktcl_run_shell() == 0 ? 0 : 1;
        break;
    case MODE::LIST_PARTS:
        std::fflush(stdout);
        HOST::list_parts(std::cout);
        std::cout.flush();
        break;
    case MODE::FIT:
        status = run_fit(o);
        break;
    case MODE::HELP:
        break;
    }
    Tcl_DeleteExitHandler(&flush_at_tcl_exit, nullptr);
    HOST::msg_flush();
    std::fflush(stdout);
    write_journal();
    HOST::ktcl_delete_interpreter();
    HOST::fit2_close_project();
    return status;
}

} // namespace APP
