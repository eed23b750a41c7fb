#include "driver/buffered_error_stream.h"
#include "driver/command_line.h"
#include "driver/interrupt_cleanup.h"
#include "driver/memory_limit.h"
#include "driver/run_sequence.h"

#include "util/formspp.h"

#include <pthread.h>

#include <cstdlib>
#include <iostream>
#include <new>

namespace {

// The BDD operations and the date propagation recurse once per variable or
// per equation on a chain, so a netlist with a hundred thousand chained
// signals needs far more stack than the 8 MiB a process starts with. The
// whole run happens on one thread with this much stack; pages that are never
// touched cost nothing.
constexpr std::size_t run_stack_size = std::size_t(1) << 30;

// Memory set aside at start and given back when an allocation fails, so that
// the failure can still be reported.
char* memory_reserve = nullptr;

struct program_run {
  int argc;
  char** argv;
  int exit_code;
};

int run_program(int argc, char** argv) {
  run_request request;
  int exit_code = read_command_line(argc, argv, request);
  if (exit_code >= 0) return exit_code;
  buffer_standard_error();
  try {
    return run_netlist(request);
  } catch (const std::bad_alloc&) {
    delete[] memory_reserve;
    memory_reserve = nullptr;
    std::cout << std::endl;
    fl_show_Smessages("netfold: out of memory while processing " + request.blif_file +
                      "; the circuit has too many states or BDD nodes for this machine");
    return 1;
  }
}

void* run_program_on_thread(void* data) {
  unblock_interrupt_signals();
  program_run& run = *static_cast<program_run*>(data);
  run.exit_code = run_program(run.argc, run.argv);
  return nullptr;
}

// Runs the program on a thread with the large stack; false when no such
// thread could be started. Interrupting signals then reach that thread only,
// the one that creates the temporary files their handler removes.
bool run_on_large_stack(program_run& run) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_t thread;
  block_interrupt_signals();
  bool started = pthread_attr_setstacksize(&attributes, run_stack_size) == 0 &&
                 pthread_create(&thread, &attributes, run_program_on_thread, &run) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) {
    unblock_interrupt_signals();
    return false;
  }
  pthread_join(thread, nullptr);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  limit_memory_to_physical();
  memory_reserve = new char[1 << 20];
  program_run run{argc, argv, 1};
  // Only the deepest netlists need the large stack, so without it the run
  // still goes ahead here.
  if (!run_on_large_stack(run)) run.exit_code = run_program(argc, argv);
  std::exit(run.exit_code);
}
