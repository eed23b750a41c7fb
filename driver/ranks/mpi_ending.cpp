/*
 * Has one chosen thread end MPI for the whole process, while other threads only leave a request
 * and wake it. That thread must register first, then wait; the wait returns to no caller. A
 * finished run leaves its exit code and goes on, whereas a thread inside exit() is held in the
 * exit handler until MPI has ended. The first request decides how the process ends, and one mutex
 * guards the shared flags.
 */
#include "driver/ranks/mpi_ending.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace {

class mpi_ending {
 public:
  explicit mpi_ending(void (*end)()) : mpi_thread(pthread_self()), end_mpi(end) {}

  // The run is over with `exit_code`, or ends through exit() (`exiting`).
  void ask(int code, bool exiting) {
    std::unique_lock<std::mutex> held(lock);
    if (!asked) {
      asked = true;
      exit_code = code;
      through_exit = exiting;
    }
    changed.notify_all();
    if (exiting) changed.wait(held, [this] { return ended; });
  }

  bool exiting() {
    std::lock_guard<std::mutex> held(lock);
    return asked && through_exit;
  }

  [[noreturn]] void end_when_asked() {
    std::unique_lock<std::mutex> held(lock);
    changed.wait(held, [this] { return asked; });
    // The lock is released first because end_mpi_once takes the same mutex, which is not
    // recursive.
    held.unlock();
    end_mpi_once();
    held.lock();
    if (!through_exit) {
      held.unlock();
      std::exit(exit_code);
    }
    // The thread held in exit() ends the process with its own code; this one sleeps until then.
    for (;;) changed.wait(held);
  }

  // The exit handler, on whichever thread called exit().
  void at_exit() {
    if (pthread_equal(pthread_self(), mpi_thread)) {
      end_mpi_once();
      return;
    }
    ask(1, true);
  }

 private:
  void end_mpi_once() {
    {
      std::lock_guard<std::mutex> held(lock);
      if (ended) return;
    }
    // Called without the lock, so that other threads can still ask or query meanwhile.
    end_mpi();
    std::lock_guard<std::mutex> held(lock);
    ended = true;
    changed.notify_all();
  }

  const pthread_t mpi_thread;
  void (*const end_mpi)();
  std::mutex lock;
  std::condition_variable changed;
  bool asked = false;
  bool through_exit = false;
  bool ended = false;
  int exit_code = 1;
};

// Never destroyed: the exit handler may use it while the process ends.
mpi_ending* ending = nullptr;

void end_mpi_at_exit() { ending->at_exit(); }

}  // namespace

void end_mpi_on_this_thread(void (*end_mpi)()) {
  ending = new mpi_ending(end_mpi);
  std::atexit(end_mpi_at_exit);
}

void run_over(int exit_code) { ending->ask(exit_code, false); }

bool exit_under_way() { return ending->exiting(); }

void end_mpi_when_run_over() { ending->end_when_asked(); }
