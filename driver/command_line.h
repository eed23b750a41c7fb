#ifndef NETFOLD_DRIVER_COMMAND_LINE_H
#define NETFOLD_DRIVER_COMMAND_LINE_H

#include <string>

/// What an accepted command line asks for: the netlist's base name, the file
/// names derived from it and which output formats to write.
struct run_request {
  std::string base_name;
  std::string log_file;
  std::string doc_file;
  std::string blif_file;
  std::string oc_file;
  std::string morvik_file;
  std::string kiss_file;
  std::string dot_file;
  bool doc = false;
  bool oc = false;
  bool morvik = false;
  bool kiss = false;
  bool dot = false;
  bool compact = false;  ///< one transition per next state and outputs
  /// The minimal automaton: states no input sequence tells apart merged.
  bool minimize = false;
  /// The input that resets the circuit, "" for none: the automaton starts in
  /// the state one clock edge with it asserted leads to.
  std::string reset_input;
  bool reset_active_low = false;  ///< asserted at 0 (-reset !NAME)
  /// The threads that expand states (-j N); 0 for the processors available.
  unsigned workers = 0;
};

/// The version that -v and -h show.
extern const char* const netfold_version;

/// The file names of a run on `base_name`, with no option set.
run_request derive_file_names(const std::string& base_name);

/// Handles usage, help, version and unknown options with their messages.
/// Returns -1 when the arguments ask for a run (then `request` is filled),
/// otherwise the exit code the process must end with.
int read_command_line(int argc, const char* const* argv, run_request& request);

#endif
