#ifndef NETFOLD_UTIL_DISCARDING_STREAM_H
#define NETFOLD_UTIL_DISCARDING_STREAM_H

#include <streambuf>

/// A stream buffer that swallows whatever is written to it: put in place of
/// a stream's own to silence it.
class discarding_buffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
};

#endif
