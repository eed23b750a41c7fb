/*
 * Runs the two workloads on BuDDy, which leaves reference counting to its caller. Each one opens
 * the package with start, builds its diagrams under the clock, computes the checksum, drops its
 * references and closes with finish. The peak is kept in a static variable, raised by a garbage
 * collection hook and by finish, so workloads must run one after the other.
 */
#include "buddy_side.h"

#include <bdd.h>
#include <stdlib.h>
#include <time.h>

static long peak_live_nodes;

/* BuDDy calls the hook before and after each collection; the count is taken before, while the
   nodes about to be reclaimed are still in the table. */
static void record_peak(int pre, bddGbcStat* stat) {
  if (pre && stat->nodes - stat->freenodes > peak_live_nodes)
    peak_live_nodes = stat->nodes - stat->freenodes;
}

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

static void start(int variables) {
  bdd_init(1000000, 100000);
  bdd_setcacheratio(4);
  bdd_setmaxincrease(4000000);
  bdd_gbc_hook(record_peak);
  bdd_setvarnum(variables);
  /* The static still holds the figure of the workload before. */
  peak_live_nodes = 0;
}

/* A run without any collection never reaches the hook, so the final count is compared as well.
   Nodes that were released but not yet collected are still part of it. No BDD may be used after
   bdd_done. */
static long finish(void) {
  long live = bdd_getnodenum();
  if (live > peak_live_nodes) peak_live_nodes = live;
  bdd_done();
  return peak_live_nodes;
}

/* target := target op operand, keeping the reference counts right. */
static BDD and_into(BDD target, BDD operand) {
  /* The result is referenced before any other operation could collect it. The reference on target
     is consumed, while operand keeps its own, which is why callers release row, constraint and
     cube themselves. */
  BDD result = bdd_addref(bdd_and(target, operand));
  bdd_delref(target);
  return result;
}

static BDD or_into(BDD target, BDD operand) {
  BDD result = bdd_addref(bdd_or(target, operand));
  bdd_delref(target);
  return result;
}

/* The negations need no reference: callers pass single variables, whose negations BuDDy keeps
   permanently. The result has none either and must go straight into another operation. */
static BDD not_both(BDD x, BDD y) {
  return bdd_or(bdd_not(x), bdd_not(y));
}

struct bench_result buddy_queens(int n) {
  struct bench_result result;
  start(n * n);
  double begin = now();
  BDD queen = bddtrue;
  for (int i = 0; i < n; ++i) {
    BDD row = bddfalse;
    for (int j = 0; j < n; ++j) row = or_into(row, bdd_ithvar(i * n + j));
    queen = and_into(queen, row);
    bdd_delref(row);
  }
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      BDD cell = bdd_ithvar(i * n + j);
      BDD constraint = bddtrue;
      for (int l = 0; l < n; ++l)
        if (l != j) constraint = and_into(constraint, not_both(cell, bdd_ithvar(i * n + l)));
      for (int k = 0; k < n; ++k)
        if (k != i) constraint = and_into(constraint, not_both(cell, bdd_ithvar(k * n + j)));
      for (int k = 0; k < n; ++k) {
        int l = k - i + j;
        if (k != i && l >= 0 && l < n)
          constraint = and_into(constraint, not_both(cell, bdd_ithvar(k * n + l)));
      }
      for (int k = 0; k < n; ++k) {
        int l = i + j - k;
        if (k != i && l >= 0 && l < n)
          constraint = and_into(constraint, not_both(cell, bdd_ithvar(k * n + l)));
      }
      queen = and_into(queen, constraint);
      bdd_delref(constraint);
    }
  }
  result.seconds = now() - begin;
  result.checksum = bdd_satcount(queen);
  bdd_delref(queen);
  result.peak_nodes = finish();
  return result;
}

struct bench_result buddy_tables(int variable_count, const struct bench_table* tables, int count) {
  struct bench_result result;
  start(variable_count);
  double begin = now();
  /* At least one element is requested, as malloc(0) may return null. */
  BDD* functions = (BDD*)malloc(sizeof(BDD) * (count > 0 ? count : 1));
  for (int t = 0; t < count; ++t) {
    const struct bench_table* table = &tables[t];
    BDD f = bddfalse;
    for (int r = 0; r < table->row_count; ++r) {
      BDD cube = bddtrue;
      for (int i = 0; i < table->input_count; ++i) {
        char c = table->rows[r * table->input_count + i];
        if (c == '1') cube = and_into(cube, bdd_ithvar(table->inputs[i]));
        if (c == '0') cube = and_into(cube, bdd_nithvar(table->inputs[i]));
      }
      f = or_into(f, cube);
      bdd_delref(cube);
    }
    if (!table->on_set) {
      BDD complement = bdd_addref(bdd_not(f));
      bdd_delref(f);
      f = complement;
    }
    functions[t] = f;
  }
  result.seconds = now() - begin;
  result.checksum = 0;
  for (int t = 0; t < count; ++t) {
    for (unsigned seed = 0; seed < bench_seeds; ++seed) {
      /* BuDDy has no complement edges, so the walk ends directly in the constant that is the
         value. */
      BDD r = functions[t];
      while (r != bddtrue && r != bddfalse) r = bench_bit(bdd_var(r), seed) ? bdd_high(r) : bdd_low(r);
      result.checksum += r == bddtrue;
    }
    bdd_delref(functions[t]);
  }
  free(functions);
  result.peak_nodes = finish();
  return result;
}
