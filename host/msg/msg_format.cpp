// Rendering of message texts. The format is read as data: nothing of it is
// handed to printf.
#include "msg/msg_format.h"
#include "msg_internal_error.h"

#include <cstdio>
#include <vector>

namespace HOST {
namespace MSG_DETAIL {
namespace {

struct PLACEHOLDER {
    size_t begin = 0;  // the percent sign
    size_t end = 0;    // one past the closing "!"
    unsigned number = 0;
    char type = 0;
};

[[noreturn]] void format_error(const char* what, unsigned number, const char* format, int line)
{
    char text[4096];
    std::snprintf(text, sizeof text, "message format: %s %u in \"%s\"", what, number, format);
    MSG_INTERNAL_ERROR::report(text, "HOST", __FILE__, line);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads "%N!t!" at position i; false when the text there is no
// placeholder. A well-formed placeholder of an unknown type is an error.
bool read_placeholder(const std::string& f, size_t i, PLACEHOLDER* p)
{
    size_t j = i + 1;
    unsigned long number = 0;
    while (j < f.size() && is_digit(f[j]) && number <= 100000) number = number * 10 + unsigned(f[j++] - '0');
    if (j == i + 1 || j >= f.size() || f[j] != '!') return false;
    size_t close = f.find('!', j + 1);
    if (close == std::string::npos || close == j + 1) return false;
    for (size_t k = j + 1; k < close; ++k)
        if (!(f[k] >= 'a' && f[k] <= 'z')) return false;
    if (close != j + 2 || (f[j + 1] != 's' && f[j + 1] != 'd' && f[j + 1] != 'u'))
        format_error("unknown placeholder type for argument", unsigned(number), f.c_str(), __LINE__);
    if (number == 0 || number > 64) format_error("bad argument number", unsigned(number), f.c_str(), __LINE__);
    p->begin = i;
    p->end = close + 1;
    p->number = unsigned(number);
    p->type = f[j + 1];
    return true;
}

} // namespace

std::string format_positional(const char* format, va_list args)
{
    const std::string f = format ? format : "";
    std::vector<PLACEHOLDER> found;
    for (size_t i = f.find('%'); i != std::string::npos; i = f.find('%', i + 1)) {
        PLACEHOLDER p;
        if (read_placeholder(f, i, &p)) {
            found.push_back(p);
            i = p.end - 1;
        }
    }

    // The type of each argument, from its placeholders.
    unsigned highest = 0;
    for (const PLACEHOLDER& p : found) highest = p.number > highest ? p.number : highest;
    std::vector<char> types(highest + 1, 0);
    for (const PLACEHOLDER& p : found) {
        if (types[p.number] != 0 && types[p.number] != p.type)
            format_error("two types for argument", p.number, f.c_str(), __LINE__);
        types[p.number] = p.type;
    }
    for (unsigned n = 1; n <= highest; ++n)
        if (types[n] == 0) format_error("no placeholder for argument", n, f.c_str(), __LINE__);

    std::vector<std::string> values(highest + 1);
    va_list ap;
    va_copy(ap, args);
    for (unsigned n = 1; n <= highest; ++n) {
        if (types[n] == 's') {
            const char* s = va_arg(ap, const char*);
            values[n] = s ? s : "(null)";
        } else if (types[n] == 'd') {
            values[n] = std::to_string(va_arg(ap, int));
        } else {
            values[n] = std::to_string(va_arg(ap, unsigned int));
        }
    }
    va_end(ap);

    std::string out;
    out.reserve(f.size() + 64);
    size_t at = 0;
    for (const PLACEHOLDER& p : found) {
        out.append(f, at, p.begin - at);
        out += values[p.number];
        at = p.end;
    }
    out.append(f, at, std::string::npos);
    return out;
}

std::string format_printf(const char* format, va_list args)
{
    if (!format) return std::string();
    char small[512];
    va_list ap;
    va_copy(ap, args);
    int n = std::vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    if (n < 0) return std::string();
    if (size_t(n) < sizeof small) return std::string(small, size_t(n));
    std::string out(size_t(n) + 1, '\0');
    va_copy(ap, args);
    std::vsnprintf(&out[0], out.size(), format, ap);
    va_end(ap);
    out.resize(size_t(n));
    return out;
}

void split_key(const std::string& full, std::string* text, std::string* key)
{
    size_t slash = full.rfind('/');
    bool suffix = slash != std::string::npos && slash + 2 < full.size() &&
                  (full[slash + 1] == 'E' || full[slash + 1] == 'I' || full[slash + 1] == 'W');
    for (size_t k = slash + 2; suffix && k < full.size(); ++k) {
        char c = full[k];
        suffix = (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_';
    }
    if (!suffix) {
        *text = full;
        key->clear();
        return;
    }
    *text = full.substr(0, slash);
    *key = full.substr(slash + 2);
}

} // namespace MSG_DETAIL
} // namespace HOST
