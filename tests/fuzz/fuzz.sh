#!/usr/bin/env bash
# Builds and runs the fuzzers.
#   fuzz.sh build DIR           configure and build the fuzzers in DIR with clang++-19
#   fuzz.sh run DIR TARGET...   run each TARGET (invoke, secrets, page_lookup) for
#                               DOVREL_FUZZ_SECONDS seconds (60 by default)
# A crash, a leak, a sanitizer report or a failed check of a fuzzer fails the run. The number
# of inputs each run executed is printed and added to DIR/figures.txt.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cmd=${1:?usage: fuzz.sh build DIR | run DIR TARGET...}
dir=${2:?missing build directory}

case "$cmd" in
  build)
    mkdir -p "$dir"
    # -fsanitize=fuzzer-no-link adds coverage to every library; the fuzzers link libFuzzer.
    # clang with libstdc++ 12 warns on the library's own use of get_temporary_buffer in C++23.
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 \
      -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link -Wno-deprecated-declarations" \
      -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" \
      -DDOVREL_SANITIZE=ON -DDOVREL_FUZZ_BUILD=ON -DDOVREL_TESTS=ON -DDOVREL_BENCH=OFF \
      >"$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; exit 1; }
    cmake --build "$dir" -j "${DOVREL_FUZZ_JOBS:-8}" \
      --target invoke_fuzzer secrets_fuzzer page_lookup_fuzzer
    ;;
  run)
    shift 2
    seconds=${DOVREL_FUZZ_SECONDS:-60}
    mkdir -p "$dir/findings"
    run_one() {
      local target=$1 bin="$dir/tests/fuzz/${1}_fuzzer" work="$dir/corpus/$1" log="$dir/$1.log"
      mkdir -p "$work"
      local args=(-max_total_time="$seconds" -print_final_stats=1 -timeout=10
                  -rss_limit_mb=4096 -artifact_prefix="$dir/findings/$target-")
      [ -f "$here/$target.dict" ] && args+=(-dict="$here/$target.dict")
      # New inputs go to the work corpus in the build; the seeds in the tree stay as they are.
      local result=passed
      if ! "$bin" "${args[@]}" "$work" "$here/corpus/$target" >"$log" 2>&1; then
        result=FAILED
        grep -v '^#[0-9]' "$log" | tail -n 60
      fi
      local runs
      runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
      local line="fuzz $target: $result, ${runs:-?} inputs in ${seconds} s, corpus $(ls "$work" | wc -l)"
      echo "$line"
      echo "$(date -u +%FT%TZ) $line" >>"$dir/figures.txt"
      [ "$result" = passed ]
    }
    # The targets run side by side, one core each.
    pids=()
    for target in "$@"; do
      run_one "$target" &
      pids+=($!)
    done
    status=0
    for pid in "${pids[@]}"; do wait "$pid" || status=1; done
    exit $status
    ;;
  *)
    echo "usage: fuzz.sh build DIR | run DIR TARGET..." >&2
    exit 2
    ;;
esac
