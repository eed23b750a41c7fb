#include "blif/netlist_words.h"

#include <cctype>
#include <utility>

namespace {

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool ends_word(char c) { return is_blank(c) || c == '#'; }

}  // namespace

netlist_words::netlist_words(std::string text) : text_(std::move(text)) {
  if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) position_ = 3;
}

bool netlist_words::next(std::string& word) {
  skip_blanks_and_comments();
  if (position_ == text_.size()) {
    at_end_ = true;
    return false;
  }
  line_ = current_line_;
  starts_line_ = at_line_start_;
  at_line_start_ = false;
  const std::size_t start = position_;
  while (position_ < text_.size() && !ends_word(text_[position_])) ++position_;
  word = text_.substr(start, position_ - start);
  // A backslash that ends a word continues the line when a line end follows
  // it, as in the scanner, and is no part of the word.
  if (word.size() > 1 && word.back() == '\\' && position_ < text_.size() &&
      (text_[position_] == '\n' || text_[position_] == '\r')) {
    word.pop_back();
    continuation_pending_ = true;
  }
  if (word == "\\") continuation_pending_ = true;
  if (position_ == text_.size()) at_end_ = true;
  return true;
}

std::string netlist_words::rest_of_line() const {
  const std::size_t end = text_.find('\n', position_);
  return text_.substr(position_, end == std::string::npos ? std::string::npos : end - position_);
}

void netlist_words::skip_annotation() {
  at_line_start_ = true;
  continuation_pending_ = false;
  bool continued = skip_line();
  while (continued) {
    while (position_ < text_.size() && text_[position_] == '\n') advance();
    if (position_ == text_.size()) return;
    continued = skip_line();
  }
}

void netlist_words::advance() {
  if (text_[position_] == '\n') ++current_line_;
  ++position_;
}

// A run of line ends, with the blank and comment lines among them, ends the
// line unless a backslash continued it.
void netlist_words::skip_blanks_and_comments() {
  bool line_ended = false;
  while (position_ < text_.size()) {
    if (text_[position_] == '\n') line_ended = true;
    if (text_[position_] == '#') {
      while (position_ < text_.size() && text_[position_] != '\n') ++position_;
    } else if (is_blank(text_[position_])) {
      advance();
    } else {
      break;
    }
  }
  if (!line_ended) return;
  if (continuation_pending_)
    continuation_pending_ = false;
  else
    at_line_start_ = true;
}

// Returns whether the skipped line holds a backslash.
bool netlist_words::skip_line() {
  bool backslash = false;
  while (position_ < text_.size() && text_[position_] != '\n') backslash |= text_[position_++] == '\\';
  if (position_ < text_.size()) advance();
  return backslash;
}
