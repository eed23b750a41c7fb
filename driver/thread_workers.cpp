#include "driver/thread_workers.h"

#include "automaton/b_automaton.h"
#include "automaton/batch_expander.h"
#include "driver/interrupt_cleanup.h"
#include "driver/malloc_arenas.h"
#include "driver/memory_limit.h"
#include "util/shared_work.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <exception>
#include <fstream>
#include <map>
#include <mutex>
#include <new>
#include <string>

namespace {

// Made by send, on the run's thread, so that a worker that delivers only
// moves into it: nothing a worker allocates is outside its try.
struct batch_outcome {
  bool done = false;
  std::string result;
  std::exception_ptr failure;
};

}  // namespace

struct thread_workers::shared {
  exploration_mode mode;
  result_texts texts;
  std::mutex lock;
  std::condition_variable work_waiting;
  std::condition_variable result_ready;
  struct request {
    std::uint64_t number;
    std::string bytes;
    std::size_t home;
  };
  std::deque<request> requests;
  // Whether each thread, by the home it has, waits for a batch: the
  // batches for one that waits are left to it, those for a busy one go to
  // any thread that has none of its own.
  std::vector<bool> idle;
  /// The oldest batch `home` may take, if any.
  std::deque<request>::iterator batch_for(std::size_t home);
  std::map<std::uint64_t, batch_outcome> outcomes;
  std::uint64_t sent = 0;
  std::uint64_t received = 0;
  bool stopping = false;
  std::vector<pthread_t> threads;
  std::size_t most_threads = 0;
  std::function<b_automaton*()> make_automaton;
  std::function<void(b_automaton*)> release_automaton;
  // Threads asked to stop by retire_worker, those that did, with their
  // automata, and the threads still in their loop.
  std::size_t retiring = 0;
  std::vector<std::pair<pthread_t, b_automaton*>> retired;
  std::condition_variable retired_one;
  std::size_t working = 0;
  // Idle threads help the others with the work they share.
  std::unique_ptr<shared_work::helpers> helping;

  struct start {
    shared* workers;
    b_automaton* automaton;
    std::size_t home;  ///< the batches this thread takes first
  };
  std::deque<start> starts;

  bool start_thread(b_automaton* automaton);
  static void* run(void* data);
  /// True when the thread was retired.
  bool work(b_automaton& automaton, std::size_t home);
  enum class next_work { batch, help, retire, stop };
  next_work next_request(std::size_t home, std::uint64_t& number, std::string& request, std::uint64_t& posts_seen);
  void deliver(std::uint64_t number, batch_outcome outcome);
};

void* thread_workers::shared::run(void* data) {
  make_room_for_this_thread_s_malloc_arena();
  auto* start = static_cast<shared::start*>(data);
  if (start->workers->work(*start->automaton, start->home)) return nullptr;
  const std::lock_guard<std::mutex> held(start->workers->lock);
  --start->workers->working;
  start->workers->retired_one.notify_all();
  return nullptr;
}

bool thread_workers::shared::work(b_automaton& automaton, std::size_t home) {
  std::unique_ptr<batch_expander> expander;
  std::exception_ptr setup_failure;
  try {
    expander = std::make_unique<batch_expander>(automaton, mode, texts);
  } catch (...) {
    setup_failure = std::current_exception();
  }
  std::uint64_t number = 0;
  std::string request;
  std::uint64_t posts_seen = shared_work::posts();
  for (;;) {
    const next_work next = next_request(home, number, request, posts_seen);
    if (next == next_work::stop) return false;
    if (next == next_work::retire) {
      expander.reset();
      const std::lock_guard<std::mutex> held(lock);
      retired.emplace_back(pthread_self(), &automaton);
      retired_one.notify_all();
      return true;
    }
    if (next == next_work::help) {
      // Helping cut short leaves the expander as an expansion cut short
      // does: the batches this thread takes from now on fail alike.
      try {
        if (!setup_failure)
          while (expander->help_others()) continue;
      } catch (...) {
        setup_failure = std::current_exception();
      }
      continue;
    }
    batch_outcome outcome;
    try {
      if (setup_failure) std::rethrow_exception(setup_failure);
      outcome.result = expander->expand(request);
    } catch (...) {
      outcome.failure = std::current_exception();
    }
    const bool failed = outcome.failure != nullptr;
    deliver(number, std::move(outcome));
    // An expansion cut short (out of memory) leaves the expander's memos
    // half made: this worker takes no more batches, and the memory of its
    // expander goes with it. The batches after this one stay for the others;
    // the run stops at this one's failure before it waits for them.
    if (failed) return false;
  }
}

// Batches come first: a thread helps only when it has no batch to expand.
thread_workers::shared::next_work thread_workers::shared::next_request(std::size_t home, std::uint64_t& number,
                                                                      std::string& request,
                                                                      std::uint64_t& posts_seen) {
  std::unique_lock<std::mutex> held(lock);
  idle[home] = true;
  work_waiting.wait(held, [&] {
    return stopping || (retiring > 0 && working > 1) || batch_for(home) != requests.end() ||
           shared_work::posts() != posts_seen;
  });
  idle[home] = false;
  if (stopping) return next_work::stop;
  // The last thread working never retires.
  if (retiring > 0 && working > 1) {
    --retiring;
    --working;
    return next_work::retire;
  }
  const auto taken = batch_for(home);
  if (taken == requests.end()) {
    posts_seen = shared_work::posts();
    return next_work::help;
  }
  number = taken->number;
  request = std::move(taken->bytes);
  requests.erase(taken);
  // The batches left for this thread may now go to another.
  if (!requests.empty()) work_waiting.notify_all();
  return next_work::batch;
}

std::deque<thread_workers::shared::request>::iterator thread_workers::shared::batch_for(std::size_t home) {
  const auto own = std::find_if(requests.begin(), requests.end(), [home](const request& r) { return r.home == home; });
  if (own != requests.end()) return own;
  return std::find_if(requests.begin(), requests.end(),
                      [this](const request& r) { return r.home >= idle.size() || !idle[r.home]; });
}

void thread_workers::shared::deliver(std::uint64_t number, batch_outcome outcome) {
  std::lock_guard<std::mutex> held(lock);
  batch_outcome& slot = outcomes.find(number)->second;
  slot.result = std::move(outcome.result);
  slot.failure = std::move(outcome.failure);
  slot.done = true;
  result_ready.notify_all();
}

thread_workers::thread_workers(const std::vector<b_automaton*>& automata, exploration_mode mode,
                               const result_texts& texts, std::size_t most_threads,
                               std::function<b_automaton*()> make_automaton,
                               std::function<void(b_automaton*)> release_automaton)
    : state(std::make_unique<shared>()) {
  state->mode = mode;
  state->texts = texts;
  state->most_threads = std::max(most_threads, automata.size());
  state->make_automaton = std::move(make_automaton);
  state->release_automaton = std::move(release_automaton);
  // Arenas are given once, before the first thread takes one: for the
  // threads that may start later too.
  allow_malloc_arenas_for(state->most_threads);
  shared* workers = state.get();
  state->helping = std::make_unique<shared_work::helpers>([workers] {
    const std::lock_guard<std::mutex> held(workers->lock);
    workers->work_waiting.notify_all();
  });
  for (b_automaton* automaton : automata)
    if (!state->start_thread(automaton)) break;
}

bool thread_workers::shared::start_thread(b_automaton* automaton) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  // The expansion recurses once per variable or per equation on a chain, as
  // the run's own thread does; the pages a worker never touches cost
  // nothing, and the address space they reserve is added to the memory
  // bound's cap where the hard limit allows.
  const std::size_t stack_size = exploring_thread_stack_size();
  pthread_attr_setstacksize(&attributes, stack_size);
  starts.push_back({this, automaton, starts.size()});
  {
    const std::lock_guard<std::mutex> grown(lock);
    idle.push_back(false);
  }
  const std::uint64_t reserved = allow_reserved_address_space(stack_size);
  // Interrupting signals stay with the run's thread, which removes the
  // temporary files.
  const interrupt_signals_held held;
  {
    const std::lock_guard<std::mutex> counted(lock);
    ++working;
  }
  pthread_t thread;
  const bool started = pthread_create(&thread, &attributes, shared::run, &starts.back()) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) {
    // The bound stays what it was: a thread that does not start has no stack.
    withdraw_reserved_address_space(reserved);
    const std::lock_guard<std::mutex> counted(lock);
    --working;
    starts.pop_back();
    idle.pop_back();
    return false;
  }
  threads.push_back(thread);
  return true;
}

bool thread_workers::add_worker() {
  if (state->stopping || state->threads.size() >= state->most_threads || !state->make_automaton) return false;
  b_automaton* automaton = state->make_automaton();
  if (automaton == nullptr) return false;
  if (state->start_thread(automaton)) return true;
  state->most_threads = state->threads.size();
  return false;
}

// The thread that takes the request ends once it has delivered the batch
// it expands, if any; it is joined here, on the thread that reads the
// automata, which then frees its automaton.
bool thread_workers::retire_worker() {
  std::unique_lock<std::mutex> held(state->lock);
  if (state->stopping || state->working < 2) return false;
  ++state->retiring;
  state->work_waiting.notify_all();
  state->retired_one.wait(held, [&] { return !state->retired.empty() || state->working < 2; });
  if (state->retired.empty()) {
    state->retiring = 0;
    return false;
  }
  const pthread_t thread = state->retired.back().first;
  b_automaton* const automaton = state->retired.back().second;
  state->retired.pop_back();
  held.unlock();
  pthread_join(thread, nullptr);
  state->threads.erase(std::find_if(state->threads.begin(), state->threads.end(),
                                    [&](pthread_t t) { return pthread_equal(t, thread) != 0; }));
  if (state->release_automaton) state->release_automaton(automaton);
  give_free_memory_back();
  return true;
}

thread_workers::~thread_workers() { stop(); }

std::size_t thread_workers::count() const { return state->threads.size(); }

std::size_t thread_workers::batches_in_flight() const { return 3 * state->threads.size(); }

void thread_workers::send(std::string request, std::size_t home) {
  std::lock_guard<std::mutex> held(state->lock);
  state->outcomes.emplace(state->sent, batch_outcome());
  state->requests.push_back({state->sent++, std::move(request), home});
  // The thread it is for may be one of several waiting.
  state->work_waiting.notify_all();
}

namespace {

// Memory that ran out stays std::bad_alloc, reported as the run's own would
// be; anything else that stopped a thread becomes a worker_failure.
[[noreturn]] void rethrow_as_worker_failure(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    throw worker_failure(std::string("a thread expanding states stopped: ") + error.what());
  } catch (...) {
    throw worker_failure("a thread expanding states stopped");
  }
}

}  // namespace

std::string thread_workers::receive() {
  std::unique_lock<std::mutex> held(state->lock);
  const std::uint64_t number = state->received++;
  const auto slot = state->outcomes.find(number);
  state->result_ready.wait(held, [&] { return slot->second.done; });
  batch_outcome outcome = std::move(slot->second);
  state->outcomes.erase(slot);
  held.unlock();
  if (outcome.failure) rethrow_as_worker_failure(outcome.failure);
  return std::move(outcome.result);
}

bool thread_workers::result_waiting() const {
  std::lock_guard<std::mutex> held(state->lock);
  const auto slot = state->outcomes.find(state->received);
  return slot != state->outcomes.end() && slot->second.done;
}

void thread_workers::stop() { stop_unless(nullptr); }

void thread_workers::stop_unless(const std::function<bool()>& give_up) {
  {
    std::lock_guard<std::mutex> held(state->lock);
    if (state->stopping) return;
    state->stopping = true;
    state->requests.clear();
    state->work_waiting.notify_all();
  }
  state->helping.reset();
  for (pthread_t thread : state->threads) {
    if (!give_up) {
      pthread_join(thread, nullptr);
      continue;
    }
    while (pthread_tryjoin_np(thread, nullptr) == EBUSY) {
      if (give_up()) return;
      usleep(1000);
    }
  }
  state->threads.clear();
}

namespace {

std::size_t processors_of_quota(std::uint64_t quota, std::uint64_t period) {
  if (period == 0) return 0;
  return static_cast<std::size_t>(std::max<std::uint64_t>(1, (quota + period - 1) / period));
}

// The processors the quota of the process's cgroup pays for; 0 without a
// quota. cgroup v2 keeps "<quota> <period>" (quota "max": none) in cpu.max,
// v1 the two in files of their own (quota -1: none).
std::size_t cgroup_processors() {
  std::ifstream version2("/sys/fs/cgroup/cpu.max");
  std::string quota;
  std::uint64_t period = 0;
  if (version2 >> quota >> period)
    return quota == "max" ? 0 : processors_of_quota(std::strtoull(quota.c_str(), nullptr, 10), period);
  std::ifstream quota_file("/sys/fs/cgroup/cpu/cpu.cfs_quota_us"), period_file("/sys/fs/cgroup/cpu/cpu.cfs_period_us");
  long long microseconds = 0;
  if (!(quota_file >> microseconds) || !(period_file >> period) || microseconds <= 0) return 0;
  return processors_of_quota(static_cast<std::uint64_t>(microseconds), period);
}

}  // namespace

std::size_t available_processors() {
  std::size_t processors = 1;
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) processors = std::max(1, CPU_COUNT(&set));
  const std::size_t quota = cgroup_processors();
  if (quota > 0) processors = std::min(processors, quota);
  return processors;
}
