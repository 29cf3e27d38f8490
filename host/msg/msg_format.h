#pragma once
// Text rendering of the message system: the positional placeholders of
// message texts, printf text of debug lines, and the key suffix.
#include <cstdarg>
#include <string>

namespace HOST {
namespace MSG_DETAIL {

// Fills the positional placeholders "%N!s!", "%N!d!", "%N!u!" of `format`
// with the arguments, read in the order of their numbers. A percent sign
// that does not open a placeholder is text. A placeholder of another type,
// an argument number without a placeholder below the highest one, and one
// number with two types are internal errors of the host: the arguments
// could not be read safely.
std::string format_positional(const char* format, va_list args);

// printf formatting into a string of any length.
std::string format_printf(const char* format, va_list args);

// Splits "text/EKORVA_NAME" into "text" and "KORVA_NAME". Only a final
// "/" followed by E, I or W and a name of capitals, digits and underscores
// is a suffix; otherwise the text is whole and the key empty.
void split_key(const std::string& full, std::string* text, std::string* key);

} // namespace MSG_DETAIL
} // namespace HOST
