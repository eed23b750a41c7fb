/*
 * Converts strings to caller-owned character arrays and numbers to decimal text.
 */
#include "util/Stringpp.h"

#include <cstring>

char* Stoa(const std::string& s) {
  char* copy = new char[s.size() + 1];
  std::memcpy(copy, s.data(), s.size());
  copy[s.size()] = '\0';
  return copy;
}

std::string unslong2S(unsigned long n) {
  std::string digits;
  // Testing after the first digit makes 0 give "0".
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + n % 10));
    n /= 10;
  } while (n != 0);
  return digits;
}
