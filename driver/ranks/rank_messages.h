#ifndef NETFOLD_DRIVER_RANKS_RANK_MESSAGES_H
#define NETFOLD_DRIVER_RANKS_RANK_MESSAGES_H

// The messages between rank 0 of MPI_COMM_WORLD, which reads the netlist,
// numbers the states, holds the explored set and writes every output, and
// the other ranks, which expand the batches it sends them.
//
// Once, broadcast: the command line and the netlist's text (empty when
// there is no run), so that no rank needs the files of rank 0, in parts
// of at most largest_message_bytes. Then, rank 0
// to a rank: batch (the rank's thread it is for, then the bytes of
// state_batch: packed latch vectors) and stop. A rank to rank 0: ready
// (its threads and where it runs), result
// (the bytes of a batch result, batches answered in the order received),
// failure (why it stopped) and stopped (nothing more comes from it). A
// result longer than largest_message_bytes comes as result parts, the last
// one tagged result: an MPI message counts its bytes in an int. A rank
// that expands batches sends heartbeat now and then, so that rank 0 can
// tell a rank that hangs from one that works.
//
// No message names a state by its number: a batch carries the states'
// vectors and a result their successors' vectors. The explored set can thus
// later be sharded across the ranks by the hash of the vector, each rank
// owning the vectors whose hash falls to it and numbering them, with results
// forwarded to the owners of their next states, and these bytes unchanged.

#include <mpi.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

enum rank_tag : int {
  batch_tag = 1,
  stop_tag,
  ready_tag,
  result_tag,
  failure_tag,
  stopped_tag,
  result_part_tag,
  heartbeat_tag
};

/// How often a rank expanding batches says it is there, at the least.
constexpr std::chrono::seconds heartbeat_interval(1);

/// How long rank 0 waits for a result from a rank that sends nothing, not
/// even its heartbeat, before it gives the rank up: a minute, or the
/// seconds NETFOLD_RANK_SILENCE_SECONDS gives (for the tests), never less
/// than three heartbeats.
std::chrono::seconds rank_silence_bound();

/// What a rank tells rank 0 once its automata are built.
struct rank_identity {
  std::size_t threads = 0;
  long pid = 0;
  std::string host;
};

/// The most bytes one message carries: 1 GiB, or what
/// NETFOLD_RANK_MESSAGE_BYTES says, for the tests of results in parts.
std::size_t largest_message_bytes();

/// The name of this machine, "" when the system does not give it.
std::string host_name();

/// A batch message: the number of the rank's thread the batch `request` is
/// for plus one (0 for any thread), then the batch.
std::string batch_message_bytes(const std::string& request, std::size_t thread);
/// The batch of such a message into `request`, and the thread it is for
/// (batch_transport::any_worker for any); false when `bytes` are none.
bool read_batch_message(const std::string& bytes, std::string& request, std::size_t& thread);

std::string rank_identity_bytes(const rank_identity& identity);
bool read_rank_identity(const std::string& bytes, rank_identity& identity);

/// Why a rank stopped, with its identity (threads 0 when it had none).
std::string rank_failure_bytes(const rank_identity& identity, const std::string& why);
bool read_rank_failure(const std::string& bytes, rank_identity& identity, std::string& why);

/// The run every rank takes part in: the command line and the netlist.
std::string run_start_bytes(const std::vector<std::string>& arguments, const std::string& text);
bool read_run_start(const std::string& bytes, std::vector<std::string>& arguments, std::string& text);

/// Rank 0 gives `bytes` to every rank, which get them in `bytes`, in parts
/// of at most largest_message_bytes as rank 0 sees it. Every rank waits
/// asleep rather than spinning, giving up as wait_for_message does. Returns
/// the MPI error code, or MPI_ERR_PENDING when `still_there` gave up (the
/// broadcast is then left unfinished, and the job must be aborted).
int broadcast_from_rank_zero(std::string& bytes, const std::function<bool()>& still_there = nullptr);

/// Waits for the next message from `source`, testing now and then rather
/// than spinning, so that a waiting rank leaves its processor to the
/// threads that expand states. `still_there` is asked every tenth of a
/// second or so; waiting stops when it says no. Returns the MPI error code,
/// MPI_SUCCESS once a message is there (its envelope in `status`), or
/// MPI_ERR_PENDING when `still_there` gave up.
int wait_for_message(int source, MPI_Status& status, const std::function<bool()>& still_there);

/// Receives the bytes of the message whose envelope is `status`, giving up
/// as wait_for_message does.
int receive_bytes(const MPI_Status& status, std::string& bytes, const std::function<bool()>& still_there = nullptr);

/// Sends `bytes` with `tag` to `destination`, waiting asleep until sent,
/// giving up as wait_for_message does.
int send_bytes(const std::string& bytes, int destination, int tag,
               const std::function<bool()>& still_there = nullptr);

/// Completes `request` asleep; the MPI error code, or MPI_ERR_PENDING when
/// `still_there` gave up (the request is then cancelled).
int wait_asleep(MPI_Request& request, const std::function<bool()>& still_there = nullptr);

/// The words of the MPI library for `error`.
std::string mpi_error_text(int error);

/// Sleeps a little longer each time, from microseconds up to a millisecond:
/// short enough that a result waits little, long enough to cost nothing.
class growing_pause {
 public:
  void pause();
  void reset() { microseconds = 0; }

 private:
  unsigned microseconds = 0;
};

#endif
