# Entry points for a new machine: `make run` and `make test`.
BUILD   ?= build
JOBS    ?= 2
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build test test-whole test-loaded test-sanitize test-thread references run demo bench clean

all: build

deps:
	@scripts/deps

configure: deps
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 300

# Each test program once as a whole, its cases shuffled and repeated (a seed is printed).
test-whole: build
	@JOBS=$(JOBS) scripts/test-whole $(BUILD)

# The suite run RUNS times (10 unless told) beside a busy loop on every core.
test-loaded: build
	@JOBS=$(JOBS) scripts/test-loaded $(BUILD)

# The same suite built with AddressSanitizer and UndefinedBehaviorSanitizer, in build-sanitize.
test-sanitize: deps
	@JOBS=$(JOBS) scripts/test-sanitize

# After a change of look: the rendered windows become the reference pictures, to be reviewed and
# committed with the change.
references: build
	@for program in forms_tests manager_tests uninstaller_tests; do \
	  TARN_UPDATE_REFERENCES=1 QT_QPA_PLATFORM=offscreen $(BUILD)/bin/$$program --gtest_filter='*Render*' \
	    --gtest_brief=1 || exit 1; \
	done
	@git status --short testsupport/reference

# The card service's and driver module's tests built with ThreadSanitizer, in build-thread.
test-thread: deps
	@JOBS=$(JOBS) scripts/test-thread

run: build
	@scripts/run

demo: build
	@scripts/demo

bench: build
	@cmake --build $(BUILD) --target benches -j $(JOBS)
	@scripts/bench

clean:
	rm -rf $(BUILD) build-sanitize build-thread
