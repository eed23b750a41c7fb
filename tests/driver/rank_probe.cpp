// Loaded into one rank of netfold-mpi (LD_PRELOAD) by the tests of how
// ranks end, through MPI's profiling interface. Each variable that is set
// gives the rank one behaviour:
//   RANK_PROBE_RECORD=FILE        appends to FILE how MPI ended: "finalized
//                                 on the thread that started MPI" or "on
//                                 another thread", and how many broadcasts
//                                 the rank took part in; and the code of the
//                                 first exit() (which the process ends with
//                                 unless a signal ends it): "exit code N";
//   RANK_PROBE_EXIT_WHEN=FILE     a thread of the probe's own, not the one
//                                 that started MPI, calls exit(1) as soon as
//                                 FILE exists, once the rank waits for the
//                                 run (its first broadcast: netfold-mpi has
//                                 started then);
//   RANK_PROBE_HANG_SECONDS=N     the rank's first send waits N seconds: a
//                                 rank that hangs before it says anything;
//   RANK_PROBE_NO_ROOM_FOR_THREADS=1
//                                 a thread of a large stack started by any
//                                 thread but the one that started MPI (the
//                                 netlist's reader starts the exploring
//                                 ones) finds the address space capped at
//                                 what is mapped: no room for its stack;
//   RANK_PROBE_THREADS_FAIL=1     such a thread does not start (EAGAIN),
//                                 whatever room the cap leaves.

#include <dlfcn.h>
#include <fcntl.h>
#include <mpi.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

void record(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Allocates nothing: the rank may record after its memory ran out.
void record(const char* format, ...) {
  const char* path = std::getenv("RANK_PROBE_RECORD");
  if (path == nullptr) return;
  char line[256];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  if (length <= 0) return;
  const int file = open(path, O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (file < 0) return;
  const ssize_t written = write(file, line, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof line - 1));
  (void)written;
  close(file);
}

pthread_t mpi_thread;
std::atomic<bool> mpi_started{false};
std::atomic<bool> exited_before{false};
std::atomic<int> broadcasts{0};
std::atomic<bool> sent_before{false};

void* exit_when_file_exists(void* path) {
  while (access(static_cast<const char*>(path), F_OK) != 0) usleep(10000);
  std::exit(1);
}

}  // namespace

extern "C" int MPI_Init_thread(int* argc, char*** argv, int required, int* provided) {
  const int result = PMPI_Init_thread(argc, argv, required, provided);
  mpi_thread = pthread_self();
  mpi_started = true;
  return result;
}

// Caps the address space at the size mapped now, read from /proc.
void cap_address_space_at_what_is_mapped() {
  const int file = open("/proc/self/statm", O_RDONLY);
  if (file < 0) return;
  char text[64] = {};
  const ssize_t length = read(file, text, sizeof text - 1);
  close(file);
  if (length <= 0) return;
  const rlim_t mapped = static_cast<rlim_t>(std::strtoull(text, nullptr, 10)) * sysconf(_SC_PAGESIZE);
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = mapped;
  setrlimit(RLIMIT_AS, &limit);
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
  std::size_t stack_size = 0;
  if (attributes != nullptr) pthread_attr_getstacksize(attributes, &stack_size);
  const bool exploring_thread =
      mpi_started && !pthread_equal(pthread_self(), mpi_thread) && stack_size >= (std::size_t(8) << 20);
  if (exploring_thread && std::getenv("RANK_PROBE_THREADS_FAIL") != nullptr) return EAGAIN;
  if (exploring_thread && std::getenv("RANK_PROBE_NO_ROOM_FOR_THREADS") != nullptr)
    cap_address_space_at_what_is_mapped();
  using create_function = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  auto* next = reinterpret_cast<create_function>(dlsym(RTLD_NEXT, "pthread_create"));
  return next(thread, attributes, start, argument);
}

extern "C" int MPI_Finalize() {
  record("finalized on %s\nbroadcasts %d\n",
         pthread_equal(pthread_self(), mpi_thread) ? "the thread that started MPI" : "another thread",
         broadcasts.load());
  // A rank that exits with 1 makes the launcher end the others; when another
  // rank does so first, this one would be ended while MPI ends or between
  // then and its exit(), and the code it exits with would go unrecorded.
  if (std::getenv("RANK_PROBE_RECORD") != nullptr) signal(SIGTERM, SIG_IGN);
  return PMPI_Finalize();
}

extern "C" void exit(int code) noexcept {
  if (!exited_before.exchange(true)) record("exit code %d\n", code);
  auto* next = reinterpret_cast<void (*)(int)>(dlsym(RTLD_NEXT, "exit"));
  next(code);
  __builtin_unreachable();
}

extern "C" int MPI_Ibcast(void* buffer, int count, MPI_Datatype type, int root, MPI_Comm comm,
                          MPI_Request* request) {
  char* path = std::getenv("RANK_PROBE_EXIT_WHEN");
  if (broadcasts++ == 0 && path != nullptr) {
    pthread_t thread;
    pthread_create(&thread, nullptr, exit_when_file_exists, path);
  }
  return PMPI_Ibcast(buffer, count, type, root, comm, request);
}

extern "C" int MPI_Isend(const void* buffer, int count, MPI_Datatype type, int destination, int tag,
                         MPI_Comm comm, MPI_Request* request) {
  const char* seconds = std::getenv("RANK_PROBE_HANG_SECONDS");
  if (seconds != nullptr && !sent_before.exchange(true)) sleep(static_cast<unsigned>(std::atoi(seconds)));
  return PMPI_Isend(buffer, count, type, destination, tag, comm, request);
}
