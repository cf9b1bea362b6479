# The two commands of the README: `make demo` and `make test`.
BUILD ?= build
JOBS ?= 2
CMAKE_FLAGS ?=

.PHONY: demo test deps build bench soak format clean package package-check

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: build
	XDG_RUNTIME_DIR=$$(mktemp -d) bash scripts/with-postgres.sh \
	  ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --timeout 300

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
