#ifndef NETFOLD_DRIVER_PROGRESS_LINE_H
#define NETFOLD_DRIVER_PROGRESS_LINE_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

/// Where the exploration stood at its last progress line.
struct exploration_progress {
  bool started = false;   ///< a progress line has been written
  bool finished = false;  ///< the last state has been explored
  std::size_t known = 0;
  std::size_t remaining = 0;
};

/// The line "FINDING STATES: <known>  REMAIN STATES: <remaining>   " that
/// the exploration writes per state, each ended by a carriage return so that
/// the next one writes over it. Once the exploration has lasted
/// long_run_seconds it also shows the states explored per second and the
/// resident memory: shorter runs write exactly the short form.
class progress_line {
 public:
  using clock = std::chrono::steady_clock;
  static constexpr double long_run_seconds = 5.0;

  /// `now` and `resident_bytes` read the time and the process's resident
  /// memory.
  progress_line(std::ostream& out, clock::time_point (*now)(), std::uint64_t (*resident_bytes)());

  void write(std::size_t known, std::size_t remaining);
  /// The last state is explored: blanks the line when the long form was
  /// written, so that the line written next does not end in its figures.
  void end();
  exploration_progress progress() const { return progress_; }

 private:
  void refresh_figures(clock::time_point now);
  void write_long_form();

  std::ostream& out;
  clock::time_point (*now)();
  std::uint64_t (*resident_bytes)();
  exploration_progress progress_;
  clock::time_point started;
  clock::time_point last_flush;
  clock::time_point last_refresh;
  std::size_t explored_at_refresh = 0;
  std::string figures;  ///< empty while the short form is written
  std::size_t longest_line = 0;
};

/// The exploration's progress line on standard output.
void write_progress(std::size_t known, std::size_t remaining);
void end_progress();
exploration_progress progress_so_far();

#endif
