// The current snapshot, commits and reading a commit back.
//
// A commit writes two files into <output folder>/snapshots/<snapshot>/:
// "design.json", the design in the host's design format as it is linked
// now (every partition's active netlist in its place), and "database.json",
// the partitions with their states and the design routing. Routing trees
// are written by atom id and port, so they come back onto the read netlist.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <nlohmann/json.hpp>
#include "yhd_design_sys.h"
#include "cdb/cdb_design_file.h"
#include "cdb/cdb_routing_json.h"
#include "cfg.h"
#include "gen/gen_write_aside.h"
#include "gen/host_journal.h"
#include "gen_sys.h"
#include "msg_sys.h"
#include "yhd/yhd_host.h"

namespace {

using json = nlohmann::json;
using HOST::ROUTING_READER;
using HOST::routing_to_json;

// yhd_load_snapshot refuses a database.json whose format or version differs from these two, so
// changing either one makes folders already written unreadable.
const char* const DATABASE_FORMAT = "orvane-snapshot";
const int DATABASE_VERSION = 1;

std::string& last_error()
{
    // Holds the text of the latest failed commit or snapshot change. A later success does not
    // clear it, so it means something only right after a call that returned false.
    static std::string e;
    return e;
}

// File names keep only safe characters; a snapshot name is one of the kinds.
std::string safe(const std::string& s)
{
    std::string out;
    // One character in gives one character out, so "a/b" becomes "a_b" and the result is always a
    // single folder name. The cast matters: std::isalnum is undefined for a negative char, which
    // bytes above 127 can be.
    for (char c : s) out += (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') ? c : '_';
    return out.empty() ? "_" : out;
}

// ---- database ------------------------------------------------------------

json model_to_json(const YDB_MODEL& m)
{
    // The path goes out as its components plus its tag because apply_database needs both to build
    // the YDB_PATH again.
    return json{{"name", m.get_name()}, {"type", m.get_type()}, {"path", m.get_path().components()}, {"tag", m.get_path().get_tag()}};
}

// Shared by commit_design, which writes the result to disk, and yhd_database_json, which hands it
// out as text, so both show the same layout. A key renamed here must be renamed in apply_database
// too.
json database_to_json(YHD_DESIGN& d)
{
    json parts = json::array();
    for (const YHD_PARTITION& p : d.partitions()) {
        json states = json::array();
        for (int k = 0; k < YHD_PARTITION::NUM_STATES; ++k) {
            // A partition need not have a state of each kind; a missing one is left out of the
            // array rather than written as null.
            const YHD_STATE* s = p.get_state(static_cast<YHD_PARTITION::STATE_ENUM>(k));
            if (!s) continue;
            json models = json::array();
            for (const YDB_MODEL* m : s->get_ydb_state().get_models()) models.push_back(model_to_json(*m));
            states.push_back(json{{"kind", YHD_PARTITION::state_name(static_cast<YHD_PARTITION::STATE_ENUM>(k))},
                                  {"snapshot", s->get_ydb_state().get_snapshot_name()},
                                  {"read_only", s->get_ydb_state().is_read_only()},
                                  {"imported", s->get_ydb_state().get_imported()},
                                  {"models", models}});
        }
        // The name is the key for reading back: apply_database looks the partition up by it. A
        // partition without a parent gets an empty parent name.
        parts.push_back(json{{"name", p.get_name()},
                             {"parent", p.get_parent() ? p.get_parent()->get_name() : std::string()},
                             {"active", p.get_active_state() ? YHD_PARTITION::state_name(*p.get_active_state()) : "none"},
                             {"clock_routing", p.has_clock_routing()},
                             {"states", states}});
    }
    json design_models = json::array();
    for (const YDB_MODEL* m : d.get_state().get_ydb_state().get_models()) design_models.push_back(model_to_json(*m));
    const CDB_RE_ROUTING* routing = d.get_state().get_chip_db_entry()->get_routing();
    json db{{"format", DATABASE_FORMAT},
            {"version", DATABASE_VERSION},
            {"design", d.get_name()},
            {"snapshot", d.get_snapshot_name()}};
    // Moved in: an initializer list would copy the routing tree.
    db["design_models"] = std::move(design_models);
    db["partitions"] = std::move(parts);
    db["routing"] = routing_to_json(*routing);
    return db;
}

// The IP instances that still name an instance of `netlist` (by an atom
// or output name at or below the path). The fit may remove every atom of
// one, and a design file naming an instance it lacks is refused on reading.
std::vector<std::pair<std::string, std::string>> live_ip_instances(const HOST::DESIGN_DATA& loaded,
                                                                   CDB_ATOM_NETLIST* netlist)
{
    std::vector<std::pair<std::string, std::string>> out;
    if (loaded.ip_instances.empty() || !netlist || !loaded.names) return out;
    // Instance names are compared by address, not by text, so this works only while the netlist's
    // atoms take their names from the same tree that loaded.names searches.
    std::unordered_set<const HDB_INSTANCE_NAME*> named;
    auto add = [&](const HDB_INSTANCE_NAME* n) {
        // Climbs towards the root and stops at the first name already in the set, since its
        // ancestors went in with it. After a|b|c has been added, a|b|d adds only its own last
        // level and stops at a|b. Big netlists therefore do not walk the shared upper levels again
        // for each atom.
        for (; n && named.insert(n).second; n = n->get_parent()) {
        }
    };
    for (CDB_ATOM_NODE* a : netlist->nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)) {
        add(a->get_instance_name());
        // An output can carry a name of its own, so an instance may still be named by an output
        // when no atom name lies below it.
        for (CDB_ATOM_OTERM* t : a->oterms()) add(t->get_instance_name());
    }
    // A path that find_path cannot resolve to a name in the set is dropped. Null never enters the
    // set, so a null result matches nothing.
    for (const auto& ip : loaded.ip_instances)
        if (named.count(loaded.names->find_path(ip.first))) out.push_back(ip);
    return out;
}

// The regions with the members that still name an atom of `netlist` or
// the hierarchy above one, for the same reason.
std::vector<HOST::DESIGN_REGION> live_regions(const std::vector<HOST::DESIGN_REGION>& regions, CDB_ATOM_NETLIST* netlist)
{
    // Without a netlist there is nothing to compare against and the regions go back unchanged,
    // whereas live_ip_instances returns an empty list in that case.
    if (regions.empty() || !netlist) return regions;
    std::unordered_set<std::string> paths;
    for (CDB_ATOM_NODE* a : netlist->nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES))
        for (std::string p = a->get_string_hpath(); !p.empty() && paths.insert(p).second;) {
            // Cuts the last level off the path: "a|b|c" puts "a|b|c", "a|b" and "a" into the set.
            // The loop ends at a path without a bar or at one already present, whose upper levels
            // are then present too.
            const std::size_t bar = p.rfind('|');
            if (bar == std::string::npos) break;
            p.resize(bar);
        }
    // Works on a copy, so the loaded design keeps its full member lists. A region that loses its
    // last member stays in the result with an empty list.
    std::vector<HOST::DESIGN_REGION> out = regions;
    for (HOST::DESIGN_REGION& r : out)
        r.members.erase(std::remove_if(r.members.begin(), r.members.end(),
                                       [&](const std::string& m) { return paths.count(m) == 0; }),
                        r.members.end());
    return out;
}

// The loaded design's clocks, constraints and assignments with the top
// partition's active netlist, for the design writer (which only reads it).
bool write_linked_design(YHD_DESIGN& d, const std::string& path, std::string& error, bool with_routing = false)
{
    HOST::DESIGN_DATA* loaded = HOST::current_design();
    HOST::DESIGN_DATA view;
    view.name = d.get_name();
    YHD_PARTITION* top = d.get_top_partition();
    // The view only borrows this netlist, although its smart pointer would delete it. The
    // partition's state still uses the netlist after the write.
    view.netlist.reset(top ? top->get_state(YHD_PARTITION::s_unspecified)->get_atom_netlist() : nullptr);
    struct UNLINK {
        HOST::DESIGN_DATA& v;
        // Lets go of the borrowed netlist on each way out, exceptions included. The guard must be
        // declared after the view: locals are destroyed in reverse order, so the release runs
        // before the view's own destructor could delete the netlist.
        ~UNLINK() { (void)v.netlist.release(); }
    } unlink{view};
    // With no loaded design the file still gets the design name and the netlist, but no clocks,
    // delays, assignments or regions.
    if (loaded) {
        view.clocks = loaded->clocks;
        view.io_delays = loaded->io_delays;
        view.assignments = loaded->assignments;
        view.source_format = loaded->source_format;
        view.regions = live_regions(loaded->regions, view.netlist.get());
        view.clock_routing_partitions = loaded->clock_routing_partitions;
        view.ip_instances = live_ip_instances(*loaded, view.netlist.get());
    }
    // Only yhd_save_fitted_design asks for the routing inside the design file. A commit leaves it
    // out because database.json carries it.
    if (with_routing) return HOST::write_design_file(path, view, *d.get_state().get_chip_db_entry()->get_routing(), error);
    return HOST::write_design_file(path, view, error);
}

// Gives a design the snapshot's partition states and routing; throws
// std::runtime_error naming the first problem.
void apply_database(YHD_DESIGN& d, const json& db)
{
    // Changes the design step by step and does not roll back when it throws, which is why
    // yhd_load_snapshot runs it on a scratch design first. The design-wide name is set before the
    // loop, so that a state with a different snapshot of its own gets that name last.
    d.set_snapshot_name(db.at("snapshot").get<std::string>());
    for (const json& jp : db.at("partitions")) {
        // Partitions are not created here; they must already exist in the design built from
        // design.json. One that the JSON does not mention keeps what it has.
        YHD_PARTITION* p = d.get_partition(jp.at("name").get<std::string>());
        if (!p) throw std::runtime_error("partition \"" + jp.at("name").get<std::string>() + "\" is not in the design");
        // A missing "clock_routing" key counts as false, while keys read with at() throw when they
        // are absent.
        p->set_clock_routing(jp.value("clock_routing", false));
        for (const json& js : jp.at("states")) {
            if (js.at("kind") != "default") continue; // reduced copies live only during a fit
            YDB_STATE& s = p->get_state(YHD_PARTITION::STATE_ENUM::DEFAULT)->get_ydb_state();
            std::string state_snap = js.at("snapshot").get<std::string>();
            // Starts as false so that an empty snapshot name, which skips the lookup, ends in the
            // same error as an unknown one.
            bool ok = false;
            if (!state_snap.empty()) YHD_SNAPSHOT_ENUM().set_from_str(state_snap, &ok);
            if (!ok)
                throw std::runtime_error("partition \"" + p->get_name() + "\" has an unknown snapshot \"" + state_snap + "\"");
            s.set_snapshot_name(state_snap);
            s.set_imported(js.at("imported").get<bool>());
            YHD_UTILS::set_read_only_status(s, js.at("read_only").get<bool>());
            // Models keep the paths they had (a preserved state's stay at its own snapshot).
            for (const json& jm : js.at("models"))
                if (YDB_MODEL* m = s.find_model(jm.at("name").get<std::string>()))
                    m->set_path(YDB_PATH(jm.at("path").get<std::vector<std::string>>(), jm.at("tag").get<uint64_t>()));
        }
    }
    CDB_RE_ROUTING& r = *d.get_state().get_chip_db_entry()->get_routing();
    // Emptied first so that no tree from before the load remains beside those of the snapshot.
    r.clear();
    // Trees are tied to atoms by id, so the netlist must be the one read from the design.json
    // written in the same commit.
    ROUTING_READER reader{r, HOST::routing_atoms_by_id(*d.get_state().get_chip_db_entry()->get_atom_netlist()), {}};
    reader.read(db.at("routing"));
}

} // namespace

// ---------------------------------------------------------------------------

void YHD_ROUTING_SPLITTER::get_routing_for_partition(const CDB_RE_ROUTING& design, CDB_ATOM_NETLIST* netlist,
                                                     CDB_RE_ROUTING& out)
{
    HOST::journal("YHD_ROUTING_SPLITTER::get_routing_for_partition", design.get_num_nodes());
    if (!netlist) INTERNAL_FAIL("netlist", "HOST");
    // The output is cleared below, which would wipe the design's routing if both were the same
    // object.
    if (&design == &out) INTERNAL_FAIL("&design != &out", "HOST");
    // Only the partition's own level is taken, so routing of atoms in nested netlists is not part
    // of this share.
    std::unordered_map<uint32_t, CDB_ATOM_NODE*> mine;
    for (CDB_ATOM_NODE* a : netlist->nodes(CDB_TRAVERSE::LOCAL)) mine[a->get_id()] = a;
    auto keep = [&](const CDB_ATOM_NODE* a) {
        auto it = mine.find(a->get_id());
        // The id alone is not enough: an atom 7 of another netlist would find this netlist's atom
        // 7. Comparing the pointers as well rejects it.
        return it != mine.end() && it->second == a;
    };
    // The share is copied by way of JSON: written with the filter, then read into the output
    // against this netlist's atoms. That reuses the commit's own format instead of a second way to
    // copy trees.
    json share = routing_to_json(design, keep);
    out.clear();
    out.attach_atom_netlist(netlist);
    ROUTING_READER reader{out, mine, {}};
    try {
        reader.read(share);
    } catch (const std::exception& e) {
        // The JSON was produced a few lines above and not by a user, so a failure to read it is
        // treated as an internal error.
        INTERNAL_FAIL(e.what(), "HOST");
    }
}

void YHD_ROUTING_SPLITTER::split_hslp_tiles(CDB_ROUTING_MODEL* model, YHD_PARTITION* partition,
                                            CDB_ATOM_NETLIST* netlist, CDB_CHIP_DB_ENTRY* entry,
                                            const std::string& snapshot)
{
    // The stand-in's routing models carry no tile settings: nothing to split.
    HOST::journal("YHD_ROUTING_SPLITTER::split_hslp_tiles", partition ? partition->get_name() : std::string("null"),
                  snapshot);
    (void)model;
    (void)netlist;
    (void)entry;
}

std::string YHD_DEBUG::dump_design_partition_stat(const YHD_DESIGN& design)
{
    HOST::journal("YHD_DEBUG::dump_design_partition_stat", design.get_name());
    std::ostringstream out;
    out << "Design " << design.get_name() << " at " << design.get_snapshot_name() << ": "
        << design.get_num_partitions() << " partitions\n";
    for (const YHD_PARTITION& p : design.partitions()) {
        out << "  " << p.get_name() << ": active "
            << (p.get_active_state() ? YHD_PARTITION::state_name(*p.get_active_state()) : "none") << ", states "
            << p.get_num_states();
        // s_unspecified asks for the active state, so it is used only once an active state is
        // known to exist. Other partitions get a line with just the name, "none" and the number of
        // states.
        if (p.get_active_state()) {
            const YHD_STATE* s = p.get_state(YHD_PARTITION::s_unspecified);
            const CDB_ATOM_NETLIST* n = s->get_atom_netlist();
            out << ", atoms " << (n ? n->size(CDB_TRAVERSE::LOCAL) : 0) << ", snapshot "
                << s->get_ydb_state().get_snapshot_name() << (s->get_ydb_state().is_read_only() ? ", read-only" : "");
        }
        out << "\n";
    }
    std::string text = out.str();
    // The text is returned in any case; only the message depends on the debug setting, which is
    // asked after the message system is known to be up. Passing the text through "%s" keeps a
    // percent sign in a name from being read as a format.
    if (msg_initialized() && MSG_D::debug_messages_enabled("HOST")) msg_local_vdebug_no_checking("HOST", "%s", text.c_str());
    return text;
}

// ---------------------------------------------------------------------------

YHD_DATABASE_UTILS::YHD_DATABASE_UTILS(YHD_DESIGN* design) : m_design(design ? design : HOST::yhd_design()) {}

int YHD_DATABASE_UTILS::get_current_snapshot() const
{
    HOST::journal("YHD_DATABASE_UTILS::get_current_snapshot");
    if (!m_design) INTERNAL_FAIL("design", "HOST");
    // The design stores its snapshot as text; the number is derived from that text on each call.
    return YHD_SNAPSHOT_ENUM(m_design->get_snapshot_name()).as_int();
}

bool YHD_DATABASE_UTILS::set_current_snapshot(YHD_SNAPSHOT_ENUM snapshot, bool load_from_disk, bool move_models)
{
    HOST::journal("YHD_DATABASE_UTILS::set_current_snapshot", snapshot.to_str(), load_from_disk, move_models);
    if (!m_design) INTERNAL_FAIL("design", "HOST");
    // A failed load returns here, before the snapshot name or a model path has been changed, and
    // leaves the reason for yhd_last_error.
    if (load_from_disk) {
        std::string error;
        if (!HOST::yhd_load_snapshot(snapshot.to_str(), error)) {
            last_error() = error;
            return false;
        }
        // The load resets the database and builds a new design, so the pointer held until now must
        // be fetched again before it is used below.
        m_design = HOST::yhd_design();
    }
    m_design->set_snapshot_name(snapshot.to_str());
    // The states' own paths name the current snapshot (set_snapshot_name);
    // their models' paths follow when asked.
    bool models_too = move_models && !cfg_is_on("yhd_skip_cached_model_copy", false);
    auto follow = [&](YDB_STATE& s) {
        if (!models_too) return;
        for (YDB_MODEL* m : s.get_models()) {
            YDB_PATH p = m->get_path();
            // A path too short to have a snapshot component is left alone, since there is no such
            // place in it to overwrite.
            if (p.size() <= YDB_PATH::SNAPSHOT) continue;
            p.set(YDB_PATH::SNAPSHOT, snapshot.to_str());
            m->set_path(p);
        }
    };
    // The design's own state follows without a further test. Among the partition states below, one
    // that is both imported and read-only is passed over and its models keep their paths; having
    // just one of the two marks does not exempt a state.
    follow(m_design->get_state().get_ydb_state());
    for (YHD_PARTITION& p : m_design->partitions())
        for (int k = 0; k < YHD_PARTITION::NUM_STATES; ++k)
            if (YHD_STATE* s = p.get_state(static_cast<YHD_PARTITION::STATE_ENUM>(k)))
                if (!(s->get_ydb_state().get_imported() && s->get_ydb_state().is_read_only())) follow(s->get_ydb_state());
    return true;
}

bool YHD_DATABASE_UTILS::commit_design(bool with_models)
{
    if (!m_design) INTERNAL_FAIL("design", "HOST");
    const std::string snapshot = m_design->get_snapshot_name();
    HOST::journal("YHD_DATABASE_UTILS::commit_design", snapshot, with_models);
    std::string folder = HOST::yhd_snapshot_folder(snapshot);
    std::error_code ec;
    // An existing folder is not an error, so committing the same snapshot again writes over its
    // files.
    std::filesystem::create_directories(folder, ec);
    std::string error;
    bool ok = !ec;
    if (!ok) error = folder + ": cannot be created";
    // The value returned by verdict decides from here on. If it is false while no error text has
    // been set, the general "commit failed" text below is used.
    ok = HOST::verdict("YHD_DATABASE_UTILS::commit_design", ok);
    // The two files belong together: database.json refers to partitions by name and to atoms by id
    // in design.json. If the first write fails, the second is not tried.
    if (ok) ok = write_linked_design(*m_design, folder + "/design.json", error);
    if (ok) ok = HOST::write_file_aside(folder + "/database.json", database_to_json(*m_design).dump(1) + "\n", error);
    if (!ok) {
        last_error() = error.empty() ? folder + ": commit failed" : error;
        return false;
    }
    // Reached only once both files are written, so a failed commit stores no model copies. The
    // shared pointer takes ownership of each clone, and a model that yields no clone is skipped.
    if (with_models)
        for (YDB_MODEL* m : m_design->get_state().get_ydb_state().get_models())
            if (YDB_MODEL* copy = m->clone_model()) m_design->get_database()->store(std::shared_ptr<YDB_MODEL>(copy));
    return true;
}

bool YHD_DATABASE_UTILS::update_partition(YHD_PARTITION* partition, int operation)
{
    HOST::journal("YHD_DATABASE_UTILS::update_partition", partition ? partition->get_name() : std::string("null"),
                  operation);
    // A partition of another design is turned down like a null one, without reaching the verdict.
    if (!m_design || !partition || partition->get_design() != m_design) return false;
    return HOST::verdict("YHD_DATABASE_UTILS::update_partition", static_cast<bool>(partition->get_active_state()));
}

// ---------------------------------------------------------------------------

namespace HOST {

std::string yhd_snapshot_folder(const std::string& snapshot)
{
    // Commit and load both get their folder here, so a name with replaced characters leads both to
    // the same place.
    return gen_get_project_output_directory() + "/snapshots/" + safe(snapshot);
}

std::string yhd_last_error() { return last_error(); }

std::string yhd_database_json()
{
    YHD_DESIGN* d = yhd_design();
    // Gives an empty string when there is no design, so two such results compare equal.
    return d ? database_to_json(*d).dump(1) : std::string();
}

bool yhd_load_snapshot(const std::string& snapshot, std::string& error)
{
    // Works in two stages: everything is read and checked without touching the loaded design, then
    // the database is reset and the same steps are done for real. The reason for a failure goes
    // only into the caller's string; set_current_snapshot is what copies it for yhd_last_error.
    journal("yhd_load_snapshot", snapshot);
    std::string folder = yhd_snapshot_folder(snapshot);
    json db;
    {
        std::ifstream in(folder + "/database.json", std::ios::binary);
        if (!in) {
            error = folder + "/database.json: cannot be read";
            return false;
        }
        std::ostringstream text;
        text << in.rdbuf();
        try {
            db = json::parse(text.str());
        } catch (const json::exception& e) {
            error = folder + "/database.json: not valid JSON: " + e.what();
            return false;
        }
    }
    // The object test has to come first, because value() throws on JSON that is not an object,
    // such as a plain array.
    if (!db.is_object() || db.value("format", "") != DATABASE_FORMAT || db.value("version", 0) != DATABASE_VERSION) {
        error = folder + "/database.json: not a snapshot of this format";
        return false;
    }
    bool known = false;
    // Checked here because apply_database sets the design-wide snapshot name without looking at
    // it; it checks only the names of the states.
    std::string snap = db.value("snapshot", "");
    if (!snap.empty()) YHD_SNAPSHOT_ENUM().set_from_str(snap, &known);
    if (!known) {
        error = folder + "/database.json: unknown snapshot \"" + snap + "\"";
        return false;
    }
    // The whole snapshot is tried on a scratch copy first, so a bad one
    // leaves the loaded design and its database as they are.
    {
        DESIGN_DATA scratch;
        if (!read_design_file(folder + "/design.json", scratch, error)) return false;
        if (!scratch.netlist) {
            error = folder + ": the snapshot holds no netlist";
            return false;
        }
        // The trial design uses the scratch netlist without owning it. Declared after the scratch
        // data, it is destroyed first, while that netlist still exists.
        YHD_DESIGN trial(scratch.name, scratch.netlist.get());
        try {
            apply_database(trial, db);
        } catch (const std::exception& e) {
            error = folder + "/database.json: " + e.what();
            return false;
        }
    }
    // Must come before load_design: the reset gives partitions their full netlists back, which
    // needs the old loaded design to be still there.
    yhd_reset();
    if (!load_design(folder + "/design.json", error)) return false;
    // The database was just reset, so this builds a new design from the netlist loaded above,
    // ready for the snapshot's states.
    YHD_DESIGN* d = yhd_design();
    if (!d) INTERNAL_FAIL("the loaded snapshot has no design", "HOST");
    try {
        apply_database(*d, db);
    } catch (const std::exception& e) {
        // The trial passed on the same files: only a broken invariant gets here.
        INTERNAL_FAIL(e.what(), "HOST");
    }
    return true;
}

} // namespace HOST

namespace HOST {

bool yhd_save_fitted_design(const std::string& path, std::string& error)
{
    HOST::journal("yhd_save_fitted_design", path);
    YHD_DESIGN* d = YHD_ROOT::get()->get_design("");
    if (!d) {
        error = path + ": no design is loaded";
        return false;
    }
    // Passing true puts the routing in the same file, so the result can be loaded without a
    // database.json beside it. A failure is reported only through the caller's string.
    return write_linked_design(*d, path, error, true);
}

} // namespace HOST
