#ifndef NETFOLD_DRIVER_DRIVER_EXIT_H
#define NETFOLD_DRIVER_DRIVER_EXIT_H

/// Flushes standard output and ends the process with `exit_code`. The one
/// way out of the exploration when a next state cannot be evaluated.
[[noreturn]] void driver_exit(int exit_code);

#endif
