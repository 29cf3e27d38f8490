#pragma once
// The timing build's design dump: while the setting
// "pti_dump_design_snapshot" is on, every timing-utility build writes the
// timing netlist in memory (nodes, edges, delays) to
// "<output folder>/pti_design_dump.txt".
namespace HOST {

// Called by each timing-utility build. Journals
// "PTI::write_design_dump(file, ok)" when it writes.
void pti_write_design_dump_if_requested();

} // namespace HOST
