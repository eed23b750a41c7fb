// libFuzzer target: arbitrary bytes as a netlist, through the whole run of
// netfold (pre-parse, grammar, sort, both explorations and four writers).
//
// The reader and the internal layers end the process on purpose when they
// refuse a netlist, each through its subsystem's exit function. Ending the
// process would stop the fuzzer, so the fuzz build links with
// -Wl,--wrap=<exit function> and the wrappers below throw netlist_refused
// instead; the target catches it and the input counts as handled. The exit
// functions are ordinary C++ functions that may throw, so the unwinding is
// sound and every object on the way is destroyed. A direct call to exit()
// from anywhere else during a run is a finding: its wrapper aborts.
//
// Leaks: the program never releases its reader, declaration, automaton and
// manager; the target does, so that the leak checker reports real leaks. A
// refused netlist ends the process in the program, so whatever the unwinding
// from a refusal leaves behind (values on the parser's stack, objects half
// built) is no leak: the blocks allocated during such a run and still alive
// are handed to the leak checker as ignored.

#include "automaton/b_automaton.h"
#include "blif/lex_blif.h"
#include "blif/parse_blif.h"
#include "driver/command_line.h"
#include "driver/exploration.h"
#include "driver/output_file.h"
#include "fsm/FSM.h"

#include <sanitizer/allocator_interface.h>
#include <sanitizer/lsan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

namespace {

struct netlist_refused {
  int exit_code;
};

bool inside_run = false;
std::string scratch_directory;

[[noreturn]] void refuse(int exit_code) { throw netlist_refused{exit_code}; }

// Every block allocated during the current run, in a fixed mapping since the
// allocation hook must not allocate. A run with more blocks than that stops
// being recorded, and a refusal after it may then show leaks.
class run_allocations {
 public:
  void start() {
    if (blocks_ == nullptr) {
      void* mapping = mmap(nullptr, capacity * sizeof(const void*), PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (mapping == MAP_FAILED) return;
      blocks_ = static_cast<const volatile void**>(mapping);
    }
    count_ = 0;
    recording_ = true;
  }
  void record(const volatile void* block) {
    if (!recording_ || count_ == capacity) return;
    blocks_[count_++] = block;
  }
  void stop() { recording_ = false; }
  // Blocks freed and reused within the run may appear twice; ignoring a live
  // block twice is harmless.
  void ignore_live_blocks() {
    for (std::size_t i = 0; i < count_; ++i) {
      const volatile void* block = blocks_[i];
      if (__sanitizer_get_ownership(block)) __lsan_ignore_object(const_cast<const void*>(block));
    }
  }

 private:
  static constexpr std::size_t capacity = std::size_t(1) << 25;
  const volatile void** blocks_ = nullptr;
  std::size_t count_ = 0;
  bool recording_ = false;
};

run_allocations allocations;

void record_allocation(const volatile void* block, std::size_t) { allocations.record(block); }
void ignore_free(const volatile void*) {}

// Larger circuits explore for too long to be worth fuzzing: 2^6 states with
// 2^8 input conditions each at most. A local signal that no table defines
// acts as one more input, so it counts as one.
constexpr int largest_fuzzed_latch_count = 6;
constexpr int largest_fuzzed_free_signal_count = 8;
constexpr int largest_fuzzed_local_count = 12;

// Inputs, and locals without equation.
int free_signal_count(b_autom_dec& declaration) {
  Bddexpressionwood* wood = declaration.wood_associee();
  const int first_local =
      2 * declaration.nb_state_vars + declaration.nb_inputs + declaration.nb_outputs;
  int count = declaration.nb_inputs;
  for (int index = first_local; index < first_local + declaration.nb_locals; ++index)
    if (index >= wood->Nb_bdd_vars() || wood->Exp_table()[index] == nullptr) ++count;
  return count;
}

// What the pre-parse and the grammar create and the program itself never
// releases; released here so that the leak checker sees real leaks only.
struct reader_objects {
  class_blif_parser reader;
  ~reader_objects() {
    delete reader.automaton;
    delete reader.declaration;
    delete[] reader.initial_values;
    delete reader.lexer;
  }
};

void write_outputs(const run_request& request, const FSM& automaton) {
  write_output_file(request.doc_file, [&](std::ostream& os) { os << automaton << std::endl; });
  write_output_file(request.oc_file, [&](std::ostream& os) { automaton.OC5_put(os); });
  write_output_file(request.morvik_file, [&](std::ostream& os) { automaton.ZRT_put(os); });
  write_output_file(request.kiss_file, [&](std::ostream& os) { automaton.KISS2_put(os); });
}

// The steps of run_netlist, with the reader's objects in reach for release
// and the exploration skipped for circuits that are too large.
void run(const run_request& request) {
  std::fstream netlist(request.blif_file, std::ios::in);
  std::fstream log(request.log_file, std::ios::out | std::ios::trunc);
  lex_blif_newline_mode = 0;
  reader_objects objects;
  class_blif_parser& reader = objects.reader;
  reader.lexer = new blifFlexLexer(&netlist, &log);
  reader.preparse(request.blif_file.c_str());
  reader.lexer->yyrestart(&netlist);
  if (reader.parse(log, 0) != 0) return;
  b_autom_dec& declaration = *reader.declaration;
  if (declaration.nb_state_vars > largest_fuzzed_latch_count) return;
  if (declaration.nb_locals > largest_fuzzed_local_count) return;
  if (free_signal_count(declaration) > largest_fuzzed_free_signal_count) return;
  b_automaton& automaton = *reader.automaton;
  automaton.sort();
  for (exploration_mode mode : {exploration_mode::input_split, exploration_mode::compact}) {
    std::unique_ptr<FSM> explicit_automaton(explore_reachable_states(automaton, request.base_name, mode));
    explicit_automaton->irredundant_conditions = mode == exploration_mode::compact;
    explicit_automaton->warn_empty_actions = mode != exploration_mode::compact;
    write_outputs(request, *explicit_automaton);
  }
}

}  // namespace

extern "C" {

void __real_exit(int code);
[[noreturn]] void __wrap_exit(int code) {
  if (inside_run) {
    std::fprintf(stderr, "netlist fuzzer: exit(%d) called directly during a run\n", code);
    std::abort();
  }
  __real_exit(code);
  __builtin_unreachable();
}

[[noreturn]] void __wrap__Z10blif_abortRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE(
    const std::string&) {
  refuse(1);
}
[[noreturn]] void __wrap__Z17forest_fatal_exitPKc(const char*) { refuse(1); }
[[noreturn]] void __wrap__Z20automaton_fatal_exitRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE(
    const std::string&) {
  refuse(1);
}
[[noreturn]] void __wrap__Z14fsm_fatal_exitRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEi(
    const std::string&, int exit_code) {
  refuse(exit_code);
}
[[noreturn]] void __wrap__ZN12bdd_internal11end_processEv() { refuse(1); }
[[noreturn]] void __wrap__Z11driver_exiti(int exit_code) { refuse(exit_code); }

int LLVMFuzzerInitialize(int*, char***) {
  // Messages go to standard error rather than to a box nobody closes.
  unsetenv("DISPLAY");
  char pattern[] = "/tmp/netlist-fuzzer-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  scratch_directory = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(scratch_directory, ignored);
  });
  __sanitizer_install_malloc_and_free_hooks(record_allocation, ignore_free);
  return 0;
}

int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  run_request request = derive_file_names(scratch_directory + "/fuzz");
  {
    std::ofstream netlist(request.blif_file, std::ios::binary | std::ios::trunc);
    netlist.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  inside_run = true;
  allocations.start();
  bool refused = false;
  try {
    run(request);
  } catch (const netlist_refused&) {
    refused = true;
  }
  allocations.stop();
  inside_run = false;
  if (refused) allocations.ignore_live_blocks();
  return 0;
}

}  // extern "C"
