#pragma once
// General services of the host process: time, the command line, the
// project folders, the build kind and the netlist-cookie log.
#include <cstdint>
#include <string>
#include "host_api.h"

// Wall-clock time in whole seconds since the epoch.
HOST_API int64_t gen_get_current_time_seconds();
// "HH:MM:SS" for a count of seconds (hours may exceed 99); negative is 0.
HOST_API std::string gen_format_elapsed_time(int64_t seconds);

// The process command line, arguments joined by single spaces.
HOST_API std::string gen_get_command_line();
// Where the run writes its files (the program's --out folder).
HOST_API std::string gen_get_project_output_directory();
// The project folder (the design's folder).
HOST_API std::string gen_get_project_dir_path();
// The path relative to the project folder when it lies inside it,
// otherwise the path unchanged.
HOST_API std::string gen_get_relative_path_if_starts_with_project_dir(const std::string& path);

// The suite's version with its minor part ("1.0") and its build number
// ("0"), from the project's version.
HOST_API std::string ver_get_version_with_minor();
HOST_API std::string ver_get_build_number_string();

// Writes a whole file without losing the one it replaces: by way of a
// temporary file beside it, renamed over it only once written. False with
// `error` saying why when the file cannot be written; the folder must
// exist.
HOST_API bool gen_write_file_aside(const std::string& path, const std::string& text, std::string& error);

// True when the host runs its Qt-based interface; the stand-in has none.
HOST_API bool gen_get_is_qt();
// True in a customer build; the stand-in is a developer build.
HOST_API bool gen_debug_is_customer_build();

// Records a netlist cookie under a title, so two runs can be compared.
HOST_API void gen_log_cookie(const char* title, unsigned long long cookie);
