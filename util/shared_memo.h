#ifndef NETFOLD_UTIL_SHARED_MEMO_H
#define NETFOLD_UTIL_SHARED_MEMO_H

// Bytes computed from bytes, shared by every thread of the process. Threads
// with BDD managers of their own meet the same functions state after state
// and would each compute the same results again; a result kept as bytes of
// the functions' serial forms serves every manager, and outlives the
// collections after which a manager's own memos start afresh.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

class shared_memo {
 public:
  /// The memo named `name`, the same for every caller, for as long as the
  /// process lives. The name says what the values are computed by: the
  /// value of a key must be the same whoever computes it.
  static shared_memo& named(const std::string& name);
  /// A memo of its own that keeps at most `most_bytes`.
  explicit shared_memo(std::size_t most_bytes = std::size_t(64) << 20) : most_bytes(most_bytes) {}

  /// The value kept for `key`, when there is one.
  bool find(const std::string& key, std::string& value);
  /// Keeps `value` for `key` while what the memo keeps stays within its
  /// bound; the first keys met are the ones met most. False when the memo
  /// is full.
  bool add(const std::string& key, const std::string& value);

 private:
  static constexpr std::size_t shard_count = 64;
  const std::size_t most_bytes;
  struct shard {
    std::mutex lock;
    std::unordered_map<std::string, std::string> values;
  };
  shard& shard_of(const std::string& key);

  shard shards[shard_count];
  std::atomic<std::size_t> bytes{0};
};

#endif
