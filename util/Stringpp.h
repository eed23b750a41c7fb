#ifndef NETFOLD_UTIL_STRINGPP_H
#define NETFOLD_UTIL_STRINGPP_H

#include <string>

/// A new zero-terminated copy of `s`; the caller releases it with delete[].
char* Stoa(const std::string& s);

/// The decimal digits of `n`, without sign, padding or separators.
std::string unslong2S(unsigned long n);

#endif
