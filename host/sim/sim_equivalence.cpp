// The equivalence check of two netlists: the same seeded random inputs for
// both, sequence by sequence from power-up, every output compared every
// cycle (after the warm-up, the second netlist's outputs shifted by the
// latency); the first difference ends the check.
#include <algorithm>
#include <deque>
#include "sim/sim.h"

namespace HOST {

namespace {

// The stepped clocks: the options' or every clock of the first netlist.
std::vector<std::string> stepped_clocks(const SIMULATOR& first, const SIM_EQUIV_OPTIONS& options)
{
    return options.clocks.empty() ? first.clocks() : options.clocks;
}

// One cycle's input levels, in the order of `sim.inputs()`; clocks are
// left out (-1).
std::vector<int> draw_inputs(const SIMULATOR& sim, YTL_RANDOM& random, const SIM_EQUIV_OPTIONS& options,
                             const std::vector<std::string>& clocks, int cycle)
{
    // The vector gets one entry for each input pin, so entry k fits `set_input_at(k)`. Clocks,
    // pins in reset and held pins take no draw, so how far the random stream advances in a cycle
    // depends on the options and on the cycle.
    std::vector<int> levels;
    levels.reserve(sim.inputs().size());
    for (const std::string& pin : sim.inputs()) {
        if (std::find(clocks.begin(), clocks.end(), pin) != clocks.end()) {
            levels.push_back(-1);
            continue;
        }
        auto reset = options.reset.find(pin);
        // Reset levels go before held ones: a pin in both maps follows `reset` while cycle <
        // reset_cycles and `held` from then on. With reset_cycles = 2, cycles 0 and 1 take the
        // reset level, and a pin found only in `reset` is random from cycle 2.
        if (cycle < options.reset_cycles && reset != options.reset.end()) {
            levels.push_back(reset->second ? 1 : 0);
            continue;
        }
        auto held = options.held.find(pin);
        levels.push_back(held != options.held.end() ? (held->second ? 1 : 0) : static_cast<int>(random.below(2)));
    }
    return levels;
}

void apply_inputs(SIMULATOR& sim, const std::vector<int>& levels)
{
    // An entry of -1 leaves its pin untouched, so a clock's level is changed only by `step`.
    for (size_t k = 0; k < levels.size(); ++k)
        if (levels[k] >= 0) sim.set_input_at(k, levels[k] != 0);
}

// Both lists must be sorted, as set_difference requires. Only the first extra name of each side is
// given, with dots when there are more.
std::string differing_names(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    std::vector<std::string> only_a, only_b;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(only_a));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(only_b));
    std::string text;
    if (!only_a.empty()) text += "only in the first: " + only_a.front() + (only_a.size() > 1 ? ", ..." : "");
    if (!only_b.empty()) text += std::string(text.empty() ? "" : "; ") + "only in the second: " + only_b.front() +
                                 (only_b.size() > 1 ? ", ..." : "");
    return text;
}

} // namespace

// The cycle printed is the first netlist's; the second netlist's value was read `latency` cycles
// later.
std::string SIM_EQUIV_RESULT::describe() const
{
    if (!ran) return "not checked: " + error;
    if (equivalent) return "equivalent";
    return "output " + output + " differs in sequence " + std::to_string(sequence) + " at cycle " +
           std::to_string(cycle) + ": first " + (first_value ? "1" : "0") + ", second " + (second_value ? "1" : "0");
}

// Each sequence has a generator of its own, so one sequence can be replayed without running those
// before it. The multiplier is odd, so different sequence numbers give different products modulo
// 2^64 and therefore different seeds; the + 1 keeps sequence 0 from using the bare base.
YTL_RANDOM sim_sequence_random(uint64_t seed, int sequence)
{
    uint64_t s = seed;
    const uint64_t base = YTL_RANDOM::splitmix64(s);
    return YTL_RANDOM(base ^ (0xD1B54A32D192ED03ull * (static_cast<uint64_t>(sequence) + 1)));
}

// Repeats the check's stimulus on one simulator: start from `sim_sequence_random` and call this
// once per cycle from cycle 0, skipping none, since each call continues the random stream. With no
// clocks in the options, this simulator's own clocks are left out, whereas the check takes the
// first netlist's for both.
void sim_drive_random_inputs(SIMULATOR& sim, YTL_RANDOM& random, const SIM_EQUIV_OPTIONS& options, int cycle)
{
    const std::vector<std::string> clocks = stepped_clocks(sim, options);
    apply_inputs(sim, draw_inputs(sim, random, options, clocks, cycle));
}

SIM_EQUIV_RESULT sim_check_equivalence(SIMULATOR& first, SIMULATOR& second, const SIM_EQUIV_OPTIONS& options)
{
    SIM_EQUIV_RESULT r;
    if (options.sequences < 0 || options.cycles < 0 || options.warmup < 0 || options.latency < 0) {
        r.error = "sequences, cycles, warm-up and latency must not be negative";
        return r;
    }
    // The order of the names counts too, because levels are applied and outputs compared by
    // position from here on.
    if (first.inputs() != second.inputs()) {
        r.error = "the input pins differ (" + differing_names(first.inputs(), second.inputs()) + ")";
        return r;
    }
    if (first.outputs() != second.outputs()) {
        r.error = "the output pins differ (" + differing_names(first.outputs(), second.outputs()) + ")";
        return r;
    }
    const std::vector<std::string> clocks = stepped_clocks(first, options);
    for (const std::string& c : clocks)
        for (const SIMULATOR* sim : {&first, &second})
            if (!sim->has_input(c) && !sim->has_clock(c)) {
                r.error = std::string(sim == &first ? "first" : "second") + " netlist: no clock or input pin named '" + c + "'";
                return r;
            }
    // Looking in the first netlist is enough, as the input lists are already known to be equal.
    for (const auto* levels : {&options.held, &options.reset})
        for (const auto& h : *levels)
            if (!first.has_input(h.first)) {
                r.error = "no input pin named '" + h.first + "' to hold";
                return r;
            }
    const std::vector<std::string>& outs = first.outputs();
    for (int seq = 0; seq < options.sequences; ++seq) {
        // Both start again from power-up, with the inputs at 0, so no state passes from one
        // sequence to the next.
        first.reset();
        second.reset();
        YTL_RANDOM random = sim_sequence_random(options.seed, seq);
        // The first netlist's outputs of the cycles the second has not yet reached.
        std::deque<std::vector<bool>> waiting;
        for (int cycle = 0; cycle < options.cycles; ++cycle) {
            // The levels are drawn once and applied to both netlists; a second draw would advance
            // the stream and give the second netlist other inputs.
            const std::vector<int> levels = draw_inputs(first, random, options, clocks, cycle);
            apply_inputs(first, levels);
            apply_inputs(second, levels);
            // When the first netlist fails, the second is not stepped. The clock names were
            // checked above, so a false answer here comes from a simulator that has failed and
            // holds a message.
            if (!first.step(clocks) || !second.step(clocks)) {
                SIMULATOR& bad = first.failed() ? first : second;
                r.error = std::string(&bad == &first ? "first" : "second") + " netlist, sequence " +
                          std::to_string(seq) + ", cycle " + std::to_string(cycle) + ": " + bad.error();
                return r;
            }
            if (cycle >= options.warmup) {
                std::vector<bool> values;
                values.reserve(outs.size());
                for (size_t k = 0; k < outs.size(); ++k) values.push_back(first.output_at(k));
                waiting.push_back(std::move(values));
            }
            // The second's cycle `cycle` answers the first's `cycle - latency`.
            const int compared = cycle - options.latency;
            // With warmup = 2 and latency = 1, cycle 2 queues the first's outputs but compares
            // nothing (compared = 1); cycle 3 queues its own and compares the second's outputs
            // with the front entry, that of cycle 2. Every later cycle pushes one entry and pops
            // one, so the front always belongs to `compared`.
            if (compared < options.warmup) continue;
            const std::vector<bool> expected = std::move(waiting.front());
            waiting.pop_front();
            for (size_t k = 0; k < outs.size(); ++k) {
                const bool got = second.output_at(k);
                if (got == expected[k]) continue;
                r.ran = true;
                r.output = outs[k];
                r.sequence = seq;
                r.cycle = compared;
                r.first_value = expected[k];
                r.second_value = got;
                return r;
            }
        }
    }
    // This is also reached when nothing was compared: with no sequences, or with cycles not above
    // warmup + latency.
    r.ran = true;
    r.equivalent = true;
    return r;
}

SIM_EQUIV_RESULT sim_check_equivalence(const CDB_ATOM_NETLIST& first, const CDB_ATOM_NETLIST& second,
                                       const SIM_EQUIV_OPTIONS& options)
{
    SIM_EQUIV_RESULT r;
    std::string error;
    // The simulators live only for this call; the result holds copies of the names and values it
    // reports.
    std::unique_ptr<SIMULATOR> a = SIMULATOR::create(first, error);
    if (!a) {
        r.error = "first netlist: " + error;
        return r;
    }
    std::unique_ptr<SIMULATOR> b = SIMULATOR::create(second, error);
    if (!b) {
        r.error = "second netlist: " + error;
        return r;
    }
    return sim_check_equivalence(*a, *b, options);
}

} // namespace HOST
