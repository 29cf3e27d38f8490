#pragma once
// Routing models and incremental routing bookkeeping of the design
// database: the snapshot model that holds a partition's routing (with its
// three routing-element networks), and the record of output ports whose
// routing changes during an incremental edit.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <boost/optional.hpp>
#include "cdb_re_routing_sys.h"
#include "host_api.h"
#include "module_tag.h"
#include "msg_internal_error.h"
#include "ydb_model_sys.h"
#include "ygl_forest_detail_sys.h"
#include "ytl_dense_hash_sys.h"
#include "ytl_hash_lite_sys.h"

// The routing-element networks of a chip: the core routing fabric and the
// two stitched networks. Node values are routing GIDs with bit 31 clear.
// The order is the one a routing model keeps them in: blc, crf, fcd.
enum CDB_RE_NETWORK_TYPE : int { CDB_RE_BLC_NETWORK = 0, CDB_RE_CRF_NETWORK = 1, CDB_RE_FCD_NETWORK = 2, NUM_NETWORK_TYPES = 3 };

// The routing of one partition state (model name "routing"): its
// routing-element networks (each may be absent), the routing forest, the
// atom netlist the routing belongs to, and three further tables of the
// host that a copy carries by value (an optional integer vector, an
// optional bit vector and nested integer vectors).
class HOST_API CDB_ROUTING_MODEL : public YDB_MODEL {
public:
    using NETWORK = YGL::FOREST<int, int>;

    // The type text of every routing model.
    static const char* const s_model_type_string;

    // Keeps the three network pointers, blc, crf and fcd in that order (a
    // null pointer: that network is absent); the networks are neither
    // copied nor owned.
    explicit CDB_ROUTING_MODEL(const std::vector<NETWORK*>& networks) : m_networks(networks)
    {
        if (!(m_networks.size() == NUM_NETWORK_TYPES))
            MSG_INTERNAL_ERROR::report("m_networks.size() == NUM_NETWORK_TYPES", FITTER_MODULE_TAG,
                                       "cdb_re_network_sys", 314);
        get_header().set_type(s_model_type_string);
    }
    // Takes the three networks over (null: absent); they go with the model.
    explicit CDB_ROUTING_MODEL(std::vector<std::unique_ptr<NETWORK>> networks) : m_owned(std::move(networks))
    {
        if (!(m_owned.size() == NUM_NETWORK_TYPES))
            MSG_INTERNAL_ERROR::report("m_networks.size() == NUM_NETWORK_TYPES", FITTER_MODULE_TAG,
                                       "cdb_re_network_sys", 314);
        for (const std::unique_ptr<NETWORK>& n : m_owned) m_networks.push_back(n.get());
        get_header().set_type(s_model_type_string);
    }
    ~CDB_ROUTING_MODEL() override = default;

    const std::vector<NETWORK*>& get_networks() const { return m_networks; }
    // The network of a type, or null when the model has none.
    NETWORK* get_network(CDB_RE_NETWORK_TYPE type) const { return m_networks[type]; }
    bool owns_networks() const { return !m_owned.empty(); }

    // The routing the model holds (empty until the design database fills it).
    CDB_RE_ROUTING& get_routing() { return m_routing; }
    const CDB_RE_ROUTING& get_routing() const { return m_routing; }
    // The atom netlist the routing belongs to (not owned; null: none yet).
    CDB_ATOM_NETLIST* get_atom_netlist() const { return m_netlist; }
    void set_atom_netlist(CDB_ATOM_NETLIST* netlist) { m_netlist = netlist; }

    boost::optional<std::vector<int32_t>>& get_int_vector() { return m_ints; }
    const boost::optional<std::vector<int32_t>>& get_int_vector() const { return m_ints; }
    boost::optional<std::vector<bool>>& get_bit_vector() { return m_bits; }
    const boost::optional<std::vector<bool>>& get_bit_vector() const { return m_bits; }
    std::vector<std::vector<std::vector<int32_t>>>& get_nested_int_vectors() { return m_nested; }
    const std::vector<std::vector<std::vector<int32_t>>>& get_nested_int_vectors() const { return m_nested; }

    // A separate deep copy: owned copies of the networks present, the
    // routing (naming the same terminals), the netlist pointer, the tables
    // and the header.
    YDB_MODEL* clone_model() const override;

private:
    std::vector<NETWORK*> m_networks;
    std::vector<std::unique_ptr<NETWORK>> m_owned;
    CDB_RE_ROUTING m_routing;
    CDB_ATOM_NETLIST* m_netlist = nullptr;
    boost::optional<std::vector<int32_t>> m_ints;
    boost::optional<std::vector<bool>> m_bits;
    std::vector<std::vector<std::vector<int32_t>>> m_nested;
};

// Output ports whose routing changes in an incremental edit, and the diff
// that the port-map rebuild reads afterwards.
class HOST_API CDB_RE_ROUTING_INCREMENTAL_DB {
public:
    explicit CDB_RE_ROUTING_INCREMENTAL_DB(const CDB_RE_ROUTING& routing) : m_routing(&routing) {}
    ~CDB_RE_ROUTING_INCREMENTAL_DB() = default;
    CDB_RE_ROUTING_INCREMENTAL_DB(const CDB_RE_ROUTING_INCREMENTAL_DB&) = delete;
    CDB_RE_ROUTING_INCREMENTAL_DB& operator=(const CDB_RE_ROUTING_INCREMENTAL_DB&) = delete;

    // Remembers an output port and a copy of its routing tree as it is now.
    void mark_oterm_with_changing_routing(const CDB_ATOM_OTERM* oterm);
    bool is_marked(const CDB_ATOM_OTERM* oterm) const { return m_marked.exists(oterm); }
    // Compares each marked port's routing now with its copy: the ports whose
    // tree changed (or appeared or went) become the changed list.
    void perform_diff();
    const std::vector<const CDB_ATOM_OTERM*>& get_changed_oterms() const { return m_changed; }
    const std::vector<const CDB_ATOM_OTERM*>& get_marked_oterms() const { return m_marked_order; }

private:
    const CDB_RE_ROUTING* m_routing;
    YTL::DENSE_HASH<const CDB_ATOM_OTERM*, int> m_marked; // port -> index in m_before
    std::vector<const CDB_ATOM_OTERM*> m_marked_order;
    std::vector<const CDB_ATOM_OTERM*> m_changed;
    std::vector<CDB_RE_ROUTING::FOREST> m_before;
};
