#ifndef NETFOLD_FSM_INTERNAL_MEMO_LOOKUPS_H
#define NETFOLD_FSM_INTERNAL_MEMO_LOOKUPS_H

// Whether looking a function up in a memo shared by the threads pays for
// the key it takes, its serial form, which costs about as much as reading
// it back in another manager. The memo keeps the first functions met; on a
// circuit whose functions seldom come back once it is full (s641), the
// lookups would only cost.

#include <cstddef>

class memo_lookups {
 public:
  /// Whether the next function is looked up.
  bool due() const { return skipped_left == 0; }
  /// The next function was not looked up.
  void skipped() { --skipped_left; }
  /// The next function was looked up, and found or not; when not, whether
  /// the memo kept it.
  void looked_up(bool found, bool kept) {
    ++window_lookups;
    if (found) ++window_finds;
    if (!found) memo_full = !kept;
    if (window_lookups < window) return;
    // Lookups stop for fifteen windows when the memo is full and found
    // fewer than one function in eight: one window in sixteen tells whether
    // that still holds.
    if (memo_full && window_finds * 8 < window_lookups) skipped_left = 15 * window;
    window_lookups = 0;
    window_finds = 0;
  }

  static constexpr std::size_t window = 4096;

 private:
  std::size_t window_lookups = 0;
  std::size_t window_finds = 0;
  std::size_t skipped_left = 0;
  bool memo_full = false;
};

#endif
