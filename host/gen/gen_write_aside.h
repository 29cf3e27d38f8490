#pragma once
// Writing a file without losing the one it replaces: the text goes to a
// temporary file in the target's folder, is flushed to disk and only then
// renamed over the target. A reader sees the old file or the new one,
// never a part of either.
#include <string>

namespace HOST {

// Writes `text` to `path` by way of a temporary file beside it. On any
// failure the temporary file is removed, a file already at `path` stays as
// it was, and the answer is false with `error` saying what failed and why
// ("PATH: cannot be written: ...", "PATH: writing failed: ...", "PATH:
// cannot be replaced: ..."). The folder must exist.
//
// Fault injection (names for HOST::fault_inject or "host_fail_ops"):
// "write_file_aside:open" fails the creation of the temporary file,
// "write_file_aside:write" the write after half of the text is written,
// "write_file_aside:rename" the final rename; each with ":NAME" added (NAME
// the file's name without its folder) fails that file's step only.
// "write_file_aside:kill:NAME" ends the process with SIGKILL after half of
// that file's text is written: a run killed in the middle of a write, as a
// test needs it.
//
// Temporary files are named "PATH.tmp-PID-N"; remove_stale_temporaries
// takes away those of processes no longer running, which only a killed
// writer leaves behind.
bool write_file_aside(const std::string& path, const std::string& text, std::string& error);

// Removes from `folder` every temporary file of write_file_aside for a
// target whose name starts with `prefix` whose writer process has ended;
// answers how many went.
int remove_stale_temporaries(const std::string& folder, const std::string& prefix);

} // namespace HOST
