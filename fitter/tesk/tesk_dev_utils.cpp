// TESK_UTILS: descriptions of routing elements and placement blocks for
// the inspection commands.
#include "h/tesk_dev_utils.h"

#include <string>

#include "cdb_atom_types.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "h/tesk_tcl_frame.h"
#include "mem_manager.h"

namespace {

const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

// "<name> enum <kind> (<implementation type>) <implementation name>".
std::string sub_block_text(const DYGR_BLK_SUBBLOCK_INFO& s)
{
    const DYGR_PHYS_IMPL* impl = s.get_phys_impl();
    return s.get_name() + " enum " + dstr_get_debug_string(s.get_element_enum()) + " (" +
           dstr_get_phys_impl_debug_string(s.get_phys_impl_enum()) + ")" + " " + (impl ? impl->get_name() : std::string("NULL"));
}

const char* yes_no(bool b) { return b ? "Y" : "N"; }

} // namespace

const char* TESK_UTILS::getDirString(DEV_DIRECTION_ENUM direction)
{
    switch (direction) {
    case DEV_DIRECTION_LEFT: return "LEFT";
    case DEV_DIRECTION_RIGHT: return "RIGHT";
    case DEV_DIRECTION_UP: return "UP";
    case DEV_DIRECTION_DOWN: return "DOWN";
    default: return "NODIR";
    }
}

void TESK_UTILS::getMuxLoc(const DYGR_ROUTE_ELEMENT* element, int& x, int& y)
{
    INTERNAL_CHECK(element != nullptr, "element != NULL", FITTER_MODULE_TAG);
    x = element->get_x();
    y = element->get_y();
    const DEV_DIRECTION_ENUM direction = element->get_direction();
    if (direction == DEV_DIRECTION_LEFT) x += element->get_length();
    else if (direction == DEV_DIRECTION_DOWN) y += element->get_length();
}

std::string TESK_UTILS::getGidDetails(const DYGR_ROUTE_INFO* info, uint32_t gid)
{
    std::string text = info->get_gid_name(gid);
    const DYGR_ROUTE_ELEMENT* element = info->get_dygr_route_element(gid);
    if (!element) return text;
    int mx = 0, my = 0;
    getMuxLoc(element, mx, my);
    const DEV_ELEMENT_ENUM kind = element->get_element_enum();
    text += " L" + std::to_string(element->get_length()) + " " + getDirString(element->get_direction()) + " (" +
            std::to_string(mx) + "," + std::to_string(my) + ") " + dstr_get_debug_string(kind) + " ";
    uint16_t block_type = 0;
    std::string first_name, port_name;
    if (info->get_block_port_info(kind, element->get_index(), block_type, first_name, port_name)) text += " " + port_name;
    if (info->is_tepi_capable(gid)) text += " TePi " + std::to_string(info->get_tepi_clock_mux_gid(gid));
    else text += " NoTePi";
    return text;
}

void TESK_UTILS::printNodeInfo(const DYGR_ROUTE_INFO* info, uint32_t gid)
{
    tesk_print_line("RtElem " + std::to_string(gid) + " " + getGidDetails(info, gid));
}

void TESK_UTILS::getIsTlpAndOut(const DYGR_ROUTE_INFO* info, uint32_t gid, bool& is_out, bool& is_tlp)
{
    is_out = is_tlp = false;
    const DYGR_ROUTE_ELEMENT* element = info->get_dygr_route_element(gid);
    if (!element) return;
    uint16_t block_type = 0;
    int port_type = 0;
    std::string port_name;
    is_tlp = info->get_top_level_port_info(element->get_element_enum(), element->get_index(), block_type, port_type, port_name);
    is_out = port_type == 2;
}

std::string TESK_UTILS::getTlpname(const DYGR_ROUTE_INFO* info, uint32_t gid)
{
    const DYGR_ROUTE_ELEMENT* element = info->get_dygr_route_element(gid);
    if (!element) return "NULL";
    uint16_t block_type = 0;
    int port_type = 0;
    std::string port_name;
    if (!info->get_top_level_port_info(element->get_element_enum(), element->get_index(), block_type, port_type, port_name))
        return "NULL";
    return port_name;
}

void TESK_UTILS::printBlockInfo(const DYGR_PLACE_INFO* place, const DYGR_PLACE_BLOCK* block)
{
    if (!block) {
        tesk_print_line("NULL BLK");
        return;
    }
    const DYGR_PHYS_IMPL* impl = place->get_phys_impl(block->get_gid());
    if (!impl) {
        tesk_print_line("NULL PhysImpl");
        return;
    }
    const DYGR_BLOCK_TYPE& type = impl->get_block_type();
    tesk_print_line("  " + block->get_name() + " level " + std::to_string(block->get_level()) + " blkTypName " +
                    type.get_name() + " Composite? " + yes_no(type.is_composite()) + " BlcHandled? " +
                    yes_no(type.is_handled()) + " #BlcReTyps " + std::to_string(type.get_re_types().size()) +
                    " #SubBlks " + std::to_string(impl->get_num_sub_blocks()) + " #PortInfos " +
                    std::to_string(impl->get_num_port_infos()));
    if (block->is_top_level()) {
        if (impl->get_type_value() == DEV_PHYS_IMPL_TEPI) tesk_print_line("TePi Blk ");
        int i = 0;
        for (const DYGR_BLK_SUBBLOCK_INFO* s : impl->sub_blocks())
            tesk_print_line("    Sub-Blk [" + std::to_string(i++) + "] " + sub_block_text(*s));
        return;
    }
    const DYGR_PLACE_BLOCK* parent = place->get_place_block(block->get_parent_gid());
    if (!parent) return;
    // The entry is the sub-block at the site's sub-location in the site's
    // own implementation; a site usually has none, which the error line says.
    tesk_print_line("    Blk is Sub-Blk of " + parent->get_name() + " #subBlks " + std::to_string(impl->get_num_sub_blocks()));
    const int k = block->get_subloc();
    if (k >= impl->get_num_sub_blocks()) {
        tesk_print_line("ERROR: too few sub-blocks");
        return;
    }
    tesk_print_line("    " + sub_block_text(*impl->get_sub_block(k)));
}

std::vector<uint32_t> TESK_UTILS::getNodesAtLoc(const DYGR_ROUTE_INFO* info, int x, int y, bool use_mux_loc)
{
    std::vector<uint32_t> out;
    for (uint32_t gid : info->gids()) {
        const DYGR_ROUTE_ELEMENT* element = info->get_dygr_route_element(gid);
        if (!element) continue;
        int ex = element->get_x(), ey = element->get_y();
        if (use_mux_loc) getMuxLoc(element, ex, ey);
        if (ex == x && ey == y) out.push_back(gid);
    }
    return out;
}
