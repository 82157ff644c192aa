# Shared by scripts/fuzz.sh and scripts/fuzz-campaign.sh (sourced, not run):
# the fuzz build, the list of targets and the sanitizer settings of a run.

fuzz_targets() {
    sed -n 's/^orvane_add_fuzzer(\([a-z_0-9]*\).*/\1/p' tests/fuzz/CMakeLists.txt
}

# Builds the targets (and what the seed writer needs) with clang; $1 is the
# number of parallel compile jobs. FUZZ_ASAN=0 builds them without
# AddressSanitizer into build-fuzz-noasan/; fuzz_dir names the build used.
fuzz_dir=build-fuzz
[ "${FUZZ_ASAN:-1}" != 0 ] || fuzz_dir=build-fuzz-noasan
fuzz_build() {
    local asan=ON
    [ "$fuzz_dir" = build-fuzz ] || asan=OFF
    ./scripts/setup-deps.sh
    CC=clang CXX=clang++ cmake -S . -B "$fuzz_dir" -DORVANE_FUZZ=ON -DORVANE_FUZZ_ASAN=$asan \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$fuzz_dir" -j"$1" --target $(fuzz_targets) make_corpus orvane-modsim >/dev/null
}

# The longest input each target needs, and no longer: a run costs about what
# its input's length costs, and libFuzzer soon mutates up to the limit.
#   frame, engine: a frame body past the assembler's 4096-byte limit
#   update: answers to every request of a run (128 bytes at most each)
#   module: a whole status download (five answers of 66 bytes) with the
#     identification and info steps before it, and page events around it
#   image: past the model name's end at 1792, and a last short packet
#   telnet: past the bound of the answers owed (4096 bytes, three for
#     each option request)
fuzz_max_len() {
    case "$1" in
        fuzz_frame | fuzz_engine) echo 4200 ;;
        fuzz_update) echo 2048 ;;
        fuzz_module) echo 640 ;;
        fuzz_image) echo 1856 ;;
        fuzz_telnet) echo 4200 ;;
        *) echo 4096 ;;
    esac
}

# A small quarantine keeps freed memory coming back soon: with the default
# 256 MB every run touches fresh pages, which costs more than the code under
# test. Use-after-free within the last 16 MB of frees is still caught.
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=16
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Leaks inside Qt and libdbus are listed with their reasons in the suppression file.
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp"
