#ifndef NETFOLD_BLIF_READER_ERRORS_H
#define NETFOLD_BLIF_READER_ERRORS_H

#include <string>

/// Writes `message` and a line feed to standard error and ends the process
/// with exit code 1: the one way out for netlists the reader cannot accept.
[[noreturn]] void blif_abort(const std::string& message);

#endif
