# make run   - build what the main job needs and run it
# make test  - build and run every test: the Release build, the whole tree
#              again under AddressSanitizer and UndefinedBehaviorSanitizer,
#              and a short pass of every fuzz harness
# make fuzz  - run every fuzz harness for FUZZ_RUNS inputs (FUZZ_JOBS processes each)
# make bench - build and run the benchmarks
# make build / make clean

JOBS  ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
CMAKE_FLAGS ?=
# Inputs per harness: the short pass of `make test`, and `make fuzz`.
FUZZ_TEST_RUNS ?= 3000
FUZZ_RUNS ?= 1000000
FUZZ_JOBS ?= $(JOBS)
# The sanitizer builds optimise lightly and keep line tables only: their
# reports name the source lines, and they build in much less time.
SANITIZER_CXX_FLAGS ?= -O1 -g1 -DNDEBUG

# The passes run one after another, each with $(JOBS) jobs, also under make -j.
.NOTPARALLEL:

.PHONY: all deps configure build run test test-release test-asan test-fuzz fuzz fuzz-build bench clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

# Only the program and the libraries it loads, not the test programs.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target orvane_fit -- --no-print-directory
	@bash scripts/run-main.sh $(BUILD)

# The skipped-tests line comes last, so it is the last thing a user reads.
test: test-release test-asan test-fuzz
	@python3 scripts/test-skips.py $(BUILD)/ctest-results.xml "make test"

test-release: build
	@cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 900 --output-junit ctest-results.xml

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(SANITIZER_CXX_FLAGS)" \
	  -DORVANE_ASAN=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) -- --no-print-directory
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 ctest -j $(JOBS) --output-on-failure --timeout 1800 \
	  --output-junit ctest-results.xml

fuzz-build: deps
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(SANITIZER_CXX_FLAGS)" -DORVANE_FUZZ=ON -DORVANE_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers -- --no-print-directory

test-fuzz: fuzz-build
	@bash scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_TEST_RUNS) 1

fuzz: fuzz-build
	@bash scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_RUNS) $(FUZZ_JOBS) keep

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks -- --no-print-directory
	@bash scripts/run-bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) out
