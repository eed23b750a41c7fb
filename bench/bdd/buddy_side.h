#ifndef NETFOLD_BENCH_BDD_BUDDY_SIDE_H
#define NETFOLD_BENCH_BDD_BUDDY_SIDE_H

/* The BuDDy half of the benchmark, behind a C interface. */

#ifdef __cplusplus
extern "C" {
#endif

/* One .names table: its inputs as variable numbers, and its rows as
   row_count * input_count characters '0', '1' or '-'. on_set is 1 when the
   rows give the ones of the function, 0 when they give its zeros. */
struct bench_table {
  int input_count;
  const int* inputs;
  int row_count;
  const char* rows;
  int on_set;
};

/* The assignments the netlist workloads are checked on: variable v takes
   bench_bit(v, seed) for seed = 0 ... bench_seeds - 1. */
enum { bench_seeds = 8 };
static inline int bench_bit(int v, unsigned seed) {
  return (int)((((unsigned)v * 2654435761u) ^ (seed * 40503u)) >> 13) & 1;
}

/* What one workload measured. */
struct bench_result {
  double seconds;
  double checksum;  /* solutions, or the number of true values over the check assignments */
  long peak_nodes;
};

struct bench_result buddy_queens(int n);
struct bench_result buddy_tables(int variable_count, const struct bench_table* tables, int count);

#ifdef __cplusplus
}
#endif

#endif
