#ifndef NETFOLD_DRIVER_MEMORY_LIMIT_H
#define NETFOLD_DRIVER_MEMORY_LIMIT_H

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

/// The files holding the memory limits of the cgroup a process is in, from
/// its /proc/self/cgroup and /proc/self/mountinfo: its own cgroup's first,
/// then its ancestors' up to the root of the mount, each of which may be
/// lower. cgroup v2 (memory.max) and v1 (memory.limit_in_bytes) alike.
std::vector<std::string> cgroup_memory_limit_files(const std::string& self_cgroup,
                                                   const std::string& mountinfo);

/// The memory a run may take when nothing says otherwise: the machine's
/// physical memory or the limit of the process's cgroup, whichever is lower,
/// less an eighth that stays for the system and the other programs.
std::uint64_t default_memory_bound();

/// The bound memory_bound_variable sets, or default_memory_bound() when it
/// is unset or empty; false, `bound` then the default, when it holds no size.
bool memory_bound_from_environment(std::uint64_t& bound);
/// Caps the process's address space so that its resident memory stays
/// within `bound` bytes, keeping a lower cap already set (ulimit -v): an
/// allocation past the bound fails, which netfold reports, rather than the
/// system's out-of-memory killer or swapping ending the run. The cap is
/// what is mapped now plus what the resident memory lacks of the bound, so
/// mappings reserved now and filled later (a malloc arena of another thread)
/// escape it. Nothing is capped in builds under AddressSanitizer.
void limit_memory_to(std::uint64_t bound);

/// Raises the address-space cap by `bytes`, as far as the hard limit allows,
/// for a mapping that is reserved but mostly never resident (the stack of
/// a thread): it does not count against the bound.
void allow_reserved_address_space(std::uint64_t bytes);
/// The bound in effect since limit_memory_to, lower than the one asked for
/// when a lower cap was already set; 0 before the call.
std::uint64_t memory_bound_in_effect();

/// `bytes` in mebibytes, rounded to the nearest: "1024 MiB".
std::string mebibytes_text(std::uint64_t bytes);
/// The largest resident memory of the process so far, in bytes.
std::uint64_t peak_resident_memory();

/// The process's resident memory now, in bytes; 0 when unknown.
std::uint64_t resident_memory();

#endif
