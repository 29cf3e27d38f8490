#pragma once
// The device database: element descriptions, a device's basic
// information, the family and part managers, the current device
// (DMGR_UTILITY) and the names of parts and families.
//
// Start here: DMGR_UTILITY::get_current_device() gives the DEV_DEVICE the
// design is fitted on; its die information (dygr_die_info.h) holds the
// grid, placement elements and the route graph.
//
// Fault injection: the boolean queries here can have their answers flipped
// by name (HOST::answer): "test_trait_of:<trait>", "test_part_trait_of:<trait>",
// "test_device_trait_of:<trait>" and "get_bool_data:<n>".
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "dev_enums.h"
#include "dsym_dev_element_enum_sys.h"
#include "host_api.h"

class DYGR_DIE_INFO;

// What the device database knows of one element kind on a device: its
// kind and integer data by DEV_ELEMENT_DESC_INT_DATA_ENUM index.
class HOST_API DEV_ELEMENT_DESC {
public:
    DEV_ELEMENT_DESC() = default;
    explicit DEV_ELEMENT_DESC(DEV_ELEMENT_ENUM element) : m_element(element) {}

    DEV_ELEMENT_ENUM get_element_enum() const { return m_element; }
    bool is_valid_int_enum(int index) const { return find(index) != nullptr; }
    // The datum; asking for one that is not valid is a broken invariant.
    int get_int_data(int index) const;
    void set_int_data(int index, int value);
    const std::vector<std::pair<int, int>>& get_int_data_list() const { return m_int_data; }

private:
    const std::pair<int, int>* find(int index) const
    {
        for (const auto& d : m_int_data)
            if (d.first == index) return &d;
        return nullptr;
    }
    DEV_ELEMENT_ENUM m_element = DEV_ELEMENT_INVALID;
    std::vector<std::pair<int, int>> m_int_data;
};

class HOST_API DEV_BASIC_INFO {
public:
    DEV_DEVICE_ENUM get_device_enum() const { return m_device; }
    DEV_DEVICE_ENUM get_base_device_enum() const { return m_base_device; }
    DEV_PART_ENUM get_part_enum() const { return m_part; }
    DEV_FAMILY_ENUM get_family_enum() const { return m_family; }

    // Every element kind of the device, in increasing kind order.
    const std::vector<DEV_ELEMENT_DESC>& get_element_descs() const { return m_descs; }
    // The description of an element kind, or null when the device has none.
    const DEV_ELEMENT_DESC* get_element_by_enum(DEV_ELEMENT_ENUM element) const;

    bool is_valid_int_enum(int index) const;
    int get_int_data(int index) const;          // not valid: broken invariant
    bool is_valid_bool_enum(int index) const;
    bool get_bool_data(int index) const;        // not valid: broken invariant

    // Host-side construction.
    DEV_BASIC_INFO(DEV_PART_ENUM part, DEV_FAMILY_ENUM family);
    DEV_ELEMENT_DESC& add_element(DEV_ELEMENT_ENUM element);
    void set_int_data(int index, int value);
    void set_bool_data(int index, bool value);

private:
    DEV_DEVICE_ENUM m_device;
    DEV_DEVICE_ENUM m_base_device = DEV_DEVICE_INVALID;
    DEV_PART_ENUM m_part;
    DEV_FAMILY_ENUM m_family;
    std::vector<DEV_ELEMENT_DESC> m_descs;
    std::vector<std::pair<int, int>> m_int_data;
    std::vector<std::pair<int, bool>> m_bool_data;
};

// Pad booleans: the side of the die a pad sits on. Pads on the left and
// right edges are horizontal (3 or 4 valid), pads on the bottom and top
// edges vertical (1 or 2 valid); a pad has exactly one of them, true.
enum DEV_PAD_BOOL_ENUM : int {
    DEV_PAD_BOOL_BOTTOM = 1,
    DEV_PAD_BOOL_TOP = 2,
    DEV_PAD_BOOL_LEFT = 3,
    DEV_PAD_BOOL_RIGHT = 4,
};

class HOST_API DEV_PAD {
public:
    DEV_PAD(uint32_t gid, int number, int x, int y, int subloc, DEV_PAD_BOOL_ENUM side)
        : m_gid(gid), m_number(number), m_x(x), m_y(y), m_subloc(subloc), m_side(side) {}
    // The GID of the pad's placement block.
    uint32_t get_global_id() const { return m_gid; }
    int get_pad_number() const { return m_number; }
    int get_x() const { return m_x; }
    int get_y() const { return m_y; }
    int get_subloc() const { return m_subloc; }
    bool is_valid_bool_enum(int index) const { return index == m_side; }
    bool get_bool_data(int index) const;   // not valid: broken invariant

private:
    uint32_t m_gid;
    int m_number, m_x, m_y, m_subloc;
    DEV_PAD_BOOL_ENUM m_side;
};

class HOST_API DEV_PAD_INFO {
public:
    // The pad of a GID: the pad block or one of its buffer and register
    // sites; null for any other GID.
    const DEV_PAD* get_pad_by_global_id(uint32_t gid) const;
    int get_num_pads() const { return static_cast<int>(m_pads.size()); }
    const DEV_PAD* get_pad(int number) const { return number >= 0 && number < get_num_pads() ? &m_pads[number] : nullptr; }

    DEV_PAD_INFO(const DYGR_DIE_INFO* die);

private:
    const DYGR_DIE_INFO* m_die;
    std::vector<DEV_PAD> m_pads;   // by pad number
};

// One device (one part): its basic information, its die and its pads.
class HOST_API DEV_DEVICE {
public:
    const DEV_BASIC_INFO* get_basic_info() const { return m_basic; }
    // The die information; the stand-in devices have one die.
    DYGR_DIE_INFO* get_die_info() const { return m_die; }
    const DEV_PAD_INFO* get_pad_info() const { return m_pads; }

    DEV_DEVICE(DEV_BASIC_INFO* basic, DYGR_DIE_INFO* die);
    ~DEV_DEVICE();
    DEV_DEVICE(const DEV_DEVICE&) = delete;
    DEV_DEVICE& operator=(const DEV_DEVICE&) = delete;

private:
    DEV_BASIC_INFO* m_basic;
    DYGR_DIE_INFO* m_die;
    DEV_PAD_INFO* m_pads;
};

class HOST_API DEV_FAMILY_MANAGER {
public:
    static bool test_trait_of(DEV_FAMILY_ENUM family, int trait);
    static bool test_trait_of(int family, int trait) { return test_trait_of(static_cast<DEV_FAMILY_ENUM>(family), trait); }
    // One code space: the base family of a family is itself.
    static DEV_FAMILY_ENUM get_base_family_enum(DEV_FAMILY_ENUM family) { return family; }
    static bool is_valid_family(int family);
    // The families, in increasing code order.
    static std::vector<DEV_FAMILY_ENUM> get_families();
};

class HOST_API DEV_PART_MANAGER {
public:
    static DEV_DEVICE_ENUM get_device_of(DEV_PART_ENUM part);
    // The stand-in parts have no migration base device: DEV_DEVICE_INVALID.
    static DEV_DEVICE_ENUM get_base_device_of(DEV_PART_ENUM part);
    static DEV_SPEED_ENUM get_speed_of(DEV_PART_ENUM part);
    static DEV_FAMILY_ENUM get_family_of(DEV_PART_ENUM part);
    static DEV_SIZE_CLASS get_size_of(DEV_PART_ENUM part);
    static bool test_part_trait_of(DEV_PART_ENUM part, int trait);
    static bool test_device_trait_of(DEV_DEVICE_ENUM device, int trait);
    // Every part, smallest first within a family, families in code order.
    static std::vector<DEV_PART_ENUM> get_parts();
    static std::vector<DEV_PART_ENUM> get_parts_of(DEV_FAMILY_ENUM family);
    static DEV_PART_ENUM get_default_part(DEV_FAMILY_ENUM family);
    // The part a design is fitted on when none is named.
    static DEV_PART_ENUM get_default_part();
};

// The root of the device timing model: the delays of IO delay-chain
// settings. A query names the model's chain, a setting (or a translated
// value), the delay kind (8: a delay-chain step) and the model parameter
// (46: a pad on the left or right edge, 47: a pad on the top or bottom
// edge); DEV_DTM_NO_DATA when the model has no such delay.
inline constexpr int32_t DEV_DTM_NO_DATA = -2147483647;
class HOST_API DEV_DTM_NODE {
public:
    int32_t get_delay_chain_delay(uint32_t chain, uint32_t setting, int kind, int parameter) const;
    int32_t get_delay_chain_delay_by_value(uint32_t chain, uint32_t value, int kind, int parameter) const;
};

// The current device of the process.
class HOST_API DMGR_UTILITY {
public:
    // The current device, or null when none was created.
    static DEV_DEVICE* get_current_device();
    // Builds (once per process) the part's device and makes it current.
    // False for a part that does not exist.
    static bool create_device(DEV_PART_ENUM part);
    // The device of a part without making it current (built once).
    static DEV_DEVICE* get_device(DEV_PART_ENUM part);
    static void clear_current_device();
    // The timing model loaded for a model set: 0 the slow model, 1 the fast
    // model; nothing loaded (no current device) gives DEV_TIMING_MODEL_INVALID.
    static DEV_TIMING_MODEL_ENUM get_loaded_timing_model_enum(int model_set);
    static std::string get_speed_grade_timing_model_string(int model_set, int corner, DEV_SPEED_ENUM speed, bool full);
    // The timing model's root of the current device (null without one);
    // the flag is the host's. Journaled.
    static const DEV_DTM_NODE* retrieve_dtm_root_node(bool flag);
};

// ---- names of parts, families and other device codes ------------------------------
HOST_API const char* dstr_get_user_string(DEV_PART_ENUM part);          // "" for an unknown part
HOST_API const char* dstr_get_debug_string(DEV_PART_ENUM part);
HOST_API const char* dstr_get_user_string(DEV_FAMILY_ENUM family);
HOST_API const char* dstr_get_debug_string(DEV_FAMILY_ENUM family);
HOST_API const char* dstr_get_debug_string(DEV_DEVICE_ENUM device);
HOST_API const char* dstr_get_debug_string(DEV_SPEED_ENUM speed);
// Not an overload of dstr_get_debug_string: DEV_PHYS_IMPL_ENUM is a plain
// 16-bit integer, and an element kind held in 16 bits must not land here.
HOST_API const char* dstr_get_phys_impl_debug_string(DEV_PHYS_IMPL_ENUM impl);
// By name, ignoring case; DEV_PART_GENERIC / DEV_FAMILY_INVALID / DEV_SPEED_INVALID when unknown.
HOST_API DEV_PART_ENUM dstr_get_dev_part_enum_by_string(const char* name);
HOST_API bool dstr_is_valid_dev_part_enum(DEV_PART_ENUM part);
HOST_API DEV_FAMILY_ENUM dstr_get_dev_family_enum_by_string(const char* name);
HOST_API DEV_SPEED_ENUM dstr_get_dev_speed_enum_by_string(const char* name);
