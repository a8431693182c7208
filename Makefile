# The two set-up commands: `make run` and `make test`. Each installs what is
# missing, configures and builds first.
BUILD := build
# The program alone, without the tests and what they need.
RUN_BUILD := build-run
SANITIZE_BUILD := build-sanitize
WINDOWS_BUILD := build-windows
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

# Both builds: this system's, then Windows' with MinGW, its tests under Wine.
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)
	scripts/test-windows.sh

test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPAIRVANE_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j$(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j$(JOBS)

# The benchmarks are built by every build, so that none falls behind the code.
bench: build
	$(BUILD)/bench/core_bench
	$(BUILD)/bench/window_bench
	cd $(BUILD) && bench/process_bench

# The Debian package, and the portable zip and the installer for Windows.
package: build
	cpack --config $(BUILD)/CPackConfig.cmake
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WINDOWS_BUILD) -j$(JOBS) --target portable-zip installer
	@ls $(BUILD)/package/pairvane_*.deb $(WINDOWS_BUILD)/pairvane-*-windows-x64.zip $(WINDOWS_BUILD)/Pairvane-*-Setup.exe

screenshot: build
	scripts/screenshot.sh $(BUILD)/bin/pairvane docs/screenshot.png
