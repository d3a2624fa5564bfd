# Thin front over scripts/setup and CMake.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)
ARGS ?=
PREFIX ?= /usr/local

.PHONY: all setup build run test test-sanitize web-configure bench install package clean web web-site web-bench web-shots

all: build

setup:
	@bash scripts/setup

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/vortalux $(ARGS)

# Everything the tests use is installed and configured before they run (the browser build's
# packages, libraries and configuration too): the tests only build and play.
test: build web-configure
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The desktop's tests built with the address and undefined-behaviour sanitizers in a folder of
# their own; the first report (a leak too) stops the test that made it, and the run fails.
test-sanitize: setup
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORTALUX_SANITIZE=ON -DVORTALUX_BUILD_BENCH=OFF
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && \
	  ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) -E Browser

web-configure: setup
	JOBS=$(JOBS) bash scripts/web configure

# Installs into PREFIX (DESTDIR=... stages it elsewhere); the programs are built for that
# prefix, where they look for their resources when none lie beside them.
install: setup $(BUILD)/CMakeCache.txt
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD) --prefix $(PREFIX)

# The .deb, in $(BUILD)/, of programs built for /usr: apt install ./$(BUILD)/vortalux_*.deb
package: setup $(BUILD)/CMakeCache.txt
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=/usr
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && cpack -G DEB

bench: build
	$(BUILD)/vortalux_bench --benchmark_min_time=0.2

# The browser build: web-site builds build-web/site/, web builds it and serves it on
# http://127.0.0.1:8080 (Ctrl-C stops).
web:
	JOBS=$(JOBS) bash scripts/web serve

web-site:
	JOBS=$(JOBS) bash scripts/web build

# The browser build's figures (size, first frame, frame work, heap) and its docs pictures.
web-bench:
	JOBS=$(JOBS) bash scripts/web bench

web-shots:
	JOBS=$(JOBS) bash scripts/web shots

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) build-web
