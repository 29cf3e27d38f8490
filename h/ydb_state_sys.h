#pragma once
// States of the snapshot database. A state holds the models of one
// partition state (or of the design) at one snapshot: its netlist, its
// routing and whatever else a stage stores ("timing_netlist", port maps).
//
// Models are shared: set_models lets two states hold the same model
// objects. A model lives while some state still holds it, so clearing or
// deleting a state never frees a model that another state still uses; the
// delete-when-cleared flag only records which state was meant to own the
// shared models (the full state of a partition, not its reduced copy).
//
// YDB_DATABASE is the store of committed models by path; load_model hands
// out a separate deep copy of a model, live or committed.
#include <memory>
#include <string>
#include <vector>
#include "host_api.h"
#include "ydb_model_sys.h"
#include "ydb_path_sys.h"

class HOST_API YDB_BASIC_STATE {
public:
    using MODEL_LIST = std::vector<YDB_MODEL*>;

    YDB_BASIC_STATE() = default;
    virtual ~YDB_BASIC_STATE();
    YDB_BASIC_STATE(const YDB_BASIC_STATE&) = delete;
    YDB_BASIC_STATE& operator=(const YDB_BASIC_STATE&) = delete;

    virtual MODEL_LIST::const_iterator begin_model() const { return m_models.begin(); }
    virtual MODEL_LIST::const_iterator end_model() const { return m_models.end(); }
    virtual const MODEL_LIST& get_models() const { return m_models; }
    virtual void delete_models_when_cleared() { m_delete_models = true; }
    virtual void dont_delete_models_when_cleared() { m_delete_models = false; }
    bool deletes_models_when_cleared() const { return m_delete_models; }

    // The model whose name (seventh path component) is `name`, or null.
    YDB_MODEL* find_model(const std::string& name) const;
    // Takes the model in; a model that another state holds is shared. A
    // model of the same name is replaced (released by this state).
    void add_model(YDB_MODEL* model);
    // Releases the model of that name; false when there is none.
    bool remove_model(const std::string& name);
    // Holds exactly these models (shared with whoever holds them already).
    void set_models(const MODEL_LIST& models);
    // Releases every model.
    void clear();

    // Whether the state was read from a committed snapshot.
    bool get_imported() const { return m_imported; }
    void set_imported(bool imported) { m_imported = imported; }
    // The state's own path (its models' paths without the model name).
    const YDB_PATH& get_path() const { return m_path; }
    void set_path(const YDB_PATH& path) { m_path = path; }

protected:
    MODEL_LIST m_models;
    std::vector<std::shared_ptr<YDB_MODEL>> m_holds; // parallel to m_models
    bool m_delete_models = true;
    bool m_imported = false;
    YDB_PATH m_path;
};

class HOST_API YDB_STATE : public YDB_BASIC_STATE {
public:
    YDB_STATE() = default;
    ~YDB_STATE() override;

    // Takes the other state's snapshot name, path and flags (not its models).
    void init_from(const YDB_STATE& other);

    const std::string& get_snapshot_name() const { return m_snapshot; }
    void set_snapshot_name(const std::string& name) { m_snapshot = name; }

    // Read-only states hold netlists that may not change (set through
    // YHD_UTILS::set_read_only_status, which also freezes the netlists).
    bool is_read_only() const { return m_read_only; }
    void set_read_only_flag(bool read_only) { m_read_only = read_only; }

private:
    std::string m_snapshot;
    bool m_read_only = false;
};

class YHD_DESIGN;

// The snapshot database of a design.
class HOST_API YDB_DATABASE {
public:
    explicit YDB_DATABASE(YHD_DESIGN* design) : m_design(design) {}
    ~YDB_DATABASE();
    YDB_DATABASE(const YDB_DATABASE&) = delete;
    YDB_DATABASE& operator=(const YDB_DATABASE&) = delete;

    // A new, separate copy of the model at `path` (the caller owns it): a
    // model of a live state first, else a committed one; null when none is
    // found or the model's type cannot be copied. The two further arguments
    // are accepted for the call shape.
    YDB_MODEL* load_model(const YDB_PATH& path, int reserved1 = 0, int reserved2 = 0) const;
    // Whether a live or committed model has this path.
    bool has_model(const YDB_PATH& path) const;
    // The committed model at `path` (the store keeps it), or null.
    YDB_MODEL* find_committed_model(const YDB_PATH& path) const;
    // Keeps a model under its own path (replacing one of the same path).
    void store(std::shared_ptr<YDB_MODEL> model);
    void clear_store() { m_store.clear(); }
    std::size_t store_size() const { return m_store.size(); }

private:
    YDB_MODEL* find_live_model(const YDB_PATH& path) const;
    YHD_DESIGN* m_design;
    std::vector<std::shared_ptr<YDB_MODEL>> m_store;
};
