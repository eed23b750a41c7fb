/*
 * Settles how much memory the process may use and enforces it through the soft address-space
 * limit. The bound is read from the environment or derived from physical memory and the cgroup
 * limits; limit_memory_to records it with its origin, for the messages, and lowers the cap. Thread
 * stacks are sized from the limit found before that lowering, which is therefore read first. Later
 * the cap moves up and down under a mutex, for address space that is reserved ahead of its use.
 * Sanitized builds record the bound but leave the cap alone.
 */
#include "driver/memory_limit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>

const char* const memory_bound_variable = "NETFOLD_MEMORY";

namespace {

constexpr std::uint64_t no_limit = std::numeric_limits<std::uint64_t>::max();

// Zero until limit_memory_to runs, and lower than the bound it was given when an address-space
// limit already in place is tighter.
std::uint64_t bound_in_effect = 0;
memory_bound_origin origin_in_effect = memory_bound_origin::variable;

constexpr std::uint64_t largest_stack = std::uint64_t(1) << 30;
constexpr std::uint64_t smallest_stack = std::uint64_t(8) << 20;

// A file that cannot be opened gives an empty string, in which the cgroup searches find no line.
std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The limit a cgroup file holds; no_limit for "max" or anything unreadable.
std::uint64_t cgroup_limit_in(const std::string& path) {
  std::ifstream in(path);
  std::string value;
  std::uint64_t bytes = 0;
  if (!(in >> value) || !parse_memory_size(value, bytes)) return no_limit;
  return bytes;
}

std::uint64_t physical_memory() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return no_limit;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

// Field `index` (from 0) of /proc/self/statm, in bytes; 0 when unknown.
std::uint64_t statm_bytes(int index) {
  std::ifstream in("/proc/self/statm");
  std::uint64_t pages = 0;
  // Each read overwrites the one before, so the loop ends on field `index`: 0 is the total mapped
  // size, 1 the resident size.
  for (int i = 0; i <= index; ++i)
    if (!(in >> pages)) return 0;
  return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGE_SIZE));
}

// The cgroup path of the line of /proc/self/cgroup for the memory
// controller: "0::<path>" under v2, "<id>:...memory...:<path>" under v1.
bool memory_cgroup_path(const std::string& self_cgroup, bool version2, std::string& path) {
  std::istringstream lines(self_cgroup);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t first = line.find(':');
    // Without a first colon, first + 1 wraps to 0 and this search fails too.
    const std::size_t second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    // The added commas make the search match a whole name: "cpu,memory" becomes ",cpu,memory,",
    // which contains ",memory,".
    const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
    const bool matches = version2 ? line.compare(0, second + 1, "0::") == 0
                                  : controllers.find(",memory,") != std::string::npos;
    if (!matches) continue;
    path = line.substr(second + 1);
    return true;
  }
  return false;
}

struct cgroup_mount {
  std::string root;   ///< the cgroup path the mount shows at its mount point
  std::string point;  ///< where it is mounted
};

// The mount of the cgroup v2 hierarchy, or of the v1 memory controller.
bool memory_cgroup_mount(const std::string& mountinfo, bool version2, cgroup_mount& mount) {
  std::istringstream lines(mountinfo);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point, options, field;
    fields >> id >> parent >> device >> root >> point >> options;
    // A mountinfo line has a varying number of optional fields, ended by a lone "-"; the file
    // system type comes right after it.
    while (fields >> field && field != "-") {
    }
    std::string type, source, super_options;
    fields >> type >> source >> super_options;
    // Under v1 each controller set has its own mount, told apart by its super options.
    const bool matches = version2 ? type == "cgroup2"
                                  : type == "cgroup" && ("," + super_options + ",").find(",memory,") !=
                                                            std::string::npos;
    if (!matches) continue;
    mount = {root, point};
    return true;
  }
  return false;
}

// Lists the process's own cgroup and then its ancestors, since a limit on an ancestor binds it as
// well. Adds nothing when either the path or the mount is not found.
void add_limit_files(const std::string& self_cgroup, const std::string& mountinfo, bool version2,
                     std::vector<std::string>& files) {
  std::string path;
  cgroup_mount mount;
  if (!memory_cgroup_path(self_cgroup, version2, path) || !memory_cgroup_mount(mountinfo, version2, mount))
    return;
  // Inside a container the mount may show only part of the hierarchy.
  const std::string root = mount.root == "/" ? "" : mount.root;
  // A path outside the part shown falls back to the root, which leaves just the file at the mount
  // point.
  if (path.compare(0, root.size(), root) != 0) path = root;
  const std::string file = version2 ? "/memory.max" : "/memory.limit_in_bytes";
  std::string relative = path.substr(root.size());
  // Otherwise the mount point would be listed twice, once with a doubled slash.
  if (relative == "/") relative.clear();
  while (true) {
    // With the mount at /sys/fs/cgroup and the path /a/b, the turns add the files of /a/b, of /a
    // and of the mount point itself.
    files.push_back(mount.point + relative + file);
    if (relative.empty()) return;
    relative.erase(relative.rfind('/'));
  }
}

// A size as written: digits and an optional unit. `written` is false for
// anything else and for zero; `too_large` when it passes 2^64 - 1 bytes.
struct written_size {
  bool written = false;
  bool too_large = false;
  std::uint64_t bytes = 0;
};

written_size read_written_size(const std::string& text) {
  written_size size;
  std::size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  // At most one character may follow the digits: "10K" goes on, "10KB" is refused.
  if (digits == 0 || text.size() > digits + 1) return size;
  int shift = 0;
  if (text.size() == digits + 1) {
    const std::string units = "KMGT";
    const std::size_t unit = units.find(static_cast<char>(std::toupper(static_cast<unsigned char>(text.back()))));
    if (unit == std::string::npos) return size;
    // K shifts by 10, M by 20, G by 30 and T by 40, in either case of the letter.
    shift = 10 * static_cast<int>(unit + 1);
  }
  const std::size_t first_digit = text.find_first_not_of('0');
  if (first_digit >= digits) return size;  // zero
  size.written = true;
  std::uint64_t number = 0;
  for (std::size_t i = first_digit; i < digits; ++i) {
    const std::uint64_t digit = static_cast<std::uint64_t>(text[i] - '0');
    // Tested before multiplying, because the unsigned product would wrap silently.
    if (number > (no_limit - digit) / 10) {
      size.too_large = true;
      return size;
    }
    number = number * 10 + digit;
  }
  // 16777215T still fits, while 16777216T is 2^64 and does not. The bytes mean nothing when this
  // is set, so readers test it first.
  size.too_large = number > (no_limit >> shift);
  size.bytes = number << shift;
  return size;
}

// The soft address-space limit the process started with, before
// limit_memory_to lowered it; no_limit for none.
std::uint64_t starting_address_space_limit() {
  // Read once, at the first call; later changes of the limit do not show here.
  static const std::uint64_t limit = [] {
    struct rlimit current;
    if (getrlimit(RLIMIT_AS, &current) != 0 || current.rlim_cur == RLIM_INFINITY) return no_limit;
    return static_cast<std::uint64_t>(current.rlim_cur);
  }();
  return limit;
}

// Where the bound in effect comes from, in the words of the messages.
std::string origin_text() {
  switch (origin_in_effect) {
    case memory_bound_origin::variable:
      return std::string("set with ") + memory_bound_variable;
    case memory_bound_origin::cgroup:
      return "set by the memory limit of the cgroup, less an eighth";
    case memory_bound_origin::physical_memory:
      return "set by the physical memory, less an eighth";
    case memory_bound_origin::address_space:
      return "set by the address-space limit, ulimit -v";
  }
  return "";
}

}  // namespace

// Leaves `bytes` untouched when it returns false.
bool parse_memory_size(const std::string& text, std::uint64_t& bytes) {
  const written_size size = read_written_size(text);
  if (!size.written || size.too_large) return false;
  bytes = size.bytes;
  return true;
}

bool memory_size_too_large(const std::string& text) { return read_written_size(text).too_large; }

std::vector<std::string> cgroup_memory_limit_files(const std::string& self_cgroup,
                                                   const std::string& mountinfo) {
  std::vector<std::string> files;
  // Both versions are tried, as a system may mount both; one that is absent adds nothing.
  add_limit_files(self_cgroup, mountinfo, true, files);
  add_limit_files(self_cgroup, mountinfo, false, files);
  return files;
}

memory_bound default_memory_bound() {
  memory_bound bound{physical_memory(), memory_bound_origin::physical_memory};
  for (const std::string& file :
       cgroup_memory_limit_files(file_text("/proc/self/cgroup"), file_text("/proc/self/mountinfo"))) {
    const std::uint64_t limit = cgroup_limit_in(file);
    // The smallest limit wins; on a tie the earlier origin stays, and a file without a limit
    // cannot replace it.
    if (limit < bound.bytes) bound = {limit, memory_bound_origin::cgroup};
  }
  // 16 GiB becomes 14 GiB. An unknown size stays unlimited.
  if (bound.bytes != no_limit) bound.bytes -= bound.bytes / 8;
  return bound;
}

// False only when the variable is set to something that is not a usable size; the bound is then
// the default one, so it is filled in either way.
bool memory_bound_from_environment(memory_bound& bound) {
  const char* text = std::getenv(memory_bound_variable);
  std::uint64_t bytes = 0;
  if (text != nullptr && text[0] != '\0' && parse_memory_size(text, bytes)) {
    bound = {bytes, memory_bound_origin::variable};
    return true;
  }
  bound = default_memory_bound();
  return text == nullptr || text[0] == '\0';
}

void limit_memory_to(const memory_bound& bound) {
  bound_in_effect = bound.bytes;
  origin_in_effect = bound.origin;
  // Remembered before the cap below replaces it: the stacks of threads
  // started later are sized from the limit the user set.
  starting_address_space_limit();
#ifndef NETFOLD_SANITIZED_BUILD  // its shadow memory needs a huge address space
  struct rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) != 0) return;
  // Much of what is mapped already is not resident (the run's stack): the
  // cap lets the run add to its resident memory what it lacks of the bound.
  const std::uint64_t mapped = statm_bytes(0);
  // Held to the bound so that the cap wanted below never falls under what is already mapped.
  const std::uint64_t resident = std::min(statm_bytes(1), bound.bytes);
  // With 1000 MiB mapped, 200 of them resident, and a bound of 4096 MiB, the cap is 4896 MiB. The
  // comparison comes first to keep the sum from overflowing.
  const std::uint64_t wanted = bound.bytes >= no_limit - mapped ? no_limit : mapped + bound.bytes - resident;
  std::uint64_t cap = std::min<std::uint64_t>(wanted, limit.rlim_cur);
  cap = std::min<std::uint64_t>(cap, limit.rlim_max);
  if (cap < wanted) {
    // The same sum backwards: if the cap can be only 3000 MiB in that example, the bound in effect
    // is 3000 - 1000 + 200 = 2200 MiB.
    bound_in_effect = cap > mapped ? cap - mapped + resident : resident;
    origin_in_effect = memory_bound_origin::address_space;
  }
  if (cap == limit.rlim_cur) return;
  // Only the soft limit is lowered; the hard one stays, so the cap can be raised again later.
  limit.rlim_cur = static_cast<rlim_t>(cap);
  setrlimit(RLIMIT_AS, &limit);
#endif
}

std::size_t thread_stack_size_within(std::uint64_t address_space_limit) {
  // A limit of 16 GiB gives stacks of 256 MiB; from 64 GiB up they stay at 1 GiB, and from 512 MiB
  // down at 8 MiB.
  const std::uint64_t share = address_space_limit / 64;
  return static_cast<std::size_t>(std::max(smallest_stack, std::min(largest_stack, share)));
}

std::size_t exploring_thread_stack_size() { return thread_stack_size_within(starting_address_space_limit()); }

namespace {

// Threads starting at once move the cap one after the other.
std::mutex cap_moving;

}  // namespace

// Returns what was really added: less than asked when the hard limit is near, and 0 when there is
// no cap to raise or the change fails.
std::uint64_t allow_reserved_address_space(std::uint64_t bytes) {
#ifndef NETFOLD_SANITIZED_BUILD
  const std::lock_guard<std::mutex> held(cap_moving);
  struct rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  const std::uint64_t room = limit.rlim_max == RLIM_INFINITY ? no_limit : static_cast<std::uint64_t>(limit.rlim_max);
  const std::uint64_t current = static_cast<std::uint64_t>(limit.rlim_cur);
  const std::uint64_t added = std::min(bytes, room - current);
  limit.rlim_cur = static_cast<rlim_t>(current + added);
  if (added == 0 || setrlimit(RLIMIT_AS, &limit) != 0) return 0;
  return added;
#else
  (void)bytes;
  return 0;
#endif
}

void withdraw_reserved_address_space(std::uint64_t bytes) {
#ifndef NETFOLD_SANITIZED_BUILD
  // Reading the limit and setting it are two steps; without the lock, two threads could start from
  // the same value and one change would be lost.
  const std::lock_guard<std::mutex> held(cap_moving);
  struct rlimit limit;
  if (bytes == 0 || getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  // Stops at 0 rather than wrapping to a huge limit.
  limit.rlim_cur -= static_cast<rlim_t>(std::min<std::uint64_t>(bytes, limit.rlim_cur));
  setrlimit(RLIMIT_AS, &limit);
#else
  (void)bytes;
#endif
}

std::uint64_t memory_bound_in_effect() { return bound_in_effect; }

std::string memory_bound_text(const std::string& who) {
  return memory_size_text(bound_in_effect) + " " + who + " may use (" + origin_text() + ")";
}

// Adding half a unit before the shift rounds to the nearest: 1.5 MiB prints as 2 MiB.
std::string mebibytes_text(std::uint64_t bytes) { return std::to_string((bytes + (1 << 19)) >> 20) + " MiB"; }

std::string memory_size_text(std::uint64_t bytes) {
  if (bytes >= (1 << 20)) return mebibytes_text(bytes);
  if (bytes >= (1 << 10)) return std::to_string((bytes + (1 << 9)) >> 10) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::uint64_t peak_resident_memory() {
  struct rusage usage;
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  // Linux reports ru_maxrss in KiB.
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

std::uint64_t resident_memory() { return statm_bytes(1); }
