#ifndef NETFOLD_EXPR_FOREST_EXIT_H
#define NETFOLD_EXPR_FOREST_EXIT_H

/// Writes `first_line`, then "program aborted ...", each with a line end, to
/// standard error and ends the process with exit code 1. Every exit of the
/// expression forest goes through here.
[[noreturn]] void forest_fatal_exit(const char* first_line);

/// The table capacity after doubling `capacity` until it reaches `needed`.
/// `limit_checked_before_doubling` selects the rule of table growth (refuse
/// to double a capacity already above the limit) instead of the rule of
/// construction (refuse a doubling whose result is above the limit).
/// Returns 0 when the limit refuses the size.
long doubled_table_capacity(long capacity, long needed, bool limit_checked_before_doubling);

#endif
