// The fit's progress bar: which reports print, and where the bar stands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_progress.h"

namespace {

using APP::PROGRESS_BAR;
using std::chrono::milliseconds;

struct REPORT {
    const char* task; // null: the flow library's figure
    int percent;
    const char* detail;
    int at_ms;
    const char* line; // "" when nothing prints
};

// Feeds the reports in order into one stage's bar.
void expect_lines(const char* stage, const std::vector<REPORT>& reports)
{
    PROGRESS_BAR bar;
    bar.start_stage(stage);
    const PROGRESS_BAR::TIME t0{std::chrono::hours(1)};
    for (const REPORT& r : reports) {
        const std::string got = r.task ? bar.engine(r.task, r.percent, r.detail, t0 + milliseconds(r.at_ms)) : bar.fitter(r.percent);
        EXPECT_EQ(got, r.line) << stage << ": " << (r.task ? r.detail : "flow figure") << " " << r.percent << "% at " << r.at_ms << " ms";
    }
}

TEST(ProgressBar, RouterPassesPrintWithTheBarHeldWhenOveruseClimbsBack)
{
    expect_lines("routing", {
        {"routing", 0, "pass 1: 900 routing elements overused", 0,
         "Progress [--------------------]   0% routing: pass 1: 900 routing elements overused"},
        {"routing", 50, "pass 2: 450 routing elements overused", 1500,
         "Progress [#########-----------]  45% routing: pass 2: 450 routing elements overused"},
        // Overuse climbs back: the figure falls, the bar stays, the pass prints.
        {"routing", 20, "pass 3: 720 routing elements overused", 3000,
         "Progress [#########-----------]  45% routing: pass 3: 720 routing elements overused"},
        // Above the first pass's overuse the figure goes below zero.
        {"routing", -40, "pass 4: 1260 routing elements overused", 4500,
         "Progress [#########-----------]  45% routing: pass 4: 1260 routing elements overused"},
        {"routing", 60, "pass 5: 360 routing elements overused", 6000,
         "Progress [##########----------]  54% routing: pass 5: 360 routing elements overused"},
        // The flow library's figure below the bar says nothing new.
        {nullptr, 30, "", 0, ""},
        {nullptr, 95, "", 0, "Progress [###################-]  95% routing"},
    });
}

TEST(ProgressBar, ReportsOfOneKindInsideASecondAreThrottledButNotTheLast)
{
    expect_lines("routing", {
        {"routing", 0, "pass 1: 90 routing elements overused", 0,
         "Progress [--------------------]   0% routing: pass 1: 90 routing elements overused"},
        {"routing", 40, "pass 2: 54 routing elements overused", 500, ""},
        // Falling figures are throttled the same way, not dropped for good.
        {"routing", 10, "pass 3: 81 routing elements overused", 900, ""},
        {"routing", 10, "pass 4: 81 routing elements overused", 1100,
         "Progress [#-------------------]   9% routing: pass 4: 81 routing elements overused"},
        // Another kind inside the second still prints.
        {"routing", 0, "wire demand after pass 4: 10 of 99 wires", 1150,
         "Progress [#-------------------]   9% routing: wire demand after pass 4: 10 of 99 wires"},
        // ... and does not reopen the passes' second.
        {"routing", 30, "pass 5: 63 routing elements overused", 1200, ""},
        {"routing", 100, "pass 6: 0 routing elements overused", 1300,
         "Progress [##################--]  90% routing: pass 6: 0 routing elements overused"},
    });
}

TEST(ProgressBar, TwoKindsAlternatingInsideASecondAreEachThrottled)
{
    expect_lines("routing", {
        {"routing", 10, "pass 1: 90 routing elements overused", 0,
         "Progress [#-------------------]   9% routing: pass 1: 90 routing elements overused"},
        {"routing", 10, "wire demand after pass 1: 10 of 99 wires", 100,
         "Progress [#-------------------]   9% routing: wire demand after pass 1: 10 of 99 wires"},
        {"routing", 20, "pass 2: 80 routing elements overused", 300, ""},
        {"routing", 20, "wire demand after pass 2: 11 of 99 wires", 400, ""},
        {"routing", 30, "pass 3: 70 routing elements overused", 700, ""},
        {"routing", 30, "wire demand after pass 3: 12 of 99 wires", 800, ""},
        // Each kind's second is its own.
        {"routing", 40, "pass 4: 60 routing elements overused", 1000,
         "Progress [#######-------------]  36% routing: pass 4: 60 routing elements overused"},
        {"routing", 40, "wire demand after pass 4: 13 of 99 wires", 1050, ""},
        {"routing", 50, "wire demand after pass 5: 14 of 99 wires", 1100,
         "Progress [#########-----------]  45% routing: wire demand after pass 5: 14 of 99 wires"},
        // The same words from another engine are another kind.
        {"placement", 50, "pass 1: 5 moves", 1150, "Progress [#########-----------]  45% placement: pass 1: 5 moves"},
        // The engine's last prints whatever came before.
        {"routing", 100, "pass 6: 0 routing elements overused", 1200,
         "Progress [##################--]  90% routing: pass 6: 0 routing elements overused"},
    });
}

TEST(ProgressBar, PlacementMapsFlowAndAnnealerFiguresIntoTheirShares)
{
    expect_lines("placement", {
        {nullptr, 50, "", 0, "Progress [#-------------------]   5% placement"},
        {"placement", 0, "annealing temperature 1, wire length 900", 0,
         "Progress [##------------------]  10% placement: annealing temperature 1, wire length 900"},
        {"placement", 99, "annealing temperature 40, wire length 300", 2000,
         "Progress [##################--]  94% placement: annealing temperature 40, wire length 300"},
        // After the annealer the flow library's figures are behind the bar.
        {nullptr, 100, "", 0, ""},
    });
}

TEST(ProgressBar, ANewStageStartsAnEmptyBarAndOnlyEngineStagesEndFull)
{
    PROGRESS_BAR bar;
    const PROGRESS_BAR::TIME t{std::chrono::hours(1)};
    bar.start_stage("routing");
    EXPECT_NE(bar.engine("routing", 80, "pass 1: 9 routing elements overused", t), "");
    EXPECT_EQ(bar.done(), "Progress [####################] 100% routing");
    bar.start_stage("finalize");
    EXPECT_EQ(bar.fitter(10), "Progress [##------------------]  10% finalize");
    EXPECT_EQ(bar.done(), "");
    // A stage's first engine report prints whatever the last stage's did.
    bar.start_stage("routing");
    EXPECT_EQ(bar.engine("routing", 0, "pass 1: 9 routing elements overused", t),
              "Progress [--------------------]   0% routing: pass 1: 9 routing elements overused");
}

} // namespace
