#include "driver/command_line.h"
#include "driver/memory_limit.h"
#include "driver/run_sequence.h"

#include "util/formspp.h"

#include <cstdlib>
#include <iostream>
#include <new>

namespace {

// Memory set aside at start and given back when an allocation fails, so that
// the failure can still be reported.
char* memory_reserve = nullptr;

}  // namespace

int main(int argc, char** argv) {
  limit_memory_to_physical();
  memory_reserve = new char[1 << 20];
  run_request request;
  int exit_code = read_command_line(argc, argv, request);
  if (exit_code >= 0) std::exit(exit_code);
  try {
    exit_code = run_netlist(request);
  } catch (const std::bad_alloc&) {
    delete[] memory_reserve;
    memory_reserve = nullptr;
    std::cout << std::endl;
    fl_show_Smessages("netfold: out of memory while processing " + request.blif_file +
                      "; the circuit has too many states or BDD nodes for this machine");
    exit_code = 1;
  }
  std::exit(exit_code);
}
