#include "driver/program_run.h"

#include "automaton/packed_state_set.h"
#include "driver/batch_transport.h"
#include "driver/buffered_error_stream.h"
#include "driver/command_line.h"
#include "driver/interrupt_cleanup.h"
#include "driver/large_stack_call.h"
#include "driver/malloc_arenas.h"
#include "driver/memory_limit.h"
#include "driver/minimized_outputs.h"
#include "driver/output_file.h"
#include "driver/progress_line.h"
#include "driver/run_sequence.h"

#include "util/formspp.h"

#include <signal.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <new>
#include <string>

namespace {

// Memory set aside at start and given back when an allocation fails, so that
// the failure can still be reported.
char* memory_reserve = nullptr;

struct program_run {
  int argc;
  char** argv;
  const worker_plan_maker* plan_workers;
  int exit_code;
};

// The bound NETFOLD_MEMORY sets, or the default one; false, once reported,
// when the variable holds no size.
bool read_memory_bound(memory_bound& bound) {
  if (memory_bound_from_environment(bound)) return true;
  const std::string value = std::getenv(memory_bound_variable);
  const std::string setting = std::string("netfold: ") + memory_bound_variable + "=" + value;
  if (memory_size_too_large(value)) {
    fl_show_Smessages(setting + " is too large: a size is at most 2^64 - 1 bytes (just under 16777216T)");
    return false;
  }
  fl_show_Smessages(setting + " is not a size: give bytes, or a number followed by K, M, G or T (2G, 512M)");
  return false;
}

// Before the exploration ends no output file has been touched: the message
// says so, with how far the run went and what it took. The advice on threads
// comes only once the exploration, where threads take memory, has begun.
std::string out_of_memory_text(const std::string& blif_file, std::size_t threads) {
  const std::string start = "netfold: out of memory while processing " + blif_file;
  const exploration_progress progress = progress_so_far();
  if (progress.finished) return start + "; the circuit has too many states or BDD nodes for this machine";
  const std::string what = progress.started ? std::to_string(progress.known - progress.remaining) +
                                                  " states explored (" + std::to_string(progress.known) +
                                                  " found) took "
                                            : "reading the netlist took ";
  return start + ": " + what + mebibytes_text(peak_resident_memory()) + " of the " +
         memory_bound_text("this run") +
         (threads > 1 && progress.started ? " with " + std::to_string(threads) + " threads, each of which takes memory of its own: "
                                                             "fewer threads (-j) would need less"
                      : "") +
         "; the outputs were not replaced";
}

// Said before the minimisation takes the memory it would lack, or as soon
// as the kept transitions show it will, with what it would take.
std::string minimization_beyond_memory_text(const std::string& blif_file, const minimization_beyond_memory& beyond) {
  return "netfold: -minimize cannot minimise " + blif_file + " within the memory bound: the " +
         std::to_string(beyond.transitions) + " transitions of the " + std::to_string(beyond.states) +
         " states explored so far are kept, " + std::to_string(explored_transitions::bytes_per_transition) +
         " bytes each, and their minimisation up to " + std::to_string(refinement_bytes_per_transition) +
         " bytes more each: with the exploration, " + mebibytes_text(beyond.needed_bytes + (1 << 19) - 1) + ", more than the " +
         memory_bound_text("this run") + "; the outputs were not replaced (without -minimize no transition is kept)";
}

// A worker that stops (a process of another machine, say) ends the run
// before any output file was touched.
std::string lost_worker_text(const std::string& blif_file, const worker_failure& failure) {
  return "netfold: the exploration of " + blif_file + " stopped: " + failure.what() +
         "; the outputs were not replaced";
}

// An output that could not be written stops the run at once; nothing has
// replaced the previous outputs yet.
std::string output_failure_text(const std::string& blif_file, const output_failure& failure) {
  const exploration_progress progress = progress_so_far();
  return std::string(failure.what()) + "\nnetfold: the exploration of " + blif_file + " stopped after " +
         std::to_string(progress.known - progress.remaining) + " states; the outputs were not replaced";
}

int run_program(int argc, char** argv, const worker_plan_maker& plan_workers) {
  run_request request;
  int exit_code = read_command_line(argc, argv, request);
  if (exit_code >= 0) return exit_code;
  memory_bound bound{};
  if (!read_memory_bound(bound)) return 1;
  limit_memory_to(bound);
  // From here on, however small the bound, any allocation may fail.
  try {
    buffer_standard_error();
    return run_netlist(request, plan_workers);
  } catch (const worker_failure& failure) {
    std::cout << std::endl;
    fl_show_Smessages(lost_worker_text(request.blif_file, failure));
    return 1;
  } catch (const state_numbers_exhausted& exhausted) {
    std::cout << std::endl;
    fl_show_Smessages("netfold: " + request.blif_file + " has " + exhausted.what() +
                      "; the outputs were not replaced");
    return 1;
  } catch (const minimization_beyond_memory& beyond) {
    std::cout << std::endl;
    fl_show_Smessages(minimization_beyond_memory_text(request.blif_file, beyond));
    return 1;
  } catch (const output_failure& failure) {
    std::cout << std::endl;
    fl_show_Smessages(output_failure_text(request.blif_file, failure));
    return 1;
  } catch (const std::bad_alloc&) {
    delete[] memory_reserve;
    memory_reserve = nullptr;
    std::cout << std::endl;
    fl_show_Smessages(out_of_memory_text(request.blif_file, request.workers));
    return 1;
  }
}

void run_program_on_large_stack(void* data) {
  unblock_interrupt_signals();
  program_run& run = *static_cast<program_run*>(data);
  run.exit_code = run_program(run.argc, run.argv, *run.plan_workers);
}

// The BDD operations recurse once per variable, so a netlist with hundreds
// of thousands of signals may need more stack than the 8 MiB a process
// starts with: the whole run happens on a large stack, whose pages cost
// nothing until touched. False when no such stack could be had. Where the
// run has a thread of its own, the interrupting signals reach that thread
// only, the one that creates the temporary files their handler removes.
bool run_on_large_stack(program_run& run) {
  block_interrupt_signals();
  const bool called = call_on_large_stack(run_program_on_large_stack, &run);
  unblock_interrupt_signals();
  return called;
}

}  // namespace

int run_netfold_program(int argc, char** argv, const worker_plan_maker& plan_workers) {
  // The run allocates from the main arena, which grows by the page: an arena
  // of another thread, mapped before the memory bound is set, would be
  // filled after, out of its reach.
  use_one_malloc_arena();
  // A file-size limit is met as a full disk is: the write fails with EFBIG
  // and the run reports it, rather than being ended by the signal.
  signal(SIGXFSZ, SIG_IGN);
  memory_reserve = new char[1 << 20];
  program_run run{argc, argv, &plan_workers, 1};
  // Only the deepest netlists need the large stack, so without it the run
  // still goes ahead here.
  if (!run_on_large_stack(run)) run.exit_code = run_program(argc, argv, plan_workers);
  return run.exit_code;
}
