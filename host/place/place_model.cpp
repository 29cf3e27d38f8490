// Builds the placer's tables from the netlist and the die.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "msg_internal_error.h"
#include "place/place_model.h"

namespace HOST {

namespace {

// A pipeline register that waits in no site, or sits on the site of a
// wire: the router carries it on its net's routing, and the placer leaves
// it where it is. One held by a location constraint is placed as usual.
bool rides_on_routing(const CDB_ATOM_NODE* a, const DYGR_DIE_INFO& d)
{
    LOCATION_CONSTRAINT c;
    std::string e;
    if (location_constraint_of(a, d, c, e)) return false;
    if (!a->is_placed()) return true;
    const uint32_t wire = d.get_route_info()->get_tepi_route_gid(a->get_location_index());
    // The other pipeline-register sites sit on LAB outputs.
    return wire != DEV_ILLEGAL_GLOBAL_ID && d.get_route_info()->get_dev_element_from_gid(wire) != DEV_ELEMENT_LAB_RE;
}

} // namespace

int PLACE_MODEL::site_of_gid(uint32_t gid) const
{
    return gid < gid_site_index.size() ? gid_site_index[gid] : -1;
}

bool PLACE_MODEL::unit_drives_clock(int lead) const
{
    if (drives_clock[lead]) return true;
    for (int f : followers[lead])
        if (drives_clock[f]) return true;
    return false;
}

namespace {

// The clock line a block drives: the index of the global or sector clock
// that one of its pins feeds, read from the route graph (only output pins
// have fanouts); -1 when it feeds none.
int clock_line_of(const DYGR_DIE_INFO& die, uint32_t block)
{
    const DYGR_ROUTE_INFO& ri = *die.get_route_info();
    for (uint32_t pin : ri.get_block_pins(block)) {
        for (uint32_t f : ri.get_fanout_gids(pin)) {
            const DEV_ELEMENT_ENUM k = ri.get_dev_element_from_gid(f);
            DEV_LOCATION loc;
            if ((k == DEV_ELEMENT_GCLK || k == DEV_ELEMENT_SECTOR_CLK) && die.get_location(f, loc))
                return loc[DEV_LOCATION_INDEX];
        }
    }
    return -1;
}

} // namespace

bool PLACE_MODEL::build(const CDB_ATOM_NETLIST& netlist, const DYGR_DIE_INFO& d, std::string& error)
{
    die = &d;
    place = d.get_place_info();
    nx = place->get_nx();
    ny = place->get_ny();
    const int nclass = static_cast<int>(LBLK_SITE_CLASS::COUNT);
    static_assert(static_cast<int>(LBLK_SITE_CLASS::COUNT) <= 32, "site_classes holds a bit per class");

    // Sites: every placement element that some class accepts, and the
    // blocks around them.
    const uint32_t nelem = place->get_num_elements();
    gid_site_index.assign(nelem + 1, -1);
    class_sites.assign(nclass, {});
    class_tile_sites.assign(nclass, std::vector<std::vector<int>>(static_cast<size_t>(nx * ny)));
    std::map<uint32_t, int> lab_index;
    auto add_site = [&](uint32_t gid) {
        if (gid_site_index[gid] >= 0) return gid_site_index[gid];
        const DYGR_PLACE_BLOCK* b = place->get_place_block(gid);
        const int s = static_cast<int>(site_gid.size());
        gid_site_index[gid] = s;
        site_gid.push_back(gid);
        site_x.push_back(b->get_x());
        site_y.push_back(b->get_y());
        site_lab.push_back(-1);
        site_parent.push_back(-1);
        site_children.emplace_back();
        site_classes.push_back(0);
        const DEV_ELEMENT_ENUM e = b->get_element_enum();
        const bool clock_source = e == DEV_ELEMENT_IO_PAD || e == DEV_ELEMENT_CLKCTRL || e == DEV_ELEMENT_SECTOR_CLKCTRL;
        site_clock.push_back(static_cast<int8_t>(clock_source ? clock_line_of(d, gid) : -1));
        const DYGR_CLOCK_REGION_INFO* regions = place->get_clock_region_info();
        site_sector.push_back(regions ? regions->get_sector_of(b->get_x(), b->get_y()) : -1);
        return s;
    };
    for (uint32_t gid = 1; gid <= nelem; ++gid) {
        const DYGR_PLACE_BLOCK* b = place->get_place_block(gid);
        if (!b) continue;
        bool any = false;
        for (int c = 1; c < nclass; ++c)
            if (LBLK_LAB::accepts(static_cast<LBLK_SITE_CLASS>(c), *b)) any = true;
        if (!any) continue;
        const int s = add_site(gid);
        for (int c = 1; c < nclass; ++c)
            if (LBLK_LAB::accepts(static_cast<LBLK_SITE_CLASS>(c), *b)) {
                site_classes[static_cast<size_t>(s)] |= 1u << c;
                class_sites[c].push_back(s);
                class_tile_sites[c][b->get_y() * nx + b->get_x()].push_back(s);
            }
        if (!b->is_top_level()) {
            const int p = add_site(b->get_parent_gid());
            site_parent[s] = p;
            site_children[p].push_back(s);
            const uint32_t lab = LBLK_LAB::lab_of(*place, gid);
            if (lab != DEV_ILLEGAL_GLOBAL_ID) {
                auto ins = lab_index.emplace(lab, static_cast<int>(lab_index.size()));
                site_lab[s] = ins.first->second;
            }
        }
    }
    num_labs = static_cast<int>(lab_index.size());
    child_start.assign(site_children.size() + 1, 0);
    child_list.clear();
    for (size_t k = 0; k < site_children.size(); ++k) {
        child_start[k] = static_cast<int>(child_list.size());
        child_list.insert(child_list.end(), site_children[k].begin(), site_children[k].end());
    }
    child_start.back() = static_cast<int>(child_list.size());
    all_class_sites = class_sites;
    all_class_tile_sites = class_tile_sites;
    lab_sets.assign(num_labs, {});
    lab_distinct.assign(num_labs, 0);
    lab_out.assign(num_labs, 0);
    lab_atoms.assign(num_labs, 0);
    site_atom.assign(site_gid.size(), -1);

    // Atoms, with control sets numbered by first appearance (never by
    // address, so the order repeats).
    std::unordered_map<const CDB_ATOM_NODE*, int> index;
    std::map<LBLK_CONTROL_SET, int> csets;
    for (const CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN)) {
        const LBLK_SITE_CLASS c = LBLK_LAB::site_class(a);
        if (c == LBLK_SITE_CLASS::NONE) continue;
        if (c == LBLK_SITE_CLASS::FF_TEPI && rides_on_routing(a, d)) continue;
        index[a] = static_cast<int>(atoms.size());
        atoms.push_back(const_cast<CDB_ATOM_NODE*>(a));
        cls.push_back(c);
        int id = -1;
        if (c == LBLK_SITE_CLASS::FF) id = csets.emplace(LBLK_LAB::control_set(a), static_cast<int>(csets.size())).first->second;
        cset.push_back(id);
    }
    num_csets = static_cast<int>(csets.size());
    const int n = static_cast<int>(atoms.size());
    std::unordered_map<const CDB_ATOM_OTERM*, int> signal;
    in_signals.assign(n, {});
    out_used.assign(n, 0);
    for (int i = 0; i < n; ++i) {
        for (const CDB_ATOM_OTERM* o : LBLK_LAB::input_signals(atoms[i]))
            in_signals[i].push_back(signal.emplace(o, static_cast<int>(signal.size())).first->second);
        std::sort(in_signals[i].begin(), in_signals[i].end());
        out_used[i] = LBLK_LAB::used_outputs(atoms[i]);
    }
    std::size_t reads = 0;
    for (int i = 0; i < n; ++i) reads += in_signals[i].size();
    lab_readers_table.reset(reads, num_labs);
    sig_start.assign(static_cast<size_t>(n) + 1, 0);
    sig_list.clear();
    sig_list.reserve(reads);
    for (int i = 0; i < n; ++i) {
        sig_start[static_cast<size_t>(i)] = static_cast<int>(sig_list.size());
        sig_list.insert(sig_list.end(), in_signals[i].begin(), in_signals[i].end());
    }
    sig_start.back() = static_cast<int>(sig_list.size());
    lab_atom.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        lab_atom[static_cast<size_t>(i)] = LAB_ATOM{sig_start[static_cast<size_t>(i)], sig_start[static_cast<size_t>(i) + 1], cset[i], out_used[i]};
    lab_bloom.assign(static_cast<size_t>(num_labs) * BLOOM_WORDS, 0);
    lab_bloom_stale.assign(static_cast<size_t>(num_labs), 0);
    lab_site_start.assign(static_cast<size_t>(num_labs) + 1, 0);
    for (int l : site_lab)
        if (l >= 0) ++lab_site_start[static_cast<size_t>(l) + 1];
    for (int l = 0; l < num_labs; ++l) lab_site_start[static_cast<size_t>(l) + 1] += lab_site_start[static_cast<size_t>(l)];
    lab_site_list.assign(static_cast<size_t>(lab_site_start.back()), 0);
    {
        std::vector<int> next(lab_site_start.begin(), lab_site_start.end() - 1);
        for (size_t k = 0; k < site_lab.size(); ++k)
            if (site_lab[k] >= 0) lab_site_list[static_cast<size_t>(next[static_cast<size_t>(site_lab[k])]++)] = static_cast<int>(k);
    }
    leader.resize(n);
    followers.assign(n, {});
    for (int i = 0; i < n; ++i) {
        leader[i] = i;
        // IO buffers and registers follow their pad, registers packed into a
        // DSP or RAM block their block atom.
        const CDB_ATOM_NODE* pad = LBLK_LAB::pad_of(atoms[i]);
        if (!pad) pad = LBLK_LAB::block_atom_of(atoms[i]);
        auto it = pad ? index.find(pad) : index.end();
        if (it != index.end()) {
            leader[i] = it->second;
            followers[it->second].push_back(i);
        }
    }

    // Nets: each driver with its placeable sinks; clock inputs are left
    // to the clock network.
    atom_nets.assign(n, {});
    drives_clock.assign(n, 0);
    clock_sinks.assign(n, {});
    std::vector<int> stamp(n, -1);
    for (int i = 0; i < n; ++i) {
        for (const CDB_ATOM_OTERM* o : atoms[i]->coterms()) {
            std::vector<int> net{i};
            stamp[i] = static_cast<int>(net_atoms.size());
            for (const CDB_ATOM_ITERM* t : o->fanout(CDB_TRAVERSE::FLATTEN)) {
                if (t->get_port_type() == DB_IPORT_CLK) {
                    drives_clock[i] = 1;
                    if (cls[i] == LBLK_SITE_CLASS::SECTOR_GATE) {
                        auto it = index.find(t->get_my_node());
                        if (it != index.end()) clock_sinks[i].push_back(it->second);
                    }
                    continue;
                }
                auto it = index.find(t->get_my_node());
                if (it == index.end() || stamp[it->second] == stamp[i]) continue;
                stamp[it->second] = stamp[i];
                net.push_back(it->second);
            }
            if (net.size() < 2) {
                stamp[i] = -1;
                for (int k : net) stamp[k] = -1;
                continue;
            }
            const int id = static_cast<int>(net_atoms.size());
            for (int k : net) atom_nets[k].push_back(id);
            net_atoms.push_back(std::move(net));
            net_driver.push_back(o);
        }
    }
    atom_site.assign(n, -1);
    atom_xy.assign(n, XY());
    // Location constraints; a constrained member holds its whole unit.
    has_constraint.assign(n, 0);
    constraint.assign(n, LOCATION_CONSTRAINT());
    locked.assign(n, 0);
    for (int i = 0; i < n; ++i) {
        std::string e;
        if (!location_constraint_of(atoms[i], d, constraint[i], e)) continue;
        if (!e.empty()) {
            error = e;
            return false;
        }
        has_constraint[i] = 1;
        locked[leader[i]] = 1;
    }
    constraint_locked = locked;

    return true;
}

void PLACE_MODEL::LAB_READERS::reset(std::size_t entries, int labs)
{
    // Live entries are fewer than reads (atoms of a LAB share signals), so
    // a table of about 1.25 slots per read stays at most about half full;
    // and a window for every LAB.
    std::size_t cap = 16;
    while (cap < entries + entries / 4 + 16 || cap < (static_cast<std::size_t>(std::max(labs, 0)) << LOG_WINDOW)) cap <<= 1;
    mask = cap - 1;
    slots.assign(cap, EMPTY);
}

int PLACE_MODEL::LAB_READERS::add(int lab, int s, int d)
{
    INTERNAL_CHECK(static_cast<uint32_t>(lab) < (1u << (64 - 32 - COUNT_BITS)), "LAB index beyond the readers table's key", "HOST");
    const uint64_t k = key(lab, s);
    std::size_t i = slot(lab, s);
    while ((slots[i] & ~COUNT_MASK) != k && slots[i] != EMPTY) i = (i + 1) & mask;
    const int c = (slots[i] == EMPTY ? 0 : static_cast<int>(slots[i] & COUNT_MASK)) + d;
    INTERNAL_CHECK(c >= 0 && static_cast<uint64_t>(c) <= COUNT_MASK, "LAB reader count out of range", "HOST");
    if (c > 0) {
        slots[i] = k | static_cast<uint64_t>(c);
        return c;
    }
    if (slots[i] == EMPTY) return 0;
    // Backward-shift deletion keeps every probe chain unbroken.
    for (std::size_t j = (i + 1) & mask; slots[j] != EMPTY; j = (j + 1) & mask) {
        const std::size_t home = slot_of_key(slots[j]);
        // Entry j may fill the hole at i when its home is not in (i, j].
        if (((j - home) & mask) >= ((j - i) & mask)) {
            slots[i] = slots[j];
            i = j;
        }
    }
    slots[i] = EMPTY;
    return 0;
}

void PLACE_MODEL::put(int atom, int site)
{
    atom_site[atom] = site;
    site_atom[site] = atom;
    atom_xy[atom] = XY{site_x[site], site_y[site]};
    const int lab = site_lab[site];
    if (lab < 0) return;
    ++lab_atoms[lab];
    const LAB_ATOM& r = lab_atom[static_cast<size_t>(atom)];
    uint64_t* bloom = &lab_bloom[static_cast<size_t>(lab) * BLOOM_WORDS];
    for (int k = r.first; k < r.last; ++k) {
        const int s = sig_list[static_cast<size_t>(k)];
        if (lab_readers_table.add(lab, s, 1) == 1) ++lab_distinct[lab];
        const int b = bloom_bit(s);
        bloom[b >> 6] |= 1ull << (b & 63);
    }
    lab_out[lab] += r.outputs;
    if (r.cset < 0) return;
    auto& sets = lab_sets[lab];
    for (auto& p : sets)
        if (p.first == r.cset) {
            ++p.second;
            return;
        }
    sets.emplace_back(r.cset, 1);
}

void PLACE_MODEL::lift(int atom)
{
    const int site = atom_site[atom];
    if (site < 0) return;
    site_atom[site] = -1;
    atom_site[atom] = -1;
    atom_xy[atom] = XY();
    const int lab = site_lab[site];
    if (lab < 0) return;
    --lab_atoms[lab];
    const LAB_ATOM& r = lab_atom[static_cast<size_t>(atom)];
    int gone = 0;
    for (int k = r.first; k < r.last; ++k)
        if (lab_readers_table.add(lab, sig_list[static_cast<size_t>(k)], -1) == 0) {
            --lab_distinct[lab];
            ++gone;
        }
    // A filter full of signals that left proves too little: rebuild it.
    if (gone && (lab_bloom_stale[static_cast<size_t>(lab)] += gone) > 24) rebuild_bloom(lab);
    lab_out[lab] -= r.outputs;
    if (r.cset < 0) return;
    auto& sets = lab_sets[lab];
    for (size_t k = 0; k < sets.size(); ++k)
        if (sets[k].first == r.cset) {
            if (--sets[k].second == 0) sets.erase(sets.begin() + static_cast<std::ptrdiff_t>(k));
            return;
        }
}

void PLACE_MODEL::rebuild_bloom(int lab)
{
    uint64_t* bloom = &lab_bloom[static_cast<size_t>(lab) * BLOOM_WORDS];
    for (int w = 0; w < BLOOM_WORDS; ++w) bloom[w] = 0;
    for (int k = lab_site_start[static_cast<size_t>(lab)]; k < lab_site_start[static_cast<size_t>(lab) + 1]; ++k) {
        const int atom = site_atom[static_cast<size_t>(lab_site_list[static_cast<size_t>(k)])];
        if (atom < 0) continue;
        for (int j = sig_start[static_cast<size_t>(atom)], e = sig_start[static_cast<size_t>(atom) + 1]; j < e; ++j) {
            const int b = bloom_bit(sig_list[static_cast<size_t>(j)]);
            bloom[b >> 6] |= 1ull << (b & 63);
        }
    }
    lab_bloom_stale[static_cast<size_t>(lab)] = 0;
}

bool PLACE_MODEL::lab_ok(int lab, int removed, int added) const
{
    if (added < 0) return true; // leaving never breaks the rule
    // The LAB's use after the swap, from the counts the model keeps; the
    // rule itself is LBLK_LAB's.
    const LAB_ATOM& ra = lab_atom[static_cast<size_t>(added)];
    const LAB_ATOM rr = removed >= 0 ? lab_atom[static_cast<size_t>(removed)] : LAB_ATOM{0, 0, -1, 0};
    LBLK_LAB_USE use;
    use.outputs = lab_out[lab] - rr.outputs + ra.outputs;

    // Control sets: only a register bringing a set the LAB lacks adds one.
    const int rc = rr.cset, ac = ra.cset;
    if (ac >= 0 && ac != rc) {
        bool has_added = false;
        for (const auto& p : lab_sets[lab]) {
            const int count = p.second - (p.first == rc ? 1 : 0);
            if (count <= 0) continue;
            ++use.control_sets;
            if (p.first == ac) has_added = true;
        }
        if (!has_added) ++use.control_sets;
    }

    // Input pins. The rule only tightens with more inputs: when it fails
    // with none (control sets or outputs), no signal need be counted, and
    // when every signal of `added` may be new and the LAB still fits, none
    // is read either.
    use.inputs = 0;
    if (!LBLK_LAB::lab_fits(use, lab_input_target)) return false;
    const int* as = sig_list.data() + ra.first;
    const int* ae = sig_list.data() + ra.last;
    use.inputs = lab_distinct[lab] + static_cast<int>(ae - as);
    if (LBLK_LAB::lab_fits(use, lab_input_target)) return true;
    // Exactly: new signals of `added` come (a clear filter bit needs no
    // lookup), signals only `removed` reads go.
    use.inputs = lab_distinct[lab];
    for (const int* p = as; p != ae; ++p)
        if (!lab_may_read(lab, *p) || lab_readers(lab, *p) == 0) ++use.inputs;
    if (LBLK_LAB::lab_fits(use, lab_input_target)) return true;
    if (removed < 0) return false;
    const int* rs = sig_list.data() + rr.first;
    const int* re = sig_list.data() + rr.last;
    // An atom reads a few signals: a scan without early exit mispredicts
    // less than a binary search over so few. A bit per signal (its id mod
    // 64) proves most signals absent without either.
    uint64_t added_bits = 0;
    for (const int* q = as; q != ae; ++q) added_bits |= 1ull << (static_cast<uint32_t>(*q) & 63u);
    auto added_reads = [as, ae, added_bits](int s) {
        if (!((added_bits >> (static_cast<uint32_t>(s) & 63u)) & 1u)) return false;
        if (ae - as > 16) return std::binary_search(as, ae, s);
        bool found = false;
        for (const int* q = as; q != ae; ++q) found |= *q == s;
        return found;
    };
    // Even with every signal of `removed` gone the LAB does not fit.
    int most_gone = 0;
    for (const int* p = rs; p != re; ++p) most_gone += !added_reads(*p);
    const int with_added = use.inputs;
    use.inputs = with_added - most_gone;
    if (!LBLK_LAB::lab_fits(use, lab_input_target)) return false;
    use.inputs = with_added;
    for (const int* p = rs; p != re; ++p)
        if (lab_readers(lab, *p) == 1 && !added_reads(*p)) --use.inputs;
    return LBLK_LAB::lab_fits(use, lab_input_target);
}

bool PLACE_MODEL::follower_sites(int lead, int block_site, int ignore_unit, std::vector<int>& out,
                                 const std::vector<int>* taken) const
{
    out.clear();
    // A RAM sits on a site of its block, beside the block's register sites.
    const size_t bs = static_cast<size_t>(block_site);
    const int block = child_start[bs] == child_start[bs + 1] && site_parent[bs] >= 0 ? site_parent[bs] : block_site;
    const int* first = child_list.data() + child_start[static_cast<size_t>(block)];
    const int* last = child_list.data() + child_start[static_cast<size_t>(block) + 1];
    for (int f : followers[lead]) {
        int chosen = -1;
        // The class first: it rules out most of a block's sites without
        // reading who holds them.
        for (const int* p = first; p != last; ++p) {
            const int s = *p;
            if (!site_accepts(s, cls[f])) continue;
            const int occ = site_atom[s];
            if (occ >= 0 && leader[occ] != ignore_unit && leader[occ] != lead) continue;
            if (std::find(out.begin(), out.end(), s) != out.end()) continue;
            if (taken && std::find(taken->begin(), taken->end(), s) != taken->end()) continue;
            if (has_constraint[f] && !constraint[f].allows(*place, site_gid[s])) continue;
            chosen = s;
            break;
        }
        if (chosen < 0) return false;
        out.push_back(chosen);
    }
    return true;
}

void PLACE_MODEL::clear_assignment()
{
    for (int i = 0; i < static_cast<int>(atoms.size()); ++i) lift(i);
    locked = constraint_locked;
}

void PLACE_MODEL::restrict_region(double factor, double centre_x, double centre_y, double span)
{
    class_sites = all_class_sites;
    class_tile_sites = all_class_tile_sites;
    if (factor <= 0 || num_labs == 0) return;
    const LBLK_SITE_CLASS lab_classes[] = {LBLK_SITE_CLASS::LUT, LBLK_SITE_CLASS::LUTRAM, LBLK_SITE_CLASS::FF};
    std::vector<double> need(static_cast<size_t>(LBLK_SITE_CLASS::COUNT), 0.0);
    for (LBLK_SITE_CLASS c : cls) need[static_cast<int>(c)] += 1;
    need[static_cast<int>(LBLK_SITE_CLASS::LUT)] += need[static_cast<int>(LBLK_SITE_CLASS::LUTRAM)];
    // Each LAB's place and the sites it offers per class.
    std::vector<int> lab_x(num_labs, 0), lab_y(num_labs, 0);
    std::vector<std::vector<int>> lab_class_sites(static_cast<size_t>(num_labs) * 3);
    std::vector<char> keep(num_labs, 0);
    for (int k = 0; k < 3; ++k)
        for (int s : all_class_sites[static_cast<int>(lab_classes[k])]) {
            const int lab = site_lab[s];
            if (lab < 0) continue;
            lab_x[lab] = site_x[s];
            lab_y[lab] = site_y[s];
            lab_class_sites[static_cast<size_t>(lab) * 3 + k].push_back(s);
            if (site_atom[s] >= 0) keep[lab] = 1;
        }
    std::vector<double> have(3, 0.0);
    auto enough = [&] {
        for (int k = 0; k < 3; ++k)
            if (have[k] < factor * need[static_cast<int>(lab_classes[k])]) return false;
        return true;
    };
    const std::vector<char> held = keep;
    // Keeps the LABs nearest (cx, cy) (ties by LAB number, so the order
    // repeats) until the region has enough; returns its half width.
    auto select = [&](double cx, double cy) {
        keep = held;
        std::fill(have.begin(), have.end(), 0.0);
        std::vector<int> order(num_labs);
        for (int i = 0; i < num_labs; ++i) order[i] = i;
        auto dist = [&](int l) { return std::max(std::fabs(lab_x[l] - cx), std::fabs(lab_y[l] - cy)); };
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return dist(a) < dist(b); });
        for (int l = 0; l < num_labs; ++l)
            if (keep[l])
                for (int k = 0; k < 3; ++k) have[k] += static_cast<double>(lab_class_sites[static_cast<size_t>(l) * 3 + k].size());
        double half = 0;
        for (int l : order) {
            if (enough()) break;
            if (keep[l]) continue;
            keep[l] = 1;
            half = std::max(half, dist(l));
            for (int k = 0; k < 3; ++k) have[k] += static_cast<double>(lab_class_sites[static_cast<size_t>(l) * 3 + k].size());
        }
        return half;
    };
    const double cx = centre_x >= 0 ? centre_x : (nx - 1) / 2.0, cy = centre_y >= 0 ? centre_y : (ny - 1) / 2.0;
    double half = select(cx, cy);
    // A small design's region grows along a long row of pads (a large
    // design's keeps its own rule). A short row's few nets reach the region
    // along the edge's wires.
    int kept = 0;
    for (char k : keep) kept += k;
    while (region_along_pads && span > span_grows_from && 2 * half + 1 < span * span_share && kept < num_labs) {
        factor *= 1.25;
        half = select(cx, cy);
        kept = 0;
        for (char k : keep) kept += k;
    }
    // A large region pressed against the die's edge has only the wires of
    // one side to leave it by, and densely packed it cannot be routed: it
    // moves inwards until it clears the outermost LABs by a few tiles (or
    // sits in the middle of an axis too short for that). A small one stays
    // by the pads it gathers around; its few nets route past the edge.
    int lx0 = nx, lx1 = -1, ly0 = ny, ly1 = -1;
    for (int l = 0; l < num_labs; ++l) {
        lx0 = std::min(lx0, lab_x[l]);
        lx1 = std::max(lx1, lab_x[l]);
        ly0 = std::min(ly0, lab_y[l]);
        ly1 = std::max(ly1, lab_y[l]);
    }
    auto inwards = [&](double c, int lo, int hi) {
        const double reach = half + region_edge_clearance;
        if (hi - lo < 2 * reach) return (lo + hi) / 2.0;
        return std::clamp(c, lo + reach, hi - reach);
    };
    const bool large = half >= region_clearance_from;
    const double mx = large ? inwards(cx, lx0, lx1) : cx, my = large ? inwards(cy, ly0, ly1) : cy;
    if (mx != cx || my != cy) select(mx, my);
    for (LBLK_SITE_CLASS c : lab_classes) {
        auto& list = class_sites[static_cast<int>(c)];
        list.erase(std::remove_if(list.begin(), list.end(), [&](int s) { return site_lab[s] >= 0 && !keep[site_lab[s]]; }),
                   list.end());
        for (auto& tile : class_tile_sites[static_cast<int>(c)])
            tile.erase(std::remove_if(tile.begin(), tile.end(), [&](int s) { return site_lab[s] >= 0 && !keep[site_lab[s]]; }),
                       tile.end());
    }
}

long long PLACE_MODEL::net_cost(int net) const
{
    int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
    for (int a : net_atoms[net]) {
        const XY p = atom_xy[a];
        if (p.x < 0) continue;
        x0 = std::min<int>(x0, p.x);
        x1 = std::max<int>(x1, p.x);
        y0 = std::min<int>(y0, p.y);
        y1 = std::max<int>(y1, p.y);
    }
    return x1 < 0 ? 0 : static_cast<long long>(x1 - x0) + (y1 - y0);
}

long long PLACE_MODEL::total_cost() const
{
    long long sum = 0;
    for (int k = 0; k < static_cast<int>(net_atoms.size()); ++k) sum += net_cost(k);
    return sum;
}

} // namespace HOST
