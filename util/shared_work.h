#ifndef NETFOLD_UTIL_SHARED_WORK_H
#define NETFOLD_UTIL_SHARED_WORK_H

// Work that a thread shares with the threads of the process that have
// nothing else to do. The thread posts a list of items and does items
// itself; a thread that helps takes items of the kinds it knows how to do,
// with what it has of its own (a manager, say), from each item's bytes. An
// item's result must be the same whoever does it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace shared_work {

/// Does item i of `items`, all of kind `kind`, for each i, and puts its
/// result in results[i]: `here(i)` on this thread, or another thread's own
/// way of doing the bytes items[i]. Returns once every item is done; an item
/// a helping thread failed on is done here. Without any thread that may
/// help, every item is done here.
void share(const std::string& kind, const std::vector<std::string>& items,
           const std::function<std::string(std::size_t)>& here, std::vector<std::string>& results);

/// Does items of the work of `kind` that other threads posted, with `doer`,
/// while there are some left to take; false when there were none.
bool help(const std::string& kind, const std::function<std::string(const std::string&)>& doer);

/// The number of posts so far: a thread waiting for something else wakes
/// when it changes.
std::uint64_t posts();

/// While it lives, `wake` is called at each post: threads that may help
/// wait on something `wake` signals.
class helpers {
 public:
  explicit helpers(std::function<void()> wake);
  ~helpers();
  helpers(const helpers&) = delete;
  helpers& operator=(const helpers&) = delete;

 private:
  std::uint64_t number;
};

}  // namespace shared_work

#endif
