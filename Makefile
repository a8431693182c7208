# The two set-up commands: `make run` and `make test`. Each installs what is
# missing, configures and builds first.
BUILD := build
# The program alone, without the tests and what they need.
RUN_BUILD := build-run
SANITIZE_BUILD := build-sanitize
WINDOWS_BUILD := build-windows
# The Windows programs alone, for the zip and the installer.
WINDOWS_PACKAGE_BUILD := build-windows-package
# How many compilers run at once: JOBS=2 make build.
JOBS ?= $(shell nproc)
# Where `make install` puts the program, under DESTDIR when one is given.
PREFIX := /usr/local
DESTDIR :=

.PHONY: deps run-deps package-deps build program run install test test-sanitize bench package screenshot

deps:
	@scripts/install-deps.sh --tests

run-deps:
	@scripts/install-deps.sh

package-deps:
	@scripts/install-deps.sh --package

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j$(JOBS)

program: run-deps
	cmake -S . -B $(RUN_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(RUN_BUILD) -j$(JOBS)

run: program
	$(RUN_BUILD)/bin/pairvane

install: program
	DESTDIR=$(DESTDIR) cmake --install $(RUN_BUILD) --prefix $(PREFIX)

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

# The Debian package, and the portable zip and the installer for Windows, from
# builds without the tests.
package: package-deps
	cmake -S . -B $(RUN_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(RUN_BUILD) -j$(JOBS)
	cpack --config $(RUN_BUILD)/CPackConfig.cmake
	cmake -S . -B $(WINDOWS_PACKAGE_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(WINDOWS_PACKAGE_BUILD) -j$(JOBS) --target portable-zip installer
	@ls $(RUN_BUILD)/package/pairvane_*.deb $(WINDOWS_PACKAGE_BUILD)/pairvane-*-windows-x64.zip \
	  $(WINDOWS_PACKAGE_BUILD)/Pairvane-*-Setup.exe

screenshot: build
	scripts/screenshot.sh $(BUILD)/bin/pairvane docs/screenshot.png
