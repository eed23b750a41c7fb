/*
 * Keeps condition rows by their form, in one table per kind shared by the whole process. A form's
 * hash picks its shard, and find() and add() lock that shard alone. Rows are copied in and out, so
 * callers hold no reference into a table.
 */
#include "fsm/internal/shared_condition_rows.h"

#include <functional>
#include <map>
#include <memory>

shared_condition_rows& shared_condition_rows::of_kind(const std::string& kind) {
  static std::mutex lock;
  static std::map<std::string, std::unique_ptr<shared_condition_rows>> kinds;
  const std::lock_guard<std::mutex> held(lock);
  std::unique_ptr<shared_condition_rows>& rows = kinds[kind];
  // Tables are never removed, so the reference stays valid after the lock is released.
  if (rows == nullptr) rows = std::make_unique<shared_condition_rows>();
  return *rows;
}

shared_condition_rows::shard& shared_condition_rows::shard_of(const std::string& form) {
  return shards[std::hash<std::string>()(form) % shard_count];
}

bool shared_condition_rows::find(const std::string& form, condition_rows& rows) {
  shard& place = shard_of(form);
  const std::lock_guard<std::mutex> held(place.lock);
  const auto found = place.rows.find(form);
  if (found == place.rows.end()) return false;
  rows = found->second;
  return true;
}

void shared_condition_rows::add(const std::string& form, const condition_rows& rows) {
  // The entry's bytes with what a node of the table costs besides.
  const std::size_t entry_bytes = form.size() + rows.columns.size() + 96;
  // A full table refuses entries and drops none: a form of 100 bytes with 300 columns counts as
  // 496.
  if (bytes.load(std::memory_order_relaxed) + entry_bytes > most_bytes) return;
  shard& place = shard_of(form);
  const std::lock_guard<std::mutex> held(place.lock);
  // A form already present keeps its first rows and is not counted twice.
  if (place.rows.emplace(form, rows).second) bytes.fetch_add(entry_bytes, std::memory_order_relaxed);
}
