// Snapshot-database states and the database's model store. States hold
// models through shared pointers so that two states can share a model and
// neither can free it under the other.
#include "ydb_state_sys.h"
#include "gen/host_journal.h"
#include "yhd_design_sys.h"

namespace {

// A shared hold on a model: the existing one when some state holds it
// already, else a new one that takes the model over.
std::shared_ptr<YDB_MODEL> hold(YDB_MODEL* model)
{
    // A second shared_ptr built from the raw pointer would count apart from the first and free the
    // model twice, so an existing hold is looked up first. A new one needs a model allocated with
    // new.
    std::shared_ptr<YDB_MODEL> held = model->weak_from_this().lock();
    return held ? held : std::shared_ptr<YDB_MODEL>(model);
}

} // namespace

YDB_BASIC_STATE::~YDB_BASIC_STATE() = default;

YDB_MODEL* YDB_BASIC_STATE::find_model(const std::string& name) const
{
    for (YDB_MODEL* m : m_models)
        if (m->get_name() == name) return m;
    return nullptr;
}

// m_models and m_holds run in parallel: index i in both stands for the same model, so they change
// together. A model of the same name is replaced in place and freed unless someone else holds it;
// adding the same pointer again changes nothing.
void YDB_BASIC_STATE::add_model(YDB_MODEL* model)
{
    if (!model) INTERNAL_FAIL("model", "HOST");
    HOST::journal("YDB_STATE::add_model", model->get_name());
    std::shared_ptr<YDB_MODEL> held = hold(model);
    for (std::size_t i = 0; i < m_models.size(); ++i) {
        if (m_models[i] == model) return;
        if (m_models[i]->get_name() == model->get_name()) {
            m_models[i] = model;
            m_holds[i] = std::move(held);
            return;
        }
    }
    m_models.push_back(model);
    m_holds.push_back(std::move(held));
}

bool YDB_BASIC_STATE::remove_model(const std::string& name)
{
    HOST::journal("YDB_STATE::remove_model", name);
    for (std::size_t i = 0; i < m_models.size(); ++i)
        if (m_models[i]->get_name() == name) {
            // Both lists lose the same index; the model itself goes only if no other hold remains.
            m_models.erase(m_models.begin() + static_cast<long>(i));
            m_holds.erase(m_holds.begin() + static_cast<long>(i));
            return true;
        }
    return false;
}

void YDB_BASIC_STATE::set_models(const MODEL_LIST& models)
{
    HOST::journal("YDB_STATE::set_models", models.size());
    std::vector<std::shared_ptr<YDB_MODEL>> holds;
    holds.reserve(models.size());
    // The new holds are taken before the old ones go, so a model in both lists survives the
    // change.
    for (YDB_MODEL* m : models) {
        if (!m) INTERNAL_FAIL("model", "HOST");
        holds.push_back(hold(m));
    }
    m_models = models;
    m_holds = std::move(holds);
}

void YDB_BASIC_STATE::clear()
{
    m_models.clear();
    m_holds.clear();
}

YDB_STATE::~YDB_STATE() = default;

// Copies the snapshot name and the flags; path and models stay as they are.
void YDB_STATE::init_from(const YDB_STATE& other)
{
    HOST::journal("YDB_STATE::init_from", other.get_snapshot_name());
    m_snapshot = other.m_snapshot;
    m_read_only = other.m_read_only;
    m_imported = other.m_imported;
    m_delete_models = other.m_delete_models;
}

// ---------------------------------------------------------------------------

YDB_DATABASE::~YDB_DATABASE() = default;

YDB_MODEL* YDB_DATABASE::find_live_model(const YDB_PATH& path) const
{
    if (!m_design) return nullptr;
    auto match = [&](const YDB_STATE& s) -> YDB_MODEL* {
        for (YDB_MODEL* m : s.get_models())
            if (m->get_path().components() == path.components()) return m;
        return nullptr;
    };
    // The design's own state is searched ahead of the partitions, and the first equal path wins.
    if (YDB_MODEL* m = match(m_design->get_state().get_ydb_state())) return m;
    for (const YHD_PARTITION& p : m_design->partitions())
        for (int k = 0; k < YHD_PARTITION::NUM_STATES; ++k)
            if (const YHD_STATE* s = p.get_state(static_cast<YHD_PARTITION::STATE_ENUM>(k)))
                if (YDB_MODEL* m = match(s->get_ydb_state())) return m;
    return nullptr;
}

YDB_MODEL* YDB_DATABASE::find_committed_model(const YDB_PATH& path) const
{
    for (const std::shared_ptr<YDB_MODEL>& m : m_store)
        if (m->get_path().components() == path.components()) return m.get();
    return nullptr;
}

bool YDB_DATABASE::has_model(const YDB_PATH& path) const
{
    HOST::journal("YDB_DATABASE::has_model", path.as_string());
    return find_live_model(path) || find_committed_model(path);
}

// A live model takes precedence over a committed one with the same path. The caller receives a
// separate clone, or null when nothing matches or the model cannot be cloned.
YDB_MODEL* YDB_DATABASE::load_model(const YDB_PATH& path, int, int) const
{
    HOST::journal("YDB_DATABASE::load_model", path.as_string());
    const YDB_MODEL* from = find_live_model(path);
    if (!from) from = find_committed_model(path);
    if (!from) return nullptr;
    YDB_MODEL* copy = from->clone_model();
    if (copy) copy->get_header().set_path(from->get_path());
    return copy;
}

// Keeps one model per path: an equal path replaces the stored entry, which releases the store's
// hold on the old one.
void YDB_DATABASE::store(std::shared_ptr<YDB_MODEL> model)
{
    if (!model) return;
    for (std::shared_ptr<YDB_MODEL>& m : m_store)
        if (m->get_path().components() == model->get_path().components()) {
            m = std::move(model);
            return;
        }
    m_store.push_back(std::move(model));
}
