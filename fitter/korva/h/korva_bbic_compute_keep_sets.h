#pragma once
// The keep sets of all selected partitions of one preservation, in one go:
// seeded from the boxes of recompiled children and the partitions'
// boundaries, completed with the atoms the whole design requires, grown in
// expansion rounds until a round adds nothing, and, on request, checked
// for connections between partitions with one end kept and one hidden.
#include "h/korva_bbic.h"

// On return every selected partition's slot (at its id) holds its keep
// set; other slots are empty.
void compute_keep_sets(const KORVA_BBIC_PARTITION_SET& selected, KORVA_BBIC_KEEP_SETS& keep_sets);
