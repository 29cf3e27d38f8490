// The write-aside helper: a temporary file created exclusively beside the
// target (so two writers never share one), written, flushed with fsync and
// renamed over the target; every failure removes the temporary file.
#include "gen/gen_write_aside.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "gen/host_journal.h"
#include "gen_sys.h"

namespace HOST {

namespace {

const char* const INJECTED = "fault injected";

bool write_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Creates a fresh temporary file beside `path`; -1 with errno set when it
// cannot be made.
int create_temporary(const std::string& path, std::string& tmp)
{
    static std::atomic<unsigned> s_counter{0};
    const std::string stem = path + ".tmp-" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = stem + std::to_string(s_counter++);
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

bool write_file_aside(const std::string& path, const std::string& text, std::string& error)
{
    auto failed = [&](const char* what, const char* why) {
        error = path + ": " + what + ": " + why;
        return false;
    };
    if (injected("write_file_aside:open")) return failed("cannot be written", INJECTED);
    std::string tmp;
    const int fd = create_temporary(path, tmp);
    if (fd < 0) return failed("cannot be written", std::strerror(errno));

    // From here on every failure takes the temporary file away again.
    auto give_up = [&](const char* what, const char* why) {
        ::unlink(tmp.c_str());
        return failed(what, why);
    };
    const std::size_t half = text.size() / 2;
    bool ok = write_all(fd, text.data(), half);
    const char* why = ok ? nullptr : std::strerror(errno);
    if (ok && injected("write_file_aside:write")) {
        ok = false;
        why = INJECTED;
    }
    if (ok && !write_all(fd, text.data() + half, text.size() - half)) {
        ok = false;
        why = std::strerror(errno);
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        why = std::strerror(errno);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = std::strerror(errno);
    }
    if (!ok) return give_up("writing failed", why);

    if (injected("write_file_aside:rename")) return give_up("cannot be replaced", INJECTED);
    if (std::rename(tmp.c_str(), path.c_str()) != 0) return give_up("cannot be replaced", std::strerror(errno));
    return true;
}

} // namespace HOST

bool gen_write_file_aside(const std::string& path, const std::string& text, std::string& error)
{
    return HOST::write_file_aside(path, text, error);
}
