# make run   installs what is missing, builds and starts the program
# make test  installs what is missing, builds and runs every test
# make bench builds and runs the benchmarks
# make fuzz  runs the fuzz targets for FUZZ_SECONDS each (default 60)

JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
CMAKE_GEN = -G Ninja

.PHONY: deps run test unit tsan fuzz bench clean

deps:
	@./scripts/install-deps.sh

# Release build used to run the program.
build/build.ninja: | deps
	cmake -S . -B build $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DLUNDRAX_TESTS=OFF

# The program's own folder: a copy of examples/, made when it is missing
# (delete it to start again), so that saves never touch the checkout.
RUN_DIR = build/run

# Starts the program in $(RUN_DIR): its file dialogs open there, and it reads
# and writes its settings files there. res/ beside them leads to the command
# database in the output folder. Its controller is the Ostrel stand-in's
# virtual one, holding the RAM of $(RUN_DIR)/virtual_ostrel.ram unless
# LUNDRAX_VIRTUAL_OSTREL names another file (set it empty for no controller).
run: deps build/build.ninja
	cmake --build build -j $(JOBS) --target lundrax
	@[ -d $(RUN_DIR) ] || { cp -R examples $(RUN_DIR) && echo "$(RUN_DIR): a copy of examples/ to work in"; }
	@ln -sfn ../bin/res $(RUN_DIR)/res
	cd $(RUN_DIR) && LUNDRAX_VIRTUAL_OSTREL="$${LUNDRAX_VIRTUAL_OSTREL-$(CURDIR)/$(RUN_DIR)/virtual_ostrel.ram}" exec ../bin/lundrax

# Unit tests under AddressSanitizer and UndefinedBehaviorSanitizer.
unit: deps
	cmake -S . -B build-asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DLUNDRAX_SANITIZE=address -DLUNDRAX_BENCH=OFF
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
	  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 300

# Threaded code again under ThreadSanitizer (tests labelled "tsan").
tsan: deps
	cmake -S . -B build-tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DLUNDRAX_SANITIZE=thread -DLUNDRAX_BENCH=OFF
	cmake --build build-tsan -j $(JOBS) --target tsan_tests
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/scripts/tsan.supp \
	  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -L tsan --timeout 300

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DLUNDRAX_FUZZ=ON -DLUNDRAX_TESTS=OFF -DLUNDRAX_BENCH=OFF
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	./scripts/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS)

# The unit run comes last so its summary closes the output.
test: tsan fuzz unit

bench: deps
	cmake -S . -B build-bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DLUNDRAX_TESTS=OFF
	cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench/*; do if [ -f "$$b" ] && [ -x "$$b" ]; then "$$b" || exit 1; fi; done

clean:
	rm -rf build build-asan build-tsan build-fuzz build-bench
