#pragma once
// A wall-clock stopwatch. With `accumulate` it sums every start-stop
// interval over its life (process-wide stopwatches keep totals over all
// runs); without it each start begins again at 0. The clock kind is kept
// for the call shape; the stand-in always measures wall time.
#include <string>
#include "host_api.h"

class HOST_API GEN_STOPWATCH {
public:
    GEN_STOPWATCH(bool accumulate, int clock_kind);
    void start();
    void stop();
    bool is_running() const { return m_running; }
    // Seconds counted so far, including the running interval.
    double lap() const;
    // The same as text with that many decimals, e.g. "1.5".
    std::string lap_str(int decimals) const;

private:
    bool m_accumulate;
    int m_clock_kind;
    bool m_running = false;
    double m_total = 0.0;
    double m_started_at = 0.0;
};
