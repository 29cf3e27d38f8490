// The stand-in host's message system: registration, the index, posting
// with sub-messages and location lists, reports, the debug channel and the
// capture tests read.
//
// All state sits in one STATE behind one mutex. Internal errors are raised
// only after the mutex is released, so a handler that throws (tests) or
// exits (the program) never leaves it held.
#include "msg/msg_access.h"
#include "msg/msg_format.h"
#include "msg/msg_host.h"
#include "gen/host_journal.h"
#include "cfg.h"
#include "msg_internal_error.h"
#include "msg_sys.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

// The counts are indexed by MSG_POST_TYPE, so a type must pass valid_type before it is used here.
// Counts and lines are guarded by the mutex in STATE, for every report and not just the default
// one; the name is set once in the constructor and read without the lock.
struct MSG_REPORT::DATA {
    std::string name;
    int counts[3] = {0, 0, 0};
    std::vector<std::string> lines;
};

namespace {

struct REGISTERED {
    MSG_POST_TYPE type;
    // How many registrations of the id are in force; the entry is erased when this falls to zero.
    int count;
};

struct STATE {
    std::mutex mutex;
    std::map<uint32_t, REGISTERED> registered;
    std::set<uint32_t> suppressed;
    std::vector<HOST::CAPTURED_MESSAGE> captured;
    std::vector<HOST::CAPTURED_DEBUG_LINE> debug_lines;
    // The three atomics are read without the mutex, so msg_initialized and the debug checks can
    // run without taking it.
    std::atomic<bool> initialized{false};
    std::atomic<bool> echo{true};
    std::atomic<void (*)()> flush_hook{nullptr};
};

STATE& state()
{
    // Built on first use, so a registrar that is a static object can register while its library
    // loads, whatever the order of static initialization.
    static STATE s;
    return s;
}

const char* type_word(MSG_POST_TYPE type)
{
    switch (type) {
    case MSG_POST_TYPE_ERROR: return "Error";
    case MSG_POST_TYPE_INFO: return "Info";
    case MSG_POST_TYPE_WARNING: return "Warning";
    }
    return "Message";
}

// Takes an int so that values outside the enum can be tested. The range 0 to 2 is also the index
// range of the counts arrays.
bool valid_type(int type) { return type >= 0 && type <= 2; }

MSG_REPORT* default_report()
{
    static MSG_REPORT s_default("default");
    return &s_default;
}

// A posted message and everything under it, rendered.
struct RENDERED {
    std::vector<std::string> lines; // indented, in print order
    int counts[3] = {0, 0, 0};
    // Has a meaning only when all_registered is false.
    uint32_t unregistered = 0; // the first id no registrar holds
    bool all_registered = true;
};

// Four spaces for each level, so depth 2 gives eight.
std::string indent(int depth) { return std::string(size_t(depth) * 4, ' '); }

// Gives each attached object one list in the record: a lone object becomes an untitled list of one
// item. Under a message at depth 0, a title is printed at 4 spaces and its items at 8; without a
// title the items move up to 4.
void render_locations(const MSG_ATTACHMENTS& a, int depth, HOST::CAPTURED_MESSAGE& c, RENDERED& out)
{
    for (const std::unique_ptr<MSG_GEN_LOC_OBJ>& obj : a.locations) {
        const MSG_GEN_LOC_HOST_PART* lp = MSG_HOST_ACCESS::part(obj.get());
        HOST::CAPTURED_LOCATION_LIST list;
        int item_depth = depth + 1;
        if (lp->list) {
            list.title = lp->title;
            if (!list.title.empty()) {
                out.lines.push_back(indent(depth + 1) + list.title);
                item_depth = depth + 2;
            }
            for (const std::unique_ptr<MSG_GEN_LOC_OBJ>& item : lp->items)
                list.items.push_back(MSG_HOST_ACCESS::part(item.get())->item);
        } else {
            list.items.push_back(lp->item);
        }
        // The lines are made before the list is moved into the record, which leaves it without its
        // items.
        for (const HOST::CAPTURED_LOCATION& item : list.items) out.lines.push_back(indent(item_depth) + item.text);
        c.locations.push_back(std::move(list));
    }
}

// Renders the message at the depth into its record and the output; false
// for a do-nothing message, which gives nothing, nor does anything under
// it. Reads the registry: the caller holds the mutex.
bool render(const MSG_POST* msg, int depth, const std::string& report, const STATE& s, HOST::CAPTURED_MESSAGE& c,
            RENDERED& out)
{
    const MSG_HOST_PART* part = MSG_HOST_ACCESS::part(msg);
    // Only messages built with the default MSG_BASE constructor have no host part. Returning here,
    // before the attachments are looked at, is what silences everything under them.
    if (part == nullptr) return false;
    c.id = msg->get_id();
    c.type = part->type;
    c.severity_level = msg->get_severity_level();
    // The record keeps the whole text as well, because the printed line uses only the text that
    // split_key hands back. With id 12, type warning and the text "low slack", the line is
    // "Warning (12): low slack".
    c.full_text = part->text;
    HOST::MSG_DETAIL::split_key(part->text, &c.text, &c.key);
    c.line = std::string(type_word(c.type)) + " (" + std::to_string(c.id) + "): " + c.text;
    c.report = report;
    c.depth = depth;
    // Keeps the first missing id in print order, parents before their sub-messages. Rendering goes
    // on, but post_message then discards the result.
    if (out.all_registered && s.registered.count(c.id) == 0) {
        out.all_registered = false;
        out.unregistered = c.id;
    }
    out.lines.push_back(indent(depth) + c.line);
    // Each sub-message counts under its own type: an error with two infos below it adds one error
    // and two infos to the report.
    ++out.counts[c.type];
    if (const MSG_ATTACHMENTS* a = MSG_HOST_ACCESS::attachments(msg)) {
        render_locations(*a, depth, c, out);
        for (const MSG_POST* sub : a->sub_messages) {
            HOST::CAPTURED_MESSAGE sc;
            // The record of a do-nothing sub-message is dropped, so the captured tree holds only
            // what was printed.
            if (render(sub, depth + 1, report, s, sc, out)) c.sub_messages.push_back(std::move(sc));
        }
    }
    return true;
}

// Posts an error, information or warning message with what it holds; 1
// when it went out.
int post_message(MSG_POST* msg, const char* class_name)
{
    const uint32_t id = msg->get_id();
    HOST::journal((std::string(class_name) + "::post").c_str(), id);
    // A sub-message belongs to its parent, which prints it and deletes it; posting it alone would
    // show it twice.
    if (msg->get_parent() != nullptr) INTERNAL_FAIL("a sub-message is posted with its parent, not by itself", "HOST");

    // The report of the top message receives the whole tree. A report set on a sub-message is not
    // consulted.
    MSG_REPORT* report = msg->get_report() ? msg->get_report() : default_report();
    MSG_HOST_ACCESS::REPORT_DATA* d = MSG_HOST_ACCESS::data(report);
    STATE& s = state();
    // Declared outside the locked block because the failure below still needs the missing id after
    // the mutex is released.
    RENDERED out;
    {
        std::lock_guard<std::mutex> g(s.mutex);
        HOST::CAPTURED_MESSAGE c;
        render(msg, 0, d->name, s, c, out);
        // All or nothing: one unregistered id anywhere in the tree keeps the whole message out of
        // the counts, the report, the output and the capture.
        if (out.all_registered) {
            for (int t = 0; t < 3; ++t) d->counts[t] += out.counts[t];
            d->lines.insert(d->lines.end(), out.lines.begin(), out.lines.end());
            if (s.echo.load()) {
                for (const std::string& line : out.lines) {
                    // Written by length, as data, so a percent sign in the text has no effect. The
                    // lock is held over the loop, which keeps the lines of two messages posted at
                    // once from mixing.
                    std::fwrite(line.data(), 1, line.size(), stdout);
                    std::fputc('\n', stdout);
                }
            }
            s.captured.push_back(std::move(c));
        }
    }
    if (!out.all_registered) {
        char text[256];
        // The wording tells whether the posted message itself or one below it lacks a
        // registration.
        if (out.unregistered == id)
            std::snprintf(text, sizeof text, "message id %u is not registered", id);
        else
            std::snprintf(text, sizeof text, "message id %u of a sub-message of message %u is not registered",
                          out.unregistered, id);
        INTERNAL_FAIL(text, "HOST");
    }
    return 1;
}

// Prints and records one debug line; the caller decided that it goes out.
void write_debug_line(const char* module, int level, std::string text)
{
    // Drops one trailing newline, since one is added on output: "a\n" prints as a single line,
    // while "a\n\n" still leaves an empty line after it.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    STATE& s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    if (s.echo.load()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
    }
    // The text is moved away here, so this has to follow the output above.
    s.debug_lines.push_back({module ? module : "", level, std::move(text)});
}

int host_debug_level() { return cfg_get_int_value("host_debug_level", 2); }

bool debug_enabled_for(const char* module, MSG_D_LEVEL level)
{
    // All three must hold: the message system is initialized, debug messages are switched on, and
    // the level is no higher than the configured one. With the setting at 2, level 2 goes out and
    // level 3 does not.
    return msg_initialized() && MSG_D::debug_messages_enabled(module) && int(level) <= host_debug_level();
}

} // namespace

// ---------------------------------------------------------------------------
// Reports

MSG_REPORT::MSG_REPORT(const char* name) : m_data(new DATA) { m_data->name = name ? name : ""; }
MSG_REPORT::~MSG_REPORT() { delete m_data; }
const char* MSG_REPORT::get_name() const { return m_data->name.c_str(); }

void MSG_REPORT::get_message_count(MSG_POST_TYPE type, int* count) const
{
    HOST::journal("MSG_REPORT::get_message_count", m_data->name, int(type));
    // Both checks come before the lock, so a handler that throws leaves the mutex free; the type
    // check also keeps the index inside counts.
    if (count == nullptr) INTERNAL_FAIL("count != nullptr", "HOST");
    if (!valid_type(type)) INTERNAL_FAIL("unknown message post type", "HOST");
    std::lock_guard<std::mutex> g(state().mutex);
    *count = m_data->counts[type];
}

MSG_REPORT* msg_get_default_report()
{
    HOST::journal("msg_get_default_report");
    return default_report();
}

// ---------------------------------------------------------------------------
// Messages

MSG_BASE::MSG_BASE(MSG_POST_TYPE type)
    : m_severity_level(MSG_DEFAULT_SEVERITY_LEVEL), m_id(0), m_report(nullptr), m_host_part(new MSG_HOST_PART)
{
    m_host_part->type = type;
}

// Leaves the host part null, which marks a do-nothing message: fill_args and render test for it.
MSG_BASE::MSG_BASE() : m_severity_level(MSG_DEFAULT_SEVERITY_LEVEL), m_id(0), m_report(nullptr), m_host_part(nullptr)
{
}

MSG_BASE::~MSG_BASE() { delete m_host_part; }

void MSG_BASE::fill_args(const char* format, va_list args)
{
    if (m_host_part == nullptr) return; // a do-nothing message keeps no text
    // Debug messages take printf formats, the others positional placeholders. The debug flag
    // therefore has to be set before this call; MSG_D sets it in its constructor.
    m_host_part->text = m_host_part->debug ? HOST::MSG_DETAIL::format_printf(format, args)
                                           : HOST::MSG_DETAIL::format_positional(format, args);
}

// A message owns its sub-messages and deletes them with itself, so a pointer to a sub-message is
// valid no longer than its parent.
MSG_POST::~MSG_POST()
{
    if (m_parent != nullptr) {
        // Deleted by itself: leave the parent, which would delete it again.
        std::vector<MSG_POST*>& siblings = m_parent->m_attachments->sub_messages;
        // The search finds this message because add_sub_message sets the parent only after adding
        // to the list.
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    }
    if (m_attachments != nullptr) {
        for (MSG_POST* sub : m_attachments->sub_messages) {
            // Clearing the parent first stops the sub-message's destructor from erasing itself
            // from the list this loop is walking.
            sub->m_parent = nullptr;
            delete sub;
        }
        delete m_attachments;
    }
}

void MSG_POST::add_sub_message(MSG_POST* sub)
{
    if (sub == nullptr) INTERNAL_FAIL("sub-message != nullptr", "HOST");
    // Debug messages are posted as a single line of text, so they can neither carry sub-messages
    // nor appear in a tree.
    if (MSG_HOST_ACCESS::is_debug(this) || MSG_HOST_ACCESS::is_debug(sub))
        INTERNAL_FAIL("a debug message neither holds nor is a sub-message", "HOST");
    // Walks from this message up to the root. If A already holds B, adding A to B is caught at the
    // second step; such a ring would make render recurse without end.
    for (const MSG_POST* p = this; p != nullptr; p = p->m_parent)
        if (p == sub) INTERNAL_FAIL("a message cannot be a sub-message of itself or of its sub-messages", "HOST");
    if (sub->m_parent != nullptr) INTERNAL_FAIL("the sub-message already has a parent", "HOST");
    MSG_HOST_ACCESS::make_attachments(this).sub_messages.push_back(sub);
    // Set last: if growing the list throws, the sub-message has no parent and still belongs to the
    // caller.
    sub->m_parent = this;
}

int MSG_POST::get_sub_message_count() const
{
    return m_attachments ? static_cast<int>(m_attachments->sub_messages.size()) : 0;
}

MSG_POST* MSG_POST::get_sub_message(int index) const
{
    // An index out of range gives null. The test also covers a message without attachments, whose
    // count is 0, so the pointer below is not null.
    if (index < 0 || index >= get_sub_message_count()) return nullptr;
    return m_attachments->sub_messages[size_t(index)];
}

MSG_E::MSG_E(MSG_REPORT* report) : MSG_POST(MSG_POST_TYPE_ERROR) { m_report = report; }
MSG_E::~MSG_E() = default;
void MSG_POST::set_type(MSG_POST_TYPE type)
{
    // The type picks the word printed and the counter raised when the message is posted. The
    // registry is asked only about the id, so a type set here need not match the registered one.
    if (!valid_type(type)) INTERNAL_FAIL("unknown message post type", "HOST");
    MSG_HOST_ACCESS::part(this)->type = type;
}

int MSG_E::post() { return post_message(this, "MSG_E"); }

MSG_I::MSG_I(MSG_REPORT* report) : MSG_POST(MSG_POST_TYPE_INFO) { m_report = report; }
MSG_I::~MSG_I() = default;
int MSG_I::post() { return post_message(this, "MSG_I"); }

MSG_W::MSG_W(MSG_REPORT* report) : MSG_POST(MSG_POST_TYPE_WARNING) { m_report = report; }
MSG_W::~MSG_W() = default;
int MSG_W::post() { return post_message(this, "MSG_W"); }

MSG_I_NULL::MSG_I_NULL() = default;
MSG_I_NULL::~MSG_I_NULL() = default;
// Returns 0, as nothing went out; no report, capture or registry is touched.
int MSG_I_NULL::post()
{
    HOST::journal("MSG_I_NULL::post");
    return 0;
}

MSG_W_NULL::MSG_W_NULL() = default;
MSG_W_NULL::~MSG_W_NULL() = default;
int MSG_W_NULL::post()
{
    HOST::journal("MSG_W_NULL::post");
    return 0;
}

// The info type is passed so that the message gets a host part to hold its text, module and level.
// MSG_D::post does not use the type: debug lines enter no report and need no registered id.
MSG_D::MSG_D(MSG_REPORT* report) : MSG_POST(MSG_POST_TYPE_INFO)
{
    m_report = report;
    MSG_HOST_ACCESS::part(this)->debug = true;
}

MSG_D::~MSG_D() = default;

void MSG_D::set_module_and_level(const char* module, MSG_D_LEVEL level)
{
    MSG_HOST_PART* part = MSG_HOST_ACCESS::part(this);
    part->module = module ? module : "";
    part->level = level;
}

bool MSG_D::set_enabled(const char* module, MSG_D_LEVEL level)
{
    // The module and level are stored even when the answer is false, because post reads them
    // again.
    set_module_and_level(module, level);
    return debug_enabled_for(module, level);
}

bool MSG_D::debug_messages_enabled(const char* /*module*/)
{
    // One switch for every module.
    return cfg_is_on("host_debug_messages", false);
}

int MSG_D::post()
{
    MSG_HOST_PART* part = MSG_HOST_ACCESS::part(this);
    HOST::journal("MSG_D::post", part->module);
    // Asked again at posting time, so a change of the settings since set_enabled takes effect.
    if (!debug_enabled_for(part->module.c_str(), part->level)) return 0;
    write_debug_line(part->module.c_str(), part->level, part->text);
    return 1;
}

// ---------------------------------------------------------------------------
// Index and registration

MSG_INDEX* MSG_INDEX::get_default_index()
{
    static MSG_INDEX s_index;
    return &s_index;
}

MSG_INDEX::~MSG_INDEX() = default;

// Only answers whether the id is in the set; posting does not consult it, so a caller that wants
// an id silenced has to ask here.
bool MSG_INDEX::is_suppressed(uint32_t id) const
{
    STATE& s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    return s.suppressed.count(id) != 0;
}

// Keeps the two pointers without copying the tables. The id table must outlive the registrar,
// because the destructor reads it again to give the ids back.
MSG_ID_REGISTRAR::MSG_ID_REGISTRAR(const uint32_t* ids, const MSG_POST_TYPE* types, int count)
    : m_ids(ids), m_types(types), m_count(count)
{
    HOST::journal("MSG_ID_REGISTRAR", count);
    if (count < 0 || (count > 0 && (ids == nullptr || types == nullptr))) INTERNAL_FAIL("bad message id table", "HOST");
    // Serves as text and as flag: empty means no conflict. It lives outside the locked block so
    // that the failure is raised after the mutex is released.
    char conflict[256] = "";
    {
        STATE& s = state();
        std::lock_guard<std::mutex> g(s.mutex);
        // Counts the entries already applied. If the third of five entries conflicts, the loop
        // stops with done at 2, and exactly entries 0 and 1 are taken back.
        int done = 0;
        for (; done < count; ++done) {
            const uint32_t id = ids[done];
            if (!valid_type(types[done])) {
                std::snprintf(conflict, sizeof conflict, "message id %u has unknown type %d", id, int(types[done]));
                break;
            }
            auto it = s.registered.find(id);
            if (it == s.registered.end()) {
                s.registered.emplace(id, REGISTERED{types[done], 1});
            } else if (it->second.type == types[done]) {
                // The same id with the same type may be registered more than once, by several
                // registrars or within one table. Two registrations give a count of 2, and the id
                // stays known until both are gone.
                ++it->second.count;
            } else {
                std::snprintf(conflict, sizeof conflict, "message id %u registered as type %d and as type %d", id,
                              int(it->second.type), int(types[done]));
                break;
            }
        }
        if (conflict[0] != '\0') {
            // Leave the registry as it was.
            for (int k = 0; k < done; ++k) {
                // No test for a missing entry is needed: every id below done was added or counted
                // under this same lock.
                auto it = s.registered.find(ids[k]);
                if (--it->second.count == 0) s.registered.erase(it);
            }
            // Nothing of this table is registered any more, so the destructor must have nothing to
            // take back.
            m_count = 0;
        }
    }
    if (conflict[0] != '\0') INTERNAL_FAIL(conflict, "HOST");
}

MSG_ID_REGISTRAR::~MSG_ID_REGISTRAR()
{
    HOST::journal("~MSG_ID_REGISTRAR", m_count);
    STATE& s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    for (int k = 0; k < m_count; ++k) {
        auto it = s.registered.find(m_ids[k]);
        // Erases an id only with its last registration, so another registrar holding the same id
        // is not affected.
        if (it != s.registered.end() && --it->second.count == 0) s.registered.erase(it);
    }
}

// ---------------------------------------------------------------------------
// Debug channel

bool msg_initialized() { return state().initialized.load(); }

void msg_local_vdebug(const char* module, MSG_D_LEVEL level, const char* format, va_list args)
{
    // Checked before formatting, so a line that stays silent costs no formatting.
    if (!debug_enabled_for(module, level)) return;
    write_debug_line(module, level, HOST::MSG_DETAIL::format_printf(format, args));
}

void msg_local_vdebug_no_checking(const char* module, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = HOST::MSG_DETAIL::format_printf(format, args);
    va_end(args);
    // Goes out whatever the debug settings or the initialized flag say, recorded with level -1.
    // The echo switch still decides whether it is printed.
    write_debug_line(module, -1, std::move(text));
}

// ---------------------------------------------------------------------------
// Host controls

namespace HOST {

void msg_initialize() { state().initialized.store(true); }

// Clears the initialized flag, suppressed ids, captured messages, debug lines and the default
// report. Registered ids stay, because their registrars are still alive; so do the echo switch,
// the flush hook and the contents of other reports.
void msg_reset()
{
    STATE& s = state();
    MSG_REPORT* report = default_report();
    std::lock_guard<std::mutex> g(s.mutex);
    s.initialized.store(false);
    s.suppressed.clear();
    s.captured.clear();
    s.debug_lines.clear();
    MSG_HOST_ACCESS::REPORT_DATA* d = MSG_HOST_ACCESS::data(report);
    d->counts[0] = d->counts[1] = d->counts[2] = 0;
    d->lines.clear();
}

void msg_suppress_id(uint32_t id)
{
    STATE& s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    s.suppressed.insert(id);
}

void msg_unsuppress_id(uint32_t id)
{
    STATE& s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    s.suppressed.erase(id);
}

// Returns the previous setting, so a caller can restore it. With echo off, messages are still
// recorded and counted.
bool msg_set_echo(bool on) { return state().echo.exchange(on); }

// Posts a text that has no id: the registry is not asked, and the line lacks the number, as in
// "Error: text". It always goes to the default report.
void msg_post_text(MSG_POST_TYPE type, const std::string& text)
{
    if (!valid_type(type)) INTERNAL_FAIL("a posted text has the type error, information or warning", "HOST");
    STATE& s = state();
    MSG_HOST_ACCESS::REPORT_DATA* d = MSG_HOST_ACCESS::data(default_report());
    std::lock_guard<std::mutex> g(s.mutex);
    CAPTURED_MESSAGE c;
    c.type = type;
    c.severity_level = MSG_DEFAULT_SEVERITY_LEVEL;
    c.text = c.full_text = text;
    c.line = std::string(type_word(type)) + ": " + text;
    c.report = d->name;
    ++d->counts[type];
    d->lines.push_back(c.line);
    if (s.echo.load()) {
        std::fwrite(c.line.data(), 1, c.line.size(), stdout);
        std::fputc('\n', stdout);
    }
    s.captured.push_back(std::move(c));
}

void msg_flush()
{
    {
        std::lock_guard<std::mutex> g(state().mutex);
        std::fflush(stdout);
    }
    // Called after the mutex is released. The mutex is not recursive, so a hook that posts a
    // message would otherwise block on it.
    if (void (*hook)() = state().flush_hook.load()) hook();
}

void msg_set_flush_hook(void (*hook)()) { state().flush_hook.store(hook); }

bool msg_is_registered(uint32_t id, MSG_POST_TYPE* type)
{
    STATE& s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    auto it = s.registered.find(id);
    if (it == s.registered.end()) return false;
    // The type is optional; it is left untouched when the id is not registered.
    if (type) *type = it->second.type;
    return true;
}

std::vector<std::pair<uint32_t, MSG_POST_TYPE>> msg_registered_ids()
{
    STATE& s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    std::vector<std::pair<uint32_t, MSG_POST_TYPE>> out;
    // The map gives the ids in ascending order, each once, however often it was registered.
    for (const auto& e : s.registered) out.emplace_back(e.first, e.second.type);
    return out;
}

std::vector<CAPTURED_MESSAGE> msg_captured()
{
    STATE& s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    // Returns a copy made under the lock, so the caller can read it while other threads go on
    // posting.
    return s.captured;
}

std::vector<std::string> msg_report_lines(const MSG_REPORT* report)
{
    // A null report stands for the default one.
    const MSG_HOST_ACCESS::REPORT_DATA* d = MSG_HOST_ACCESS::data(report ? report : default_report());
    std::lock_guard<std::mutex> g(state().mutex);
    return d->lines;
}

std::vector<CAPTURED_DEBUG_LINE> msg_debug_lines()
{
    STATE& s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    return s.debug_lines;
}

} // namespace HOST
