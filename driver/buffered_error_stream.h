#ifndef NETFOLD_DRIVER_BUFFERED_ERROR_STREAM_H
#define NETFOLD_DRIVER_BUFFERED_ERROR_STREAM_H

/// Gives std::cerr a buffer for the rest of the process. The split trace
/// writes hundreds of thousands of short lines, each ended with a flush; one
/// system call per line dominated the run time. The buffer goes out when it
/// fills, when a flush comes after a pause of more than a tenth of a second
/// (so a person watching still sees the trace move), and at process exit.
/// The bytes written are unchanged.
void buffer_standard_error();

/// Writes out at once what the buffer holds: before the process is ended
/// by something that runs no exit handler (MPI_Abort).
void write_out_standard_error();

/// The same from a signal handler that ends the process: only write(2) is
/// called, so that the lines written before a signal are not lost with it.
void write_out_standard_error_on_signal();

#endif
