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
# (empty: everything that the packages found allow).
SETUP      ?= all
TARGETS    ?=
CLANG_FORMAT ?= clang-format-14
CLANG_TIDY   ?= clang-tidy-14

.PHONY: all build configure demo check test asan clang tsan setup clean fuzz bench install lint tidy \
        format format-check

all: build

setup:
	@scripts/setup.sh $(SETUP)

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSMR_WERROR=$(WERROR) $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS) $(if $(TARGETS),--target $(TARGETS))

# --no-tests=error: a build without GoogleTest cannot pass for a tested one.
test: build
	@ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

asan: setup
	@cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DSMR_SANITIZE=ON -DSMR_BENCH=OFF -DSMR_WERROR=$(WERROR) >/dev/null
	@cmake --build $(BUILD_ASAN) -j $(JOBS)
	@ctest --test-dir $(BUILD_ASAN) --output-on-failure --no-tests=error -j $(JOBS)

# A second compiler, warnings as errors: every target and test built with
# clang, whose -Wconversion includes -Wsign-conversion (gcc's does not); the
# bit-for-bit pin and the power must come out the same with clang. SMR_BENCH
# is named because this folder's caches once had it off.
clang: setup
	@CXX=clang++ cmake -S . -B $(BUILD_CLANG) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSMR_BENCH=ON \
	  -DSMR_WERROR=$(WERROR) $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD_CLANG) -j $(JOBS)
	@$(BUILD_CLANG)/model/model_test --gtest_brief=1
	@$(BUILD_CLANG)/climate/power_test --gtest_brief=1

# ThreadSanitizer over the tests that run threads: the pipeline's, the input
# read ahead, and those that run the built smr-batch (instrumented too), whose
# threads default to one per core; only smr-batch and batch_test are built.
# Any report fails the run and is kept in $(BUILD_TSAN)/tsan-reports. The test
# of too little address space for the threads cannot run under the sanitizer.
TSAN_TESTS ?= Thread|^SmrBatch|^Pipeline\.
TSAN_SKIP  ?= TooFewThreads
tsan: setup
	@cmake -S . -B $(BUILD_TSAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSMR_TSAN=ON -DSMR_BENCH=OFF -DSMR_WERROR=$(WERROR) >/dev/null
	@cmake --build $(BUILD_TSAN) -j $(JOBS) --target batch_test smr-batch
	@rm -rf $(BUILD_TSAN)/tsan-reports && mkdir -p $(BUILD_TSAN)/tsan-reports
	@TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 log_path=$(abspath $(BUILD_TSAN))/tsan-reports/report" \
	  ctest --test-dir $(BUILD_TSAN) --output-on-failure --no-tests=error -j $(JOBS) \
	    -R '$(TSAN_TESTS)' -E '$(TSAN_SKIP)'; status=$$?; \
	for report in $(BUILD_TSAN)/tsan-reports/report*; do \
	  if [ -e "$$report" ]; then cat "$$report"; status=1; fi; \
	done; exit $$status

check: test asan clang tsan

# The style gates: formatting, clang-tidy (.clang-tidy) over every tracked .cc
# file with the build's compile commands (so clang's warnings, sign conversion
# included, are errors there too), and every target compiled as a release.
lint: format-check tidy release-compile

tidy: configure
	@set -o pipefail; git ls-files -z '*.cc' \
	  | xargs -0 -n 1 -P $(JOBS) $(CLANG_TIDY) -p $(BUILD) --quiet 2>&1 \
	  | { grep -v '^[0-9]* warnings\? generated\.$$' || true; } \
	  || { echo "lint: clang-tidy found problems (see above)" >&2; exit 1; }

# gcc 12 at -O3 (the Release build type) warns where -O2 does not, mostly
# false paths through libstdc++'s string copies: every target compiled so,
# warnings as errors, no test run.
.PHONY: release-compile
BUILD_RELEASE ?= build-release
release-compile: setup
	@cmake -S . -B $(BUILD_RELEASE) -DCMAKE_BUILD_TYPE=Release -DSMR_WERROR=$(WERROR) \
	  $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD_RELEASE) -j $(JOBS)

format-check: setup
	@git ls-files -z '*.cc' '*.h' | xargs -0 $(CLANG_FORMAT) --dry-run -Werror \
	  || { echo "lint: run 'make format' to fix the formatting" >&2; exit 1; }

format: setup
	@git ls-files -z '*.cc' '*.h' | xargs -0 $(CLANG_FORMAT) -i

# The two programs only, with only the packages their build needs.
demo: SETUP = demo
demo: TARGETS = smr smr-batch
demo: build
	@scripts/demo.sh $(BUILD)

# smr, smr-batch, libsmr.a with its headers, and its CMake and pkg-config files.
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_CLANG) $(BUILD_TSAN) $(BUILD_RELEASE) build-fuzz run-demo

# libFuzzer targets, each run for FUZZ_SECONDS; new crashing inputs land in
# fuzz/artifacts/ (copy them into fuzz/corpus/<target>/ to keep them replayed).
FUZZ_SECONDS ?= 60
BUILD_FUZZ   ?= build-fuzz
fuzz: setup
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSMR_FUZZ=ON -DSMR_BENCH=OFF >/dev/null
	@cmake --build $(BUILD_FUZZ) -j $(JOBS) --target edit_list_fuzz climate_record_fuzz smr_run_fuzz csv_reader_fuzz
	@mkdir -p fuzz/artifacts
	@for t in edit_list climate_record smr_run csv_reader; do \
	  mkdir -p fuzz/corpus-work/$$t; \
	  echo "== $$t ($(FUZZ_SECONDS) s)"; \
	  $(BUILD_FUZZ)/fuzz/$${t}_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	    -max_len=4096 -artifact_prefix=fuzz/artifacts/$$t- -print_final_stats=1 \
	    fuzz/corpus-work/$$t fuzz/corpus/$$t 2>&1 | grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|==[0-9]+==|SUMMARY|artifact)' || exit 1; \
	done
