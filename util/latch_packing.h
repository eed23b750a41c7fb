#ifndef NETFOLD_UTIL_LATCH_PACKING_H
#define NETFOLD_UTIL_LATCH_PACKING_H

// A latch vector packed into 64-bit words: latch i is bit i % 64 of word
// i / 64, the bits past the last latch clear. Written out as bytes, latch i
// is bit i % 8 of byte i / 8: the words' bytes, low byte first, whatever
// the byte order of the machine, so that threads and processes read them
// alike.

#include <cstddef>
#include <cstdint>

/// The packing of vectors of a fixed number of latches.
class latch_packing {
 public:
  static constexpr std::size_t word_bits = 64;

  explicit latch_packing(std::size_t latches = 0)
      : latches_(latches), words_((latches + word_bits - 1) / word_bits) {}

  std::size_t latches() const { return latches_; }
  /// Words of a packed vector; none without latches.
  std::size_t words() const { return words_; }
  /// Bytes of a vector written out.
  std::size_t bytes() const { return (latches_ + 7) / 8; }

  /// Packs `values` (one entry per latch, 1 for set, anything else for
  /// clear) into `words`, which holds words() words.
  void pack(const int* values, std::uint64_t* words) const;
  /// Writes the latches of `words` as 0 and 1 into `values`, one entry per
  /// latch.
  void unpack(const std::uint64_t* words, int* values) const;
  /// Whether `latch` is set in the vector packed in `words`.
  static bool is_set(const std::uint64_t* words, std::size_t latch) {
    return ((words[latch / word_bits] >> (latch % word_bits)) & 1) != 0;
  }

  /// Writes the vector packed in `words` out as bytes() bytes.
  void write_bytes(const std::uint64_t* words, char* bytes) const;
  /// Packs the vector written out in `bytes` into words(); bits past the
  /// last latch are left clear whatever the bytes hold.
  void read_bytes(const char* bytes, std::uint64_t* words) const;

 private:
  std::size_t latches_;
  std::size_t words_;
};

#endif
