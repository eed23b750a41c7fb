#ifndef NETFOLD_DRIVER_RUN_SEQUENCE_H
#define NETFOLD_DRIVER_RUN_SEQUENCE_H

#include "driver/command_line.h"

/// Reads the netlist of `request`, explores its reachable states and writes
/// the requested outputs. Returns the process exit code; a few failures deep
/// in the reader and the exploration end the process themselves.
int run_netlist(const run_request& request);

#endif
