#include "driver/interrupt_cleanup.h"

#include "driver/buffered_error_stream.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

constexpr int interrupt_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Read by the signal handler, so changed only while the signals are blocked
// in the thread that receives them. Never destroyed: a signal may arrive
// while the process runs its exit handlers.
std::vector<std::string>& pending_files() {
  static std::vector<std::string>* files = new std::vector<std::string>;
  return *files;
}

sigset_t interrupt_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : interrupt_signals) sigaddset(&set, signal_number);
  return set;
}

// Only async-signal-safe calls: unlink, write, signal, raise. The signal
// stays blocked while the handler runs, so the raised copy ends the process
// with the default action as soon as the handler returns. What the run
// wrote on standard error before goes out first: an MPI job whose rank
// died ends the others this way, and their last words matter then.
void (*volatile last_words)() = nullptr;

extern "C" void remove_pending_files_and_end(int signal_number) {
  for (const std::string& path : pending_files()) unlink(path.c_str());
  write_out_standard_error_on_signal();
  if (last_words != nullptr) last_words();
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// A run that ends through exit() before its outputs are complete (a
// combinational loop met during the exploration, say) leaves no temporary
// either.
extern "C" void remove_pending_files_at_exit() {
  interrupt_signals_held held;
  for (const std::string& path : pending_files()) unlink(path.c_str());
  pending_files().clear();
}

// A signal that the process was started with ignored (nohup, a background
// job) stays ignored.
void install_handlers_once() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  pending_files();  // made now: the handler must not allocate
  atexit(remove_pending_files_at_exit);
  struct sigaction action = {};
  action.sa_handler = remove_pending_files_and_end;
  action.sa_mask = interrupt_signal_set();
  for (int signal_number : interrupt_signals) {
    struct sigaction current;
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace

interrupt_signals_held::interrupt_signals_held() {
  sigset_t set = interrupt_signal_set();
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

interrupt_signals_held::~interrupt_signals_held() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

int create_temporary_file(std::string& pattern) {
  install_handlers_once();
  interrupt_signals_held held;
  int descriptor = mkstemp(&pattern[0]);
  if (descriptor < 0) return -1;
  pending_files().push_back(pattern);
  return descriptor;
}

void release_temporary_file(const std::string& path) {
  interrupt_signals_held held;
  std::vector<std::string>& files = pending_files();
  files.erase(std::remove(files.begin(), files.end(), path), files.end());
}

void set_last_words_on_interrupt(void (*write_last_words)()) { last_words = write_last_words; }

void block_interrupt_signals() {
  sigset_t set = interrupt_signal_set();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void unblock_interrupt_signals() {
  sigset_t set = interrupt_signal_set();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}
