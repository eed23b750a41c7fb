#include "driver/progress_line.h"

#include "driver/memory_limit.h"

#include <iomanip>
#include <iostream>
#include <sstream>

progress_line::progress_line(std::ostream& out, clock::time_point (*now)(),
                             std::uint64_t (*resident_bytes)())
    : out(out), now(now), resident_bytes(resident_bytes) {}

// The line is flushed at most ten times a second: a flush per state costs a
// system call each, and more than the exploration itself when standard
// output is a pipe and states come by the hundred thousand. The figures of
// the long form are refreshed once a second, since reading the resident
// memory costs system calls too.
void progress_line::write(std::size_t known, std::size_t remaining) {
  const clock::time_point time = now();
  if (!progress_.started) started = last_refresh = time;
  progress_.started = true;
  progress_.known = known;
  progress_.remaining = remaining;
  if (time - last_refresh >= std::chrono::seconds(1) &&
      time - started >= std::chrono::duration<double>(long_run_seconds))
    refresh_figures(time);
  if (figures.empty()) {
    out << "FINDING STATES: " << known << "  REMAIN STATES: " << remaining << "   \r";
  } else {
    write_long_form();
  }
  if (time - last_flush < std::chrono::milliseconds(100)) return;
  out.flush();
  last_flush = time;
}

void progress_line::end() {
  progress_.finished = true;
  if (!figures.empty()) out << std::string(longest_line, ' ') << '\r';
}

// The rate is that of the last interval, so that a run slowing down shows it.
void progress_line::refresh_figures(clock::time_point time) {
  const std::size_t explored = progress_.known - progress_.remaining;
  const double seconds = std::chrono::duration<double>(time - last_refresh).count();
  // A process that explores again (the fuzzer's) starts its count anew.
  const std::size_t recent = explored >= explored_at_refresh ? explored - explored_at_refresh : explored;
  const double rate = recent / seconds;
  std::ostringstream text;
  // A tenth of a state per second tells a slow run from a stuck one.
  text << std::fixed << std::setprecision(rate < 10 ? 1 : 0) << "  STATES/S: " << rate
       << "  MEMORY: " << resident_bytes() / (1024 * 1024) << " MiB";
  figures = text.str();
  last_refresh = time;
  explored_at_refresh = explored;
}

// Padded to the longest line written, which it then covers whole.
void progress_line::write_long_form() {
  std::ostringstream line;
  line << "FINDING STATES: " << progress_.known << "  REMAIN STATES: " << progress_.remaining << figures << "   ";
  std::string text = line.str();
  if (text.size() < longest_line) text.append(longest_line - text.size(), ' ');
  longest_line = text.size();
  out << text << '\r';
}

namespace {

progress_line& standard_output_line() {
  static progress_line line(std::cout, progress_line::clock::now, resident_memory);
  return line;
}

}  // namespace

void write_progress(std::size_t known, std::size_t remaining) { standard_output_line().write(known, remaining); }

void end_progress() { standard_output_line().end(); }

exploration_progress progress_so_far() { return standard_output_line().progress(); }
