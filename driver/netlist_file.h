#ifndef NETFOLD_DRIVER_NETLIST_FILE_H
#define NETFOLD_DRIVER_NETLIST_FILE_H

#include <string>

/// Reads the whole file at `path` into `text`, opening it once, so that a
/// pipe or a file that changes meanwhile gives both reader passes the same
/// text. Returns 0, or the errno value that says why the file could not be
/// read (EISDIR for a folder).
int read_netlist_file(const std::string& path, std::string& text);

#endif
