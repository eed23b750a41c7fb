#ifndef NETFOLD_EXPR_COMBINATIONAL_LOOPS_H
#define NETFOLD_EXPR_COMBINATIONAL_LOOPS_H

#include <string>
#include <vector>

class Bddexpressionwood;

/// The names of the equations that depend on themselves, directly or
/// through other equations, in index order; empty for a loop-free forest.
/// Equations only behind a loop are not named. Reads the equations'
/// dependances as they are.
std::vector<std::string> signals_on_combinational_loops(Bddexpressionwood& wood);

#endif
