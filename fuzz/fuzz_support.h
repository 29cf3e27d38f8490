#pragma once
// What every fuzz harness shares: a host set up once per process, quiet,
// with internal errors turned into a crash the fuzzer reports (an input
// must never reach one).
#include <cstdint>
#include <cstdlib>
#include <string>

namespace FUZZ {

// Sets the host up on the first call: messages not echoed, the default
// internal-error handler replaced by abort().
void init_host();

// Forgets what the host recorded for one input (the call journal, captured
// messages, faults a settings text asked for, unknown setting names), so one input's records are
// not taken for its leak, the process stays the same size from input to
// input and no input changes the next one's run.
void end_input();

inline std::string text_of(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

} // namespace FUZZ
