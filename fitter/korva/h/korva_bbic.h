#pragma once
// Partition preservation: the operations the flow driver calls.
class KORVA_BBIC {
public:
    static bool any_partitions_blackboxed();
    static void push_routing_to_partitions();
    static void restore_all_blackbox_contents();
};
