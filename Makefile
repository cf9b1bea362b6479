# The two commands of the README: `make demo` and `make test`.
BUILD ?= build
JOBS ?= 2
# Most tests are short processes that wait on their database: more of them than cores keeps both busy.
CTEST_JOBS ?= 4
CMAKE_FLAGS ?=

.PHONY: demo test deps build bench soak format clean package package-check test-asan test-asan-core fuzz

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: build
	XDG_RUNTIME_DIR=$$(mktemp -d) bash scripts/with-postgres.sh \
	  ctest --test-dir $(BUILD) -j $(CTEST_JOBS) --output-on-failure --timeout 300

# The Debian package (stripped binaries of the build folder), then unpacked and checked, never installed.
package: build
	cd $(BUILD) && cpack -G DEB

package-check: package
	bash scripts/check-package.sh $$(ls -t $(BUILD)/lumvard_*.deb | head -n1)

demo: build
	bash scripts/demo.sh $(BUILD)

bench: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target lumvard-bench
	bash scripts/with-postgres.sh $(BUILD)/bench/lumvard-bench

# Long soak: many rounds of several workstations on a throwaway PostgreSQL, then two on a local file.
# SOAK_SEED=n repeats a run; by default each run draws its own seed (printed).
SOAK_ROUNDS ?= 3000
SOAK_SEED ?=
soak: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target lumvard-soak
	bash scripts/with-postgres.sh $(BUILD)/tools/lumvard-soak run --engine postgres --workers 6 \
	  --rounds $(SOAK_ROUNDS) --rooms 8 $(if $(SOAK_SEED),--seed $(SOAK_SEED))
	$(BUILD)/tools/lumvard-soak run --engine sqlite --workers 2 --rounds $(SOAK_ROUNDS) --rooms 8 \
	  $(if $(SOAK_SEED),--seed $(SOAK_SEED))

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)

# AddressSanitizer + UndefinedBehaviorSanitizer over the whole suite, in its own build folder.
# Leak checking is off: Qt's platform plugins and fontconfig keep process-lifetime allocations.
ASAN_BUILD ?= build-asan
SANITIZE = -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="$(SANITIZE) -O1" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE)" -DCMAKE_SHARED_LINKER_FLAGS="$(SANITIZE)"

SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 XDG_RUNTIME_DIR=$$(mktemp -d)

test-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	$(SANITIZER_ENV) bash scripts/with-postgres.sh \
	  ctest --test-dir $(ASAN_BUILD) -j $(JOBS) --output-on-failure --timeout 600

# The foundation, platform and data tests and the fuzz corpora under the sanitizers (what CI runs; the
# window tests are `make test-asan`).
test-asan-core: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target core_tests fuzz-replay
	$(SANITIZER_ENV) bash scripts/with-postgres.sh \
	  ctest --test-dir $(ASAN_BUILD) -j $(JOBS) --output-on-failure --timeout 600 -L core

# libFuzzer targets (clang) of the file readers and the text-width checks, each run for FUZZ_SECONDS
# from its seed corpus in fuzz/corpus; new inputs and crash files go to the build folder.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = record_file config_store table_file text_width

fuzz:
	@bash scripts/install-deps.sh fuzz
	CXX=clang++ cmake -S fuzz -B $(FUZZ_BUILD) -G Ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t && \
	  $(FUZZ_BUILD)/$${t}_fuzz -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 -timeout=10 \
	    -artifact_prefix=$(FUZZ_BUILD)/$$t- $(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t || exit 1; \
	done
