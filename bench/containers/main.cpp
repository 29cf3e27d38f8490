// Container benchmarks: the usual console output, then one table of time
// ratios against each group's baseline and the two speed targets.
//
//   bench_containers [--keys=N] [Google Benchmark flags]
//
// --keys sets the number of keys (default 1000000); a smaller number suits
// a run under a profiler.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "container_bench.h"

namespace {

// Console output as usual; besides, every finished run's time per
// operation, keyed by "<group>/<operation>" and container.
class RATIO_REPORTER : public benchmark::ConsoleReporter {
public:
    // The key count must be the one the benchmarks were registered with, since every stored time
    // is a whole pass divided by it.
    explicit RATIO_REPORTER(std::size_t keys) : m_keys(keys) {}

    // The library hands over finished runs in batches, in the order they ran. The first appearance
    // of a name therefore fixes the order of groups, rows and columns, and with it the baseline
    // column.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The base class does the console printing, so without this call the usual output would be
        // lost.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Aggregates such as mean or stddev are not passes, and a failed run has no valid
            // time. The iteration test also keeps the division by run.iterations below defined.
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
            std::string name = run.run_name.function_name;
            // Cuts at the second slash only, so a container name may hold slashes itself:
            // "pool/alloc_16B/new/delete" gives the row "pool/alloc_16B" and the column
            // "new/delete". A name with fewer than two slashes is left out of the tables.
            std::size_t second = name.find('/', name.find('/') + 1);
            if (second == std::string::npos) continue;
            std::string row = name.substr(0, second);
            std::string column = name.substr(second + 1);
            // The fastest pass when the benchmark timed its passes, else the mean.
            auto best = run.counters.find("best_pass_ms");
            // The counter is in milliseconds and the accumulated time in seconds over all
            // iterations, hence the different factors. A best pass of 50 ms over 1000000 keys
            // gives 50 * 1e6 / 1e6 = 50 ns.
            double ns = best != run.counters.end()
                            ? best->second.value * 1e6 / double(m_keys)
                            : run.real_accumulated_time * 1e9 / double(run.iterations) / double(m_keys);
            if (!m_rows.count(row)) m_row_order.push_back(row);
            // A repeated run of the same benchmark overwrites the earlier figure, so the last
            // repetition counts.
            m_rows[row][column] = ns;
            std::string group = row.substr(0, row.find('/'));
            // Columns are collected per group, not per row, so a container that lacks one
            // operation still keeps its place in that row.
            std::vector<std::string>& columns = m_columns[group];
            if (std::find(columns.begin(), columns.end(), column) == columns.end()) columns.push_back(column);
            if (std::find(m_groups.begin(), m_groups.end(), group) == m_groups.end()) m_groups.push_back(group);
        }
    }

    // One table per group; the first column is the baseline, shown in
    // ns per operation, the others as its multiple (below 1 is faster).
    void print_tables(std::ostream& out) const
    {
        for (const std::string& group : m_groups) {
            const std::vector<std::string>& columns = m_columns.at(group);
            out << "\nTime per operation (fastest pass), " << m_keys << " keys: " << columns[0]
                << " in ns, the others as a multiple of it (below 1.00 is faster)\n";
            const int first_width = 20;
            out << std::left << std::setw(first_width) << "operation";
            for (const std::string& c : columns) out << std::right << std::setw(width(c)) << c;
            out << "\n";
            for (const std::string& row : m_row_order) {
                // Comparing with the slash included keeps a group from matching another whose name
                // merely begins the same way.
                if (row.compare(0, group.size() + 1, group + "/") != 0) continue;
                const std::map<std::string, double>& cells = m_rows.at(row);
                out << std::left << std::setw(first_width) << row;
                // The baseline is looked up anew in each row and may be absent there, for instance
                // when a filter left it out. The other cells then show "?" instead of a ratio.
                auto base = cells.find(columns[0]);
                for (std::size_t i = 0; i < columns.size(); ++i) {
                    auto cell = cells.find(columns[i]);
                    // Each cell is built as one string so that setw pads the number and its unit
                    // together, and the precision set here does not stick to the caller's stream.
                    std::ostringstream text;
                    if (cell == cells.end())
                        text << "n/a";
                    else if (i == 0)
                        text << std::fixed << std::setprecision(1) << cell->second << " ns";
                    else if (base == cells.end() || base->second <= 0)
                        text << "?";
                    else
                        text << std::fixed << std::setprecision(2) << cell->second / base->second;
                    out << std::right << std::setw(width(columns[i])) << text.str();
                }
                out << "\n";
            }
        }
        out << "n/a: the container has no such operation (YTL_HASH has no erase).\n";
    }

    // "name (got) met|MISSED" for ratio a/b against limit over the given
    // rows; returns false when any is missed.
    bool check(std::ostream& out, const char* what, const std::string& a, const std::string& b, double limit,
               const std::vector<std::string>& rows) const
    {
        bool all = true;
        out << what << ":";
        for (const std::string& row : rows) {
            auto r = m_rows.find(row);
            // A row without both containers is reported but does not count as missed, so a
            // filtered run can still return true.
            if (r == m_rows.end() || !r->second.count(a) || !r->second.count(b)) {
                out << " " << row << " not run;";
                continue;
            }
            double ratio = r->second.at(a) / r->second.at(b);
            // The unrounded ratio is compared: 1.204 against a limit of 1.2 prints as "1.20
            // MISSED".
            bool met = ratio <= limit;
            all = all && met;
            out << " " << row << " " << std::fixed << std::setprecision(2) << ratio << (met ? " met;" : " MISSED;");
        }
        out << "\n";
        return all;
    }

private:
    // Header and cells must both use this width to stay aligned. At least 12, else the name plus
    // two blanks: "new/delete" gets 12, "absl::flat_hash_map" gets 21.
    static int width(const std::string& column) { return std::max<int>(12, int(column.size()) + 2); }

    std::size_t m_keys;
    // These vectors keep first-seen order, which the maps below lose by sorting their keys. The
    // first entry of a group's columns is its baseline.
    std::vector<std::string> m_groups;
    std::vector<std::string> m_row_order;
    std::map<std::string, std::map<std::string, double>> m_rows;
    std::map<std::string, std::vector<std::string>> m_columns;
};

// Takes --keys=N out of argv; false on a bad value.
bool take_key_count(int& argc, char** argv, std::size_t& keys)
{
    // Arguments are compacted in place behind the program name. kept never passes i, so no unread
    // argument is overwritten.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--keys=", 7) == 0) {
            char* end = nullptr;
            unsigned long long n = std::strtoull(argv[i] + 7, &end, 10);
            // Rejects an empty number, trailing characters as in "10k", zero, which would later be
            // a divisor, and overflow, which strtoull returns as its largest value.
            if (end == argv[i] + 7 || *end != '\0' || n == 0 || n > 100000000ull) {
                std::fprintf(stderr, "bench_containers: --keys wants a number from 1 to 100000000, not '%s'\n",
                             argv[i] + 7);
                return false;
            }
            keys = static_cast<std::size_t>(n);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::size_t keys = 1000000;
    // Must run before the library sees the arguments, because --keys would otherwise be reported
    // as unrecognized and end the program.
    if (!take_key_count(argc, argv, keys)) return 2;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

    // Registration order is running order, so the tables show the map groups before the pool
    // group. The keys are also generated in this call, ahead of any timing.
    CONTAINER_BENCH::register_map_benchmarks(keys);
    CONTAINER_BENCH::register_pool_benchmarks(keys);

    RATIO_REPORTER reporter(keys);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    reporter.print_tables(std::cout);
    std::cout << "\n";
    // The result is not used: a missed target shows in the text, while the exit status stays 0.
    reporter.check(std::cout, "YTL::DENSE_HASH find within 1.2x of absl::flat_hash_map", "YTL::DENSE_HASH",
                   "absl::flat_hash_map", 1.2, {"int/find_hit", "int/find_miss", "string/find_hit", "string/find_miss"});
    reporter.check(std::cout, "YTL_HASH_LITE find no slower than std::unordered_map", "YTL_HASH_LITE",
                   "std::unordered_map", 1.0, {"int/find_hit", "int/find_miss", "string/find_hit", "string/find_miss"});
    return 0;
}
