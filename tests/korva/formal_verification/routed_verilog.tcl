set orvane_root $::env(ORVANE_DIR);
set device "tamarok"
load_settings ec_fpga_brisel:${device}_ypro

read_verilog -golden simulation/placed/*.vo

read_verilog -revised simulation/routed/*.vo

elaborate -golden
puts "resource_usage_after_golden_elaboration"
report_resource_usage
elaborate -revised
puts "resource_usage_after_revised_elaboration"
report_resource_usage
set_mode ec
puts "resource_usage_after_ec_mode_setup"
report_resource_usage
map
puts "resource_usage_after_map"
report_resource_usage
compare
puts "resource_usage_after_compare"
report_resource_usage
::brisel::orvane::get_failing_compare_points
