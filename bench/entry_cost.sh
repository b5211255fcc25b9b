#!/usr/bin/env bash
# Instructions per expansion of the C++ side, wire aside (entry_cost.cpp under callgrind), split
# by stage: inclusive counts of the entry point and of the functions it spends them in.
#
#   bench/entry_cost.sh [CALLS]   builds the release preset first; default 2000 calls
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
calls=${1:-2000}
cmake --preset release >/dev/null
cmake --build --preset release --target entry_cost >/dev/null
program="$root/build/release/bench/entry_cost"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out" \
  --toggle-collect='*measured_expansion*' "$program" "$calls" 2>/dev/null
callgrind_annotate --inclusive=yes --threshold=100 "$out/callgrind.out" >"$out/annotated" 2>/dev/null

# The inclusive count of the first function whose name matches, per call.
per_call() { # per_call LABEL PATTERN
  local count
  count=$(grep -m1 -E -- "$2" "$out/annotated" | awk '{ gsub(",", "", $1); print $1 }')
  printf '  %-34s %9.0f\n' "$1" "$(echo "${count:-0} / $calls" | bc -l)"
}
echo "instructions per expansion ($calls calls of answer_shader_label, as the exported entry runs it)"
per_call "whole expansion" 'measured_expansion\('
per_call "parse (DeriveInput)" 'syntax::parse_derive_input\('
per_call "velk_material_path (manifest)" 'velk::velk_material_path\(\)'
per_call "  get_manifest_path" 'VelkManifest::get_manifest_path'
per_call "  get_path" 'VelkManifest::get_path\('
per_call "derive_label" 'velk::derive_label\('
per_call "  Template::expand_printed" 'Template::expand_printed\('
