#pragma once
// Routing models and incremental routing bookkeeping of the design
// database: the snapshot model that holds a partition's routing (with its
// three routing-element networks), and the record of output ports whose
// routing changes during an incremental edit.
#include <string>
#include <vector>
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
enum CDB_RE_NETWORK_TYPE : int { CDB_RE_CRF_NETWORK = 0, CDB_RE_BLC_NETWORK = 1, CDB_RE_FCD_NETWORK = 2, NUM_NETWORK_TYPES = 3 };

class HOST_API CDB_ROUTING_MODEL : public YDB_MODEL {
public:
    using NETWORK = YGL::FOREST<int, int>;

    // The type text of every routing model.
    static const char* const s_model_type_string;

    // The networks are neither copied nor owned.
    explicit CDB_ROUTING_MODEL(const std::vector<NETWORK*>& networks) : m_networks(networks)
    {
        if (!(m_networks.size() == NUM_NETWORK_TYPES))
            MSG_INTERNAL_ERROR::report("m_networks.size() == NUM_NETWORK_TYPES", FITTER_MODULE_TAG,
                                       "cdb_re_network_sys", 314);
        get_header().set_type(s_model_type_string);
    }
    ~CDB_ROUTING_MODEL() override = default;

    const std::vector<NETWORK*>& get_networks() const { return m_networks; }
    NETWORK* get_network(CDB_RE_NETWORK_TYPE type) const { return m_networks[type]; }
    // The routing the model holds (empty until the design database fills it).
    CDB_RE_ROUTING& get_routing() { return m_routing; }
    const CDB_RE_ROUTING& get_routing() const { return m_routing; }

private:
    std::vector<NETWORK*> m_networks;
    CDB_RE_ROUTING m_routing;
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
