#pragma once
// The template library's regular expressions: a pattern compiled once,
// then searched for or matched against texts; the groups of the last
// successful call are kept for reading.
//
//   YTL_REGEXP regex("^(.+)[:/]([a-zA-Z0-9_]+)$", true);
//   if (regex.search(text) && regex.groups() == 2U) {
//       size_t pos, len;
//       regex.group(1, pos, len);          // where group 1 lies in `text`
//       std::string node = regex.group_string(1);
//   }
//
// The flag selects the syntax: true the Perl-style syntax (\d, \w, non-greedy
// repeats), false POSIX extended syntax. A pattern that does not compile
// leaves the expression invalid: every search and match then fails, and
// get_error() says why.
#include <cstddef>
#include <cstdint>
#include <string>
#include "host_api.h"

class HOST_API YTL_REGEXP {
public:
    YTL_REGEXP(const char* pattern, bool perl_syntax);
    YTL_REGEXP(const std::string& pattern, bool perl_syntax) : YTL_REGEXP(pattern.c_str(), perl_syntax) {}
    ~YTL_REGEXP();
    YTL_REGEXP(const YTL_REGEXP&) = delete;
    YTL_REGEXP& operator=(const YTL_REGEXP&) = delete;

    bool is_valid() const;
    // Why the pattern did not compile ("" when it did).
    const std::string& get_error() const;

    // True when the pattern matches anywhere in the text (the leftmost
    // match is kept).
    bool search(const std::string& text);
    // True when the pattern matches the whole text.
    bool match(const std::string& text);

    // The number of groups of the last successful search or match (the
    // pattern's capture groups), 0 before one and after a failed call.
    uint32_t groups() const;
    // Where group n (1 to groups(); 0 is the whole match) of the last
    // successful call lies in the text it was given. False, with pos and
    // len 0, for a group that took no part in the match or is out of range.
    bool group(uint32_t n, size_t& pos, size_t& len) const;
    // The text of group n ("" under the same conditions).
    std::string group_string(uint32_t n) const;

    struct IMPL;

private:
    IMPL* m_impl;
};
