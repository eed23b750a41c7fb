#ifndef NETFOLD_DRIVER_MEMORY_LIMIT_H
#define NETFOLD_DRIVER_MEMORY_LIMIT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// The environment variable that sets the memory a run may take.
extern const char* const memory_bound_variable;

/// Reads a size such as "1500000", "512M" or "2g": a decimal number of
/// bytes, optionally followed by one of K, M, G, T (powers of 1024, either
/// case). False, leaving `bytes` alone, for anything else, zero or a size
/// beyond 2^64 - 1.
bool parse_memory_size(const std::string& text, std::uint64_t& bytes);
/// Whether `text` is written as a size but is beyond 2^64 - 1 bytes.
bool memory_size_too_large(const std::string& text);

/// Where the memory bound of a run comes from.
enum class memory_bound_origin { variable, cgroup, physical_memory, address_space };

struct memory_bound {
  std::uint64_t bytes;
  memory_bound_origin origin;
};

/// The files holding the memory limits of the cgroup a process is in, from
/// its /proc/self/cgroup and /proc/self/mountinfo: its own cgroup's first,
/// then its ancestors' up to the root of the mount, each of which may be
/// lower. cgroup v2 (memory.max) and v1 (memory.limit_in_bytes) alike.
std::vector<std::string> cgroup_memory_limit_files(const std::string& self_cgroup,
                                                   const std::string& mountinfo);

/// The memory a run may take when nothing says otherwise: the machine's
/// physical memory or the limit of the process's cgroup, whichever is lower,
/// less an eighth that stays for the system and the other programs.
memory_bound default_memory_bound();

/// The bound memory_bound_variable sets, or default_memory_bound() when it
/// is unset or empty; false, `bound` then the default, when it holds no size.
bool memory_bound_from_environment(memory_bound& bound);
/// Caps the process's address space so that its resident memory stays
/// within `bound` bytes, keeping a lower cap already set (ulimit -v): an
/// allocation past the bound fails, which netfold reports, rather than the
/// system's out-of-memory killer or swapping ending the run. The cap is
/// what is mapped now plus what the resident memory lacks of the bound, so
/// mappings reserved now and filled later (a malloc arena of another thread)
/// escape it. Nothing is capped in builds under AddressSanitizer.
void limit_memory_to(const memory_bound& bound);

/// The stack to reserve for a thread that explores under the address-space
/// limit `address_space_limit` (ulimit -v, 2^64 - 1 for none): 1 GiB, room
/// for the deepest netlists, or a sixty-fourth of the limit when that is
/// lower, 8 MiB at least. Under such a limit every byte reserved counts,
/// used or not, and is lost to the data.
std::size_t thread_stack_size_within(std::uint64_t address_space_limit);
/// thread_stack_size_within the limit the process started with.
std::size_t exploring_thread_stack_size();

/// Raises the address-space cap by `bytes`, as far as the hard limit allows,
/// for a mapping that is reserved but mostly never resident (the stack of
/// a thread): it does not count against the bound. Returns what was added.
std::uint64_t allow_reserved_address_space(std::uint64_t bytes);
/// Lowers the cap by `bytes` that allow_reserved_address_space added for a
/// mapping that was never made (a thread that did not start).
void withdraw_reserved_address_space(std::uint64_t bytes);
/// The bound in effect since limit_memory_to, lower than the one asked for
/// when a lower cap was already set; 0 before the call.
std::uint64_t memory_bound_in_effect();
/// The bound in effect and where it comes from, as the out-of-memory
/// messages end: "1024 MiB <who> may use (set with NETFOLD_MEMORY)", or
/// "set by the address-space limit, ulimit -v", by the cgroup's or the
/// physical memory.
std::string memory_bound_text(const std::string& who);

/// `bytes` in mebibytes, rounded to the nearest: "1024 MiB".
std::string mebibytes_text(std::uint64_t bytes);
/// `bytes` in mebibytes from 1 MiB on, in kibibytes or bytes below, so
/// that a small bound never reads as "0 MiB": "1024 MiB", "4 KiB", "1 byte".
std::string memory_size_text(std::uint64_t bytes);
/// The largest resident memory of the process so far, in bytes.
std::uint64_t peak_resident_memory();

/// The process's resident memory now, in bytes; 0 when unknown.
std::uint64_t resident_memory();

#endif
