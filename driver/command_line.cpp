/*
 * Turns the program's arguments into a run_request, or into a message and an exit code when there
 * is nothing to run. The first argument decides the path: help and version end at once with 0,
 * another word starting with a dash ends with 1, and the rest is taken as the base name from which
 * the file names are built. The arguments after it are then read left to right, each one setting
 * fields of that request, and the first one refused stops the reading with 1. Callers should use
 * the request only when -1 comes back, since a refused line may leave it partly filled.
 */
#include "driver/command_line.h"

#include "util/formspp.h"

#include <iostream>
#include <string>

const char* const netfold_version = "0.0.9";

namespace {

// Negative, so that it cannot be confused with the exit codes 0 and 1 that read_command_line also
// returns.
constexpr int keep_running = -1;

// The sentence and the word "syntax" share the box's first line.
std::string usage_text() {
  return std::string("missing input filename in parameter !") + "syntax :\n\n" +
         "   netfold <filename> [-morvik] [-oc] [-doc]\n\n\n" + "   or netfold -v\n\n" +
         "   or netfold -h";
}

std::string help_text() {
  return std::string("        netfold: explicit automaton generation from blif\n") +
         "        author Tolmek, version " + netfold_version + "\n\n   syntax:\n\n" +
         "         netfold <filename> [-morvik] [-oc] [-doc]\n\n" +
         "         or netfold -v\n\n" + "         or netfold -h\n\n" + "   options:\n\n" +
         "      -h : this help\n\n" + "      -v : version\n\n" +
         "      -morvik : generate an automaton in morvik format\n\n" +
         "      -oc : generate an automaton in oc format\n\n" +
         "      -doc : generate an humain readable automaton\n\n" +
         "      -kiss : generate an automaton in kiss2 format\n\n" +
         "      -dot : generate a picture of the automaton in dot format\n\n" +
         "      -compact : one transition per next state and outputs of each state\n\n" +
         "      -minimize : the minimal automaton, states that no input sequence tells apart merged\n\n" +
         "      -reset NAME, -reset !NAME : start in the state that one clock edge with the input NAME at 1 (at 0 with !) leads to\n\n" +
         "      -j N : N threads expand the states (by default, one more while it pays,\n" +
         "         up to one per processor available); the outputs are the same for every N\n\n" +
         "   environment:\n\n" +
         "      NETFOLD_MEMORY=SIZE : the memory a run may take (512M, 2G; by default\n" +
         "         the physical or cgroup memory less an eighth)";
}

std::string unknown_option_text(const std::string& argument) {
  return "`" + argument + "' unknown option: try netfold -h to known the list ...";
}

// A first argument such as -help is a mistyped option far more often than
// the name of a netlist; such a netlist is still reached as ./-help.
std::string unknown_first_option_text(const std::string& argument) {
  // For -help this suggests ./-help, which no longer starts with a dash and so passes the
  // first-argument test.
  return unknown_option_text(argument) + "\nsee netfold --help; a netlist named " + argument + ".blif is read with netfold ./" +
         argument;
}

// Sets the flag that `argument` names; false when it names none.
bool set_option(const std::string& argument, run_request& request) {
  // Flags are only ever raised, so repeating an option changes nothing and several output formats
  // can be asked for together.
  if (argument == "-doc") {
    request.doc = true;
  } else if (argument == "-oc") {
    request.oc = true;
  } else if (argument == "-morvik") {
    request.morvik = true;
  } else if (argument == "-kiss") {
    request.kiss = true;
  } else if (argument == "-dot") {
    request.dot = true;
  } else if (argument == "-compact") {
    request.compact = true;
  } else if (argument == "-minimize") {
    request.minimize = true;
  } else {
    return false;
  }
  return true;
}

constexpr unsigned most_workers = 1024;

// The N of "-j N": a whole number from 1 to most_workers; false for anything
// else.
bool read_workers(const std::string& text, unsigned& workers) {
  // The length and digit tests come before the conversion: std::stoul would throw on text without
  // digits or on a number too large, and would accept a sign or trailing letters. "0008" passes as
  // 8, "00008" is refused for its length.
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned number = static_cast<unsigned>(std::stoul(text));
  // Four digits still allow 0 and 1025 to 9999, which are refused here; `workers` keeps its former
  // value then.
  if (number < 1 || number > most_workers) return false;
  workers = number;
  return true;
}

std::string workers_wanted_text() { return "a number of threads from 1 to " + std::to_string(most_workers); }

std::string bad_workers_text(const std::string& text) {
  if (text.empty()) return "-j lacks its value: give " + workers_wanted_text();
  return "-j needs " + workers_wanted_text() + ", not `" + text + "'";
}

// "NAME" is asserted at 1, "!NAME" at 0. False, once said, for no name or a
// second reset: the automaton starts from one reset only.
bool set_reset_input(const std::string& argument, run_request& request) {
  const bool active_low = !argument.empty() && argument[0] == '!';
  const std::string input = active_low ? argument.substr(1) : argument;
  // Catches a missing value and a lone "!", which leaves no name once the mark is removed.
  if (input.empty()) {
    fl_show_Smessages("-reset lacks its value: give the name of an input, -reset NAME or -reset !NAME");
    return false;
  }
  // Rebuilds the earlier argument as it was typed, so that the same reset given twice is accepted,
  // while "rst" followed by "!rst" is refused.
  const std::string earlier = (request.reset_active_low ? "!" : "") + request.reset_input;
  if (!request.reset_input.empty() && earlier != argument) {
    fl_show_Smessages("-reset given twice, " + earlier + " and " + argument +
                      ": the automaton starts from one reset, give one");
    return false;
  }
  request.reset_active_low = active_low;
  request.reset_input = input;
  return true;
}

}  // namespace

// Suffixes are appended to the name as given, directory included: "dir/adder" reads
// "dir/adder.blif", and "adder.blif" would read "adder.blif.blif".
run_request derive_file_names(const std::string& base_name) {
  run_request request;
  request.base_name = base_name;
  request.log_file = base_name + ".log";
  request.doc_file = base_name + ".doc";
  request.blif_file = base_name + ".blif";
  request.oc_file = base_name + ".oc";
  request.morvik_file = base_name + ".mvk";
  request.kiss_file = base_name + ".kiss2";
  request.dot_file = base_name + ".dot";
  return request;
}

int read_command_line(int argc, const char* const* argv, run_request& request) {
  if (argc < 2) {
    fl_show_Smessages(usage_text());
    return 0;
  }
  const std::string first = argv[1];
  if (first == "-h" || first == "--help") {
    std::cout << std::endl;
    fl_show_Smessages(help_text());
    return 0;
  }
  if (first == "-v" || first == "--version") {
    fl_show_Smessages(std::string("netfold : version  ") + netfold_version);
    return 0;
  }
  if (first[0] == '-') {
    fl_show_Smessages(unknown_first_option_text(first));
    return 1;
  }
  // Replaces the whole request, so it has to come before the options are read; whatever the caller
  // had set in it is lost.
  request = derive_file_names(first);
  for (int i = 2; i < argc; ++i) {
    if (std::string(argv[i]) == "-reset") {
      // Takes the next argument as the value whatever it looks like, even another option, and
      // steps past it. At the end of the line the value is empty, which set_reset_input refuses
      // with its own message.
      const std::string name = i + 1 < argc ? argv[++i] : "";
      if (set_reset_input(name, request)) continue;
      return 1;
    }
    if (std::string(argv[i]) == "-j") {
      const std::string number = i + 1 < argc ? argv[++i] : "";
      // A later -j overrides an earlier one. Without any, `workers` stays 0, a value that cannot
      // be typed.
      if (read_workers(number, request.workers)) continue;
      fl_show_Smessages(bad_workers_text(number));
      return 1;
    }
    if (!set_option(argv[i], request)) {
      fl_show_Smessages(unknown_option_text(argv[i]));
      return 1;
    }
  }
  return keep_running;
}
