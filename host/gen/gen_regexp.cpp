// The host's regular expressions (YTL_REGEXP) over Boost.Regex. The text of
// the last successful call is kept with its match, so the groups can be
// read after the caller's string is gone.
#include "ytl_regexp.h"

#include <boost/regex.hpp>

struct YTL_REGEXP::IMPL {
    boost::regex regex;
    bool valid = false;
    std::string error;
    std::string text;
    boost::smatch match;
    bool matched = false;
};

YTL_REGEXP::YTL_REGEXP(const char* pattern, bool perl_syntax) : m_impl(new IMPL)
{
    try {
        m_impl->regex.assign(pattern ? pattern : "", perl_syntax ? boost::regex::perl : boost::regex::extended);
        m_impl->valid = true;
    } catch (const boost::regex_error& e) {
        m_impl->error = e.what();
    }
}

YTL_REGEXP::~YTL_REGEXP() { delete m_impl; }

bool YTL_REGEXP::is_valid() const { return m_impl->valid; }
const std::string& YTL_REGEXP::get_error() const { return m_impl->error; }

namespace {

// Runs one search or match; a pattern too complex for the text (Boost
// gives up rather than run for ever) counts as no match.
template <class F>
bool run(YTL_REGEXP::IMPL& m, const std::string& text, F call)
{
    m.matched = false;
    m.match = boost::smatch();
    if (!m.valid) return false;
    m.text = text;
    try {
        m.matched = call(m.text, m.match, m.regex);
    } catch (const std::runtime_error&) {
        m.matched = false;
    }
    if (!m.matched) m.match = boost::smatch();
    return m.matched;
}

} // namespace

bool YTL_REGEXP::search(const std::string& text)
{
    return run(*m_impl, text, [](const std::string& t, boost::smatch& m, const boost::regex& r) {
        return boost::regex_search(t, m, r);
    });
}

bool YTL_REGEXP::match(const std::string& text)
{
    return run(*m_impl, text, [](const std::string& t, boost::smatch& m, const boost::regex& r) {
        return boost::regex_match(t, m, r);
    });
}

uint32_t YTL_REGEXP::groups() const
{
    return m_impl->matched ? static_cast<uint32_t>(m_impl->regex.mark_count()) : 0U;
}

bool YTL_REGEXP::group(uint32_t n, size_t& pos, size_t& len) const
{
    pos = 0;
    len = 0;
    if (!m_impl->matched || n > groups() || !m_impl->match[n].matched) return false;
    pos = static_cast<size_t>(m_impl->match.position(n));
    len = static_cast<size_t>(m_impl->match.length(n));
    return true;
}

std::string YTL_REGEXP::group_string(uint32_t n) const
{
    size_t pos, len;
    return group(n, pos, len) ? m_impl->text.substr(pos, len) : std::string();
}
