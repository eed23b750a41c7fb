#ifndef NETFOLD_DRIVER_STATE_HOMES_H
#define NETFOLD_DRIVER_STATE_HOMES_H

// Which worker a state goes to by its kind, so that states of one kind meet
// the memos the worker filled with the states of that kind before.

#include <cstddef>
#include <unordered_map>
#include <vector>

class state_homes {
 public:
  /// The worker, of `workers` (at least 1), for one state more of `kind`. A
  /// kind met for the first time goes to the worker that has had the fewest
  /// states so far. The kinds are dealt again, those of the most states
  /// first, each to the worker that has had the fewest, when the number of
  /// workers changes (a worker added takes its share of the kinds known)
  /// and, when one worker has had much more than its share, each time the
  /// states double: the first states tell little of how many each kind
  /// will have.
  std::size_t home_of(std::size_t kind, std::size_t workers);

 private:
  struct kind_place {
    std::size_t home;
    std::size_t states;
  };
  std::unordered_map<std::size_t, kind_place> kinds;
  std::vector<std::size_t> states_of_home;
  static constexpr std::size_t first_deal = 32;
  std::size_t states_homed = 0;
  std::size_t next_deal = first_deal;

  std::size_t least_loaded_home() const;
  bool unbalanced() const;
  void deal_kinds_again(std::size_t workers);
};

#endif
