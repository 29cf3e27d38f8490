#pragma once
// Visibility of host interfaces. The fitter libraries are built with hidden
// visibility so each keeps its own copy of the shared header code; classes
// and functions that the host implements must stay visible to them.
#define HOST_API __attribute__((visibility("default")))
// Symbols a fitter library exports to the host (flow entry points, package
// init functions, run-time library factories).
#define FITTER_EXPORT __attribute__((visibility("default")))
