#ifndef NETFOLD_TESTS_SUPPORT_GENERATED_NETLISTS_H
#define NETFOLD_TESTS_SUPPORT_GENERATED_NETLISTS_H

#include <string>

namespace netfold_test {

/// A register of `bits` bits loaded from as many inputs: every value follows
/// every value, so each state has 2^bits transitions and every state but the
/// first is found on the first level; the output tells only whether the two
/// low bits are both 1.
std::string loaded_register(int bits);

}  // namespace netfold_test

#endif
