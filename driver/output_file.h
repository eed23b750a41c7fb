#ifndef NETFOLD_DRIVER_OUTPUT_FILE_H
#define NETFOLD_DRIVER_OUTPUT_FILE_H

#include <functional>
#include <ostream>
#include <string>

/// Writes a whole output file through `write`. The text goes to a temporary
/// file beside `path`, which replaces `path` only once everything has been
/// written, so a failed or interrupted run never leaves a truncated file that
/// looks complete, and a run ended by SIGINT, SIGTERM or SIGHUP leaves no
/// temporary behind. A read-only `path` is left alone. On failure the reason
/// is shown to the user, naming the file, and the result is false.
bool write_output_file(const std::string& path, const std::function<void(std::ostream&)>& write);

/// Whether write_output_file could start on `path`: nothing there that must
/// not be replaced, and a temporary can be created beside it. Leaves no file
/// behind; on failure shows the message write_output_file would show.
bool can_write_output_file(const std::string& path);

#endif
