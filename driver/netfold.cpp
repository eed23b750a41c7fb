/*
 * Runs the program with thread_plan and exits with the status it returns.
 */
#include "driver/program_run.h"

#include <cstdlib>

int main(int argc, char** argv) { std::exit(run_netfold_program(argc, argv, thread_plan)); }
