// Blacklisting of a stand-in die (DYGR_BLACKLISTING and its loader):
// placement GIDs the die does not enable, and the routing blacklist a
// caller sets as a bit set over route-graph nodes.
#include <atomic>
#include <vector>

#include "dygr/dygr_host.h"
#include "dygr/dygr_impl.h"
#include "gen/host_journal.h"
#include "msg_internal_error.h"

using namespace HOST;

namespace {
uint64_t next_stamp()
{
    static std::atomic<uint64_t> s_stamps{0};
    return ++s_stamps;
}
} // namespace

bool DYGR_BLACKLISTING::is_placement_gid_blacklisted(unsigned int gid) const { return !m_die_info->is_global_id_enabled(gid); }

void DYGR_BLACKLISTING::set_routing_blacklist(uint32_t bit_count, const std::vector<uint32_t>& gids)
{
    m_bit_count = bit_count;
    m_bits.assign((bit_count + 63) / 64, 0);
    for (uint32_t g : gids) {
        const uint32_t b = g & DEV_GID_INDEX_MASK;
        if (b < bit_count) m_bits[b >> 6] |= uint64_t(1) << (b & 63);
    }
    m_stamp = next_stamp();
}

void DYGR_BLACKLISTING::clear()
{
    m_bits.clear();
    m_bit_count = 0;
    m_stamp = next_stamp();
}

bool DYGR_BLACKLISTING_LOADER::setup_blacklisting(DYGR_DIE_INFO* die)
{
    HOST::journal("DYGR_BLACKLISTING_LOADER::setup_blacklisting");
    if (!die) INTERNAL_FAIL("die", "HOST");
    return HOST::verdict("DYGR_BLACKLISTING_LOADER::setup_blacklisting", true);
}
