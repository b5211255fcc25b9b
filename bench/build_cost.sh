#!/usr/bin/env bash
# What a cold build costs a user: the C++ library configured and built as build.rs does it (the
# -D settings that build.rs passes, the generator it picks, the velk_material_macros target) from
# an empty build tree, at JOBS jobs (default 2, a laptop's or a CI runner's), printing the wall
# time and the CPU time (user + system of every process of the build). With --demo, also a cold
# `cargo build` of examples/demo (a fresh target directory) at the same jobs.
#
# With --baseline REV, the same for revision REV, checked out in a temporary git worktree, and
# the ratios (baseline / this tree: above 1 is cheaper now). Rounds alternate between the two
# trees, so that a change in the machine's load falls on both; the best round of each counts.
#
#   bench/build_cost.sh [--baseline REV] [--demo] [--jobs N] [--rounds N]
#   environment: CMAKE, CARGO, CXX (as build.rs reads them)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
baseline="" demo=0 jobs=2 rounds=1
while (($#)); do
  case $1 in
  --baseline) baseline=${2:?--baseline needs a revision}; shift ;;
  --demo) demo=1 ;;
  --jobs) jobs=${2:?--jobs needs a number}; shift ;;
  --rounds) rounds=${2:?--rounds needs a number}; shift ;;
  *) echo "usage: bench/build_cost.sh [--baseline REV] [--demo] [--jobs N] [--rounds N]" >&2; exit 2 ;;
  esac
  shift
done
cmake=${CMAKE:-cmake}
cargo=${CARGO:-$(command -v cargo || echo "$HOME/.cargo/bin/cargo")}
work=$(mktemp -d "${TMPDIR:-/tmp}/velk-build-cost.XXXXXX")
cleanup() {
  if [[ -d $work/baseline ]]; then git -C "$root" worktree remove --force "$work/baseline" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# timed RESULT_FILE COMMAND...: runs COMMAND, its output to $work/log, and writes "WALL CPU" in
# seconds. The CPU time is bash's `times` for the subshell's children, which the kernel sums
# over every process the command waited for, the compilers included.
timed() {
  local result=$1
  shift
  (
    start=$(date +%s.%N)
    "$@" >>"$work/log" 2>&1
    end=$(date +%s.%N)
    # `times` itself must not run in a subshell: a forked shell starts with no children's time.
    times >"$work/times"
    cpu=$(tail -n 1 "$work/times" | awk '{ for (i = 1; i <= 2; i++) { split($i, p, "m"); sub("s", "", p[2]); t += p[1] * 60 + p[2] } print t }')
    awk -v s="$start" -v e="$end" -v c="$cpu" 'BEGIN { print e - s, c }' >"$result"
  ) || { echo "the timed command failed: $*; its output:" >&2; tail -n 30 "$work/log" >&2; exit 1; }
}

# The -D settings of a tree's build.rs, read from its source, so that each revision is built as
# its own build.rs builds it.
configure_settings() { # configure_settings TREE
  grep -oE '"-D[A-Za-z0-9_]+=[^"]*"' "$1/material_macros/build.rs" | tr -d '"'
}

library() { # library TREE RESULT_FILE
  local tree=$1 build="$work/build" settings
  rm -rf "$build"
  mapfile -t settings < <(configure_settings "$tree")
  local -a generator=()
  if command -v ninja >/dev/null 2>&1 && [[ -z ${CMAKE_GENERATOR:-} ]]; then generator=(-G Ninja); fi
  run_library() {
    "$cmake" -S "$tree" -B "$build" "${generator[@]}" "${settings[@]}" &&
      "$cmake" --build "$build" --target velk_material_macros --parallel "$jobs"
  }
  timed "$2" run_library
}

demo_build() { # demo_build TREE RESULT_FILE
  local tree=$1
  rm -rf "$work/target"
  run_demo() {
    CARGO_TARGET_DIR="$work/target" "$cargo" build --offline --quiet \
      --manifest-path "$tree/examples/demo/Cargo.toml" -j "$jobs"
  }
  timed "$2" run_demo
}

trees=(current)
declare -A path=([current]=$root)
if [[ -n $baseline ]]; then
  git -C "$root" worktree add --detach --quiet "$work/baseline" "$baseline"
  trees=(baseline current)
  path[baseline]=$work/baseline
fi

echo "== build cost: $(nproc) CPUs, $jobs jobs, $rounds round(s); $(${CXX:-c++} --version | head -n 1); $("$cmake" --version | head -n 1)"
for ((round = 1; round <= rounds; round++)); do
  for tree in "${trees[@]}"; do
    library "${path[$tree]}" "$work/$tree.library.$round"
    echo "  round $round, $tree: library $(awk '{ printf "%.1f s wall, %.1f s CPU", $1, $2 }' "$work/$tree.library.$round")"
    if ((demo)); then
      demo_build "${path[$tree]}" "$work/$tree.demo.$round"
      echo "  round $round, $tree: demo $(awk '{ printf "%.1f s wall, %.1f s CPU", $1, $2 }' "$work/$tree.demo.$round")"
    fi
  done
done

best() { # best TREE WHAT FIELD -> the smallest of the rounds
  cat "$work/$1.$2".* | awk -v f="$3" 'NR == 1 || $f < m { m = $f } END { print m }'
}
echo "== figures (best round)"
whats=(library)
if ((demo)); then whats+=(demo); fi
for what in "${whats[@]}"; do
  for tree in "${trees[@]}"; do
    printf '  %-8s %-8s %7.1f s wall %7.1f s CPU\n' "$what" "$tree" "$(best "$tree" "$what" 1)" "$(best "$tree" "$what" 2)"
  done
  if [[ -n $baseline ]]; then
    awk -v what="$what" -v bw="$(best baseline "$what" 1)" -v bc="$(best baseline "$what" 2)" \
      -v cw="$(best current "$what" 1)" -v cc="$(best current "$what" 2)" \
      'BEGIN { printf "  %-8s baseline / current: %.2fx wall, %.2fx CPU; current / baseline: %.2f wall, %.2f CPU\n", what, bw / cw, bc / cc, cw / bw, cc / bc }'
  fi
done
