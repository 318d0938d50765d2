# The two everyday commands: `make run` and `make test`.
BUILD ?= build
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BOOK ?= samples/guide.fb2
PREFIX ?= /usr/local
# More cache entries for the configure step; CI passes -DKORVO_WERROR=ON.
CMAKE_OPTIONS ?=

.PHONY: all deps configure build run test bench fuzz clean install

all: build

deps:
	@./scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_OPTIONS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The display is looked for before anything is installed or built, and only the program and its
# modules are built: the tests wait for `make test`.
run:
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ] && [ -z "$$QT_QPA_PLATFORM" ]; then \
	  echo "No display: \$$DISPLAY and \$$WAYLAND_DISPLAY are not set, so the reader's window has nowhere to go."; \
	  echo "Run it headless with one of:"; \
	  echo "  xvfb-run make run BOOK=$(BOOK)"; \
	  echo "  QT_QPA_PLATFORM=offscreen make run BOOK=$(BOOK)"; \
	  echo "or, once the program is built, look at a page without a window:"; \
	  echo "  $(BUILD)/korvo-reader --render page.png $(BOOK)"; \
	  exit 1; \
	fi
	@$(MAKE) --no-print-directory configure
	@cmake --build $(BUILD) -j $(JOBS) --target korvo-reader
	@$(BUILD)/korvo-reader "$(BOOK)"

install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@$(BUILD)/korvo_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

# The fuzz targets with clang, libFuzzer and the sanitizers, in a build folder of their own, each
# run for FUZZ_SECONDS; a finding fails it (fuzz/run_fuzzers.sh says where the input is kept).
fuzz:
	@./scripts/install-deps.sh --fuzz
	@cmake -S . -B $(FUZZ_BUILD) -DKORVO_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@FUZZ_SECONDS=$(FUZZ_SECONDS) ./fuzz/run_fuzzers.sh $(FUZZ_BUILD)

clean:
	@rm -rf $(BUILD)
