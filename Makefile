# Two commands do everything on a fresh Debian machine:
#   make demo   install what is missing, build, convert the samples into out/
#   make test   install what is missing, build, run the whole test suite
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all setup build test demo sanitize fuzz fuzz-run bench compare install clean

all: build

setup:
	@bash scripts/setup.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	@bash scripts/demo.sh $(BUILD)/tessaro samples out

# ASan + UBSan build of everything, tests included.
sanitize: setup
	cmake -S . -B build-asan -DTESSARO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

# libFuzzer targets; run one with e.g.
#   build-fuzz/fuzz/fuzz_compound_storage -max_total_time=600 corpus-dir
fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DTESSARO_FUZZ=ON \
	  -DTESSARO_BUILD_TESTS=OFF -DTESSARO_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build-fuzz -j $(JOBS)

bench: build
	$(BUILD)/bench/tessaro_bench

# Installs node and SheetJS when missing (see the script's head).
compare: build
	bash bench/compare_spreadsheets.sh $(BUILD)/tessaro

install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

clean:
	rm -rf $(BUILD) build-asan build-fuzz out

# Runs every fuzz target for FUZZ_SECONDS each on an empty or existing corpus
# under build-fuzz/corpus/<target>.
FUZZ_SECONDS ?= 60
fuzz-run: fuzz
	@for f in build-fuzz/fuzz/fuzz_*; do \
	  name=$$(basename $$f); mkdir -p build-fuzz/corpus/$$name; \
	  echo "== $$name"; \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/fuzz/lsan.supp $$f -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 \
	    -artifact_prefix=build-fuzz/ build-fuzz/corpus/$$name 2>&1 | tail -n 2; \
	done
