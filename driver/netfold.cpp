#include "driver/command_line.h"

#include "util/formspp.h"

#include <cstdlib>

int main(int argc, char** argv) {
  run_request request;
  int exit_code = read_command_line(argc, argv, request);
  if (exit_code >= 0) std::exit(exit_code);
  fl_show_Smessages("netfold: exploring " + request.blif_file + " is not available in this build yet");
  std::exit(1);
}
