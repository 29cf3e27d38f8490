#include "app_progress.h"

#include <algorithm>
#include <cstdio>

namespace APP {

void PROGRESS_BAR::start_stage(const std::string& name)
{
    m_stage = name;
    m_percent = 0;
    m_last.clear();
}

// The bar is the host stage's. In placement and routing the host's own
// engine does most of the work: the flow library's figures before it take
// the first tenth of the bar (placement), the engine's the next part, and
// the flow library's closing figure what remains (routing).
bool PROGRESS_BAR::engine_stage() const { return m_stage == "placement" || m_stage == "routing"; }

std::string PROGRESS_BAR::fitter(int percent)
{
    if (m_stage == "placement") percent /= 10;
    if (percent < m_percent) return {};
    return line(percent, m_stage);
}

std::string PROGRESS_BAR::engine(const char* task, int percent, const std::string& detail, TIME now)
{
    // The kind is the detail's first word, so fast passes do not flood the
    // output, also when two kinds alternate, but a one-off line after a
    // pass is not lost.
    auto key = std::make_pair(std::string(task), detail.substr(0, detail.find(' ')));
    auto last = m_last.find(key);
    if (last != m_last.end() && percent < 100 && now - last->second < std::chrono::seconds(1)) return {};
    m_last[std::move(key)] = now;
    const int shown = m_stage == "placement" ? 10 + percent * 85 / 100 : percent * 90 / 100;
    return line(std::max(shown, m_percent), std::string(task) + ": " + detail);
}

std::string PROGRESS_BAR::done() { return engine_stage() ? line(100, m_stage) : std::string(); }

std::string PROGRESS_BAR::line(int percent, const std::string& what)
{
    percent = std::clamp(percent, 0, 100);
    m_percent = std::max(m_percent, percent);
    const int width = 20;
    const int filled = percent * width / 100;
    char figure[8];
    std::snprintf(figure, sizeof figure, "%3d%%", percent);
    return "Progress [" + std::string(filled, '#') + std::string(width - filled, '-') + "] " + figure + " " + what;
}

} // namespace APP
