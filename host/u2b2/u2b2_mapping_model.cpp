// The U2B2 mapping model of a partition state (h/u2b2_mapping_model.h).
#include "u2b2_mapping_model.h"

// Stamps each new mapping model's header with its type name, and clones a model by copying ports,
// coordinates and header into a new object the caller must delete.
const char* const U2B2_MAPPING_MODEL::s_model_type_string = "u2b2_mapping";

U2B2_MAPPING_MODEL::U2B2_MAPPING_MODEL() { get_header().set_type(s_model_type_string); }
U2B2_MAPPING_MODEL::~U2B2_MAPPING_MODEL() = default;

YDB_MODEL* U2B2_MAPPING_MODEL::clone_model() const
{
    U2B2_MAPPING_MODEL* copy = new U2B2_MAPPING_MODEL();
    copy->m_ports = m_ports;
    copy->m_coords = m_coords;
    copy->get_header() = get_header();
    return copy;
}
