#ifndef NETFOLD_BLIF_READER_ERRORS_H
#define NETFOLD_BLIF_READER_ERRORS_H

#include <string>

/// The netlist that the reader's messages point into: `file_name` as the
/// user named it, and its text, which the reader keeps (the file itself may
/// be a pipe that cannot be read twice). Until it is set, messages name no
/// place.
void blif_set_netlist(const std::string& file_name, const std::string& text);

/// Forgets the netlist whose text is `text`, which is going away.
void blif_forget_netlist(const std::string& text);

/// Writes `message` and a line feed to standard error and ends the process
/// with exit code 1: the one way out for netlists the reader cannot accept.
[[noreturn]] void blif_abort(const std::string& message);

/// The same, then the place "<file>:<line>: <what>" on a line of its own,
/// the form editors and build tools jump to.
[[noreturn]] void blif_abort(const std::string& message, int line, const std::string& what);

/// Refuses what is wrong on `line`: "error in blif definition: line N: what",
/// then its place.
[[noreturn]] void blif_abort_at(int line, const std::string& what);

/// Writes "warning: " and `message` on a line of standard error: the reader
/// goes on.
void blif_warn(const std::string& message);

/// "<file>:<line>: <what>", or "" when no netlist is set.
std::string blif_located(int line, const std::string& what);

/// Line `line` of the netlist, counted from 1, without its line end; "" past
/// the last line.
std::string blif_source_line(int line);

/// Where the reader stopped, for a designer: "line N: " and the text of line
/// N of the netlist, or "line N: end of file" past its last line.
std::string blif_place(int line);

#endif
