# The two set-up commands: `make demo` and `make check`.
SHELL := /bin/bash
# The builds' own makes run inside ours: no "Entering directory" lines.
MAKEFLAGS += --no-print-directory
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_CLANG ?= build-clang
BUILD_TSAN ?= build-tsan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=
PREFIX     ?= /usr/local
# The Makefile's builds (and so CI's) treat warnings as errors; plain cmake does not.
WERROR     ?= ON
# What scripts/setup.sh installs (demo: the build only) and what `build` builds
# (empty: everything).
SETUP      ?= all
TARGETS    ?=
# Every configure names every switch, so that no earlier configure in the same
# build folder decides what this one builds (demo and check share build/).
# The front ends are AUTO, made ON by SMR_REQUIRE_ALL where everything is
# required; CMAKE_ARGS comes last, so `CMAKE_ARGS=-DSMR_PYTHON=OFF` opts out.
FRONT_ENDS  = -DSMR_GIS=AUTO -DSMR_GRID=AUTO -DSMR_PYTHON=AUTO -DSMR_R=AUTO
REQUIRE_ALL = -DSMR_REQUIRE_ALL=ON -DSMR_TESTS=AUTO -DSMR_BENCH=AUTO $(FRONT_ENDS)
SWITCHES   ?= $(REQUIRE_ALL)
CLANG_FORMAT ?= clang-format-14
CLANG_TIDY   ?= clang-tidy-14

.PHONY: all build configure demo check test asan clang tsan setup clean fuzz bench install lint tidy \
        format format-check

all: build

# Each phase says how long it took (CI's log shows where its time goes).
phase_start = date +%s > $${TMPDIR:-/tmp}/smr-phase-$(1)-$$PPID
phase_end = echo "smr: $(1) took $$(( $$(date +%s) - $$(cat $${TMPDIR:-/tmp}/smr-phase-$(1)-$$PPID) )) s" >&2; \
  rm -f $${TMPDIR:-/tmp}/smr-phase-$(1)-$$PPID

setup:
	@$(call phase_start,set-up)
	@scripts/setup.sh $(SETUP)
	@$(call phase_end,set-up)

# Errors of the configure reach the user; its report of what it found does not.
configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSMR_WERROR=$(WERROR) $(SWITCHES) \
	  $(INSTALL_ARGS) $(CMAKE_ARGS) >/dev/null

build: configure
	@$(call phase_start,build)
	@cmake --build $(BUILD) -j $(JOBS) $(if $(TARGETS),--target $(TARGETS))
	@$(call phase_end,build)

# --no-tests=error: a build without GoogleTest cannot pass for a tested one.
test: build
	@$(call phase_start,test)
	@ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)
	@$(call phase_end,test)

# The sanitizer builds hold no Python package (an instrumented extension
# cannot load into Debian's interpreter) and no benchmarks.
SANITIZED_SWITCHES = -DSMR_REQUIRE_ALL=ON -DSMR_TESTS=ON -DSMR_BENCH=OFF $(FRONT_ENDS)
asan: setup
	@$(call phase_start,asan)
	@cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DSMR_SANITIZE=ON -DSMR_WERROR=$(WERROR) \
	  $(SANITIZED_SWITCHES) $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD_ASAN) -j $(JOBS)
	@ctest --test-dir $(BUILD_ASAN) --output-on-failure --no-tests=error -j $(JOBS)
	@$(call phase_end,asan)

# A second compiler, warnings as errors: every target and test built with
# clang, whose -Wconversion includes -Wsign-conversion (gcc's does not); the
# bit-for-bit pin and the power must come out the same with clang. Left out,
# and said so, only where the user left the test extras out by name.
clang: setup
	@if [ "$${SMR_SETUP_EXTRA:-1}" = 0 ] && ! command -v clang++ >/dev/null; then \
	  echo "smr: the clang build left out (by SMR_SETUP_EXTRA=0)" >&2; exit 0; fi; \
	$(call phase_start,clang); \
	CXX=clang++ cmake -S . -B $(BUILD_CLANG) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DSMR_WERROR=$(WERROR) $(REQUIRE_ALL) $(CMAKE_ARGS) >/dev/null && \
	cmake --build $(BUILD_CLANG) -j $(JOBS) && \
	$(BUILD_CLANG)/model/model_test --gtest_brief=1 && \
	$(BUILD_CLANG)/climate/power_test --gtest_brief=1 && \
	{ $(call phase_end,clang); }

# ThreadSanitizer over the tests that run threads: the pipeline's, the input
# read ahead, the worker pool, and those that run the built smr-batch
# (instrumented too), whose threads default to one per core, with its GIS
# module (the GIS layer's tests, where GDAL is found); only smr-batch and the
# tests of batch/, input/ and io/ are built (the target tsan_tests). What
# TSan finds inside GDAL is suppressed by GDAL's own names
# (cmake/sanitizer_suppressions.cc).
# Any report fails the run and is kept in $(BUILD_TSAN)/tsan-reports. The test
# of too little address space for the threads cannot run under the sanitizer.
TSAN_TESTS ?= Thread|^SmrBatch|^Pipeline\.|^RunWorkers\.|^ForEachIndex\.|^GisStationLayer\.|^StationLayerStyle\.|^LoadStationLayer\.|^CommitAll\.
TSAN_SKIP  ?= TooFewThreads
tsan: setup
	@$(call phase_start,tsan)
	@cmake -S . -B $(BUILD_TSAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSMR_TSAN=ON -DSMR_WERROR=$(WERROR) \
	  $(SANITIZED_SWITCHES) $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD_TSAN) -j $(JOBS) --target tsan_tests
	@rm -rf $(BUILD_TSAN)/tsan-reports && mkdir -p $(BUILD_TSAN)/tsan-reports
	@TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 log_path=$(abspath $(BUILD_TSAN))/tsan-reports/report" \
	  ctest --test-dir $(BUILD_TSAN) --output-on-failure --no-tests=error -j $(JOBS) \
	    -R '$(TSAN_TESTS)' -E '$(TSAN_SKIP)'; status=$$?; \
	for report in $(BUILD_TSAN)/tsan-reports/report*; do \
	  if [ -e "$$report" ]; then cat "$$report"; status=1; fi; \
	done; exit $$status
	@$(call phase_end,tsan)

# Ends with one line naming what was tested and what was left out by name.
check: test asan clang tsan
	@scripts/check-summary.sh $(BUILD)

# The style gates: formatting, clang-tidy (.clang-tidy) over every tracked .cc
# file with the build's compile commands (so clang's warnings, sign conversion
# included, are errors there too), and every target compiled as a release.
lint: format-check tidy release-compile

tidy: configure
	@$(call phase_start,tidy)
	@set -o pipefail; git ls-files -z '*.cc' \
	  | xargs -0 -n 1 -P $(JOBS) $(CLANG_TIDY) -p $(BUILD) --quiet 2>&1 \
	  | { grep -v '^[0-9]* warnings\? generated\.$$' || true; } \
	  || { echo "lint: clang-tidy found problems (see above)" >&2; exit 1; }
	@$(call phase_end,tidy)

# gcc 12 at -O3 (the Release build type) warns where -O2 does not, mostly
# false paths through libstdc++'s string copies: every target compiled so,
# warnings as errors, no test run.
.PHONY: release-compile
BUILD_RELEASE ?= build-release
release-compile: setup
	@$(call phase_start,release-compile)
	@cmake -S . -B $(BUILD_RELEASE) -DCMAKE_BUILD_TYPE=Release -DSMR_WERROR=$(WERROR) \
	  $(REQUIRE_ALL) $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD_RELEASE) -j $(JOBS)
	@$(call phase_end,release-compile)

format-check: setup
	@$(call phase_start,format-check)
	@git ls-files -z '*.cc' '*.h' | xargs -0 $(CLANG_FORMAT) --dry-run -Werror \
	  || { echo "lint: run 'make format' to fix the formatting" >&2; exit 1; }
	@$(call phase_end,format-check)

format: setup
	@git ls-files -z '*.cc' '*.h' | xargs -0 $(CLANG_FORMAT) -i

# The two programs only, with only the packages their build needs: no test
# nor benchmark package is looked for.
demo: SETUP = demo
demo: TARGETS = smr smr-batch
demo: SWITCHES = -DSMR_REQUIRE_ALL=OFF -DSMR_TESTS=OFF -DSMR_BENCH=OFF $(FRONT_ENDS)
demo: build
	@scripts/demo.sh $(BUILD)

# Every program (smr, smr-batch with its GIS module, smr-grid), the Python
# package where Debian's python3 finds it under PREFIX, libsmr.a with its
# headers and its CMake and pkg-config files; then the list of what went where.
install: INSTALL_ARGS = -DCMAKE_INSTALL_PREFIX=$(PREFIX)
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX) >/dev/null
	@scripts/install-summary.sh $(BUILD) $(PREFIX)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_CLANG) $(BUILD_TSAN) $(BUILD_RELEASE) build-fuzz run-demo

# libFuzzer targets, each run for FUZZ_SECONDS; new crashing inputs land in
# fuzz/artifacts/ (copy them into fuzz/corpus/<target>/ to keep them replayed).
FUZZ_SECONDS ?= 60
# FUZZ_RUNS=N runs each target for N executions instead (a campaign).
FUZZ_RUNS    ?=
FUZZ_LIMIT    = $(if $(FUZZ_RUNS),-runs=$(FUZZ_RUNS),-max_total_time=$(FUZZ_SECONDS))
FUZZ_TARGETS ?= edit_list climate_record smr_run csv_reader csv_blocks input_threads cf_time
BUILD_FUZZ   ?= build-fuzz
fuzz: setup
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSMR_FUZZ=ON -DSMR_BENCH=OFF >/dev/null
	@cmake --build $(BUILD_FUZZ) -j $(JOBS) --target $(addsuffix _fuzz,$(FUZZ_TARGETS))
	@mkdir -p fuzz/artifacts
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p fuzz/corpus-work/$$t; \
	  echo "== $$t ($(FUZZ_LIMIT))"; \
	  $(BUILD_FUZZ)/fuzz/$${t}_fuzz $(FUZZ_LIMIT) -timeout=10 -rss_limit_mb=2048 \
	    -max_len=4096 -artifact_prefix=fuzz/artifacts/$$t- -print_final_stats=1 \
	    fuzz/corpus-work/$$t fuzz/corpus/$$t 2>&1 | grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|==[0-9]+==|SUMMARY|artifact)' || exit 1; \
	done
