#pragma once
// The fit's progress bar: for each report of the flow library or of the
// host's placer and router, the line to print, or none.
#include <chrono>
#include <map>
#include <string>
#include <utility>

namespace APP {

class PROGRESS_BAR {
public:
    using TIME = std::chrono::steady_clock::time_point;

    // A new stage: its bar starts empty.
    void start_stage(const std::string& name);
    const std::string& stage() const { return m_stage; }

    // The flow library's figure. Its line says nothing but the figure, so
    // none when it would move the bar back.
    std::string fitter(int percent);

    // A report of the host's placer or router. Its detail is news even when
    // its figure falls (the router's does when overuse climbs back), so it
    // is printed with the bar held at the stage's highest; only a report
    // within a second of the last printed one of its kind is left out,
    // unless it is the engine's last.
    std::string engine(const char* task, int percent, const std::string& detail, TIME now);

    // The stage ended well: a full bar where an engine did the work.
    std::string done();

private:
    bool engine_stage() const;
    std::string line(int percent, const std::string& what);

    std::string m_stage;
    int m_percent = 0;
    // When each kind of report (task and the detail's first word) last printed.
    std::map<std::pair<std::string, std::string>, TIME> m_last;
};

} // namespace APP
