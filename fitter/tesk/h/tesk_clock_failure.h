#pragma once
// The clock-legality diagnosis of placing a node in a box: a kind (0 to 4,
// also the row of the clock-failure text table) and the regions the kind
// refers to. Failures tally by kind: the hash and equality look at the
// kind only, and a tally keeps the regions of the first failure counted.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "ytl_bbox_sys.h"
#include "ytl_ops_sys.h"

struct CLOCK_FAILURE {
    enum KIND : int32_t {
        NON_OVERLAPPING_REGIONS = 0,
        OUTSIDE_REGION = 1,
        OUTSIDE_REGIONS = 2,
        ROW_LEGALITY = 3,
        CLOCK_LEGALITY = 4,
    };

    int32_t kind = CLOCK_LEGALITY;
    std::vector<YTL::BBOX<2, int, YTL::DEFAULT_COORDINATE_SPACE>> regions;

    CLOCK_FAILURE() = default;
    explicit CLOCK_FAILURE(int32_t k, std::vector<YTL::BBOX<2, int, YTL::DEFAULT_COORDINATE_SPACE>> r = {})
        : kind(k), regions(std::move(r))
    {
    }
    // The failure's text: the kind's text followed, for kinds 1 and 2, by
    // its regions separated by ", ".
    std::string status_message() const;

    bool operator==(const CLOCK_FAILURE& o) const { return kind == o.kind; }
    bool operator!=(const CLOCK_FAILURE& o) const { return kind != o.kind; }
};

template <>
struct YTL_OPS<CLOCK_FAILURE, void> {
    static uint32_t hash(const CLOCK_FAILURE& f) { return static_cast<uint32_t>(f.kind); }
    static bool equal(const CLOCK_FAILURE& a, const CLOCK_FAILURE& b) { return a.kind == b.kind; }
};
