/*
 * Works out where a fit puts its report, fitted design and journal, and tests before the fit runs
 * whether they can be written. fit_outputs composes the paths without touching the disk;
 * prepare_outputs makes the folder, passes each path to check_one and then clears stale
 * temporaries. The first failure ends the checks and leaves its reason in the caller's error
 * string.
 */
#include "app_outputs.h"

#include "gen/gen_write_aside.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace APP {
namespace {

namespace fs = std::filesystem;

std::string folder_of(const std::string& path)
{
    // A bare name such as run.log has an empty parent path, which would fail the folder test, so
    // it becomes the working folder.
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// A file of this process can be made, and taken away, in `folder`.
bool can_create_in(const std::string& folder, std::string* why)
{
    const std::string probe = (fs::path(folder) / (".orvane-probe-" + std::to_string(::getpid()))).string();
    // O_EXCL makes the open fail on a name that exists, so the probe cannot truncate or remove a
    // file that was already there.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

bool check_one(const std::string& path, std::string* error)
{
    std::error_code ec;
    const std::string folder = folder_of(path);
    if (!fs::is_directory(folder, ec)) {
        *error = "cannot write " + path + ": " + folder + " is not a folder";
        return false;
    }
    if (fs::is_directory(path, ec)) {
        *error = "cannot write " + path + ": it is a folder";
        return false;
    }
    std::string why;
    if (!can_create_in(folder, &why)) {
        *error = "cannot write " + path + ": no file can be created in " + folder + " (" + why + ")";
        return false;
    }
    return true;
}

} // namespace

FIT_OUTPUTS fit_outputs(const std::string& design, const std::string& folder, const std::string& journal)
{
    FIT_OUTPUTS o;
    o.folder = folder;
    // stem() drops the last extension alone: work/top.v1.json with folder out gives
    // out/top.v1.fit.rpt.
    const std::string base = (fs::path(folder) / fs::path(design).stem()).string();
    o.report = base + ".fit.rpt";
    o.fitted = base + ".fit.json";
    o.journal = journal;
    return o;
}

bool prepare_outputs(const FIT_OUTPUTS& o, std::string* error)
{
    std::error_code ec;
    fs::create_directories(o.folder, ec);
    if (ec || !fs::is_directory(o.folder)) {
        *error = "cannot create the output folder " + o.folder + ": " + (ec ? ec.message() : std::string("not a folder"));
        return false;
    }
    // An empty journal path is skipped. The call above creates o.folder alone, so a journal
    // elsewhere needs its folder to exist already.
    for (const std::string* p : {&o.report, &o.fitted, &o.journal})
        if (!p->empty() && !check_one(*p, error)) return false;
    // A run killed while writing left its temporary files; they are no
    // result of any run.
    HOST::remove_stale_temporaries(o.folder, "");
    return true;
}

} // namespace APP
