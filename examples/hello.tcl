# Shows the host interpreter and the packages the fitter libraries registered.
puts "orvane host interpreter: Tcl [info patchlevel]"
set names {}
foreach entry [info loaded] {
    lappend names [lindex $entry 1]
}
if {[llength $names] == 0} {
    puts "registered packages: none"
} else {
    puts "registered packages:"
    foreach name [lsort -unique $names] {
        puts "  $name"
    }
}
