#!/usr/bin/env bash
# Builds every fuzz entry as a libFuzzer program (clang, AddressSanitizer and UBSan; the
# fuzz preset, in build-fuzz/), writes their seed corpora with the project's writers and
# runs the entries in turn, sharing TOTAL seconds (default 1800) evenly among them (at
# least one second each). Fails on the first finding: the crashing input is left in
# build-fuzz/findings/<name>/.
#   scripts/fuzz.sh [TOTAL] [NAME...]
set -euo pipefail
cd "$(dirname "$0")/.."
total=${1:-1800}
shift || true
if ! [[ "$total" =~ ^[0-9]+$ ]] || [ "$total" -eq 0 ]; then
  echo "usage: scripts/fuzz.sh [TOTAL] [NAME...]" >&2
  exit 2
fi
if ! command -v clang++-14 >/dev/null || ! ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  echo "The fuzz build needs clang 14 and its libFuzzer runtime:" >&2
  echo "  apt-get install clang-14 libclang-rt-14-dev llvm-14" >&2
  exit 2
fi
scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${TUMBALO_FUZZ_JOBS:-$(nproc)}"

build=build-fuzz
corpus=$build/corpus
findings=$build/findings
"$build/fuzz/fuzz_seeds" "$corpus" >/dev/null
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for program in "$build"/fuzz/fuzz_*; do
    name=${program##*/fuzz_}
    [ "$name" = seeds ] || names+=("$name")
  done
fi
seconds=$((total / ${#names[@]}))
[ "$seconds" -ge 1 ] || seconds=1
echo "fuzz: ${#names[@]} entries, ${seconds}s each"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The entries that read sound mix offline; those that touch SDL need no device.
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
for name in "${names[@]}"; do
  mkdir -p "$findings/$name"
  echo "== $name: ${seconds}s"
  # The seeds stay as written; what the run finds goes to a working corpus beside them.
  mkdir -p "$corpus/$name.work"
  if ! "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 \
       -artifact_prefix="$findings/$name/" "$corpus/$name.work" "$corpus/$name" \
       2>"$build/fuzz-$name.log"; then
    tail -n 40 "$build/fuzz-$name.log" >&2
    echo "fuzz: $name found a fault; the input is in $findings/$name/" >&2
    exit 1
  fi
  grep -E "^stat::number_of_executed_units|^stat::new_units_added" "$build/fuzz-$name.log" | sed "s/^/   /"
done
echo "fuzz: no findings in ${#names[@]} entries"
