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
	cd $(DEMO_DIR) && ../driver/netfold -v
	@echo "netfold built: $(BUILD_DIR)/driver/netfold"

check: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
