/*
 * Keeps string results in named memos, each split into shards by key hash: find and add lock only
 * the key's shard, while one atomic byte count bounds all shards together.
 */
#include "util/shared_memo.h"

#include <functional>
#include <map>
#include <memory>

shared_memo& shared_memo::named(const std::string& name) {
  static std::mutex lock;
  static std::map<std::string, std::unique_ptr<shared_memo>> memos;
  const std::lock_guard<std::mutex> held(lock);
  std::unique_ptr<shared_memo>& memo = memos[name];
  if (memo == nullptr) memo = std::make_unique<shared_memo>();
  return *memo;
}

shared_memo::shard& shared_memo::shard_of(const std::string& key) {
  return shards[std::hash<std::string>()(key) % shard_count];
}

bool shared_memo::find(const std::string& key, std::string& value) {
  shard& place = shard_of(key);
  const std::lock_guard<std::mutex> held(place.lock);
  const auto found = place.values.find(key);
  if (found == place.values.end()) return false;
  // Copied under the lock, so the caller's value needs none afterwards.
  value = found->second;
  return true;
}

bool shared_memo::add(const std::string& key, const std::string& value) {
  // The entry's bytes with what a node of the table costs besides.
  const std::size_t entry_bytes = key.size() + value.size() + 96;
  if (bytes.load(std::memory_order_relaxed) + entry_bytes > most_bytes) return false;
  shard& place = shard_of(key);
  const std::lock_guard<std::mutex> held(place.lock);
  // A key already present keeps its first value and adds no bytes to the count, yet the call still
  // returns true.
  if (place.values.emplace(key, value).second) bytes.fetch_add(entry_bytes, std::memory_order_relaxed);
  return true;
}
