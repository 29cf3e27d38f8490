// File paths and file-system helpers.
#include "fio_path.h"
#include "gen/host_journal.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// ---- FIO_PATH ----------------------------------------------------------

void FIO_PATH::assign(const std::string& text)
{
    m_folder.clear();
    m_base.clear();
    m_extension.clear();
    std::string file = text;
    size_t slash = text.rfind('/');
    if (slash != std::string::npos) {
        m_folder = slash == 0 ? std::string("/") : text.substr(0, slash);
        file = text.substr(slash + 1);
    }
    // A leading dot names a hidden file, not an extension; "." and ".."
    // are folder names.
    size_t dot = file.rfind('.');
    if (dot == std::string::npos || dot == 0 || file == "..") {
        m_base = file;
    } else {
        m_base = file.substr(0, dot);
        m_extension = file.substr(dot + 1);
    }
}

FIO_PATH& FIO_PATH::cd(const std::string& folder)
{
    if (folder.empty()) return *this;
    if (folder[0] == '/' || m_folder.empty())
        m_folder = folder;
    else
        m_folder = (m_folder == "/" ? m_folder : m_folder + "/") + folder;
    while (m_folder.size() > 1 && m_folder.back() == '/') m_folder.pop_back();
    return *this;
}

FIO_PATH& FIO_PATH::base(const std::string& name)
{
    m_base = name;
    return *this;
}

FIO_PATH& FIO_PATH::extension(const std::string& ext, const std::string& suffix)
{
    m_base += suffix;
    m_extension = !ext.empty() && ext[0] == '.' ? ext.substr(1) : ext;
    return *this;
}

FIO_PATH& FIO_PATH::become_absolute(const std::string& base_folder)
{
    if (is_absolute()) return *this;
    std::string root = base_folder;
    if (root.empty()) {
        std::error_code ec;
        root = fs::current_path(ec).string();
        if (ec) return *this;
    }
    std::string relative = m_folder;
    m_folder = root;
    cd(relative);
    return *this;
}

std::string FIO_PATH::get_file_name() const { return m_extension.empty() ? m_base : m_base + "." + m_extension; }

std::string FIO_PATH::fullpath() const
{
    std::string file = get_file_name();
    if (m_folder.empty()) return file;
    if (file.empty()) return m_folder;
    return (m_folder == "/" ? m_folder : m_folder + "/") + file;
}

// ---- FIO_FILE_SYSTEM ---------------------------------------------------

bool FIO_FILE_SYSTEM::exists(const FIO_PATH& path)
{
    const std::string p = path.fullpath();
    HOST::journal("FIO_FILE_SYSTEM::exists", p);
    std::error_code ec;
    return !p.empty() && fs::exists(p, ec);
}

bool FIO_FILE_SYSTEM::create(const FIO_PATH& path)
{
    const std::string p = path.fullpath();
    HOST::journal("FIO_FILE_SYSTEM::create", p);
    if (p.empty() || !HOST::verdict("FIO_FILE_SYSTEM::create", true)) return false;
    std::error_code ec;
    fs::create_directories(p, ec);
    return fs::is_directory(p, ec);
}

bool FIO_FILE_SYSTEM::mkdir(const FIO_PATH& path, std::string* error)
{
    const std::string p = path.fullpath();
    HOST::journal("FIO_FILE_SYSTEM::mkdir", p);
    if (p.empty()) {
        if (error) *error = "no folder named";
        return false;
    }
    if (!HOST::verdict("FIO_FILE_SYSTEM::mkdir", true)) {
        if (error) *error = "cannot create folder '" + p + "': failure injected";
        return false;
    }
    std::error_code ec;
    fs::create_directory(p, ec);
    std::error_code ignored;
    if (fs::is_directory(p, ignored)) return true;
    if (error) *error = "cannot create folder '" + p + "': " + (ec ? ec.message() : std::string("not a folder"));
    return false;
}

bool FIO_FILE_SYSTEM::remove_recursively(const FIO_PATH& path, std::string* error, unsigned long long* removed)
{
    const std::string p = path.fullpath();
    HOST::journal("FIO_FILE_SYSTEM::remove_recursively", p);
    if (removed) *removed = 0;
    std::string normal = fs::path(p).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    if (normal.empty() || normal == "/" || normal == "." || normal == "..") {
        if (error) *error = "refused to remove '" + p + "'";
        return false;
    }
    if (!HOST::verdict("FIO_FILE_SYSTEM::remove_recursively", true)) {
        if (error) *error = "cannot remove '" + p + "': failure injected";
        return false;
    }
    std::error_code ec;
    std::uintmax_t n = fs::remove_all(p, ec);
    if (ec) {
        if (error) *error = "cannot remove '" + p + "': " + ec.message();
        return false;
    }
    if (removed) *removed = n;
    return true;
}

FILE* FIO_FILE_SYSTEM::fopen(const FIO_PATH& path, const char* mode)
{
    const std::string p = path.fullpath();
    HOST::journal("FIO_FILE_SYSTEM::fopen", p, mode);
    if (p.empty() || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    if (!HOST::verdict("FIO_FILE_SYSTEM::fopen", true)) {
        errno = EIO;
        return nullptr;
    }
    return std::fopen(p.c_str(), mode);
}

const char* FIO_EXTENSION_TYPE_INFO::get_extension_string(int extension_type)
{
    switch (extension_type) {
    case FIO_EXTENSION_TYPE_REPORT: return ".rpt";
    default: return "";
    }
}
