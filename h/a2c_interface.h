#pragma once
// Atom-to-cluster metadata: symbols that an atom carries under key
// symbols, and symbols mapped to an atom's terms. The data lives with the
// atoms (so netlist copies and undo keep it); writes go through the
// netlist mutators.
#include <utility>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "host_api.h"
#include "ysym_sys.h"

class HOST_API A2C_INTERFACE {
public:
    // The interface when one was created, else null.
    static A2C_INTERFACE* get_instance();
    static A2C_INTERFACE* get_or_create_instance();
    static void destroy_instance();

    // The value under `key`, or the null symbol.
    YSYM get_atom_metadata(const CDB_ATOM_NODE* atom, YSYM key) const;
    void set_atom_metadata(CDB_ATOM_NODE* atom, YSYM key, YSYM value);
    // Answers whether the key was there.
    bool remove_atom_metadata(CDB_ATOM_NODE* atom, YSYM key);

    // Symbols mapped to terms (a port name of the cluster, say).
    YSYM get_atom_mapping(const CDB_ATOM_ITERM* term) const;
    YSYM get_atom_mapping(const CDB_ATOM_OTERM* term) const;
    void set_atom_mapping(CDB_ATOM_ITERM* term, YSYM value, bool replace_existing = true);
    void set_atom_mapping(CDB_ATOM_OTERM* term, YSYM value, bool replace_existing = true);

    // Writes every atom's metadata and mappings (FLATTEN order) to a file;
    // answers false when the file cannot be written.
    bool debug_dump(const CDB_ATOM_NETLIST& netlist, const std::string& path) const;

    // Clusters of atoms that must share one block, each atom with the
    // sub-location it takes there: the carry chains that
    // U2B2_CONFIG_CREATOR_MODULE::process_carry_chains hands over (one
    // cluster per LAB-sized segment of a chain, links in chain order).
    using CLUSTER = std::vector<std::pair<CDB_ATOM_NODE*, int>>;
    int get_num_clusters() const { return static_cast<int>(m_clusters.size()); }
    // Cluster i (0 to get_num_clusters() - 1); an empty list for any other i.
    const CLUSTER& get_cluster_of_atoms(int i) const;
    // Replaces every cluster (host side).
    void set_clusters(std::vector<CLUSTER> clusters);
    // Drops the atoms of a netlist that is going away from the clusters
    // (host side), so no cluster outlives its atoms.
    static void forget_netlist(const CDB_ATOM_NETLIST* netlist);
    // Drops one atom that is about to be freed on its own (a delete, or
    // the commit of the undo log that kept it) from the clusters.
    static void forget_atom(const CDB_ATOM_NODE* atom);

private:
    A2C_INTERFACE() = default;
    std::vector<CLUSTER> m_clusters;
};
