#ifndef NETFOLD_FSM_INTERNAL_SHARED_CONDITION_ROWS_H
#define NETFOLD_FSM_INTERNAL_SHARED_CONDITION_ROWS_H

// The KISS2 rows of the conditions met by every thread of the process, by
// the serial form of the condition. Threads with managers of their own meet
// the same conditions state after state, and would each make their covers
// again; a manager's collection would cost its own memo the covers it had
// made. The rows of a serial form depend only on the function, the order of
// the inputs and the kind of cover, which together make the kind of rows.

#include "fsm/kiss_rows.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

class shared_condition_rows {
 public:
  /// The rows shared by every maker of rows of `kind`, for as long as the
  /// process lives.
  static shared_condition_rows& of_kind(const std::string& kind);

  /// The rows of the condition whose serial form is `form`, when known.
  bool find(const std::string& form, condition_rows& rows);
  /// Keeps `rows` as those of `form`, while the rows kept take less than
  /// their bound; the first conditions met are the ones met most.
  void add(const std::string& form, const condition_rows& rows);

 private:
  static constexpr std::size_t shard_count = 64;
  static constexpr std::size_t most_bytes = std::size_t(64) << 20;
  struct shard {
    std::mutex lock;
    std::unordered_map<std::string, condition_rows> rows;
  };
  shard& shard_of(const std::string& form);

  shard shards[shard_count];
  std::atomic<std::size_t> bytes{0};
};

#endif
