# The two set-up commands of a fresh machine:
#   make demo   installs what is missing, builds netfold and runs it on the
#               bundled example netlist
#   make check  installs what is missing, builds and runs the whole test suite

BUILD_DIR ?= build
JOBS ?= $(shell nproc)
DEMO_DIR := $(BUILD_DIR)/demo

.PHONY: demo check deps build

deps:
	bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j $(JOBS)

demo: build
	mkdir -p $(DEMO_DIR)
	cp examples/tog.blif $(DEMO_DIR)/
	cd $(DEMO_DIR) && ../driver/netfold tog -doc -oc -morvik -kiss -dot 2> tog.trace
	@echo
	@echo "netfold explored examples/tog.blif; its automaton is in:"
	@echo "  $(DEMO_DIR)/tog.doc   readable listing"
	@echo "  $(DEMO_DIR)/tog.oc    OC automaton"
	@echo "  $(DEMO_DIR)/tog.mvk   morvik automaton"
	@echo "  $(DEMO_DIR)/tog.kiss2 KISS2 state table"
	@echo "  $(DEMO_DIR)/tog.dot   Graphviz picture (dot -Tsvg tog.dot -o tog.svg)"
	@echo "  ($(DEMO_DIR)/tog.trace holds the input-splitting trace)"

check: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
