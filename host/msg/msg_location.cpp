// Location objects of messages: a node's name and device location, chip
// areas, text positions and the titled lists that hold them. Each object
// renders its printed text when it is built; posting only copies it.
#include "msg/msg_access.h"

#include "cdb_atom_netlist_sys.h"
#include "dev_device.h"
#include "dev_enums.h"
#include "dygr_die_info.h"
#include "msg_internal_error.h"
#include "msg_location.h"
#include "ytl_bbox_sys.h"

namespace {

// The name of a GID's location on the current device; "GID n" when the
// current device does not name it (no device, or a GID of another one).
std::string location_name(uint32_t gid)
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    std::string name;
    // Both the device and its die info may be null; the name then stays empty and the number is
    // shown, so GID 57 becomes "GID 57".
    if (device != nullptr && device->get_die_info() != nullptr) name = device->get_die_info()->get_gid_name(gid);
    return name.empty() ? "GID " + std::to_string(gid) : name;
}

std::string point(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

} // namespace

// The base owns the host part. The derived constructors only fill it in, through
// MSG_HOST_ACCESS::part.
MSG_GEN_LOC_OBJ::MSG_GEN_LOC_OBJ() : m_host_part(new MSG_GEN_LOC_HOST_PART) {}
MSG_GEN_LOC_OBJ::~MSG_GEN_LOC_OBJ() { delete m_host_part; }
bool MSG_GEN_LOC_OBJ::is_attached() const { return m_host_part->attached; }

MSG_GEN_LOC_NODE_LIST::MSG_GEN_LOC_NODE_LIST(const char* title)
{
    MSG_GEN_LOC_HOST_PART* p = MSG_HOST_ACCESS::part(this);
    p->list = true;
    p->title = title ? title : "";
}

MSG_GEN_LOC_NODE_LIST::~MSG_GEN_LOC_NODE_LIST() = default;

// Takes ownership of the object. The checks come before any change, so a refused object is neither
// marked nor stored.
void MSG_GEN_LOC_NODE_LIST::add_gen_loc_obj(MSG_GEN_LOC_OBJ* obj)
{
    if (obj == nullptr) INTERNAL_FAIL("location object != nullptr", "HOST");
    MSG_GEN_LOC_HOST_PART* op = MSG_HOST_ACCESS::part(obj);
    // Lists are one level deep because render_locations reads only the `item` of each entry; the
    // entries of a nested list would not be printed.
    if (obj == this || op->list) INTERNAL_FAIL("a location list holds no location list", "HOST");
    if (op->attached) INTERNAL_FAIL("the location object is attached already", "HOST");
    // The flag is shared with msg_add_gen_loc_obj_to_msg, so an object gets one owner, a list or a
    // message. With two, it would be deleted twice.
    op->attached = true;
    MSG_HOST_ACCESS::part(this)->items.emplace_back(obj);
}

const char* MSG_GEN_LOC_NODE_LIST::get_title() const { return MSG_HOST_ACCESS::part(this)->title.c_str(); }
int MSG_GEN_LOC_NODE_LIST::get_count() const { return static_cast<int>(MSG_HOST_ACCESS::part(this)->items.size()); }

MSG_GEN_LOC_NODE::MSG_GEN_LOC_NODE(const CDB_ATOM_NODE* atom)
{
    if (atom == nullptr) INTERNAL_FAIL("atom != nullptr", "HOST");
    HOST::CAPTURED_LOCATION& item = MSG_HOST_ACCESS::part(this)->item;
    item.kind = HOST::CAPTURED_LOCATION::NODE;
    item.name = atom->get_string_hpath();
    // Only the printed text gets the placeholder; item.name stays empty for an unnamed atom.
    const std::string shown = item.name.empty() ? "(unnamed)" : item.name;
    if (atom->is_placed()) {
        item.gid = atom->get_location_index();
        item.location = location_name(item.gid);
        item.text = "Node " + shown + " at " + item.location;
    } else {
        // An atom that is not placed has the illegal id as its gid and leaves item.location unset,
        // so readers can tell it from a placed one.
        item.gid = DEV_ILLEGAL_GLOBAL_ID;
        item.text = "Node " + shown + " (not placed)";
    }
}

MSG_GEN_LOC_NODE::~MSG_GEN_LOC_NODE() = default;

MSG_GEN_LOC_CHIP_AREA::MSG_GEN_LOC_CHIP_AREA(int min_x, int min_y, int max_x, int max_y)
{
    HOST::CAPTURED_LOCATION& item = MSG_HOST_ACCESS::part(this)->item;
    item.kind = HOST::CAPTURED_LOCATION::CHIP_AREA;
    // The order is min x, min y, max x, max y. The values 1, 2, 8, 9 print as "Chip area (1, 2) to
    // (8, 9)".
    item.area[0] = min_x;
    item.area[1] = min_y;
    item.area[2] = max_x;
    item.area[3] = max_y;
    item.text = "Chip area " + point(min_x, min_y) + " to " + point(max_x, max_y);
}

MSG_GEN_LOC_CHIP_AREA::MSG_GEN_LOC_CHIP_AREA(const YTL::BBOX<2, int, YTL::DEFAULT_COORDINATE_SPACE>& box)
    : MSG_GEN_LOC_CHIP_AREA(box.get_min_point().x(), box.get_min_point().y(), box.get_max_point().x(),
                            box.get_max_point().y())
{
}

MSG_GEN_LOC_CHIP_AREA::~MSG_GEN_LOC_CHIP_AREA() = default;

MSG_TEXT_LOCATION_SCHEMA::MSG_TEXT_LOCATION_SCHEMA(const char* file, int line, int column)
{
    HOST::CAPTURED_LOCATION& item = MSG_HOST_ACCESS::part(this)->item;
    item.kind = HOST::CAPTURED_LOCATION::TEXT_POSITION;
    // A null file is kept as an empty name, since a std::string must not be built from a null
    // pointer.
    item.name = file ? file : "";
    item.line = line;
    item.column = column;
    item.text = "File " + item.name + ", line " + std::to_string(line) + ", column " + std::to_string(column);
}

MSG_TEXT_LOCATION_SCHEMA::~MSG_TEXT_LOCATION_SCHEMA() = default;

void msg_add_gen_loc_obj_to_msg(MSG_POST* msg, MSG_GEN_LOC_OBJ* obj)
{
    if (msg == nullptr) INTERNAL_FAIL("msg != nullptr", "HOST");
    if (obj == nullptr) INTERNAL_FAIL("location object != nullptr", "HOST");
    // MSG_D::post writes only the text of its message, so locations held by a debug message would
    // never be printed.
    if (MSG_HOST_ACCESS::is_debug(msg)) INTERNAL_FAIL("a debug message holds no location objects", "HOST");
    MSG_GEN_LOC_HOST_PART* op = MSG_HOST_ACCESS::part(obj);
    if (op->attached) INTERNAL_FAIL("the location object is attached already", "HOST");
    op->attached = true;
    // From here the message owns the object and deletes it with its attachments; the caller must
    // not delete it.
    MSG_HOST_ACCESS::make_attachments(msg).locations.emplace_back(obj);
}
