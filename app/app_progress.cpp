#include "app_progress.h"

#include <algorithm>
#include <cstdio>

namespace APP {

void PROGRESS_BAR::start_stage(const std::string& name)
{
    m_stage = name;
    m_percent = 0;
    m_last = TIME{};
    m_task.clear();
    m_kind.clear();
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
    // output but a one-off line after a pass is not lost.
    const std::string kind = detail.substr(0, detail.find(' '));
    if (m_task == task && m_kind == kind && percent < 100 && now - m_last < std::chrono::seconds(1)) return {};
    m_last = now;
    m_task = task;
    m_kind = kind;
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
