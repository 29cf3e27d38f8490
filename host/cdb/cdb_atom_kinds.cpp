// The host's atom kinds: their port definitions, the port-type names and
// symbols, and the factory.
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>
#include "cdb_atom_factory.h"
#include "cdb_atom_mutator.h"
#include "cdb/cdb_mac_model.h"

// ---------------------------------------------------------------------------
// Definitions

CDB_ATOM_DEFINITION::CDB_ATOM_DEFINITION(const char* name, CDB_ATOM_BASIC_TYPE basic, CDB_ATOM_TYPE type,
                                         std::vector<CDB_ATOM_PORT_DEF> inputs, std::vector<CDB_ATOM_PORT_DEF> outputs,
                                         uint64_t illegal_bits)
    : m_name(name), m_basic(basic), m_type(type), m_inputs(std::move(inputs)), m_outputs(std::move(outputs)),
      m_illegal_bits(illegal_bits)
{
    // Ports are laid out end to end as flat slot numbers: a port's base is the sum of the widths
    // before it. Counting from 0, the ram kind's clk (2 wide) has base 0, ena 2, aclr 4, portawe
    // 5, portbre 6, portadatain 7, portaaddr 39 and portbaddr 49, which gives 59 input slots.
    // Reordering or widening a port therefore moves the slots of the ports after it.
    for (const CDB_ATOM_PORT_DEF& p : m_inputs) {
        // The base must be pushed before the width is added, otherwise it would point at the next
        // port. Bases are kept in 16 bits, so the slots of one direction have to fit that range.
        m_in_base.push_back(static_cast<uint16_t>(m_num_in));
        m_num_in += p.width;
    }
    // Outputs are numbered separately from inputs, so slot 0 can exist on both sides.
    for (const CDB_ATOM_PORT_DEF& p : m_outputs) {
        m_out_base.push_back(static_cast<uint16_t>(m_num_out));
        m_num_out += p.width;
    }
}

// Adding a bit index to the result gives the slot of that bit: for ram, DB_IPORT_PORTADATAIN
// starts at 7, so its bit 3 is slot 10. Compare with CDB_NO_PORT before adding, because that value
// marks a port this kind lacks.
uint16_t CDB_ATOM_DEFINITION::input_base(uint16_t type) const
{
    // m_in_base runs parallel to m_inputs, one entry per port in the same order, so a single index
    // serves both.
    for (size_t i = 0; i < m_inputs.size(); ++i)
        if (m_inputs[i].type == type) return m_in_base[i];
    return CDB_NO_PORT;
}
uint16_t CDB_ATOM_DEFINITION::output_base(uint16_t type) const
{
    for (size_t i = 0; i < m_outputs.size(); ++i)
        if (m_outputs[i].type == type) return m_out_base[i];
    return CDB_NO_PORT;
}
// A port the kind lacks has width 0, so a check of the form "index < width" rejects it with no
// separate test for presence.
uint16_t CDB_ATOM_DEFINITION::input_width(uint16_t type) const
{
    for (const CDB_ATOM_PORT_DEF& p : m_inputs)
        if (p.type == type) return p.width;
    return 0;
}
uint16_t CDB_ATOM_DEFINITION::output_width(uint16_t type) const
{
    for (const CDB_ATOM_PORT_DEF& p : m_outputs)
        if (p.type == type) return p.width;
    return 0;
}
// Inverse of input_base: turns a flat slot back into its port and the bit within it. For ram, slot
// 40 falls in portaaddr (39 to 48) and gives index 1. The pointer refers to an element of this
// definition's own list, so it lives as long as the definition does.
const CDB_ATOM_PORT_DEF* CDB_ATOM_DEFINITION::input_at(uint32_t slot, uint16_t* index) const
{
    // Each port covers the half-open range from its base up to base plus width. The ranges neither
    // overlap nor leave gaps, so at most one port matches.
    for (size_t i = 0; i < m_inputs.size(); ++i)
        if (slot >= m_in_base[i] && slot < m_in_base[i] + m_inputs[i].width) {
            // The index is optional, and it is written only on a match; after a null result the
            // caller's variable still holds its old value.
            if (index) *index = static_cast<uint16_t>(slot - m_in_base[i]);
            return &m_inputs[i];
        }
    return nullptr;
}
// Works as input_at does, over the output slots. For mac, resulta fills slots 0 to 63, so slot 70
// is resultb with index 6.
const CDB_ATOM_PORT_DEF* CDB_ATOM_DEFINITION::output_at(uint32_t slot, uint16_t* index) const
{
    for (size_t i = 0; i < m_outputs.size(); ++i)
        if (slot >= m_out_base[i] && slot < m_out_base[i] + m_outputs[i].width) {
            if (index) *index = static_cast<uint16_t>(slot - m_out_base[i]);
            return &m_outputs[i];
        }
    return nullptr;
}
// Names are matched exactly, including case, and belong to one definition: DB_IPORT_CLK is "clk"
// on a flip-flop but "inclk" on a clock buffer. The name must not be null, since it goes straight
// to strcmp.
const CDB_ATOM_PORT_DEF* CDB_ATOM_DEFINITION::find_input_port(const char* name) const
{
    for (const CDB_ATOM_PORT_DEF& p : m_inputs)
        if (std::strcmp(p.wys_name, name) == 0) return &p;
    return nullptr;
}
// The same output type can have a different name per kind: DB_OPORT_DATAOUT is "portbdataout" on
// ram and "o" on the IO buffers.
const CDB_ATOM_PORT_DEF* CDB_ATOM_DEFINITION::find_output_port(const char* name) const
{
    for (const CDB_ATOM_PORT_DEF& p : m_outputs)
        if (std::strcmp(p.wys_name, name) == 0) return &p;
    return nullptr;
}

namespace {

using D = CDB_ATOM_DEFINITION;

// Shared by both combinational cell definitions below. Objects at this scope are built in the
// order they appear, so these lists have to stay above the definitions that copy them.
const std::vector<CDB_ATOM_PORT_DEF> s_lcell_inputs = {
    {DB_IPORT_DATAA, 1, "dataa"}, {DB_IPORT_DATAB, 1, "datab"}, {DB_IPORT_DATAC, 1, "datac"},
    {DB_IPORT_DATAD, 1, "datad"}, {DB_IPORT_DATAE, 1, "datae"}, {DB_IPORT_DATAF, 1, "dataf"},
    {DB_IPORT_CIN, 1, "cin"},     {DB_IPORT_SHAREIN, 1, "sharein"}};
// Four one-bit outputs, so slot numbers equal positions in the list: cout is slot 2 and shareout
// slot 3.
const std::vector<CDB_ATOM_PORT_DEF> s_lcell_outputs = {
    {DB_OPORT_COMBOUT, 1, "combout"}, {DB_OPORT_SUMOUT, 1, "sumout"}, {DB_OPORT_COUT, 1, "cout"},
    {DB_OPORT_SHAREOUT, 1, "shareout"}};
// Atoms keep the address of their definition, and get_kind_name compares such addresses, so each
// definition exists once and lasts for the whole run.
const D s_lcell("lcell_comb", CDB_BASIC_LCELL_COMB, CDB_ATOM_TYPE_LCELL_COMB, s_lcell_inputs, s_lcell_outputs);
// A combinational cell fixed in arithmetic mode, a link of a carry chain:
// the same ports, but it cannot stand in for a pin, so the virtual-IO bit
// is not legal for it.
const D s_lcell_arith("lcell_comb_arith", CDB_BASIC_LCELL_COMB, CDB_ATOM_TYPE_LCELL_COMB, s_lcell_inputs,
                      s_lcell_outputs, uint64_t(1) << CDB_BIT_VIRTUAL_IO);
// The port name need not follow the type name: DB_IPORT_SDATA is called "asdata" here, so a lookup
// by "sdata" finds nothing.
const D s_ff("ff", CDB_BASIC_FF, CDB_ATOM_TYPE_FF,
             {{DB_IPORT_CLK, 1, "clk"}, {DB_IPORT_D, 1, "d"}, {DB_IPORT_ENA, 1, "ena"}, {DB_IPORT_ACLR, 1, "aclr"},
              {DB_IPORT_SCLR, 1, "sclr"}, {DB_IPORT_APRESET, 1, "apreset"}, {DB_IPORT_SLOAD, 1, "sload"},
              {DB_IPORT_SDATA, 1, "asdata"}},
             {{DB_OPORT_Q, 1, "q"}});
// The multiply block: the slots hold the widest mode of each port (27x27
// operands on the first multiplier, 18x19 on the second).
const D s_mac("mac", CDB_BASIC_MAC, CDB_ATOM_TYPE_MAC,
              {{DB_IPORT_MAC_AX, 27, "ax"},
               {DB_IPORT_MAC_AY, 27, "ay"},
               {DB_IPORT_MAC_AZ, 26, "az"},
               {DB_IPORT_MAC_COEFSELA, 3, "coefsela"},
               {DB_IPORT_MAC_BX, 18, "bx"},
               {DB_IPORT_MAC_BY, 19, "by"},
               {DB_IPORT_MAC_BZ, 18, "bz"},
               {DB_IPORT_MAC_COEFSELB, 3, "coefselb"},
               {DB_IPORT_MAC_CX, 18, "cx"},
               {DB_IPORT_MAC_CY, 18, "cy"},
               {DB_IPORT_MAC_DX, 18, "dx"},
               {DB_IPORT_MAC_DY, 18, "dy"},
               {DB_IPORT_CLK, 4, "clk"},
               {DB_IPORT_ENA, 3, "ena"},
               {DB_IPORT_ACLR, 2, "aclr"},
               {DB_IPORT_SCANIN, 27, "scanin"},
               {DB_IPORT_MAC_CHAININ, 64, "chainin"},
               {DB_IPORT_MAC_NEGATE, 1, "negate"},
               {DB_IPORT_MAC_ACCUMULATE, 1, "accumulate"},
               {DB_IPORT_MAC_LOADCONST, 1, "loadconst"},
               {DB_IPORT_MAC_SUB, 1, "sub"}},
              {{DB_OPORT_MAC_RESULTA, 64, "resulta"},
               {DB_OPORT_MAC_RESULTB, 37, "resultb"},
               {DB_OPORT_SCANOUT, 27, "scanout"},
               {DB_OPORT_MAC_CHAINOUT, 64, "chainout"},
               {DB_OPORT_MAC_OBS_AX, 27, "obs_ax"},
               {DB_OPORT_MAC_OBS_AY, 27, "obs_ay"},
               {DB_OPORT_MAC_OBS_AZ, 26, "obs_az"},
               {DB_OPORT_MAC_OBS_COEFSELA, 3, "obs_coefsela"},
               {DB_OPORT_MAC_OBS_BX, 18, "obs_bx"},
               {DB_OPORT_MAC_OBS_BY, 19, "obs_by"},
               {DB_OPORT_MAC_OBS_BZ, 18, "obs_bz"},
               {DB_OPORT_MAC_OBS_COEFSELB, 3, "obs_coefselb"}});
// A logic module: the carry chain passes through it from module to module.
const D s_logic_module("logic_module", CDB_BASIC_LOGIC_MODULE, CDB_ATOM_TYPE_LOGIC_MODULE, {{DB_IPORT_CIN, 1, "cin"}},
                       {{DB_OPORT_COUT, 1, "cout"}});
// Ten address bits reach 1024 words of 32 bits. Data goes in through port A and comes out through
// port B, so there is no data input for B and no data output for A.
const D s_ram("ram", CDB_BASIC_RAM, CDB_ATOM_TYPE_RAM,
              {{DB_IPORT_CLK, 2, "clk"}, {DB_IPORT_ENA, 2, "ena"}, {DB_IPORT_ACLR, 1, "aclr"},
               {DB_IPORT_PORTAWE, 1, "portawe"}, {DB_IPORT_PORTBRE, 1, "portbre"},
               {DB_IPORT_PORTADATAIN, 32, "portadatain"}, {DB_IPORT_PORTAADDR, 10, "portaaddr"},
               {DB_IPORT_PORTBADDR, 10, "portbaddr"}},
              {{DB_OPORT_DATAOUT, 32, "portbdataout"}});
// Five address bits reach 32 words of 2 bits. Unlike ram it has no aclr, so
// input_base(DB_IPORT_ACLR) gives CDB_NO_PORT here.
const D s_lutram("lutram", CDB_BASIC_LUTRAM, CDB_ATOM_TYPE_LUTRAM,
                 {{DB_IPORT_CLK, 1, "clk"}, {DB_IPORT_ENA, 1, "ena"}, {DB_IPORT_PORTAWE, 1, "portawe"},
                  {DB_IPORT_PORTBRE, 1, "portbre"}, {DB_IPORT_PORTADATAIN, 2, "portadatain"},
                  {DB_IPORT_PORTAADDR, 5, "portaaddr"}, {DB_IPORT_PORTBADDR, 5, "portbaddr"}},
                 {{DB_OPORT_DATAOUT, 2, "portbdataout"}});
// One definition serves input, output and bidirectional pads; the direction is held in the atom.
// Its name "io_pad" is therefore not a kind the factory accepts, and get_kind_name has to work out
// the full one.
const D s_pad("io_pad", CDB_BASIC_IO_PAD, CDB_ATOM_TYPE_IO_PAD, {{DB_IPORT_D, 1, "padin"}},
              {{DB_OPORT_PADOUT, 1, "padout"}, {DB_OPORT_PADIO, 1, "padio"}});
const D s_ibuf("io_ibuf", CDB_BASIC_IO_IBUF, CDB_ATOM_TYPE_IO_IBUF, {{DB_IPORT_I, 1, "i"}}, {{DB_OPORT_DATAOUT, 1, "o"}});
// Differs from the input buffer by the oe input. Both are built as CDB_ATOM_IO_BUF, told apart by
// a flag.
const D s_obuf("io_obuf", CDB_BASIC_IO_OBUF, CDB_ATOM_TYPE_IO_OBUF, {{DB_IPORT_I, 1, "i"}, {DB_IPORT_OE, 1, "oe"}},
               {{DB_OPORT_DATAOUT, 1, "o"}});
// The four output clocks are bits 0 to 3 of a single port, not four ports.
const D s_iopll("iopll", CDB_BASIC_PLL, CDB_ATOM_TYPE_IOPLL, {{DB_IPORT_REFCLK, 1, "refclk"}, {DB_IPORT_FBCLK, 1, "fbclk"}},
                {{DB_OPORT_CLKOUT, 4, "outclk"}});
const D s_clkbuf("clkbuf", CDB_BASIC_CLKBUF, CDB_ATOM_TYPE_CLKBUF, {{DB_IPORT_CLK, 1, "inclk"}, {DB_IPORT_ENA, 1, "ena"}},
                 {{DB_OPORT_CLKOUT, 1, "outclk"}});
// Has the same ports and basic type as the sector gate below. Only the name and the atom type
// separate the two, so code that must tell them apart cannot rely on the basic type.
const D s_clkgate("clk_gate", CDB_BASIC_CLK_GATE, CDB_ATOM_TYPE_CLK_GATE,
                  {{DB_IPORT_CLK, 1, "inclk"}, {DB_IPORT_ENA, 1, "ena"}}, {{DB_OPORT_CLKOUT, 1, "outclk"}});
const D s_sector_gate("sector_clk_gate", CDB_BASIC_CLK_GATE, CDB_ATOM_TYPE_SECTOR_CLK_GATE,
                      {{DB_IPORT_CLK, 1, "inclk"}, {DB_IPORT_ENA, 1, "ena"}}, {{DB_OPORT_CLKOUT, 1, "outclk"}});
const D s_pulse("clk_pulse", CDB_BASIC_CLK_PULSE, CDB_ATOM_TYPE_CLK_PULSE,
                {{DB_IPORT_DIRECT_IN, 1, "direct_in"}, {DB_IPORT_DELAY_IN, 1, "delay_in"}},
                {{DB_OPORT_PULSE, 1, "pulse"}});
// No entry in s_kinds uses this definition, so the factory does not create such atoms by name;
// other code reaches it through cdb_hier_port_definition.
const D s_hier("hier_port", CDB_BASIC_HIER_PORT, CDB_ATOM_TYPE_HIER_PORT, {{DB_IPORT_HIER_IN, 1, "i"}},
               {{DB_OPORT_HIER_OUT, 1, "o"}});
// With no ports declared, base lookups give CDB_NO_PORT, widths are 0, and create_all_terms adds
// no terminals.
const D s_box("blackbox", CDB_BASIC_BLACKBOX, CDB_ATOM_TYPE_BLACKBOX, {}, {});

// Pairs a port type's number with its spelling. Inputs and outputs need separate tables because
// they are separate enumerations.
struct PORT_NAME {
    uint16_t value;
    const char* name;
};

// Also lists types that no definition above uses, such as DB_IPORT_CASCIN. The order does not
// matter, since lookups compare values. The spelling does: it becomes the text of the interned
// symbol, so editing an entry changes that symbol.
const PORT_NAME s_input_names[] = {
    {DB_IPORT_I, "DB_IPORT_I"},
    {DB_IPORT_OE, "DB_IPORT_OE"},
    {DB_IPORT_CIN, "DB_IPORT_CIN"},
    {DB_IPORT_SHAREIN, "DB_IPORT_SHAREIN"},
    {DB_IPORT_ACLR, "DB_IPORT_ACLR"},
    {DB_IPORT_CLK, "DB_IPORT_CLK"},
    {DB_IPORT_ENA, "DB_IPORT_ENA"},
    {DB_IPORT_CASCIN, "DB_IPORT_CASCIN"},
    {DB_IPORT_DATAA, "DB_IPORT_DATAA"},
    {DB_IPORT_DATAB, "DB_IPORT_DATAB"},
    {DB_IPORT_DATAC, "DB_IPORT_DATAC"},
    {DB_IPORT_DATAD, "DB_IPORT_DATAD"},
    {DB_IPORT_DATAE, "DB_IPORT_DATAE"},
    {DB_IPORT_DATAF, "DB_IPORT_DATAF"},
    {DB_IPORT_D, "DB_IPORT_D"},
    {DB_IPORT_SCLR, "DB_IPORT_SCLR"},
    {DB_IPORT_SLOAD, "DB_IPORT_SLOAD"},
    {DB_IPORT_SDATA, "DB_IPORT_SDATA"},
    {DB_IPORT_PORTAWE, "DB_IPORT_PORTAWE"},
    {DB_IPORT_APRESET, "DB_IPORT_APRESET"},
    {DB_IPORT_ACLR1, "DB_IPORT_ACLR1"},
    {DB_IPORT_PORTBRE, "DB_IPORT_PORTBRE"},
    {DB_IPORT_PORTADATAIN, "DB_IPORT_PORTADATAIN"},
    {DB_IPORT_PORTAADDR, "DB_IPORT_PORTAADDR"},
    {DB_IPORT_PORTBADDR, "DB_IPORT_PORTBADDR"},
    {DB_IPORT_SCANIN, "DB_IPORT_SCANIN"},
    {DB_IPORT_CHAININ, "DB_IPORT_CHAININ"},
    {DB_IPORT_MAC_AX, "DB_IPORT_MAC_AX"},
    {DB_IPORT_MAC_AY, "DB_IPORT_MAC_AY"},
    {DB_IPORT_MAC_BX, "DB_IPORT_MAC_BX"},
    {DB_IPORT_MAC_BY, "DB_IPORT_MAC_BY"},
    {DB_IPORT_MAC_CX, "DB_IPORT_MAC_CX"},
    {DB_IPORT_MAC_CY, "DB_IPORT_MAC_CY"},
    {DB_IPORT_MAC_DX, "DB_IPORT_MAC_DX"},
    {DB_IPORT_MAC_DY, "DB_IPORT_MAC_DY"},
    {DB_IPORT_MAC_CHAININ, "DB_IPORT_MAC_CHAININ"},
    {DB_IPORT_MAC_AZ, "DB_IPORT_MAC_AZ"},
    {DB_IPORT_MAC_COEFSELA, "DB_IPORT_MAC_COEFSELA"},
    {DB_IPORT_MAC_NEGATE, "DB_IPORT_MAC_NEGATE"},
    {DB_IPORT_MAC_COEFSELB, "DB_IPORT_MAC_COEFSELB"},
    {DB_IPORT_MAC_ACCUMULATE, "DB_IPORT_MAC_ACCUMULATE"},
    {DB_IPORT_MAC_LOADCONST, "DB_IPORT_MAC_LOADCONST"},
    {DB_IPORT_MAC_SUB, "DB_IPORT_MAC_SUB"},
    {DB_IPORT_MAC_BZ, "DB_IPORT_MAC_BZ"},
    {DB_IPORT_BOX_IN, "DB_IPORT_BOX_IN"},
    {DB_IPORT_HIER_IN, "DB_IPORT_HIER_IN"},
    {DB_IPORT_DIRECT_IN, "DB_IPORT_DIRECT_IN"},
    {DB_IPORT_DELAY_IN, "DB_IPORT_DELAY_IN"},
    {DB_IPORT_FBCLK, "DB_IPORT_FBCLK"},
    {DB_IPORT_REFCLK, "DB_IPORT_REFCLK"},
    {DB_IPORT_CASCADE_DEDICATED, "DB_IPORT_CASCADE_DEDICATED"},
};
// Read in both directions: from type to name, and from symbol text back to type. Names must be
// unique here or the way back would always settle on the first of them.
const PORT_NAME s_output_names[] = {
    {DB_OPORT_COUT, "DB_OPORT_COUT"},
    {DB_OPORT_SHAREOUT, "DB_OPORT_SHAREOUT"},
    {DB_OPORT_PADOUT, "DB_OPORT_PADOUT"},
    {DB_OPORT_PADIO, "DB_OPORT_PADIO"},
    {DB_OPORT_SUMOUT, "DB_OPORT_SUMOUT"},
    {DB_OPORT_COMBOUT, "DB_OPORT_COMBOUT"},
    {DB_OPORT_Q, "DB_OPORT_Q"},
    {DB_OPORT_CASCOUT, "DB_OPORT_CASCOUT"},
    {DB_OPORT_SCANOUT, "DB_OPORT_SCANOUT"},
    {DB_OPORT_DATAOUT, "DB_OPORT_DATAOUT"},
    {DB_OPORT_MAC_RESULTA, "DB_OPORT_MAC_RESULTA"},
    {DB_OPORT_MAC_RESULTB, "DB_OPORT_MAC_RESULTB"},
    {DB_OPORT_BOX_OUT, "DB_OPORT_BOX_OUT"},
    {DB_OPORT_HIER_OUT, "DB_OPORT_HIER_OUT"},
    {DB_OPORT_PULSE, "DB_OPORT_PULSE"},
    {DB_OPORT_MAC_CHAINOUT, "DB_OPORT_MAC_CHAINOUT"},
    {DB_OPORT_CLKOUT, "DB_OPORT_CLKOUT"},
    {DB_OPORT_CHAINOUT, "DB_OPORT_CHAINOUT"},
    {DB_OPORT_MAC_OBS_AX, "DB_OPORT_MAC_OBS_AX"},
    {DB_OPORT_MAC_OBS_AY, "DB_OPORT_MAC_OBS_AY"},
    {DB_OPORT_MAC_OBS_BX, "DB_OPORT_MAC_OBS_BX"},
    {DB_OPORT_MAC_OBS_BY, "DB_OPORT_MAC_OBS_BY"},
    {DB_OPORT_MAC_OBS_AZ, "DB_OPORT_MAC_OBS_AZ"},
    {DB_OPORT_MAC_OBS_COEFSELA, "DB_OPORT_MAC_OBS_COEFSELA"},
    {DB_OPORT_MAC_OBS_COEFSELB, "DB_OPORT_MAC_OBS_COEFSELB"},
    {DB_OPORT_MAC_OBS_BZ, "DB_OPORT_MAC_OBS_BZ"},
};

// Linear search that returns null for an unlisted value and leaves the fallback to the caller: a
// fixed string for the type-name functions, a numbered one for the symbol functions.
const char* find_name(const PORT_NAME* table, size_t n, uint16_t v)
{
    for (size_t i = 0; i < n; ++i)
        if (table[i].value == v) return table[i].name;
    return nullptr;
}

// Gives the atom one terminal per bit of each declared port, in slot order. For ff that is eight
// inputs and one output; for ram, 59 inputs and 32 outputs.
void create_all_terms(CDB_ATOM_NODE* atom)
{
    const CDB_ATOM_DEFINITION* def = atom->get_definition();
    for (const CDB_ATOM_PORT_DEF& p : def->get_input_ports())
        for (uint16_t i = 0; i < p.width; ++i)
            CDB_ATOM_MUTATOR::create_iterm(atom, static_cast<DB_INPUT_PORT_TYPE>(p.type), i);
    for (const CDB_ATOM_PORT_DEF& p : def->get_output_ports())
        for (uint16_t i = 0; i < p.width; ++i)
            CDB_ATOM_MUTATOR::create_oterm(atom, static_cast<DB_OUTPUT_PORT_TYPE>(p.type), i);
}

} // namespace

// Never returns null, so the result can go straight into a message. All unlisted types share the
// one fallback string; use dsym_enum_to_symbol where the number has to survive.
const char* cdb_input_port_type_name(DB_INPUT_PORT_TYPE type)
{
    const char* n = find_name(s_input_names, sizeof s_input_names / sizeof s_input_names[0], type);
    return n ? n : "DB_IPORT_UNKNOWN";
}

const char* cdb_output_port_type_name(DB_OUTPUT_PORT_TYPE type)
{
    const char* n = find_name(s_output_names, sizeof s_output_names / sizeof s_output_names[0], type);
    return n ? n : "DB_OPORT_UNKNOWN";
}

// Each type is looked up and interned once, then served from the cache, which is kept for the
// whole run. Unlisted types are cached as well.
YSYM dsym_enum_to_symbol(DB_INPUT_PORT_TYPE type)
{
    static std::unordered_map<uint16_t, YSYM> cache;
    auto it = cache.find(type);
    if (it != cache.end()) return it->second;
    const char* n = find_name(s_input_names, sizeof s_input_names / sizeof s_input_names[0], type);
    // The number keeps unlisted types distinct: two of them get two different symbols. Adding such
    // a type to the table later changes its symbol from the numbered form to the named one.
    std::string text = n ? n : "DB_IPORT_" + std::to_string(type);
    YSYM s = YSYM::use(DB_INPUT_PORT_TYPE_NAMESPACE, text);
    cache.emplace(type, s);
    return s;
}

// Inverse of dsym_enum_to_symbol for outputs. The type pointer may be null when only a yes or no
// is wanted, and it is written only on success.
bool cdb_output_port_type_of_symbol(YSYM symbol, DB_OUTPUT_PORT_TYPE* type)
{
    // The null test has to come first, so that the namespace is not asked of a null symbol. The
    // namespace test keeps out symbols with matching text that were interned for something else.
    if (symbol.is_null() || symbol.get_namespace().get_id() != DB_OUTPUT_PORT_TYPE_NAMESPACE) return false;
    const std::string text = symbol.cname();
    for (const PORT_NAME& p : s_output_names)
        if (text == p.name) {
            if (type) *type = static_cast<DB_OUTPUT_PORT_TYPE>(p.value);
            return true;
        }
    // Types without a table name are interned by number ("DB_OPORT_27").
    const std::string prefix = "DB_OPORT_";
    // At most five digits may follow the prefix, enough for 65535. This also turns away
    // "DB_OPORT_UNKNOWN", whose tail has seven characters, and the bare prefix, which would
    // otherwise parse as 0.
    if (text.compare(0, prefix.size(), prefix) != 0 || text.size() == prefix.size() || text.size() > prefix.size() + 5)
        return false;
    // Five digits give at most 99999, so the sum cannot overflow 32 bits.
    uint32_t v = 0;
    for (size_t i = prefix.size(); i < text.size(); ++i) {
        // The cast is required: isdigit is undefined for negative values, which a plain char can
        // hold for non-ASCII text.
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        v = v * 10 + static_cast<uint32_t>(text[i] - '0');
    }
    // Types are 16 bits wide. "DB_OPORT_70000" passes the length check but is refused here instead
    // of being cut down to 4464.
    if (v > 0xFFFFu) return false;
    if (type) *type = static_cast<DB_OUTPUT_PORT_TYPE>(v);
    return true;
}

// Same scheme as the input version, with its own cache and namespace, so an input and an output
// type with equal numbers do not collide.
YSYM dsym_enum_to_symbol(DB_OUTPUT_PORT_TYPE type)
{
    static std::unordered_map<uint16_t, YSYM> cache;
    auto it = cache.find(type);
    if (it != cache.end()) return it->second;
    const char* n = find_name(s_output_names, sizeof s_output_names / sizeof s_output_names[0], type);
    std::string text = n ? n : "DB_OPORT_" + std::to_string(type);
    YSYM s = YSYM::use(DB_OUTPUT_PORT_TYPE_NAMESPACE, text);
    cache.emplace(type, s);
    return s;
}

// ---------------------------------------------------------------------------
// Kinds

CDB_ATOM_LCELL_COMB::CDB_ATOM_LCELL_COMB(const CDB_ATOM_DEFINITION* def) : CDB_ATOM_NODE(def) {}
CDB_ATOM_LCELL_COMB::~CDB_ATOM_LCELL_COMB() = default;
// The setters on the atom classes hand over to CDB_ATOM_MUTATOR, as the factory does, so changes
// to an atom take one route.
void CDB_ATOM_LCELL_COMB::set_lutmask(CDB_LUTMASK mask) { CDB_ATOM_MUTATOR::set_lutmask(this, mask); }

CDB_ATOM_FF::CDB_ATOM_FF(const CDB_ATOM_DEFINITION* def) : CDB_ATOM_NODE(def) {}
CDB_ATOM_FF::~CDB_ATOM_FF() = default;
CDB_ATOM_MAC::CDB_ATOM_MAC(const CDB_ATOM_DEFINITION* def) : CDB_ATOM_NODE(def) {}
CDB_ATOM_LOGIC_MODULE::CDB_ATOM_LOGIC_MODULE(const CDB_ATOM_DEFINITION* def) : CDB_ATOM_NODE(def) {}
CDB_ATOM_LOGIC_MODULE::~CDB_ATOM_LOGIC_MODULE() = default;
CDB_ATOM_MAC::~CDB_ATOM_MAC() = default;
// Derived from the stored mode on every call; the atom keeps no separate floating-point flag that
// could fall out of step.
bool CDB_ATOM_MAC::is_fp_mac() const { return HOST::cdb_mac_stored_mode(this) == CDB_MAC_MODE_FLOATING_POINT; }
// One class covers both memory kinds. The flag must agree with the definition passed in; the
// s_kinds entries pair s_ram with false and s_lutram with true.
CDB_ATOM_RAM::CDB_ATOM_RAM(const CDB_ATOM_DEFINITION* def, bool lutram) : CDB_ATOM_NODE(def), m_lutram(lutram) {}
CDB_ATOM_RAM::~CDB_ATOM_RAM() = default;
// Takes the words by value and moves them on, so a caller that passes a temporary or moves its
// vector in avoids a copy at this step.
void CDB_ATOM_RAM::set_contents(std::vector<uint64_t> words) { CDB_ATOM_MUTATOR::set_contents(this, std::move(words)); }
// The direction has to be given here because the shared pad definition does not say which it is.
CDB_ATOM_IO_PAD::CDB_ATOM_IO_PAD(const CDB_ATOM_DEFINITION* def, CDB_PORT_DIRECTION dir) : CDB_ATOM_NODE(def), m_dir(dir) {}
CDB_ATOM_IO_PAD::~CDB_ATOM_IO_PAD() = default;
CDB_ATOM_IO_BUF::CDB_ATOM_IO_BUF(const CDB_ATOM_DEFINITION* def, bool output_buffer)
    : CDB_ATOM_NODE(def), m_obuf(output_buffer)
{
}
CDB_ATOM_IO_BUF::~CDB_ATOM_IO_BUF() = default;
CDB_ATOM_PLL::CDB_ATOM_PLL(const CDB_ATOM_DEFINITION* def) : CDB_ATOM_NODE(def) {}
CDB_ATOM_PLL::~CDB_ATOM_PLL() = default;
// Buffers, gates and pulse generators share this class, and the kind says which one it is. Both
// gate definitions use GATE.
CDB_ATOM_CLOCK::CDB_ATOM_CLOCK(const CDB_ATOM_DEFINITION* def, KIND kind) : CDB_ATOM_NODE(def), m_kind(kind) {}
CDB_ATOM_CLOCK::~CDB_ATOM_CLOCK() = default;
CDB_ATOM_HIER_PORT::CDB_ATOM_HIER_PORT(const CDB_ATOM_DEFINITION* def) : CDB_ATOM_NODE(def) {}
CDB_ATOM_HIER_PORT::~CDB_ATOM_HIER_PORT() = default;

// Hands out the address of a static object: callers may compare and keep it but must not delete
// it.
const CDB_ATOM_DEFINITION* cdb_hier_port_definition() { return &s_hier; }
const CDB_ATOM_DEFINITION* cdb_blackbox_definition() { return &s_box; }

// ---------------------------------------------------------------------------
// Factory

namespace {

// Ties a kind name to a function that builds a bare atom of it. The lambdas in the table capture
// nothing, which is what lets them convert to a plain function pointer.
struct KIND {
    const char* name;
    CDB_ATOM_NODE* (*make)();
};

// Apart from the three pad entries, each name must equal the name in the definition it uses.
// get_kind_name returns the definition's name and copy_node feeds it back to create_node, so a
// mismatch would make copying fail. A new kind needs an entry here, and a case in the basic-type
// overload if it is to be that type's default.
const KIND s_kinds[] = {
    {"lcell_comb", [] { return static_cast<CDB_ATOM_NODE*>(new CDB_ATOM_LCELL_COMB(&s_lcell)); }},
    {"lcell_comb_arith", [] { return static_cast<CDB_ATOM_NODE*>(new CDB_ATOM_LCELL_COMB(&s_lcell_arith)); }},
    {"ff", [] { return static_cast<CDB_ATOM_NODE*>(new CDB_ATOM_FF(&s_ff)); }},
    {"mac", [] { return static_cast<CDB_ATOM_NODE*>(new CDB_ATOM_MAC(&s_mac)); }},
    {"logic_module", [] { return static_cast<CDB_ATOM_NODE*>(new CDB_ATOM_LOGIC_MODULE(&s_logic_module)); }},
    {"ram", [] { return static_cast<CDB_ATOM_NODE*>(new CDB_ATOM_RAM(&s_ram, false)); }},
    {"lutram", [] { return static_cast<CDB_ATOM_NODE*>(new CDB_ATOM_RAM(&s_lutram, true)); }},
    {"io_pad_in", [] { return static_cast<CDB_ATOM_NODE*>(new CDB_ATOM_IO_PAD(&s_pad, CDB_PORT_DIRECTION::INPUT)); }},
    {"io_pad_out", [] { return static_cast<CDB_ATOM_NODE*>(new CDB_ATOM_IO_PAD(&s_pad, CDB_PORT_DIRECTION::OUTPUT)); }},
    {"io_pad_bidir", [] { return static_cast<CDB_ATOM_NODE*>(new CDB_ATOM_IO_PAD(&s_pad, CDB_PORT_DIRECTION::BIDIR)); }},
    {"io_ibuf", [] { return static_cast<CDB_ATOM_NODE*>(new CDB_ATOM_IO_BUF(&s_ibuf, false)); }},
    {"io_obuf", [] { return static_cast<CDB_ATOM_NODE*>(new CDB_ATOM_IO_BUF(&s_obuf, true)); }},
    {"iopll", [] { return static_cast<CDB_ATOM_NODE*>(new CDB_ATOM_PLL(&s_iopll)); }},
    {"clkbuf", [] { return static_cast<CDB_ATOM_NODE*>(new CDB_ATOM_CLOCK(&s_clkbuf, CDB_ATOM_CLOCK::BUFFER)); }},
    {"clk_gate", [] { return static_cast<CDB_ATOM_NODE*>(new CDB_ATOM_CLOCK(&s_clkgate, CDB_ATOM_CLOCK::GATE)); }},
    {"sector_clk_gate",
     [] { return static_cast<CDB_ATOM_NODE*>(new CDB_ATOM_CLOCK(&s_sector_gate, CDB_ATOM_CLOCK::GATE)); }},
    {"clk_pulse", [] { return static_cast<CDB_ATOM_NODE*>(new CDB_ATOM_CLOCK(&s_pulse, CDB_ATOM_CLOCK::PULSE)); }},
    {"blackbox", [] { return static_cast<CDB_ATOM_NODE*>(new CDB_ATOM_BLACKBOX(&s_box)); }},
};

} // namespace

// Looks the name up exactly and returns null for an unknown one. The atom comes from a plain new
// and nothing here keeps hold of it, so the caller has to take charge of it. Without all_terms an
// atom starts with no terminals from the factory, pads excepted.
CDB_ATOM_NODE* CDB_ATOM_FACTORY::create_node(const std::string& kind, bool all_terms)
{
    for (const KIND& k : s_kinds)
        if (kind == k.name) {
            CDB_ATOM_NODE* atom = k.make();
            if (all_terms) create_all_terms(atom);
            // A pad always has its pin, which carries the pin's assignments.
            if (atom->is_io_pad()) CDB_ATOM_MUTATOR::create_oterm(atom, DB_OPORT_PADIO, 0);
            return atom;
        }
    return nullptr;
}

// Picks one default where several kinds share a basic type: a pad becomes an input pad, a
// combinational cell the non-arithmetic one, a clock gate the plain one. Use the name overload for
// the other variants.
CDB_ATOM_NODE* CDB_ATOM_FACTORY::create_node(CDB_ATOM_BASIC_TYPE basic, bool all_terms)
{
    switch (basic) {
    case CDB_BASIC_LCELL_COMB: return create_node("lcell_comb", all_terms);
    case CDB_BASIC_FF: return create_node("ff", all_terms);
    case CDB_BASIC_MAC: return create_node("mac", all_terms);
    case CDB_BASIC_LOGIC_MODULE: return create_node("logic_module", all_terms);
    case CDB_BASIC_RAM: return create_node("ram", all_terms);
    case CDB_BASIC_LUTRAM: return create_node("lutram", all_terms);
    case CDB_BASIC_IO_PAD: return create_node("io_pad_in", all_terms);
    case CDB_BASIC_IO_IBUF: return create_node("io_ibuf", all_terms);
    case CDB_BASIC_IO_OBUF: return create_node("io_obuf", all_terms);
    case CDB_BASIC_PLL: return create_node("iopll", all_terms);
    case CDB_BASIC_CLKBUF: return create_node("clkbuf", all_terms);
    case CDB_BASIC_CLK_GATE: return create_node("clk_gate", all_terms);
    case CDB_BASIC_CLK_PULSE: return create_node("clk_pulse", all_terms);
    case CDB_BASIC_BLACKBOX: return create_node("blackbox", all_terms);
    // Basic types without a case, CDB_BASIC_HIER_PORT among them, give null.
    default: return nullptr;
    }
}

// Returns the name that create_node accepts for an atom of the same kind, so for atoms the factory
// made the two form a round trip.
const char* CDB_ATOM_FACTORY::get_kind_name(const CDB_ATOM_NODE* atom)
{
    const CDB_ATOM_DEFINITION* def = atom->get_definition();
    // The address identifies the definition, so no string comparison is needed. In this factory
    // s_pad is only given to CDB_ATOM_IO_PAD, which is what makes the cast below valid.
    if (def == &s_pad) {
        auto* pad = static_cast<const CDB_ATOM_IO_PAD*>(atom);
        switch (pad->get_direction()) {
        case CDB_PORT_DIRECTION::INPUT: return "io_pad_in";
        case CDB_PORT_DIRECTION::OUTPUT: return "io_pad_out";
        default: return "io_pad_bidir";
        }
    }
    return def->get_name();
}

// Names come in table order, and each of them is accepted by create_node.
std::vector<std::string> CDB_ATOM_FACTORY::get_kind_names()
{
    std::vector<std::string> names;
    for (const KIND& k : s_kinds) names.emplace_back(k.name);
    return names;
}

// Builds a second atom of the same kind and carries over terminals, parameters, metadata, bits,
// mode, and the LUT mask or memory contents. Terminals are recreated from port type and index
// alone, so no step here connects the copy to the original's nets. A kind of atom that gains new
// data of its own needs a step here too, or its copies would lose it.
CDB_ATOM_NODE* CDB_ATOM_FACTORY::copy_node(const CDB_ATOM_NODE* atom)
{
    // Hierarchical atoms are not copied, so callers must be ready for null.
    if (atom->is_hierarchical()) return nullptr;
    // Copies by name and not by basic type, which would turn an arithmetic cell into a plain one
    // or an output pad into an input pad. Terminals are left out because the original may have
    // only some of them, and the copy should have the same set.
    CDB_ATOM_NODE* copy = create_node(get_kind_name(atom), false);
    if (!copy) return nullptr;
    for (const CDB_ATOM_ITERM* t : atom->citerms())
        CDB_ATOM_MUTATOR::create_iterm(copy, t->get_port_type(), t->get_port_index());
    for (const CDB_ATOM_OTERM* t : atom->coterms())
        CDB_ATOM_MUTATOR::create_oterm(copy, t->get_port_type(), t->get_port_index());
    // The map key is a pair whose first half holds the parameter kind as a plain number, hence the
    // cast back to the enumeration.
    for (const auto& p : atom->get_parameters())
        CDB_ATOM_MUTATOR::set_parameter(copy, static_cast<CGA_PARAM_KIND>(p.first.first), p.first.second, &p.second);
    for (const auto& m : atom->get_metadata()) CDB_ATOM_MUTATOR::set_metadata(copy, m.first, m.second);
    // Only set bits are written; the clear ones rely on the new atom starting with them clear.
    // Both atoms share one definition, so the same bits are legal for both.
    for (uint32_t b = 0; b < CDB_NUM_ATOM_BITS; ++b)
        if (atom->test_bit(b)) CDB_ATOM_MUTATOR::set_bit(copy, b, true);
    CDB_ATOM_MUTATOR::set_mode(copy, atom->get_mode());
    // The casts rest on the copy having been made from the same kind name, and so being of the
    // same class as the original.
    if (atom->is_lcell_comb())
        CDB_ATOM_MUTATOR::set_lutmask(static_cast<CDB_ATOM_LCELL_COMB*>(copy),
                                      static_cast<const CDB_ATOM_LCELL_COMB*>(atom)->get_lutmask());
    // Both memory kinds are CDB_ATOM_RAM objects, so one cast covers the two.
    if (atom->is_ram() || atom->is_lutram())
        CDB_ATOM_MUTATOR::set_contents(static_cast<CDB_ATOM_RAM*>(copy),
                                       static_cast<const CDB_ATOM_RAM*>(atom)->get_contents());
    return copy;
}
