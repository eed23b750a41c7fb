// Builds the same BDDs with netfold's package and with BuDDy, side by side,
// and prints one line per workload: the n-queens constraint for n = 8 to 10,
// and the BDDs of every .names table of the netlists given as arguments.

#include "bdd/bddpp.h"

#include "buddy_side.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Processor time of this thread, which other work on a shared machine
// disturbs far less than the wall clock.
double thread_seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Number of satisfying assignments of f over the variables [level, total),
// exact for up to 127 variables; complement edges make floating point useless
// for sparse functions.
using count_type = unsigned __int128;

// The count is first taken for the node as if f were not complemented, and the link of f is
// applied at the very end. This lets memo be keyed by node alone: an entry counts over the
// variables from the node's own var_id up to total, whatever the level or link it was reached
// with. var_id serves as the position in the order, and level must not exceed it.
count_type solutions(const bdd& f, long level, long total,
                     std::unordered_map<const bdd_node*, count_type>& memo) {
  const bdd_node* n = f.node();
  count_type positive;
  if (n->var_id < 0) {
    // The terminal is true for each assignment of the variables left: level 3 of total 5 gives 4.
    positive = count_type(1) << (total - level);
  } else {
    count_type below;
    auto known = memo.find(n);
    if (known != memo.end()) {
      below = known->second;
    } else {
      bddpp_manager* m = f.manager_ref();
      below = solutions(bdd(m, 1, n->then_node), n->var_id + 1, total, memo) +
              solutions(bdd(m, n->else_link_type, n->else_node), n->var_id + 1, total, memo);
      memo.emplace(n, below);
    }
    // Each variable skipped between level and the node is free and doubles the count: a node on
    // variable 5 with 6 solutions below it, reached at level 3, gives 6 << 2 = 24.
    positive = below << (n->var_id - level);
  }
  return f.link_type() == 1 ? positive : (count_type(1) << (total - level)) - positive;
}

// Value of f under the check assignment of `seed`.
int value_under(const bdd& f, unsigned seed) {
  // The links met on the way down are multiplied, so two complements cancel out. Only else edges
  // store a link, hence the single place where it changes.
  int link = f.link_type();
  const bdd_node* n = f.node();
  while (n->var_id >= 0) {
    if (bench_bit(static_cast<int>(n->var_id), seed)) {
      n = n->then_node;
    } else {
      link *= n->else_link_type;
      n = n->else_node;
    }
  }
  return link == 1 ? 1 : 0;
}

// Variable i * n + j says that a queen stands on row i, column j. The operations follow the same
// order as in buddy_queens, and the variables are declared before the clock starts there too, so
// the two times cover the same work.
bench_result netfold_queens(int n) {
  bench_result result{};
  bddpp_manager m;
  for (int i = 0; i < n * n; ++i) m.New_var_last("q" + std::to_string(i));
  const double begin = thread_seconds();
  auto x = [&](int i, int j) { return m.Bdd_var_by_index(i * n + j); };
  auto not_both = [&](const bdd& a, const bdd& b) { return m.Bdd_or(m.Bdd_not(a), m.Bdd_not(b)); };
  bdd queen = m.Bdd_one();
  // This asks for at least one queen in each row; that there is at most one follows from the pairs
  // excluded below.
  for (int i = 0; i < n; ++i) {
    bdd row = m.Bdd_zero();
    for (int j = 0; j < n; ++j) row = m.Bdd_or(row, x(i, j));
    queen = m.Bdd_and(queen, row);
  }
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const bdd cell = x(i, j);
      bdd constraint = m.Bdd_one();
      for (int l = 0; l < n; ++l)
        if (l != j) constraint = m.Bdd_and(constraint, not_both(cell, x(i, l)));
      for (int k = 0; k < n; ++k)
        if (k != i) constraint = m.Bdd_and(constraint, not_both(cell, x(k, j)));
      // The falling diagonal through the cell. For cell (2, 3) on a board of 8, row 0 gives column
      // 1 and row 6 gives column 7, while row 7 gives 8 and is left out.
      for (int k = 0; k < n; ++k) {
        const int l = k - i + j;
        if (k != i && l >= 0 && l < n) constraint = m.Bdd_and(constraint, not_both(cell, x(k, l)));
      }
      // The rising diagonal. For cell (2, 3), row 0 gives column 5 and row 5 gives column 0, while
      // row 6 gives -1 and is left out.
      for (int k = 0; k < n; ++k) {
        const int l = i + j - k;
        if (k != i && l >= 0 && l < n) constraint = m.Bdd_and(constraint, not_both(cell, x(k, l)));
      }
      queen = m.Bdd_and(queen, constraint);
    }
  }
  result.seconds = thread_seconds() - begin;
  std::unordered_map<const bdd_node*, count_type> memo;
  // Counting is not timed. The largest board run here has 100 variables, within the range of
  // count_type, and its 724 solutions are exact as a double.
  result.checksum = static_cast<double>(solutions(queen, 0, n * n, memo));
  result.peak_nodes = m.node_counter - 1;
  return result;
}

// The .names tables of a netlist, with their inputs numbered in order of
// first appearance; the netlist's other constructs are skipped.
struct Netlist {
  std::vector<std::string> signal_names;
  std::vector<std::vector<int>> inputs;
  std::vector<std::string> rows;
  // Each entry points into `inputs` and `rows` of the same object, so those two must not change
  // once the pointers are set, and a copied Netlist would still point into the one it was copied
  // from.
  std::vector<bench_table> tables;
};

bool read_netlist(const std::string& path, Netlist& netlist) {
  std::ifstream file(path);
  if (!file) return false;
  std::vector<std::string> lines;
  std::string line;
  std::string pending;
  while (std::getline(file, line)) {
    const auto hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    // A continued line is joined to the next with a blank, so that `.names a\` followed by `b f`
    // does not run a and b together.
    if (!line.empty() && line.back() == '\\') {
      line.pop_back();
      pending += line + " ";
      continue;
    }
    lines.push_back(pending + line);
    pending.clear();
  }
  std::unordered_map<std::string, int> number_of;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::istringstream words(lines[i]);
    std::string keyword;
    if (!(words >> keyword) || keyword != ".names") continue;
    std::vector<std::string> signals;
    for (std::string word; words >> word;) signals.push_back(word);
    if (signals.empty()) continue;
    signals.pop_back();  // the output
    std::vector<int> numbers;
    for (const std::string& name : signals) {
      // The number offered is the next free one, and emplace keeps the old number of a known name.
      // Tables with inputs a b and then b c get the numbers 0 1 and 1 2.
      auto inserted = number_of.emplace(name, static_cast<int>(netlist.signal_names.size()));
      if (inserted.second) netlist.signal_names.push_back(name);
      numbers.push_back(inserted.first->second);
    }
    std::string rows;
    int row_count = 0;
    int on_set = 1;
    // Looks one line ahead without consuming it, so that the directive which ends the table is
    // still there for the outer loop. Blank lines between rows are passed over.
    while (i + 1 < lines.size()) {
      std::istringstream row(lines[i + 1]);
      std::string first;
      if (!(row >> first)) {
        ++i;
        continue;
      }
      if (first[0] == '.') break;
      ++i;
      std::string output;
      if (signals.empty()) {
        // A table without inputs has rows of a single word, which is the output and adds nothing
        // to the row text.
        output = first;
      } else {
        row >> output;
        rows += first;
      }
      on_set = output == "1" ? 1 : 0;
      ++row_count;
    }
    netlist.inputs.push_back(numbers);
    netlist.rows.push_back(rows);
    netlist.tables.push_back(bench_table{static_cast<int>(numbers.size()), nullptr, row_count,
                                         nullptr, on_set});
  }
  // The pointers are set only now that the vectors have stopped growing: a push_back can move the
  // strings, and a short string keeps its characters inside the object that moves.
  for (std::size_t t = 0; t < netlist.tables.size(); ++t) {
    netlist.tables[t].inputs = netlist.inputs[t].data();
    netlist.tables[t].rows = netlist.rows[t].c_str();
  }
  return true;
}

bench_result netfold_tables(const Netlist& netlist) {
  bench_result result{};
  bddpp_manager m;
  // Declaring the variables is not timed, as BuDDy's bdd_setvarnum is not:
  // the rows compare building the tables' BDDs.
  for (const std::string& name : netlist.signal_names) m.New_var_last(name);
  const double begin = thread_seconds();
  // Holds every function until the clock has stopped, so that the checksum can be computed outside
  // the timed part.
  std::vector<bdd> functions;
  functions.reserve(netlist.tables.size());
  for (const bench_table& table : netlist.tables) {
    bdd f = m.Bdd_zero();
    for (int r = 0; r < table.row_count; ++r) {
      bdd cube = m.Bdd_one();
      for (int i = 0; i < table.input_count; ++i) {
        // Row r starts at r * input_count, as the rows are stored without separators. A '-'
        // matches neither test and leaves its input free: the row "1-0" over variables 4, 7 and 9
        // becomes x4 and not x9.
        const char c = table.rows[r * table.input_count + i];
        if (c == '1') cube = m.Bdd_and(cube, m.Bdd_var_by_index(table.inputs[i]));
        if (c == '0') cube = m.Bdd_and(cube, m.Bdd_not(m.Bdd_var_by_index(table.inputs[i])));
      }
      f = m.Bdd_or(f, cube);
    }
    if (!table.on_set) f = m.Bdd_not(f);
    functions.push_back(f);
  }
  result.seconds = thread_seconds() - begin;
  for (const bdd& f : functions)
    for (unsigned seed = 0; seed < bench_seeds; ++seed) result.checksum += value_under(f, seed);
  result.peak_nodes = m.node_counter - 1;
  return result;
}

std::string base_name(const std::string& path) {
  const auto slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind(".blif");
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The fastest of several runs: the machine is shared, and the minimum is the
// figure least disturbed by other work.
template <typename Workload>
bench_result best_of(int runs, Workload workload) {
  // The first run happens whatever `runs` is. The whole result of the fastest run is kept, so its
  // checksum and node count belong to the time shown.
  bench_result best = workload();
  for (int run = 1; run < runs; ++run) {
    const bench_result next = workload();
    if (next.seconds < best.seconds) best = next;
  }
  return best;
}

bool print_row(const std::string& workload, const bench_result& ours, const bench_result& theirs) {
  const double ratio = theirs.seconds > 0 ? ours.seconds / theirs.seconds : 0;
  // The tolerance is relative, because BuDDy counts solutions in floating point: for 92 solutions
  // it is about 9.2e-8. The constant term leaves some room when their checksum is zero.
  const bool agree = std::fabs(ours.checksum - theirs.checksum) <= 1e-9 * std::fabs(theirs.checksum) + 1e-12;
  std::printf("| %-26s | %10.3f | %10.3f | %5.2f | %13ld | %13ld | %s |\n", workload.c_str(),
              ours.seconds, theirs.seconds, ratio, ours.peak_nodes, theirs.peak_nodes,
              agree ? "equal" : "DIFFERENT");
  std::fflush(stdout);
  return agree;
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("| %-26s | %10s | %10s | %5s | %13s | %13s | %s |\n", "workload", "netfold s",
              "BuDDy s", "ratio", "netfold nodes", "BuDDy peak", "results");
  std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", std::string(28, '-').c_str(), std::string(12, '-').c_str(),
              std::string(12, '-').c_str(), std::string(7, '-').c_str(), std::string(15, '-').c_str(),
              std::string(15, '-').c_str(), std::string(9, '-').c_str());
  bool all_agree = true;
  for (int n = 8; n <= 10; ++n) {
    const int runs = n < 10 ? 5 : 3;
    const bench_result ours = best_of(runs, [n] { return netfold_queens(n); });
    const bench_result theirs = best_of(runs, [n] { return buddy_queens(n); });
    // The row is printed even after an earlier disagreement, since &= evaluates its right side
    // where && would skip it.
    all_agree &= print_row(std::to_string(n) + "-queens (" +
                               std::to_string(static_cast<long>(ours.checksum)) + " solutions)",
                           ours, theirs);
  }
  for (int i = 1; i < argc; ++i) {
    Netlist netlist;
    if (!read_netlist(argv[i], netlist)) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 1;
    }
    const bench_result ours = best_of(10, [&] { return netfold_tables(netlist); });
    const bench_result theirs = best_of(10, [&] {
      return buddy_tables(static_cast<int>(netlist.signal_names.size()), netlist.tables.data(),
                          static_cast<int>(netlist.tables.size()));
    });
    all_agree &= print_row(base_name(argv[i]) + " (" + std::to_string(netlist.tables.size()) +
                               " tables)",
                           ours, theirs);
  }
  return all_agree ? 0 : 1;
}
