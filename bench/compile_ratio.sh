#!/usr/bin/env bash
# Compile-time cost of the derives: generates a package of N types (default 2000) that derive
# both labels, and the same package with the implementations written out by hand as the derives
# write them, builds each from clean in the same run, and prints the ratio of their compile
# times (derived / hand-written). Dependencies, the C++ library among them, are built first and
# not timed; each package is then built ROUNDS times (default 3), alternating, and the fastest
# build of each counts.
#
#   bench/compile_ratio.sh [N]      environment: CARGO, ROUNDS, VELK_BENCH_DIR
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
count=${1:-2000}
rounds=${ROUNDS:-3}
cargo=${CARGO:-$(command -v cargo || echo "$HOME/.cargo/bin/cargo")}
work=${VELK_BENCH_DIR:-$root/build/compile_ratio}
target="$work/target"

# One item of each shape in turn: unit, named fields, enum, generic with a where clause.
item() { # item INDEX -> the type's declaration, then its name with generic parameters and
  #                    arguments, then its where predicates, one per line
  local i=$1
  case $((i % 4)) in
  0) printf 'pub struct T%d;\nT%d\n\n\n\n' "$i" "$i" ;;
  1) printf 'pub struct T%d { pub id: u32, pub name: &'"'"'static str }\nT%d\n\n\n\n' "$i" "$i" ;;
  2) printf 'pub enum T%d { A, B(u8), C { x: i64 } }\nT%d\n\n\n\n' "$i" "$i" ;;
  3) printf 'pub struct T%d<T> where T: Clone + core::fmt::Debug { pub value: T }\nT%d\n<T>\n<T>\nT: Clone + core::fmt::Debug,\n' "$i" "$i" ;;
  esac
}

write_manifest() { # write_manifest DIR NAME
  mkdir -p "$1/src"
  cat >"$1/Cargo.toml" <<TOML
[package]
name = "$2"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
velk_material = { path = "$root/crates/velk_material" }

[workspace]
TOML
}

generate() {
  local derived="$work/derived" manual="$work/manual" i decl name params args predicates trait
  local derives="#[derive(Clone, PartialEq, Eq, Debug, Hash)]"
  local bound="Self: 'static + ::core::marker::Send + ::core::marker::Sync + ::core::clone::Clone + ::core::cmp::Eq + ::core::fmt::Debug + ::core::hash::Hash"
  write_manifest "$derived" derived_labels
  write_manifest "$manual" manual_labels
  {
    echo "#![allow(dead_code)]"
    echo "use velk_material::{DrawFunctionLabel, ShaderLabel};"
  } >"$derived/src/lib.rs"
  echo "#![allow(dead_code)]" >"$manual/src/lib.rs"
  for ((i = 0; i < count; i++)); do
    { read -r decl; read -r name; read -r params; read -r args; read -r predicates; } < <(item "$i")
    printf '#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]\n%s\n' "$decl" >>"$derived/src/lib.rs"
    {
      printf '%s\n%s\n' "$derives" "$decl"
      for trait in ShaderLabel DrawFunctionLabel; do
        printf 'const _: () = { extern crate alloc; impl%s velk_material::labels::%s for %s%s where %s %s { fn dyn_clone(&self) -> alloc::boxed::Box<dyn velk_material::labels::%s> { alloc::boxed::Box::new(::core::clone::Clone::clone(self)) } } };\n' \
          "$params" "$trait" "$name" "$args" "$predicates" "$bound" "$trait"
      done
    } >>"$manual/src/lib.rs"
  done
}

build() { # build PACKAGE -> seconds of a clean build of the package alone
  "$cargo" clean --offline --quiet -p "$1" --manifest-path "$work/${1%_labels}/Cargo.toml" --target-dir "$target"
  local start end
  start=$(date +%s.%N)
  "$cargo" build --offline --quiet --manifest-path "$work/${1%_labels}/Cargo.toml" --target-dir "$target"
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}

rm -rf "$work/derived" "$work/manual"
generate
# Dependencies and the C++ library, untimed; the two packages share them.
"$cargo" build --offline --quiet --manifest-path "$work/derived/Cargo.toml" --target-dir "$target"
"$cargo" build --offline --quiet --manifest-path "$work/manual/Cargo.toml" --target-dir "$target"

best_derived="" best_manual=""
for ((round = 1; round <= rounds; round++)); do
  d=$(build derived_labels)
  m=$(build manual_labels)
  echo "round $round: derived ${d}s, hand-written ${m}s"
  best_derived=$(awk -v a="$d" -v b="${best_derived:-$d}" 'BEGIN { print (a < b ? a : b) }')
  best_manual=$(awk -v a="$m" -v b="${best_manual:-$m}" 'BEGIN { print (a < b ? a : b) }')
done
echo "$count types, fastest of $rounds: derived ${best_derived}s, hand-written ${best_manual}s"
awk -v d="$best_derived" -v m="$best_manual" 'BEGIN { printf "ratio derived / hand-written: %.3f\n", d / m }'
