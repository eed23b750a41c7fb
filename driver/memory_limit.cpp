#include "driver/memory_limit.h"

#include <sys/resource.h>
#include <unistd.h>

void limit_memory_to_physical() {
#ifndef NETFOLD_ADDRESS_SANITIZER  // its shadow memory needs a huge address space
  long pages = sysconf(_SC_PHYS_PAGES);
  long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return;
  rlim_t physical = static_cast<rlim_t>(pages) * static_cast<rlim_t>(page_size);
  struct rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) != 0) return;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= physical) return;
  limit.rlim_cur = physical;
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < physical) limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_AS, &limit);
#endif
}
