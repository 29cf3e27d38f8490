// The script that drives the outside formal equivalence checker after a
// snapshot stage: it reads the simulation netlists of two successive
// snapshots (golden and revised), elaborates, maps and compares them.
// Nothing reads the script back; the user runs it in the checker.
//
// Start at korva_write_formal_verification_flow: two gates (the project's
// formal-verification assignment, then the stage's setting), the stage's
// state, then the script text, the removal of the stage's folder and every
// later one (their scripts compare snapshots that no longer hold), and the
// write into verification/<state>/ in the output folder.
//
// Text from the project becomes checker Tcl only as data: the device name
// is escaped inside its double quotes and each netlist pattern is one
// list-quoted word, so no assignment value can add a command.
#include "h/korva_formal_verification.h"

#include <tcl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "acf.h"
#include "cfg.h"
#include "fio_path.h"
#include "gen_sys.h"
#include "hdb_option.h"
#include "mem_manager.h"
#include "msg_base.h"
#include "msg_internal_error.h"
#include "tset_util.h"
#include "yhd_design_sys.h"

namespace {

MEM_INITIALIZER s_mem_initializer("KORVA");

using BOOL_OPTION = HDB_DERIVED_OPTION<ACF_VALUE_TYPE_BOOLEAN, ACF_VALUE_TYPE_NONE>;

// Host codes of the lookups.
constexpr int k_family_processing_flags = 4;

const char* const k_script_name = "onespin.tcl";
const char* const k_verification_folder = "verification/";

// The scripts, in stage order; each lives in a folder of its own below
// verification/. No stage writes the retimed one: its folder is only
// removed, as a later stage's.
enum class VERIFICATION_STATE : int { PLANNED = 0, PLACED = 1, ROUTED = 2, RETIMED = 3 };
constexpr int k_num_states = 4;

const char* folder_of(VERIFICATION_STATE state)
{
    switch (state) {
    case VERIFICATION_STATE::PLANNED: return "planned/";
    case VERIFICATION_STATE::PLACED: return "placed/";
    case VERIFICATION_STATE::ROUTED: return "routed/";
    case VERIFICATION_STATE::RETIMED: return "retimed/";
    }
    INTERNAL_FAIL("verification state", FITTER_MODULE_TAG);
}

// The retimed stage writes the routed script: both compare placed with routed.
bool state_of_stage(const YHD_SNAPSHOT_ENUM& stage, VERIFICATION_STATE* state)
{
    switch (stage.get()) {
    case YHD_SNAPSHOT::PLANNED: *state = VERIFICATION_STATE::PLANNED; return true;
    case YHD_SNAPSHOT::PLACED: *state = VERIFICATION_STATE::PLACED; return true;
    case YHD_SNAPSHOT::ROUTED:
    case YHD_SNAPSHOT::RETIMED: *state = VERIFICATION_STATE::ROUTED; return true;
    default: return false;
    }
}

struct COMPARED_SNAPSHOTS {
    YHD_SNAPSHOT_ENUM golden;
    YHD_SNAPSHOT_ENUM revised;
};

COMPARED_SNAPSHOTS compared_snapshots(VERIFICATION_STATE state)
{
    switch (state) {
    case VERIFICATION_STATE::PLANNED: return {YHD_SNAPSHOT::SYNTHESIZED, YHD_SNAPSHOT::PLANNED};
    case VERIFICATION_STATE::PLACED: return {YHD_SNAPSHOT::PLANNED, YHD_SNAPSHOT::PLACED};
    case VERIFICATION_STATE::ROUTED: break;
    case VERIFICATION_STATE::RETIMED: INTERNAL_FAIL("state != RETIMED", FITTER_MODULE_TAG);
    }
    return {YHD_SNAPSHOT::PLACED, YHD_SNAPSHOT::ROUTED};
}

const HDB_NAMESPACE* namespace_of(const YHD_PARTITION& partition)
{
    const HDB_NAMESPACE* m_namespace = partition.get_namespace();
    INTERNAL_CHECK(m_namespace != nullptr, "m_namespace != nullptr", FITTER_MODULE_TAG);
    return m_namespace;
}

// The project's device family as assigned; a project always has one.
std::string device_family(const YHD_PARTITION& partition)
{
    const HDB_OPTION* family_opt =
        HDB_OPTION::get_option(namespace_of(partition), DEVICE_FAMILY, true, k_family_processing_flags);
    INTERNAL_CHECK(family_opt != nullptr, "family_opt", FITTER_MODULE_TAG);
    return family_opt->get_value_str();
}

// The checker's name of a device family: two families go by another name,
// and blanks inside those names are ignored; any other family keeps its
// name in lower case, blanks and tabs included.
std::string device_name(const std::string& family)
{
    std::string lower = family;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower == "gorsel") return "tamarok";
    if (lower == "vintrel") return "pellion";
    std::string blank_free;
    for (char c : lower)
        if (c != ' ') blank_free += c;
    if (blank_free == "tamarok" || blank_free == "pellion") return blank_free;
    return lower;
}

// The text to put between Tcl double quotes so that the word reads back as
// exactly `text`: the characters that substitute or end the word are
// escaped, control characters written as escapes.
std::string tcl_quoted_contents(const std::string& text)
{
    std::string out;
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\': out += "\\\\"; continue;
        case '"': out += "\\\""; continue;
        case '$': out += "\\$"; continue;
        case '[': out += "\\["; continue;
        case ']': out += "\\]"; continue;
        case '\a': out += "\\a"; continue;
        case '\b': out += "\\b"; continue;
        case '\f': out += "\\f"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        case '\v': out += "\\v"; continue;
        default: break;
        }
        if (c < 0x20 || c == 0x7f) {
            // Always three octal digits, so a following digit stays itself.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03o", c);
            out += escaped;
        } else {
            out += ch;
        }
    }
    return out;
}

// One Tcl word holding exactly `text`, quoted as the list element of a
// one-element list (as Tcl_Merge quotes it); unchanged when it needs none.
std::string tcl_word(const std::string& text)
{
    const int length = static_cast<int>(text.size());
    int flags = 0;
    std::vector<char> buffer(static_cast<size_t>(Tcl_ScanCountedElement(text.data(), length, &flags)) + 1);
    const int written = Tcl_ConvertCountedElement(text.data(), length, buffer.data(), flags);
    return std::string(buffer.data(), static_cast<size_t>(written));
}

std::string without_trailing_slashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string normal_path(const std::string& path)
{
    return without_trailing_slashes(std::filesystem::path(path).lexically_normal().string());
}

// `path` relative to `folder` when it lies inside it (whole folder names
// only), otherwise unchanged.
std::string relative_to(const std::string& path, const std::string& folder)
{
    if (path == folder) return ".";
    const std::string prefix = folder == "/" ? folder : folder + "/";
    if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0) return path.substr(prefix.size());
    return path;
}

// The folder the scripts go below: the absolute output folder. Anything else
// (a relative folder would depend on the working folder) is refused, so the
// removal of stale folders never reaches outside it.
bool output_folder(std::string* folder)
{
    const std::string dir = gen_get_project_output_directory();
    if (dir.empty() || dir[0] != '/') {
        msg_vdebug_impl(MSG_D_LEVEL_2,
                        "Formal verification script not written: the output folder '%s' is not an absolute path",
                        dir.c_str());
        return false;
    }
    *folder = normal_path(dir);
    return true;
}

// "<output folder>/verification/<state>/".
std::string state_folder(const std::string& output, VERIFICATION_STATE state)
{
    return (output == "/" ? std::string() : output) + "/" + k_verification_folder + folder_of(state);
}

// Lines 5 to 8: the golden and the revised read line, each followed by an
// empty line. The netlists lie in the EDA output folder, one folder per
// snapshot kind; that folder is written relative to the output folder when
// it lies inside it.
void write_onespin_tcl_compare_snapshots(std::ostream& out, const YHD_PARTITION& partition,
                                         const YHD_SNAPSHOT_ENUM& golden, const YHD_SNAPSHOT_ENUM& revised,
                                         const std::string& output)
{
    const TSET_UTIL tset(namespace_of(partition));
    const TSET_TOOL* tool = tset.get_tool(ETI_EDA_CATEGORY_SIMULATION);
    INTERNAL_CHECK(tool != nullptr, "eda_tool != nullptr", FITTER_MODULE_TAG);
    FIO_PATH base_path(tool->output_dir());
    base_path.become_absolute(output);
    const std::string base = relative_to(normal_path(base_path.fullpath()), output);
    const int netlist_type = tool->get_eda_netlist_type();

    const struct {
        const char* flag;
        const YHD_SNAPSHOT_ENUM& kind;
    } sides[] = {{"-golden", golden}, {"-revised", revised}};
    for (const auto& side : sides) {
        const std::string folder = base + "/" + side.kind.to_str() + "/";
        switch (netlist_type) {
        case TSET_NETLIST_TYPE_VHDL: out << "read_vhdl " << side.flag << ' ' << tcl_word(folder + "*.vho"); break;
        case TSET_NETLIST_TYPE_VERILOG: out << "read_verilog " << side.flag << ' ' << tcl_word(folder + "*.vo"); break;
        case TSET_NETLIST_TYPE_SYSTEMVERILOG:
            out << "read_verilog " << side.flag << " -sv " << tcl_word(folder + "*.sv");
            break;
        default: break; // no netlists the checker can read: an empty line
        }
        out << "\n\n";
    }
}

// The whole script of a state, built before anything on disk changes.
std::string onespin_tcl_text(const YHD_PARTITION& partition, VERIFICATION_STATE state, const std::string& output)
{
    const std::string device = device_name(device_family(partition));
    std::ostringstream out;
    out << "set orvane_root $::env(ORVANE_DIR);\n";
    out << "set device \"" << tcl_quoted_contents(device) << "\"\n";
    out << "load_settings ec_fpga_brisel:${device}_ypro\n";
    out << "\n";
    const COMPARED_SNAPSHOTS compared = compared_snapshots(state);
    write_onespin_tcl_compare_snapshots(out, partition, compared.golden, compared.revised, output);
    static const char* const steps[] = {
        "elaborate -golden",
        "puts \"resource_usage_after_golden_elaboration\"",
        "report_resource_usage",
        "elaborate -revised",
        "puts \"resource_usage_after_revised_elaboration\"",
        "report_resource_usage",
        "set_mode ec",
        "puts \"resource_usage_after_ec_mode_setup\"",
        "report_resource_usage",
        "map",
        "puts \"resource_usage_after_map\"",
        "report_resource_usage",
        "compare",
        "puts \"resource_usage_after_compare\"",
        "report_resource_usage",
        "::brisel::orvane::get_failing_compare_points",
    };
    for (const char* line : steps) out << line << '\n';
    return out.str();
}

// The chosen state's folder and every later one go: their scripts compare
// snapshots this stage replaces.
void remove_stale_folders(const std::string& output, VERIFICATION_STATE chosen)
{
    for (int s = static_cast<int>(chosen); s < k_num_states; ++s) {
        const FIO_PATH folder(state_folder(output, static_cast<VERIFICATION_STATE>(s)));
        if (!FIO_FILE_SYSTEM::exists(folder)) continue;
        std::string error;
        if (!FIO_FILE_SYSTEM::remove_recursively(folder, &error, nullptr))
            msg_vdebug_impl(MSG_D_LEVEL_2, "Formal verification: stale folder %s not removed: %s",
                            folder.fullpath().c_str(), error.c_str());
    }
}

// Creates the folder one prefix at a time, from the shortest; each prefix
// ends just before a "/", the last one is the folder itself.
bool make_folder(const std::string& folder)
{
    if (FIO_FILE_SYSTEM::exists(FIO_PATH(folder))) return true;
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        const FIO_PATH prefix(folder.substr(0, slash));
        if (FIO_FILE_SYSTEM::exists(prefix)) continue;
        std::string error;
        if (!FIO_FILE_SYSTEM::mkdir(prefix, &error)) {
            msg_vdebug_impl(MSG_D_LEVEL_2, "Formal verification script not written: %s", error.c_str());
            return false;
        }
    }
    return true;
}

// Writes the script into the state's folder, creating the folder first. A
// script that could not be written completely is removed, so the checker
// never runs half of one.
void write_onespin_tcl(const std::string& output, VERIFICATION_STATE state, const std::string& text)
{
    const std::string folder = state_folder(output, state);
    if (!make_folder(folder)) return;
    const FIO_PATH script(folder + k_script_name);
    const std::string path = script.fullpath();
    FILE* f = FIO_FILE_SYSTEM::fopen(script, "wb");
    if (!f) {
        const int e = errno;
        msg_vdebug_impl(MSG_D_LEVEL_2, "Formal verification script not written: cannot open %s: %s", path.c_str(),
                        std::strerror(e));
        return;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0;
    const int write_errno = errno;
    const bool closed = std::fclose(f) == 0;
    const int close_errno = errno;
    if (written && closed) return;
    msg_vdebug_impl(MSG_D_LEVEL_2, "Formal verification script not written: cannot %s %s: %s",
                    written ? "close" : "write", path.c_str(), std::strerror(written ? close_errno : write_errno));
    std::remove(path.c_str());
}

} // namespace

void korva_write_formal_verification_flow(YHD_ENUM_IMPL<YHD_SNAPSHOT_BASE> stage)
{
    YHD_DESIGN* design = YHD_ROOT::get()->get_design("");
    INTERNAL_CHECK(design != nullptr, "design != nullptr", FITTER_MODULE_TAG);
    const YHD_PARTITION* top = design->get_top_partition();
    INTERNAL_CHECK(top != nullptr, "top_partition != nullptr", FITTER_MODULE_TAG);
    const HDB_NAMESPACE* name_space = namespace_of(*top);

    const HDB_SECTION* section = HDB_SECTION::find_section(name_space, ACF_SECTION_TYPE_DEFAULT, "");
    const BOOL_OPTION* formal_verification = BOOL_OPTION::get_single_option(section, ENABLE_FORMAL_VERIFICATION, true);

    std::string setting = "fitter_write_onespin";
    if (stage.get() != YHD_SNAPSHOT::NONE) setting += std::string("_for_") + stage.to_str();
    // The setting is read only when the project asks for formal verification.
    if (!formal_verification || !formal_verification->get_value()) return;
    if (!cfg_is_on(setting.c_str(), false)) return;

    VERIFICATION_STATE state;
    if (!state_of_stage(stage, &state)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Unsupported formal verification snapshot stage: %s", stage.to_str());
        return;
    }
    std::string output;
    if (!output_folder(&output)) return;
    // Everything the script needs is read first: a missing assignment stops
    // the call before any folder is removed.
    const std::string text = onespin_tcl_text(*top, state, output);
    remove_stale_folders(output, state);
    write_onespin_tcl(output, state, text);
}
