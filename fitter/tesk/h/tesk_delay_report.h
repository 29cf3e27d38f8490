#pragma once
// The wire-class delay report of fit_report_routing_delays: every routing
// element of the current device that the routing annotator puts into a wire
// class is sorted into a class of its own kind (element type, length,
// fanout count, annotator class); each class gets one delay (its slowest
// fanout plus the annotator's average driver delay), and the classes are
// summed per element type, weighted by their wire counts. The result goes
// into a comma-separated routing report, one histogram file per element type
// and a tab-separated cell-delay file.
//
// One reporter lives for one command. Loading needs a current device; when
// no compile runs, the host's stand-alone environment of the device's part
// is used (and stays with the host), and a chip-model bundle is created when
// the host has none.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "dsym_dev_element_enum_sys.h"
#include "fdi_delay.h"
#include "tdb_re_hop.h"
#include "tdb_timing_model.h"
#include "ytl_hash_lite_sys.h"

class DEV_BASIC_INFO;
class DYGR_ROUTE_INFO;
class FDI_TIMING_MODEL;
class PTI_ROUTING_ANNOTATOR;

class TESK_DELAY_REPORTER {
public:
    // A wire class: the first four fields name it, the rest is its data
    // (mutable: the map keeps its keys const).
    struct WIRECLASS_KEY {
        uint16_t length = 0;
        int16_t fanouts = 0;
        DEV_ELEMENT_ENUM element = DEV_ELEMENT_INVALID;
        int pwc = -1;
        mutable int wire_count = 1;
        mutable FDI_DELAY wire_delay;     // the slowest fanout
        mutable FDI_DELAY driver_delay;   // the annotator class's average driver
        mutable FDI_DELAY total_delay;    // both
    };
    struct WIRECLASS_KEY_HASH_OPS {
        static uint32_t hash(const WIRECLASS_KEY& k);
        static bool equal(const WIRECLASS_KEY& a, const WIRECLASS_KEY& b)
        {
            return a.pwc == b.pwc && a.length == b.length && a.fanouts == b.fanouts && a.element == b.element;
        }
    };
    using WIRECLASS_MAP = YTL_HASH_LITE<WIRECLASS_KEY, int, WIRECLASS_KEY_HASH_OPS>;
    using ELEMENT_DELAY_MAP = YTL_HASH_LITE<DEV_ELEMENT_ENUM, FDI_DELAY>;

    // Loads the device data for a speed grade; is_loaded says whether it
    // worked (it fails only without a current device).
    explicit TESK_DELAY_REPORTER(const std::string& speed_grade);
    ~TESK_DELAY_REPORTER();
    TESK_DELAY_REPORTER(const TESK_DELAY_REPORTER&) = delete;
    TESK_DELAY_REPORTER& operator=(const TESK_DELAY_REPORTER&) = delete;

    bool load_device_data(std::string speed_grade);
    bool is_loaded() const { return m_routing_annotator != nullptr; }

    // "<base device>_<speed grade, corner>", lower case after the device.
    std::string get_corner_string() const;

    // The slowest fanout of an annotator class: its index, or -1 when no
    // fanout has a positive delay (then `delay` is left as given).
    int get_pti_wire_class_max_delay(int pwc, TDB_RE_HOP& delay, bool add_driver, bool add_next_hop, int fanouts,
                                     std::vector<int>* fanout_delays) const;

    // The classification and the class delays, on their own (the first
    // two phases of process_routing_elements).
    void build_wire_classes();

    // Classifies, gives every class its delay, and writes the routing
    // report `file` and one histogram per element type into the working
    // folder. The answer is one error text per file that was not written.
    std::vector<std::string> process_routing_elements(const char* file);
    // The delays of an element type at the given percentiles (0 to 100).
    std::vector<float> get_xtile_delays(DEV_ELEMENT_ENUM element, std::vector<float>& percentiles, std::ostream& out) const;
    // The histogram of an element type's report delays in `bins` bins.
    void get_histogram_data(DEV_ELEMENT_ENUM element, short bins, std::ostream& out) const;
    // Writes the cell-delay file beside the routing report `file`; the
    // answer as for process_routing_elements.
    std::vector<std::string> process_cell_delays(const char* file);

    // The cell-delay file of a routing report: "cell_" before the file
    // name, in the same folder ("out/r.csv" -> "out/cell_r.csv").
    static std::string cell_file_name(const std::string& file);
    // The sorted-list index of a percentile among `count` delays.
    static std::size_t percentile_index(std::size_t count, float percentile);
    // A class's delay in the report: the mean of its maximum rise and fall
    // in picoseconds.
    static float report_delay(const FDI_DELAY& d);

    const WIRECLASS_MAP& get_wireclasses() const { return m_wireclasses; }
    const ELEMENT_DELAY_MAP& get_element_delays() const { return m_element_delays; }
    int get_element_wire_count(DEV_ELEMENT_ENUM element) const;

private:
    void classify();
    void compute_class_delays();

    const DYGR_ROUTE_INFO* m_route_info = nullptr;
    const DEV_BASIC_INFO* m_basic_info = nullptr;
    PTI_ROUTING_ANNOTATOR* m_routing_annotator = nullptr;
    std::shared_ptr<FDI_TIMING_MODEL> m_fdi_timing_model;
    TDB_TIMING_MODEL m_timing_model;
    WIRECLASS_MAP m_wireclasses;
    ELEMENT_DELAY_MAP m_element_delays;

    // Working data of process_routing_elements.
    std::vector<int> m_type_wire_counts;   // by element type
    int m_wireclass_count = 0;
    int m_pti_classes_seen = 0;
    int m_missing_linear_delay = 0;
};
