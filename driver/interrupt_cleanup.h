#ifndef NETFOLD_DRIVER_INTERRUPT_CLEANUP_H
#define NETFOLD_DRIVER_INTERRUPT_CLEANUP_H

#include <signal.h>

#include <string>

/// Creates a new empty file from `pattern` as mkstemp does (the pattern ends
/// in XXXXXX and becomes the file's name) and returns its open descriptor, or
/// -1 with errno set. Until release_temporary_file is called for it, the file
/// is removed when SIGINT, SIGTERM or SIGHUP ends the process (the process
/// then still ends by that signal, with the status it would have had) or
/// when the process calls exit.
int create_temporary_file(std::string& pattern);

/// The file at `path` is no longer removed on those signals: it has been
/// renamed into place or removed.
void release_temporary_file(const std::string& path);

/// `write_last_words` is called by the handler of SIGINT, SIGTERM and SIGHUP
/// before the process ends by the signal; it must make async-signal-safe
/// calls only (write, kill).
void set_last_words_on_interrupt(void (*write_last_words)());

/// Signals must reach the thread that creates and releases temporary files:
/// a thread that hands the work to another one blocks them with this call
/// before starting it, and the worker unblocks them with the next.
void block_interrupt_signals();
void unblock_interrupt_signals();

/// Holds SIGINT, SIGTERM and SIGHUP back in this thread for the guard's
/// lifetime, for a few steps that must happen together; a signal that
/// arrives meanwhile is delivered when the guard ends.
class interrupt_signals_held {
 public:
  interrupt_signals_held();
  ~interrupt_signals_held();
  interrupt_signals_held(const interrupt_signals_held&) = delete;
  interrupt_signals_held& operator=(const interrupt_signals_held&) = delete;

 private:
  sigset_t previous_;
};

#endif
