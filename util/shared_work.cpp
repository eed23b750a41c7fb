/*
 * Lets a thread hand out a list of items while working through it too. A post goes on one board
 * shared by the process, which calls the registered wakers; helping threads find the work by kind
 * and take items from the same counter as the poster. The poster then redoes what helpers failed
 * on, and before leaving closes the work and waits for items still held. The board's lock may be
 * held while taking a work's lock, so it must not be taken the other way round.
 */
#include "util/shared_work.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace shared_work {

namespace {

// Items are taken in order, under the lock. One that a helping thread
// failed on goes back to the poster, who waits for every item to be done,
// and on leaving for the items still in helpers' hands.
struct posted_work {
  std::string kind;
  std::size_t count = 0;
  // Both pointers reach into the caller's vectors, so they may be followed only while holding a
  // taken item, which close() waits for.
  const std::vector<std::string>* items = nullptr;
  std::vector<std::string>* results = nullptr;
  std::mutex lock;
  std::condition_variable changed;
  std::size_t next = 0;
  bool closed = false;
  std::size_t in_helpers_hands = 0;
  // An item given back is not counted here until the poster has redone it.
  std::size_t done = 0;
  std::vector<std::size_t> given_back;

  // Once false it stays false, since next only grows and closed is never reset.
  bool open() {
    const std::lock_guard<std::mutex> held(lock);
    return !closed && next < count;
  }
  bool take(std::size_t& item, bool by_helper) {
    const std::lock_guard<std::mutex> held(lock);
    if (closed || next >= count) return false;
    item = next++;
    if (by_helper) ++in_helpers_hands;
    return true;
  }
  void finish(bool by_helper) {
    const std::lock_guard<std::mutex> held(lock);
    ++done;
    if (by_helper) --in_helpers_hands;
    changed.notify_all();
  }
  void give_back(std::size_t item) {
    const std::lock_guard<std::mutex> held(lock);
    given_back.push_back(item);
    --in_helpers_hands;
    changed.notify_all();
  }
  /// Takes no more items from helpers and waits for those in their hands.
  void close() {
    std::unique_lock<std::mutex> held(lock);
    closed = true;
    changed.wait(held, [&] { return in_helpers_hands == 0; });
  }
};

struct work_board {
  std::mutex lock;
  std::vector<std::shared_ptr<posted_work>> posted;
  std::map<std::uint64_t, std::function<void()>> wakers;
  std::uint64_t helpers_made = 0;
  std::atomic<std::uint64_t> posts{0};

  void post(const std::shared_ptr<posted_work>& work) {
    const std::lock_guard<std::mutex> held(lock);
    posted.push_back(work);
    posts.fetch_add(1);
    // Wakers run under the board's lock, so one that posts or looks for work would deadlock;
    // posts() takes no lock and already shows the new count.
    for (const auto& waker : wakers) waker.second();
  }
  /// Takes off the board the works that no longer have items to take.
  void withdraw_closed() {
    const std::lock_guard<std::mutex> held(lock);
    posted.erase(std::remove_if(posted.begin(), posted.end(), [](const auto& work) { return !work->open(); }),
                 posted.end());
  }
  std::shared_ptr<posted_work> open_work_of(const std::string& kind) {
    const std::lock_guard<std::mutex> held(lock);
    for (const auto& work : posted)
      if (work->kind == kind && work->open()) return work;
    return nullptr;
  }
  bool anybody_helps() {
    const std::lock_guard<std::mutex> held(lock);
    return !wakers.empty();
  }
};

work_board& board() {
  static work_board the_board;
  return the_board;
}

}  // namespace

void share(const std::string& kind, const std::vector<std::string>& items,
           const std::function<std::string(std::size_t)>& here, std::vector<std::string>& results) {
  // Sized up front so that threads can write different slots without the vector moving.
  results.assign(items.size(), std::string());
  if (!board().anybody_helps()) {
    for (std::size_t i = 0; i < items.size(); ++i) results[i] = here(i);
    return;
  }
  auto work = std::make_shared<posted_work>();
  work->kind = kind;
  work->count = items.size();
  work->items = &items;
  work->results = &results;
  board().post(work);
  // Whatever ends this call, no helper touches the items afterwards.
  struct closing {
    posted_work& work;
    ~closing() {
      work.close();
      board().withdraw_closed();
    }
  } closed_on_return{*work};
  std::size_t item = 0;
  while (work->take(item, false)) {
    results[item] = here(item);
    work->finish(false);
  }
  for (;;) {
    {
      std::unique_lock<std::mutex> waiting(work->lock);
      work->changed.wait(waiting, [&] { return work->done == items.size() || !work->given_back.empty(); });
      // With nothing given back, the wait ended because all are done. Say a helper fails on item 1
      // of 3: done stops at 2, item 1 is redone below, done becomes 3 and the next pass returns.
      if (work->given_back.empty()) return;
      item = work->given_back.back();
      work->given_back.pop_back();
    }
    results[item] = here(item);
    work->finish(false);
  }
}

bool help(const std::string& kind, const std::function<std::string(const std::string&)>& doer) {
  bool helped = false;
  while (std::shared_ptr<posted_work> work = board().open_work_of(kind)) {
    std::size_t item = 0;
    // Drains the work until take() fails, so the outer loop cannot find it again.
    while (work->take(item, true)) {
      try {
        std::string result = doer((*work->items)[item]);
        (*work->results)[item] = std::move(result);
      } catch (...) {
        work->give_back(item);
        throw;
      }
      // Comes after the result is stored: the lock taken here makes it visible to the poster.
      work->finish(true);
      helped = true;
    }
  }
  return helped;
}

std::uint64_t posts() { return board().posts.load(); }

helpers::helpers(std::function<void()> wake) {
  const std::lock_guard<std::mutex> held(board().lock);
  number = board().helpers_made++;
  board().wakers.emplace(number, std::move(wake));
}

helpers::~helpers() {
  // Waits out a post in progress, so wake is not called once this returns.
  const std::lock_guard<std::mutex> held(board().lock);
  board().wakers.erase(number);
}

}  // namespace shared_work
