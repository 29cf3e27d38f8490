// The wire-class delay report (TESK_DELAY_REPORTER) and its command,
// fit_report_routing_delays.
#include "h/tesk_delay_report.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "cdb_cmp_entry.h"
#include "cfg.h"
#include "cmp_facade.h"
#include "dbcm_bundle.h"
#include "dbcm_db_manager.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "dygr_route_objects_sys.h"
#include "fdi_timing_model.h"
#include "gen_stopwatch.h"
#include "gen_sys.h"
#include "h/tesk_tcl_frame.h"
#include "module_tag.h"
#include "msg_base.h"
#include "msg_internal_error.h"
#include "pti_routing_annotator.h"
#include "u2b2_device_loader.h"
#include "ycu_framework.h"

namespace {

// Hop delays are kept in seconds and scaled by this factor wherever they are compared or printed:
// 1.5e-10 becomes 150 ps.
constexpr float PS_PER_SECOND = 1.0e12f;
constexpr short HISTOGRAM_BINS = 8;
// Divisor for the length of the logged histogram bars, not a hard limit. One star stands for
// fullest / 70 wires in whole numbers, so a fullest bin of 7000 gives 70 stars, while 139 still
// gives one wire per star and a bar of 139.
constexpr int STAR_WIRES = 70;

void fail(const std::string& text) { INTERNAL_FAIL(text.c_str(), FITTER_MODULE_TAG); }

// Mixes one value into the running hash. The product is folded onto itself by the shift so that
// high bits also reach the low ones, and since h is multiplied after each value, the order in
// which values are fed in matters.
void hash_combine(uint64_t& h, uint64_t k)
{
    const uint64_t m = 0xc6a4a7935bd1e995ULL;
    const int r = 47;
    k *= m;
    k ^= k >> r;
    k *= m;
    h ^= k;
    h *= m;
    h += 0xe6546b64;
}

// Slots 0 to 3 take max rise, max fall, min rise and min fall, and slots 4 to 7 repeat them.
// report_delay relies on this order when it reads slots 0 and 1 as the two maximum delays.
FDI_DELAY delay_of(const TDB_RE_HOP& hop)
{
    FDI_DELAY d;
    const float v[4] = {hop.max_rise, hop.max_fall, hop.min_rise, hop.min_fall};
    for (int i = 0; i < 4; ++i) d[i] = d[i + 4] = v[i];
    return d;
}

const char* element_name(DEV_ELEMENT_ENUM e) { return dsym_enum_to_symbol(e).cname(); }

bool debug_setting()
{
    // The static is filled at the first call, so a later change of the setting has no effect in
    // the same process.
    static const bool s_on = cfg_is_on("process_routing_elements_debug", false);
    return s_on;
}

// Writes a whole report file; a failure adds its text to `failed`.
void write_report(const std::string& path, const std::string& text, std::vector<std::string>& failed)
{
    std::string error;
    if (!gen_write_file_aside(path, text, error)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "%s", error.c_str());
        // The caller judges success by whether the list is empty, so a failure without a text
        // still has to add an entry; the path stands in for the missing message.
        failed.push_back(error.empty() ? path + ": cannot be written" : error);
    }
}

} // namespace

// Covers just the four fields that identify a class. The wire count and the delays also sit in the
// key but change while it is in the table, so they must stay out of this hash or the entry could
// no longer be found.
uint32_t TESK_DELAY_REPORTER::WIRECLASS_KEY_HASH_OPS::hash(const WIRECLASS_KEY& k)
{
    uint64_t h = 0;
    hash_combine(h, static_cast<uint64_t>(static_cast<int64_t>(k.pwc)));
    hash_combine(h, static_cast<uint64_t>(k.length));
    hash_combine(h, static_cast<uint64_t>(static_cast<uint16_t>(k.element)));
    hash_combine(h, static_cast<uint64_t>(static_cast<int64_t>(k.fanouts)));
    return static_cast<uint32_t>(h);
}

// The result of the load is dropped here. Without a current device the object exists but has no
// annotator, so a caller has to ask is_loaded before it starts a report.
TESK_DELAY_REPORTER::TESK_DELAY_REPORTER(const std::string& speed_grade) { load_device_data(speed_grade); }

// The annotator is a raw pointer created by load_device_data and owned by this object. After a
// load that stopped early there is nothing to free, and deleting a null pointer does nothing.
TESK_DELAY_REPORTER::~TESK_DELAY_REPORTER()
{
    delete m_routing_annotator;
    m_routing_annotator = nullptr;
    m_fdi_timing_model.reset();
}

// Gives false for one case, no current device, which a user can cause. Any other missing piece
// trips an internal check instead. The device information is taken first because the part, family
// and device values read from it drive all the later steps.
bool TESK_DELAY_REPORTER::load_device_data(std::string speed_grade)
{
    msg_vdebug_impl(MSG_D_LEVEL_2, "TESK_DELAY_REPORTER::%s", "load_device_data");
    DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (!device) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Need to load a device");
        return false;
    }
    const DYGR_DIE_INFO* die_info = device->get_die_info();
    INTERNAL_CHECK(die_info, "die_info", FITTER_MODULE_TAG);
    m_route_info = die_info->get_route_info();
    INTERNAL_CHECK(m_route_info, "m_route_info", FITTER_MODULE_TAG);
    m_basic_info = device->get_basic_info();
    INTERNAL_CHECK(m_basic_info, "m_basic_info", FITTER_MODULE_TAG);
    const DEV_PART_ENUM part = m_basic_info->get_part_enum();
    const std::string part_name = dstr_get_user_string(part);

    // The running compile's facade, else a stand-alone environment's.
    YCU_FRAMEWORK* framework = YCU_FRAMEWORK::get_ycu_instance();
    CMP_FACADE* facade = framework ? framework->get_facade() : nullptr;
    if (!facade) facade = ycu_create_fake_fitter_environment(part_name.c_str());
    INTERNAL_CHECK(facade, "facade", FITTER_MODULE_TAG);
    // A stand-alone environment holds no design, so it has no design name
    // space and no chip database entry; the annotator then reads the
    // device alone.
    CDB_CHIP_DB_ENTRY* chip_db_entry = nullptr;
    if (HDB_NAMESPACE* cap_inst = facade->get_design_namespace()) {
        CDB_DB_ENTRIES* db_entries = CDB_CMP_ENTRY::get_db_entries(cap_inst);
        INTERNAL_CHECK(db_entries, "db_entries", FITTER_MODULE_TAG);
        chip_db_entry = db_entries->get_chip_db_entry();
    }

    // The chip-model bundle is a process-wide singleton, so one that is already loaded is used as
    // it is and the load below is skipped.
    if (!DBCM_BUNDLE_SINGLETON::get_bundle()) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Attempting to LOAD the dbcm device for %s", dstr_get_debug_string(part));
        DBCM_DB_MANAGER* manager = DBCM_DB_MANAGER::create_instance("test_instance");
        const DBCM_DEVICE* bcm_device = u2b2_device_loader()->load_bcm_device(part);
        const DBCM_CHIP* chip = manager->create_chip(bcm_device);
        // Asked a second time because the load and chip creation above run other code; the
        // singleton must still be empty at the moment a new bundle is installed.
        INTERNAL_CHECK(!DBCM_BUNDLE_SINGLETON::get_bundle(), "!DBCM_BUNDLE_SINGLETON::get_bundle()", FITTER_MODULE_TAG);
        DBCM_BUNDLE_SINGLETON::create_instance(new DBCM_BUNDLE(chip));
    }

    const DEV_SPEED_ENUM speed = dstr_get_dev_speed_enum_by_string(speed_grade.c_str());
    msg_vdebug_impl(MSG_D_LEVEL_2, "Loading %s speedgrade as provided by user", dstr_get_debug_string(speed));

    // The same kind goes into the annotator's model and into the cell timing model further down,
    // so the routing report and the cell report describe one kind of model.
    const DEV_TIMING_MODEL_ENUM kind = DMGR_UTILITY::get_loaded_timing_model_enum(0);
    m_timing_model = TDB_TIMING_MODEL(m_basic_info->get_family_enum(), speed, 0, kind);

    PTI_ROUTING_ANNOTATOR::FLAGS flags;
    flags.route_graph_delays = true;
    m_routing_annotator = new PTI_ROUTING_ANNOTATOR(chip_db_entry, {m_timing_model}, facade, flags);

    bool loaded = false, cached = false;
    m_fdi_timing_model = FDI_TIMING_MODEL::get_timing_model(m_basic_info->get_device_enum(), 0, kind, &loaded, &cached,
                                                            false, false, false);
    return true;
}

// Yields the device name, an underscore and the grade text in lower case. The result appears in
// the Corner line of the routing report and in the name of each histogram file, so a change here
// renames those files too.
std::string TESK_DELAY_REPORTER::get_corner_string() const
{
    // A part without a migration base device is its own base.
    DEV_DEVICE_ENUM base = m_basic_info->get_base_device_enum();
    if (base == DEV_DEVICE_INVALID) base = m_basic_info->get_device_enum();
    std::string grade = DMGR_UTILITY::get_speed_grade_timing_model_string(
        m_timing_model.get_kind(), m_timing_model.get_corner(), static_cast<DEV_SPEED_ENUM>(m_timing_model.get_speed_grade()),
        false);
    // The character is taken as unsigned because std::tolower is undefined for negative values
    // other than EOF.
    std::transform(grade.begin(), grade.end(), grade.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::string(dstr_get_debug_string(base)) + "_" + grade;
}

// Tries each fanout position and keeps the hop with the largest max rise in whole picoseconds;
// fall times take no part in the choice. Returns the position, or -1 when no value is above zero,
// and then no wire delay is stored in `delay`. The comparison is strict, so the first of equals
// wins: rises of 120, 150 and 150 ps give position 1.
int TESK_DELAY_REPORTER::get_pti_wire_class_max_delay(int pwc, TDB_RE_HOP& delay, bool add_driver, bool add_next_hop,
                                                      int fanouts, std::vector<int>* fanout_delays) const
{
    DEV_ELEMENT_ENUM element = DEV_ELEMENT_INVALID;
    int length = 0, class_fanouts = 0, reserved = 0;
    m_routing_annotator->get_wire_class_details(pwc, element, length, class_fanouts, reserved);
    // A negative count asks for the class's own number of fanouts. compute_class_delays passes the
    // count taken from the wire itself.
    if (fanouts < 0) fanouts = class_fanouts;
    TDB_RE_HOP driver;
    if (add_driver) m_routing_annotator->get_avg_driver_delay(driver, pwc);
    if (fanout_delays) fanout_delays->resize(static_cast<std::size_t>(std::max(fanouts, 0)), 0);
    int best_index = -1;
    int best = 0;
    TDB_RE_HOP wire, next;
    for (int i = 0; i < fanouts; ++i) {
        m_routing_annotator->get_wire_class_fanout_delay(wire, next, pwc, i, -1);
        if (add_next_hop) {
            // The inversion has to come before the sum: only the wire's own part is turned, not
            // the delay of the next hop that is added to it.
            if (next.inverting) wire.invert();
            wire += next;
        }
        // Picoseconds, held within int (a broken model's huge delay stays
        // the largest).
        const double ps = std::round(static_cast<double>(wire.max_rise * PS_PER_SECOND));
        // A hop marked as having no delay gets a value far below zero, so it can never beat the
        // starting best of 0. The second test is written as a negation so that NaN, for which
        // every ordered comparison is false, also ends at INT_MAX. The limits are tested before
        // the cast because converting an out-of-range double to int is undefined.
        const int value = wire.max_rise == TDB_RE_HOP::NO_DELAY ? -2147483647
                          : !(ps < static_cast<double>(INT_MAX))  ? INT_MAX
                          : ps < static_cast<double>(INT_MIN)     ? INT_MIN
                                                                  : static_cast<int>(ps);
        if (fanout_delays) (*fanout_delays)[static_cast<std::size_t>(i)] = value;
        if (value > best) {
            best = value;
            best_index = i;
            delay = wire;
        }
    }
    if (add_driver) {
        if (driver.inverting) delay.invert();
        delay += driver;
    }
    return best_index;
}

// Sorts the routing wires into classes keyed by annotator class, length, element type and fanout
// count. One annotator class can therefore give several classes here: wires of class 5 with 8 and
// with 12 fanouts make two entries, yet add one to m_pti_classes_seen.
void TESK_DELAY_REPORTER::classify()
{
    const bool debug = debug_setting();
    const int num_pwc = m_routing_annotator->get_num_wire_classes();
    std::vector<uint16_t> pwc_seen(static_cast<std::size_t>(std::max(num_pwc, 0)), 0);
    const int max_element = dsym_get_max_dev_element_enum();
    const int generic = static_cast<int>(dsym_get_generic_dev_element_enum());
    // Sized by the highest element value, so the later steps can use the element type directly as
    // the index.
    m_type_wire_counts.assign(static_cast<std::size_t>(std::max(max_element, 0)), 0);
    for (int t = 1; t < max_element; ++t) {
        const DEV_ELEMENT_ENUM type = static_cast<DEV_ELEMENT_ENUM>(t);
        // Types from the generic one upwards are passed over, as are types of which this die has
        // no wires.
        if (t >= generic || m_route_info->get_num_elements(type) == 0) continue;
        INTERNAL_CHECK(m_basic_info->get_element_by_enum(type), "wire_desc", FITTER_MODULE_TAG);
        for (unsigned int gid : m_route_info->gids(type)) {
            const int pwc = m_routing_annotator->get_wire_class(gid, 0xFFFFFFFFu);
            // A wire without an annotator class is left out altogether, so it counts neither in
            // the averages nor in the percentiles.
            if (pwc == -1) continue;
            const DYGR_ROUTE_ELEMENT* re = m_route_info->get_dygr_route_element(gid);
            const int length = re->get_length();
            DEV_ELEMENT_ENUM class_element = DEV_ELEMENT_INVALID;
            int class_length = 0, class_fanouts = 0, reserved = 0;
            m_routing_annotator->get_wire_class_details(pwc, class_element, class_length, class_fanouts, reserved);
            // The delay of a class is later added to the total of the wire's type. A class that
            // belongs to another type would falsify that total, so a mismatch is treated as an
            // internal error.
            if (class_element != type) {
                char text[512];
                std::snprintf(text, sizeof text,
                              "Wireclass %d returned a wire type %s which doesn't match the GID %s used to look it up", pwc,
                              element_name(class_element), element_name(type));
                fail(text);
            }
            // The key holds the length in 16 bits; the limit keeps a long wire from being cut to a
            // smaller number and merged with a different class.
            INTERNAL_CHECK(length < SHRT_MAX, "length < SHRT_MAX", FITTER_MODULE_TAG);
            if (pwc >= 0 && pwc < num_pwc && !pwc_seen[static_cast<std::size_t>(pwc)]) {
                pwc_seen[static_cast<std::size_t>(pwc)] = 1;
                ++m_pti_classes_seen;
            }
            WIRECLASS_KEY key;
            key.length = static_cast<uint16_t>(length);
            key.fanouts = static_cast<int16_t>(re->get_fanout_size());
            key.element = type;
            key.pwc = pwc;
            auto it = m_wireclasses.find(key);
            if (it != m_wireclasses.end()) {
                // Raises the count inside the key that is stored in the table, not in the local
                // `key`, which serves for the lookup alone.
                ++it->first.wire_count;
                continue;
            }
            INTERNAL_CHECK(m_wireclass_count < INT_MAX, "wireclass_count < INT_MAX", FITTER_MODULE_TAG);
            // The stored value is the running number of the class, from 0 upwards;
            // compute_class_delays checks that it lies below the final count.
            m_wireclasses.insert(key, m_wireclass_count);
            if (debug)
                msg_vdebug_impl(MSG_D_LEVEL_2, "[process_routing_elements] Created new wireclass %d for pwc %d, %s Length %d",
                                m_wireclass_count, pwc, element_name(type), length);
            ++m_wireclass_count;
        }
    }
}

// Needs the final wire counts, so it runs after classify. A class's total is its worst wire delay
// plus the average driver delay, and totals are summed per element type weighted by wires. With 30
// wires at 100 ps and 10 at 200 ps the sum is 5000; process_routing_elements later divides it by
// 40 and gets 125 ps.
void TESK_DELAY_REPORTER::compute_class_delays()
{
    for (auto& entry : m_wireclasses) {
        const WIRECLASS_KEY& c = entry.first;
        const int fwc = entry.second;
        INTERNAL_CHECK(fwc >= 0 && fwc < m_wireclass_count, "fwc >= 0 && fwc < wireclass_count", FITTER_MODULE_TAG);
        TDB_RE_HOP hop;
        std::vector<int> fanout_delays;
        // The driver is left out of this call because its delay is kept as a separate figure and
        // added below. A negative answer means no fanout position had a positive delay; the class
        // is counted as missing but stays in the report.
        if (get_pti_wire_class_max_delay(c.pwc, hop, false, false, c.fanouts, &fanout_delays) < 0) ++m_missing_linear_delay;
        TDB_RE_HOP driver;
        m_routing_annotator->get_avg_driver_delay(driver, c.pwc);
        c.wire_delay = delay_of(hop);
        c.driver_delay = delay_of(driver);
        c.total_delay = c.wire_delay + c.driver_delay;
        const FDI_DELAY weighted = c.total_delay * static_cast<float>(c.wire_count);
        int& type_count = m_type_wire_counts[static_cast<std::size_t>(static_cast<uint16_t>(c.element))];
        // The first class of a type assigns its sum instead of adding to it, so the result does
        // not depend on what a newly made map entry holds.
        if (m_element_delays.find(c.element) == m_element_delays.end()) {
            m_element_delays[c.element] = weighted;
            type_count = c.wire_count;
        } else {
            m_element_delays[c.element] += weighted;
            type_count += c.wire_count;
        }
    }
}

// An element value beyond the table gives 0 rather than a read past its end; the report then
// leaves that type out.
int TESK_DELAY_REPORTER::get_element_wire_count(DEV_ELEMENT_ENUM element) const
{
    const std::size_t i = static_cast<uint16_t>(element);
    return i < m_type_wire_counts.size() ? m_type_wire_counts[i] : 0;
}

// Classification comes first because the delay step weights by the wire counts it collects. The
// object must have loaded its device data, since both steps query the annotator.
void TESK_DELAY_REPORTER::build_wire_classes()
{
    INTERNAL_CHECK(m_routing_annotator != nullptr, "m_routing_annotator != nullptr", FITTER_MODULE_TAG);
    GEN_STOPWATCH watch(false, 7);
    watch.start();
    classify();
    msg_vdebug_impl(MSG_D_LEVEL_2, "Finished wire classification. Generated %d classes in %s. Encountered %d PTI classes",
                    m_wireclass_count, watch.lap_str(1).c_str(), m_routing_annotator->get_num_wire_classes());
    compute_class_delays();
}

// Builds the classes, then makes one report row and one histogram file per element type, and
// writes the main report last. A file that cannot be written does not stop the others; its text is
// returned, and an empty list means that all were written. The histogram names carry no directory,
// so they do not follow the path given in `file`.
std::vector<std::string> TESK_DELAY_REPORTER::process_routing_elements(const char* file)
{
    INTERNAL_CHECK(m_routing_annotator != nullptr, "m_routing_annotator != nullptr", FITTER_MODULE_TAG);
    const bool debug = debug_setting();
    const int num_pwc = m_routing_annotator->get_num_wire_classes();
    if (debug) msg_vdebug_impl(MSG_D_LEVEL_2, "[process_routing_elements] found %d pti wireclasses", num_pwc);
    GEN_STOPWATCH watch(false, 7);
    watch.start();
    std::ostringstream report;
    build_wire_classes();

    std::vector<std::string> failed;
    report << "Build, " << ver_get_version_with_minor() << " " << ver_get_build_number_string() << "\n";
    report << "Part, " << dstr_get_debug_string(m_basic_info->get_part_enum()) << "\n";
    report << "Corner, " << get_corner_string() << "\n";
    report << "Wire Type, MaxRise MaxFall MinRise MinFall, 25pctl, 50pctl, 75pctl\n";
    for (auto& entry : m_element_delays) {
        const DEV_ELEMENT_ENUM type = entry.first;
        const int count = get_element_wire_count(type);
        // Also guards the division in the next step against a zero count.
        if (count <= 0) continue;
        // Divides in place: from here on the map holds the average for this type, no longer the
        // weighted sum.
        entry.second /= static_cast<float>(count);
        const std::string average = entry.second.to_string();
        msg_vdebug_impl(MSG_D_LEVEL_2, "Average delay of %s is %s", element_name(type), average.c_str());
        std::vector<float> percentiles = {25.0f, 50.0f, 75.0f};
        const std::vector<float> at = get_xtile_delays(type, percentiles, report);
        // The quotes keep the average a single CSV field, whatever separators its text contains.
        report << "*" << element_name(type) << "*,\"" << average << "\"";
        for (float v : at) report << "," << static_cast<double>(v);
        report << "\n";
        std::ostringstream histogram;
        get_histogram_data(type, HISTOGRAM_BINS, histogram);
        write_report(std::string(element_name(type)) + "_" + get_corner_string() + ".csv", histogram.str(), failed);
    }
    // The routing report goes first among the failures: it is the file the
    // user named.
    std::vector<std::string> report_failed;
    write_report(file, report.str(), report_failed);
    report_failed.insert(report_failed.end(), failed.begin(), failed.end());

    if (debug) msg_vdebug_impl(MSG_D_LEVEL_2, "Class-level aggregate generation: %s", watch.lap_str(1).c_str());
    msg_vdebug_impl(MSG_D_LEVEL_2,
                    "[generate_trz_wireclasses] Created %d wireclasses, encountered %d/%d PTI classes.\n%d were missing a "
                    "linear delay",
                    m_wireclass_count, m_pti_classes_seen, num_pwc, m_missing_linear_delay);
    return report_failed;
}

// The mean of max rise and max fall in picoseconds, so 100 and 120 ps count as 110. Percentiles
// and histograms both use this single figure, which keeps them comparable.
float TESK_DELAY_REPORTER::report_delay(const FDI_DELAY& d)
{
    return (d[0] * PS_PER_SECOND + d[1] * PS_PER_SECOND) * 0.5f;
}

// Position in a sorted list of `count` values, rounded down. For 10 values, 25 percent gives 250 /
// 100 = 2, the third smallest; 100 percent would give 10 and is held at 9. An empty list yields 0,
// which is no valid position, so the caller has to rule that case out first.
std::size_t TESK_DELAY_REPORTER::percentile_index(std::size_t count, float percentile)
{
    if (count == 0) return 0;
    const std::size_t scaled = static_cast<std::size_t>(static_cast<float>(count) * percentile);
    return std::min(scaled / 100, count - 1);
}

// Ranks wires, not classes. With 3 wires at 100 ps and 1 at 200 ps the 50th percentile is position
// 2, 100 ps, and the 75th is position 3, 200 ps. Without any delays the result is empty, and the
// report row has no percentile columns.
std::vector<float> TESK_DELAY_REPORTER::get_xtile_delays(DEV_ELEMENT_ENUM element, std::vector<float>& percentiles,
                                                         std::ostream&) const
{
    std::vector<float> result;
    const uint32_t elements = m_route_info->get_num_elements(element);
    if (elements == 0) return result;
    std::vector<float> delays;
    delays.reserve(elements);
    for (const auto& entry : m_wireclasses) {
        const WIRECLASS_KEY& c = entry.first;
        if (c.element != element) continue;
        // Each class adds its delay once per wire, which gives large classes their due weight in
        // the sorted list.
        delays.insert(delays.end(), static_cast<std::size_t>(c.wire_count), report_delay(c.total_delay));
    }
    std::sort(delays.begin(), delays.end());
    if (delays.empty()) return result;
    msg_vdebug_impl(MSG_D_LEVEL_2, "Sorted %d delays. Start %f, End %f", static_cast<int>(delays.size()),
                    static_cast<double>(delays.front()), static_cast<double>(delays.back()));
    for (float p : percentiles) {
        INTERNAL_CHECK(p >= 0 && p <= 100, "itarget >= 0 && itarget <= 100", FITTER_MODULE_TAG);
        const std::size_t index = percentile_index(delays.size(), p);
        msg_vdebug_impl(MSG_D_LEVEL_2, "Delay at %.f percentile (index %d) : %f", static_cast<double>(p),
                        static_cast<int>(index), static_cast<double>(delays[index]));
        result.push_back(delays[index]);
    }
    return result;
}

// Goes through the classes twice: the first pass finds the lowest and highest delay, which fix the
// bin width, and the second adds each class's wire count to its bin. A type without classes still
// gets its heading and one row of zero wires per bin.
void TESK_DELAY_REPORTER::get_histogram_data(DEV_ELEMENT_ENUM element, short bins, std::ostream& out) const
{
    INTERNAL_CHECK(bins > 0, "num_buckets > 0", FITTER_MODULE_TAG);
    bool any = false;
    float lowest = 0, highest = 0;
    for (const auto& entry : m_wireclasses) {
        if (entry.first.element != element) continue;
        const float d = report_delay(entry.first.total_delay);
        // The first match sets both limits regardless of their starting zeros; otherwise the
        // lowest delay could never rise above 0.
        if (!any || d < lowest) lowest = d;
        if (!any || d > highest) highest = d;
        any = true;
    }
    // Without a positive delay the bins have no width: everything is in
    // the first.
    const float width = highest > 0 ? (highest * 1.05f - lowest) / static_cast<float>(bins) : 0.0f;
    msg_vdebug_impl(MSG_D_LEVEL_2, "Generating histogram data for %d bins, ranging %3.fps to %3.fps in steps of %3.1fps",
                    static_cast<int>(bins), static_cast<double>(lowest), static_cast<double>(highest),
                    static_cast<double>(width));
    std::vector<long long> counts(static_cast<std::size_t>(bins), 0);
    long long fullest = 0;
    for (const auto& entry : m_wireclasses) {
        if (entry.first.element != element) continue;
        long long bin = 0;
        if (width > 0) {
            // The width reaches 5 percent past the highest delay so that this delay falls inside
            // the last bin, not on its far edge. From 100 to 200 ps in 8 bins the width is 110 / 8
            // = 13.75, and 200 ps lands at 7.27, which is bin 7.
            const float at = (report_delay(entry.first.total_delay) - lowest) / width;
            bin = std::isfinite(at) ? static_cast<long long>(at) : 0;
        }
        // Rounding or an odd delay can still give a number outside the table, so the bin is held
        // between 0 and the last one before it is used as an index.
        bin = std::max(0LL, std::min(bin, static_cast<long long>(bins) - 1));
        counts[static_cast<std::size_t>(bin)] += entry.first.wire_count;
        fullest = std::max(fullest, counts[static_cast<std::size_t>(bin)]);
    }
    // At least 1, because the bar length is found by dividing by this unit and a small or empty
    // histogram would otherwise divide by zero.
    const long long unit = std::max(fullest / STAR_WIRES, 1LL);
    msg_vdebug_impl(MSG_D_LEVEL_2, "Delay spread for %s (one * represents %d wires):", element_name(element),
                    static_cast<int>(unit));
    out << "Delay,Count\n";
    for (short i = 0; i < bins; ++i) {
        const float edge = static_cast<float>(i) * width + lowest;
        // Whole-number division: a bin with fewer wires than one unit shows no star in the log,
        // while the CSV row still has its exact count.
        const std::string bar(static_cast<std::size_t>(counts[static_cast<std::size_t>(i)] / unit), '*');
        msg_vdebug_impl(MSG_D_LEVEL_2, "[%d] %3.fps: %s", static_cast<int>(i), static_cast<double>(edge), bar.c_str());
        out << static_cast<double>(edge) << "," << counts[static_cast<std::size_t>(i)] << "\n";
    }
}

// Puts the cell report beside the routing report under a different name, so neither overwrites the
// other: out/delays.csv gives out/cell_delays.csv, and a bare delays.csv gives cell_delays.csv.
std::string TESK_DELAY_REPORTER::cell_file_name(const std::string& file)
{
    const std::filesystem::path p(file);
    const std::filesystem::path name = "cell_" + p.filename().string();
    return p.has_parent_path() ? (p.parent_path() / name).string() : name.string();
}

// Needs the timing model alone, not the wire classes, so it does not depend on
// process_routing_elements having run. All rows are gathered in memory and written as one file;
// the returned list is empty on success.
std::vector<std::string> TESK_DELAY_REPORTER::process_cell_delays(const char* file)
{
    struct ROW {
        const char* name;
        int kind;
    };
    static const ROW six[] = {{"6LUTA", FDI_CELL_DELAY_6LUT_A}, {"6LUTB", FDI_CELL_DELAY_6LUT_B},
                              {"6LUTC", FDI_CELL_DELAY_6LUT_C}, {"6LUTD", FDI_CELL_DELAY_6LUT_D},
                              {"6LUTE", FDI_CELL_DELAY_6LUT_E}, {"6LUTF", FDI_CELL_DELAY_6LUT_F}};
    static const ROW five[] = {{"5LUTA", FDI_CELL_DELAY_5LUT_A}, {"5LUTB", FDI_CELL_DELAY_5LUT_B},
                               {"5LUTC", FDI_CELL_DELAY_5LUT_C}, {"5LUTD", FDI_CELL_DELAY_5LUT_D},
                               {"5LUTE", FDI_CELL_DELAY_5LUT_E}};
    // Indexed by the lab kind in the loop below, so the order of the names has to follow the
    // values from FDI_LAB_KIND_ALL to FDI_LAB_KIND_MLAB.
    static const char* const labs[] = {"ALL", "LAB", "MLAB"};
    const std::string name = cell_file_name(file);
    msg_vdebug_impl(MSG_D_LEVEL_2, "Writing cell delays out to %s", name.c_str());
    std::ostringstream out;
    auto rows = [&](const char* heading, const ROW* first, const ROW* last) {
        out << heading << "\t\t(RiseRise,RiseFall,FallRise,FallFall)\n";
        out << "Cell Delay Type\tLab/Mlab\tDelay (High Power)\n";
        for (const ROW* r = first; r != last; ++r)
            for (int lab = FDI_LAB_KIND_ALL; lab <= FDI_LAB_KIND_MLAB; ++lab) {
                // Without a timing model the table keeps its full shape, and its rows show a
                // default-constructed delay.
                const FDI_CELL_DELAY d = m_fdi_timing_model ? m_fdi_timing_model->get_cell_delay(r->kind, lab) : FDI_CELL_DELAY();
                out << r->name << "\t" << labs[lab] << "\t" << d.to_string() << "\n";
            }
    };
    rows("6 LUT mode delays to combout", std::begin(six), std::end(six));
    rows("Fractured LUT mode delays to combout", std::begin(five), std::end(five));
    std::vector<std::string> failed;
    write_report(name, out.str(), failed);
    return failed;
}

// ---- fit_report_routing_delays --------------------------------------------------

int tesk_report_routing_delays(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return tesk_utils_frame(interp, objc, objv, &tesk_init_report_routing_delays, TESK_PROJECT_CHECK::EXEMPT,
                            [&](const KTCL_ARGS& args) {
        const std::string file = args.get_one_arg_option(TESK_AUTO_ARGUMENT_OUTPUT_FILE);
        const std::string speed = args.get_one_arg_option(TESK_AUTO_ARGUMENT_SPEEDGRADE);
        // Every error of the command's own work leaves through here: the text becomes the
        // interpreter's result and the returned status is TCL_ERROR.
        auto answer = [&](const std::string& text) {
            Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), static_cast<int>(text.size())));
            return TCL_ERROR;
        };
        // Lives on the stack for one command, so the annotator is released on every way out, and
        // the next call starts with new classes and counts.
        TESK_DELAY_REPORTER reporter(speed);
        if (!reporter.is_loaded()) return answer("Need to load a device");
        std::vector<std::string> failed = reporter.process_routing_elements(file.c_str());
        // Runs even when the routing report had failures, so one call writes whatever can be
        // written and names all failures together, those of the routing step first.
        const std::vector<std::string> cell_failed = reporter.process_cell_delays(file.c_str());
        failed.insert(failed.end(), cell_failed.begin(), cell_failed.end());
        if (failed.empty()) return TCL_OK;
        // The count comes first, then one line per failure. Files that did get written stay in
        // place although the command ends with an error.
        std::string text = "fit_report_routing_delays: " + std::to_string(failed.size()) + " file(s) not written:";
        for (const std::string& f : failed) text += "\n" + f;
        return answer(text);
    });
}
