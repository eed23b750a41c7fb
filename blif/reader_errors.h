#ifndef NETFOLD_BLIF_READER_ERRORS_H
#define NETFOLD_BLIF_READER_ERRORS_H

#include <string>

/// Writes `message` and a line feed to standard error and ends the process
/// with exit code 1: the one way out for netlists the reader cannot accept.
[[noreturn]] void blif_abort(const std::string& message);

/// Writes "warning: " and `message` on a line of standard error: the reader
/// goes on.
void blif_warn(const std::string& message);

/// Where the reader stopped, for a designer: "line N: " and the text of line
/// N of `file_name`, or "line N: end of file" past its last line.
std::string blif_place(const std::string& file_name, int line);

#endif
