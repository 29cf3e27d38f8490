#pragma once
// File paths and the file-system helpers of the host.
//
// A FIO_PATH is a value: a folder, a base name and an extension, joined by
// fullpath() as "folder/base.extension". It never touches the disk;
// FIO_FILE_SYSTEM does.
#include <cstdio>
#include <string>
#include "host_api.h"

class HOST_API FIO_PATH {
public:
    FIO_PATH() = default;
    FIO_PATH(const std::string& text) { assign(text); }
    FIO_PATH(const char* text) { assign(text ? text : ""); }
    FIO_PATH& operator=(const std::string& text)
    {
        assign(text);
        return *this;
    }

    // Changes folder: an absolute folder replaces the current one, a
    // relative one goes below it.
    FIO_PATH& cd(const std::string& folder);
    // Sets the base name (the file name without its extension).
    FIO_PATH& base(const std::string& name);
    // Sets the extension (a leading dot is optional; "" removes it); the
    // suffix, when not empty, is appended to the base name first.
    FIO_PATH& extension(const std::string& ext, const std::string& suffix);
    // Makes a relative path absolute against `base_folder` ("" means the
    // current working folder).
    FIO_PATH& become_absolute(const std::string& base_folder);

    std::string fullpath() const;
    const std::string& get_folder() const { return m_folder; }
    const std::string& get_base() const { return m_base; }
    const std::string& get_extension() const { return m_extension; }
    std::string get_file_name() const;
    bool is_absolute() const { return !m_folder.empty() && m_folder[0] == '/'; }
    bool empty() const { return m_folder.empty() && m_base.empty() && m_extension.empty(); }

private:
    void assign(const std::string& text);
    std::string m_folder;
    std::string m_base;
    std::string m_extension;
};

// Every call is journaled with the path it was given.
class HOST_API FIO_FILE_SYSTEM {
public:
    static bool exists(const FIO_PATH& path);
    // Creates a folder and any missing parents; true when it exists after.
    static bool create(const FIO_PATH& path);
    // Creates one folder; its parent must exist. True when it exists after;
    // otherwise fills `error` when given.
    static bool mkdir(const FIO_PATH& path, std::string* error = nullptr);
    // Removes a file or a folder with everything inside it, without
    // following symbolic links. Refuses the empty path, "/", "." and "..".
    // On failure fills `error` when given. `removed` counts what went.
    static bool remove_recursively(const FIO_PATH& path, std::string* error = nullptr,
                                   unsigned long long* removed = nullptr);
    // The C library's fopen on the full path (null, with errno, on failure).
    static FILE* fopen(const FIO_PATH& path, const char* mode);
};

enum FIO_EXTENSION_TYPE_ENUM : int {
    FIO_EXTENSION_TYPE_REPORT = 122,
};

class HOST_API FIO_EXTENSION_TYPE_INFO {
public:
    // The extension of a kind of file, with its leading dot (".rpt"); ""
    // for a kind the host does not know.
    static const char* get_extension_string(int extension_type);
};
