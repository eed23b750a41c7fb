# The two set-up commands of a fresh machine:
#   make demo   installs what is missing, builds netfold alone (no test) and
#               runs it on the bundled example netlist
#   make check  installs what is missing, builds and runs the whole test suite,
#               then again under AddressSanitizer and UndefinedBehaviorSanitizer,
#               the runs with several threads under ThreadSanitizer,
#               then fuzzes the whole run for FUZZ_SECONDS (make check-fuzz)

BUILD_DIR ?= build
JOBS ?= $(shell nproc)
DEMO_DIR := $(BUILD_DIR)/demo
SANITIZE_DIR ?= build-sanitize
THREADS_DIR ?= build-threads
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 120

# Any sanitizer report fails the test that produced it; tests/lsan.supp names
# the objects kept until the process ends by design.
SANITIZER_ENV := ASAN_OPTIONS=abort_on_error=0:detect_leaks=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

.PHONY: demo check deps configure build build-tool check-release check-sanitized check-threads check-fuzz

deps:
	bash scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The program alone: the test suite is built by make check.
build-tool: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target netfold

demo: build-tool
	mkdir -p $(DEMO_DIR)
	cp examples/tog.blif $(DEMO_DIR)/
	cd $(DEMO_DIR) && ../driver/netfold tog -doc -oc -morvik -kiss -dot 2> tog.trace
	@echo
	@echo "netfold explored examples/tog.blif (copied to $(DEMO_DIR)/tog.blif) and wrote:"
	@echo "  $(DEMO_DIR)/tog.doc   readable listing"
	@echo "  $(DEMO_DIR)/tog.oc    OC automaton"
	@echo "  $(DEMO_DIR)/tog.mvk   morvik automaton"
	@echo "  $(DEMO_DIR)/tog.kiss2 KISS2 state table"
	@echo "  $(DEMO_DIR)/tog.dot   Graphviz picture (dot -Tsvg tog.dot -o tog.svg)"
	@echo "  $(DEMO_DIR)/tog.log   what the netlist reader skipped (empty here)"
	@echo "  $(DEMO_DIR)/tog.trace standard error: how each state's inputs were split, and the writers' warnings"

check: check-release check-sanitized check-threads check-fuzz

check-release: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The message box test drives the real X toolkit, whose libraries are not
# built with the sanitizers; the headless path of the same code is covered.
check-sanitized: deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNETFOLD_SANITIZE=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS) -E message_box_under_xvfb

# The runs with several threads, and the work threads share, under
# ThreadSanitizer: a data race between the threads fails the test that met it.
check-threads: deps
	cmake -S . -B $(THREADS_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNETFOLD_THREAD_SANITIZER=ON
	cmake --build $(THREADS_DIR) -j $(JOBS) --target netfold driver_parallel_tests util_tests fsm_tests
	cd $(THREADS_DIR) && TSAN_OPTIONS=halt_on_error=1:exitcode=66 ctest --output-on-failure -j $(JOBS) \
	  -R 'ParallelExploration|SharedWork|KissRows.RowsMadeWithAThreadThatHelps'

# libFuzzer comes with clang; a finding ends the run and fails the check.
check-fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNETFOLD_FUZZ=ON -DNETFOLD_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target netlist_fuzzer
	cd $(FUZZ_DIR) && ctest --output-on-failure -R netlist_fuzzer_bounded_run
