#ifndef NETFOLD_BLIF_NETLIST_WORDS_H
#define NETFOLD_BLIF_NETLIST_WORDS_H

#include <cstddef>
#include <string>

/// The words of a netlist as the scanner splits them: white space and "#"
/// end a word, a comment runs from "#" to the end of its line, a backslash
/// that ends a word before a line end continues the line, and a byte-order
/// mark at the start is not text.
class netlist_words {
 public:
  explicit netlist_words(std::string text);

  /// Reads the next word into `word`. Like extracting a word from a stream:
  /// with no word left, `word` keeps its previous content; at_end() becomes
  /// true once the text has been read to its end. Returns whether a word was
  /// read.
  bool next(std::string& word);

  bool at_end() const { return at_end_; }
  /// Whether the last word read is the first of its line: a line end came
  /// before it that no backslash continued.
  bool starts_line() const { return starts_line_; }
  /// The text after the last word read, up to the end of its line.
  std::string rest_of_line() const;
  /// The line, counted from 1, of the last word read.
  int line() const { return line_; }

  /// Skips the rest of the line and, as the scanner does, the lines that a
  /// backslash continues, with the empty lines before them. The next word
  /// starts a line.
  void skip_annotation();

 private:
  void advance();
  void skip_blanks_and_comments();
  bool skip_line();

  std::string text_;
  std::size_t position_ = 0;
  int current_line_ = 1;
  int line_ = 1;
  bool at_end_ = false;
  bool starts_line_ = true;
  bool at_line_start_ = true;
  // A backslash makes the next line end a continuation.
  bool continuation_pending_ = false;
};

#endif
