# The two commands a newcomer needs: `make run` and `make test`.
BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local
DESTDIR    ?=
PROGRAMS   := ZorvelW KelpaW TovinW

.PHONY: run test programs all configure install package bench asan fuzz format clean

# The main job needs the three programs only, not the tests.
run: programs
	./scripts/run-sample.sh $(BUILD)

test:
	./scripts/install-deps.sh --test
	$(MAKE) all
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

programs: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS)

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	./scripts/install-deps.sh --build
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

# Everything `cmake --install` needs (the manual pages are made from the built
# programs' help) is part of the default build.
install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

package: all
	cd $(BUILD) && cpack -G DEB

asan:
	./scripts/install-deps.sh --test
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZV_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan-suppressions.txt \
	    ctest --test-dir build-asan --output-on-failure --no-tests=error -j $(JOBS)

# No fuzz target reads a dialog, so the instrumented build leaves the Qt views out.
fuzz:
	./scripts/install-deps.sh --fuzz
	CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DZV_FUZZ=ON -DZV_TESTS=OFF -DZV_DIALOGS=OFF
	cmake --build build-fuzz -j $(JOBS)
	JOBS=$(JOBS) ./scripts/run-fuzzers.sh build-fuzz/fuzz $${FUZZ_SECONDS:-30}

bench:
	./scripts/install-deps.sh --bench
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZV_BENCH=ON -DZV_TESTS=OFF
	cmake --build build-bench -j $(JOBS)
	./scripts/run-benchmarks.sh build-bench
	./scripts/bench-real.sh

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) build-asan build-fuzz build-bench
