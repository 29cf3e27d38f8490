#pragma once
// Location objects a message carries: the atoms, chip areas and file
// positions it is about. A location list (MSG_GEN_LOC_NODE_LIST) has a
// title and holds nodes, chip areas and file positions; any location object
// attaches to a message with msg_add_gen_loc_obj_to_msg, which passes its
// ownership to the message. Posting the message prints each attached object
// after the message's text, before its sub-messages (msg_sys.h), one level
// deeper than the text; a list prints its title (none when the title is
// empty) and then each item one level deeper again:
//
//   DSP locations in region "r"                 the list's title
//       Node top|mac_3 at DSP_X4_Y5_N0          MSG_GEN_LOC_NODE, placed
//       Node top|mac_4 (not placed)             MSG_GEN_LOC_NODE, not placed
//       Chip area (4, 1) to (4, 9)              MSG_GEN_LOC_CHIP_AREA
//       File ram.hex, line 0, column 0          MSG_TEXT_LOCATION_SCHEMA
//
// The record of a posted message (HOST::msg_captured) keeps the lists with
// each item's fields. A node's name and location are read when the object
// is built, so a later edit of the atom does not change the message.
#include "host_api.h"
#include "msg_sys.h"

class CDB_ATOM_NODE;
namespace YTL {
struct DEFAULT_COORDINATE_SPACE;
template <unsigned N, class T, class SPACE>
class BBOX;
} // namespace YTL

struct MSG_GEN_LOC_HOST_PART; // the host's part: what the object prints

// The base of every location object.
class HOST_API MSG_GEN_LOC_OBJ {
public:
    virtual ~MSG_GEN_LOC_OBJ();
    MSG_GEN_LOC_OBJ(const MSG_GEN_LOC_OBJ&) = delete;
    MSG_GEN_LOC_OBJ& operator=(const MSG_GEN_LOC_OBJ&) = delete;

    // Whether a message or a list owns the object.
    bool is_attached() const;

protected:
    MSG_GEN_LOC_OBJ();

private:
    friend struct MSG_HOST_ACCESS;
    MSG_GEN_LOC_HOST_PART* m_host_part;
};

// A titled list of location objects, printed in the order they were added.
class HOST_API MSG_GEN_LOC_NODE_LIST : public MSG_GEN_LOC_OBJ {
public:
    // The title is text as it is (no placeholders); null is the empty title.
    explicit MSG_GEN_LOC_NODE_LIST(const char* title);
    ~MSG_GEN_LOC_NODE_LIST() override;

    // Appends a node, chip area or file position; the list owns it from
    // now on. A null object, one already attached, and a list are internal
    // errors (lists do not nest).
    void add_gen_loc_obj(MSG_GEN_LOC_OBJ* obj);
    const char* get_title() const;
    int get_count() const;
};

// An atom: its hierarchical name and the name of its device location on
// the current device. A null atom is an internal error.
class HOST_API MSG_GEN_LOC_NODE : public MSG_GEN_LOC_OBJ {
public:
    explicit MSG_GEN_LOC_NODE(const CDB_ATOM_NODE* atom);
    ~MSG_GEN_LOC_NODE() override;
};

// A box of the device grid by its corners: lower-left (min_x, min_y) and
// upper-right (max_x, max_y), both inside the area. Printed as given.
class HOST_API MSG_GEN_LOC_CHIP_AREA : public MSG_GEN_LOC_OBJ {
public:
    MSG_GEN_LOC_CHIP_AREA(int min_x, int min_y, int max_x, int max_y);
    explicit MSG_GEN_LOC_CHIP_AREA(const YTL::BBOX<2, int, YTL::DEFAULT_COORDINATE_SPACE>& box);
    ~MSG_GEN_LOC_CHIP_AREA() override;
};

// A position in a text file: the file's name as the project names it, a
// line and a column (both counted as the caller counts them).
class HOST_API MSG_TEXT_LOCATION_SCHEMA : public MSG_GEN_LOC_OBJ {
public:
    MSG_TEXT_LOCATION_SCHEMA(const char* file, int line, int column);
    ~MSG_TEXT_LOCATION_SCHEMA() override;
};

// Attaches the object to the message, after the ones attached before; the
// message owns it from now on (also a do-nothing message, which prints
// nothing of it). A null message or object, an object already attached,
// and a debug message are internal errors.
HOST_API void msg_add_gen_loc_obj_to_msg(MSG_POST* msg, MSG_GEN_LOC_OBJ* obj);
