#pragma once
// Host-side controls of the message system that the libraries never call:
// the internal-error handler and the flush hook the program installs.

namespace HOST {

using INTERNAL_ERROR_HANDLER = void (*)(const char* text, const char* module_tag, const char* file, int line);

// Replaces the internal-error handler; returns the previous one. A handler
// must not return (tests throw, the program exits). Null restores the
// default, which prints, flushes and exits with status 3.
INTERNAL_ERROR_HANDLER set_internal_error_handler(INTERNAL_ERROR_HANDLER handler);

// Called by the default handler before it exits, so messages and the
// report written so far are not lost.
void set_internal_error_flush(void (*flush)());

} // namespace HOST
