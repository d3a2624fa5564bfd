# Thin front over scripts/setup and CMake.
BUILD ?= build
JOBS ?= $(shell nproc)
ARGS ?=
PREFIX ?= /usr/local

.PHONY: all setup build run test web-configure bench install package clean web web-site web-bench web-shots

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

web-configure: setup
	JOBS=$(JOBS) bash scripts/web configure

# Installs into PREFIX (DESTDIR=... stages it elsewhere).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The .deb, in $(BUILD)/: apt install ./$(BUILD)/vortalux_*.deb
package: build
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
	rm -rf $(BUILD) build-web
