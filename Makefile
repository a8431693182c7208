# The two set-up commands: `make run` and `make test`. Each installs what is
# missing, configures and builds first.
BUILD := build
# The program alone, without the tests and what they need.
RUN_BUILD := build-run
SANITIZE_BUILD := build-sanitize
JOBS := $(shell nproc)

.PHONY: deps run-deps build run test test-sanitize bench package screenshot

deps:
	@scripts/install-deps.sh --tests

run-deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j$(JOBS)

run: run-deps
	cmake -S . -B $(RUN_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(RUN_BUILD) -j$(JOBS)
	$(RUN_BUILD)/bin/pairvane

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPAIRVANE_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j$(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j$(JOBS)

bench: build
	cmake --build $(BUILD) -j$(JOBS) --target core_bench window_bench process_bench
	$(BUILD)/bench/core_bench
	$(BUILD)/bench/window_bench
	cd $(BUILD) && bench/process_bench

package: build
	cpack --config $(BUILD)/CPackConfig.cmake
	@ls $(BUILD)/package/pairvane_*.deb

screenshot: build
	scripts/screenshot.sh $(BUILD)/bin/pairvane docs/screenshot.png
