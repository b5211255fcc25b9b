#!/usr/bin/env bash
# What an expansion of the derives costs rustc, in instructions (callgrind on the toolchain's real
# rustc, not the rustup proxy). One run type-checks (`--emit=metadata`) the same generated crate
# three ways, side by side:
#   hand   the implementations written out by hand, as the derives write them
#   ours   derived by velk_material_macros, built as cargo builds a dependency's proc macro in a
#          dev build (opt-level 0)
#   floor  derived by bench/floor_derive, which finds the type's name and hands rustc the
#          finished implementation as one text: the least any derive of the labels costs
# and prints ours/hand, floor/hand, the instructions per expansion (the difference against hand
# over the number of expansions), and where ours spends them, from callgrind's inclusive cost of
# the shim's calls: shim-in (encoding the input), C++ (the library's entry, decoding and encoding
# included), shim-out (rebuilding the answer), the rest of the shim, and rustc after the derive
# returned (taking the answer in). Then one 2 000-field struct and one 10 000-variant enum, each
# deriving both labels, and the same at half the size, to show that cost grows linearly.
#
#   bench/expansion_cost.sh [TYPES]    environment: CARGO, RUSTC, VELK_BENCH_DIR, VALGRIND
#                                      BIG=0 leaves out the large items
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
count=${1:-200}
cargo=${CARGO:-$(command -v cargo || echo "$HOME/.cargo/bin/cargo")}
proxy=${RUSTC:-$(command -v rustc || echo "$HOME/.cargo/bin/rustc")}
valgrind=${VALGRIND:-valgrind}
work=${VELK_BENCH_DIR:-$root/build/expansion_cost}
target="$work/target"
command -v "$valgrind" >/dev/null || { echo "skipped: no valgrind"; exit 0; }

# The proxy picks the toolchain; the binary under it is what a build runs.
sysroot=$("$proxy" --print sysroot)
rustc="$sysroot/bin/rustc"
"$rustc" --version

mkdir -p "$work/deps/src" "$work/src" "$work/out" "$work/callgrind"
cat >"$work/deps/Cargo.toml" <<TOML
[package]
name = "expansion_deps"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
velk_material = { path = "$root/crates/velk_material" }
floor_derive = { path = "$root/bench/floor_derive" }

[workspace]
TOML
echo >"$work/deps/src/lib.rs"

# A dev build: proc macros and their dependencies at cargo's default opt-level 0.
artifacts=$("$cargo" build --offline --quiet --message-format=json \
  --manifest-path "$work/deps/Cargo.toml" --target-dir "$target")
artifact() { # artifact CRATE EXTENSION -> the path cargo reported
  printf '%s\n' "$artifacts" | grep -o "\"[^\"]*/lib$1-[^\"/]*\\.$2\"" | head -n 1 | tr -d '"'
}
material=$(artifact velk_material rlib)
floor=$(artifact floor_derive so)
[[ -f $material && -f $floor ]] || { echo "cargo reported no velk_material rlib or floor_derive library" >&2; exit 1; }

labels=(ShaderLabel DrawFunctionLabel)
std_derives="#[derive(Clone, PartialEq, Eq, Debug, Hash)]"
bound="Self: 'static + ::core::marker::Send + ::core::marker::Sync + ::core::clone::Clone + ::core::cmp::Eq + ::core::fmt::Debug + ::core::hash::Hash"

# One item of each shape in turn: unit, named fields, enum, generic with a where clause.
item() { # item INDEX -> declaration, name, generic parameters, arguments, where predicates
  local i=$1
  case $((i % 4)) in
  0) printf 'pub struct T%d;\nT%d\n\n\n\n' "$i" "$i" ;;
  1) printf 'pub struct T%d { pub id: u32, pub name: &'"'"'static str }\nT%d\n\n\n\n' "$i" "$i" ;;
  2) printf 'pub enum T%d { A, B(u8), C { x: i64 } }\nT%d\n\n\n\n' "$i" "$i" ;;
  3) printf 'pub struct T%d<T> where T: Clone + core::fmt::Debug { pub value: T }\nT%d\n<T>\n<T>\nT: Clone + core::fmt::Debug,\n' "$i" "$i" ;;
  esac
}

# write_crates NAME: reads items (declaration, name, parameters, arguments, predicates) on stdin
# and writes $work/src/NAME_{hand,ours,floor}.rs.
write_crates() {
  local name=$1 decl type params args predicates label
  local hand="$work/src/${name}_hand.rs" ours="$work/src/${name}_ours.rs" floors="$work/src/${name}_floor.rs"
  printf '#![allow(dead_code)]\n' >"$hand"
  printf '#![allow(dead_code)]\nuse velk_material::{DrawFunctionLabel, ShaderLabel};\n' >"$ours"
  printf '#![allow(dead_code)]\nuse floor_derive::{DrawFunctionLabel, ShaderLabel};\n' >"$floors"
  while read -r decl && read -r type && read -r params && read -r args && read -r predicates; do
    printf '#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]\n%s\n' "$decl" |
      tee -a "$ours" >>"$floors"
    printf '%s\n%s\n' "$std_derives" "$decl" >>"$hand"
    for label in "${labels[@]}"; do
      printf 'const _: () = { extern crate alloc; impl%s velk_material::labels::%s for %s%s where %s %s { fn dyn_clone(&self) -> alloc::boxed::Box<dyn velk_material::labels::%s> { alloc::boxed::Box::new(::core::clone::Clone::clone(self)) } } };\n' \
        "$params" "$label" "$type" "$args" "$predicates" "$bound" "$label" >>"$hand"
    done
  done
}

wide() { # wide FIELDS: one struct
  local i
  printf 'pub struct Wide {'
  for ((i = 0; i < $1; i++)); do printf ' pub f%d: u32,' "$i"; done
  printf ' }\nWide\n\n\n\n'
}
many() { # many VARIANTS: one enum
  local i
  printf 'pub enum Many {'
  for ((i = 0; i < $1; i++)); do printf ' V%d,' "$i"; done
  printf ' }\nMany\n\n\n\n'
}

# measure NAME: runs rustc under callgrind on the three crates of NAME.
measure() {
  local name=$1 kind
  for kind in hand ours floor; do
    env CARGO_MANIFEST_DIR="$work/deps" LD_LIBRARY_PATH="$sysroot/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
      "$valgrind" --tool=callgrind --callgrind-out-file="$work/callgrind/${name}_$kind.out" \
      "$rustc" --edition 2021 --crate-type lib --crate-name "${name}_$kind" --emit=metadata \
      --out-dir "$work/out" -L "dependency=$(dirname "$material")" \
      --extern "velk_material=$material" --extern "floor_derive=$floor" \
      "$work/src/${name}_$kind.rs" 2>"$work/callgrind/${name}_$kind.log" ||
      { cat "$work/callgrind/${name}_$kind.log" >&2; echo "rustc failed on ${name}_$kind" >&2; exit 1; }
  done
}

cases=("types $((2 * count)) $count types")
for ((i = 0; i < count; i++)); do item "$i"; done | write_crates types
measure types
if [[ ${BIG:-1} != 0 ]]; then
  for size in 1000 2000; do
    wide "$size" | write_crates "wide$size"
    measure "wide$size"
    cases+=("wide$size 2 one struct of $size fields")
  done
  for size in 5000 10000; do
    many "$size" | write_crates "many$size"
    measure "many$size"
    cases+=("many$size 2 one enum of $size variants")
  done
fi

python3 - "$work/callgrind" "${cases[@]}" <<'PY'
import re, sys
from collections import defaultdict

directory, cases = sys.argv[1], sys.argv[2:]


def load(path):
    """Total instructions, and the inclusive cost of every call arc as (caller, callee) -> Ir."""
    names, arcs, total = {}, defaultdict(int), 0
    caller = callee = None
    pending = False

    def name(kind_text):
        m = re.match(r"\((\d+)\)(?: (.*))?", kind_text)
        if not m:
            return kind_text
        if m.group(2) is not None:
            names[m.group(1)] = m.group(2)
        return names[m.group(1)]

    with open(path, errors="replace") as f:
        for line in f:
            if pending:
                arcs[(caller, callee)] += int(line.split()[1])
                pending = False
            elif line.startswith("fn="):
                caller = name(line[3:].rstrip("\n"))
            elif line.startswith("cfn="):
                callee = name(line[4:].rstrip("\n"))
            elif line.startswith("calls="):
                pending = True
            elif line.startswith("summary:") or line.startswith("totals:"):
                total = int(line.split()[1])
    return total, arcs


def into(arcs, pattern):
    """Inclusive cost of every call into a function matching pattern, from a caller that does not."""
    p = re.compile(pattern)
    return sum(v for (a, b), v in arcs.items() if p.search(b) and not p.search(a or ""))


def split(arcs, caller):
    """The direct callees of the shim's call function, grouped."""
    c = re.compile(caller)
    parts = defaultdict(int)
    for (a, b), v in arcs.items():
        if not (a and c.search(a)):
            continue
        if b.startswith("velk_material_macros_derive_"):
            parts["C++"] += v
        elif re.search(r"encode", b):
            parts["shim-in"] += v
        elif re.search(r"decode|Decoder", b):
            parts["shim-out"] += v
        else:
            parts["shim, the rest"] += v
    return parts


def k(value):
    return f"{value / 1e3:,.1f} k"


for case in cases:
    name, expansions, title = case.split(" ", 2)
    expansions = int(expansions)
    hand, _ = load(f"{directory}/{name}_hand.out")
    ours, ours_arcs = load(f"{directory}/{name}_ours.out")
    floor, floor_arcs = load(f"{directory}/{name}_floor.out")
    ours_each = (ours - hand) / expansions
    floor_each = (floor - hand) / expansions
    print(f"\n{title}, {expansions} expansions; hand-written: {hand:,} instructions")
    print(f"  ours/hand  {ours / hand:.4f}   per expansion {k(ours_each)}")
    print(f"  floor/hand {floor / hand:.4f}   per expansion {k(floor_each)}")
    if floor_each > 0:
        print(f"  extra cost ours/floor {ours_each / floor_each:.2f}")
    derive = r"^velk_material_macros::derive_(shader_label|draw_function_label)$"
    inside = into(ours_arcs, derive) / expansions
    parts = split(ours_arcs, r"^velk_material_macros::call$")
    print(f"  ours per expansion: inside the derive {k(inside)}; rustc's other work against hand {k(ours_each - inside)}")
    for part in ("shim-in", "C++", "shim-out", "shim, the rest"):
        print(f"    {part:15} {k(parts[part] / expansions)}")
    floor_inside = into(floor_arcs, r"^floor_derive::derive_(shader_label|draw_function_label)$") / expansions
    print(f"  floor per expansion: inside the derive {k(floor_inside)}; rustc's other work against hand {k(floor_each - floor_inside)}")
PY
