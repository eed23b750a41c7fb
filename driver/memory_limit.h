#ifndef NETFOLD_DRIVER_MEMORY_LIMIT_H
#define NETFOLD_DRIVER_MEMORY_LIMIT_H

/// Caps the process's address space at the machine's physical memory (or
/// keeps a lower cap already set), so that a circuit too large for the
/// machine makes an allocation fail, which netfold reports, instead of
/// drawing the system's out-of-memory killer.
void limit_memory_to_physical();

#endif
