#!/usr/bin/env bash
# Integration tests: builds real packages with cargo and rustc against the derives.
#
#   driver.sh prepare         build velk_material_macros once, as a dependency of the `direct`
#                             package, so that the C++ library is built once per run, and record
#                             the proc-macro library's path for `rustc`
#   driver.sh package NAME    build packages/NAME as its `expect` file says
#   driver.sh rustc CASE      run rustc directly on rustc/item.rs in a broken build environment
#   driver.sh shim_test       run the shim's own Rust tests (material_macros/src/*_test.rs), which
#                             call the C++ library linked as in the proc-macro crate
#   driver.sh echo NAME       build echo/NAME against the echo entry points (echo/echo_entries.cpp)
#   driver.sh watch           build the proc-macro crate from a copy of the tree, touch files that
#                             only tests read and see cargo keep it fresh, then touch a library
#                             header and see it rebuilt
#
# Environment (set by tests/CMakeLists.txt): VELK_ROOT (the repository), VELK_WORK (a scratch
# directory in the build tree), CARGO, RUSTC. Every package shares one target directory,
# $VELK_WORK/target, and the echo packages another.
set -euo pipefail

: "${VELK_ROOT:?}" "${VELK_WORK:?}" "${CARGO:?}" "${RUSTC:?}"
export RUSTC
tests="$VELK_ROOT/tests"
target="$VELK_WORK/target"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Copies a package from the source tree into the work tree, filling in absolute paths, so that
# its Cargo.lock and anything else cargo writes stays out of the source tree.
stage() { # stage SOURCE DESTINATION
  rm -rf "$2"
  mkdir -p "$(dirname "$2")"
  cp -R "$1" "$2"
  local manifest
  while IFS= read -r manifest; do
    sed -i -e "s|@VELK_ROOT@|$VELK_ROOT|g" -e "s|@ECHO_MACROS@|$VELK_WORK/echo_root/material_macros|g" "$manifest"
  done < <(find "$2" -name Cargo.toml)
}

# Runs a command, keeping its output in $output and its status in $status.
capture() {
  set +e
  output=$("$@" 2>&1)
  status=$?
  set -e
  printf '%s\n' "$output"
}

# Every `// <- error: MESSAGE` marker in the package's sources must match an error MESSAGE that
# the compiler reports at that line, at the first non-blank column of the marked line, and an
# error with a marked message may be reported nowhere else: a copy of the user's tokens that lost
# their spans would show up as a second report at the derive.
check_markers() { # check_markers PACKAGE_DIR
  local dir=$1 file line text message column where found place marker
  local -A marked=()
  local -a markers=()
  while IFS=: read -r file line text; do
    message=${text#*// <- error: }
    column=$(printf '%s' "$text" | awk '{ match($0, /[^ \t]/); print RSTART }')
    where="${file#"$dir"/}:$line:$column"
    marked["$message|$where"]=1
    markers+=("$message|$where")
  done < <(grep -rn -- '// <- error: ' "$dir/src" "$dir/tests" 2>/dev/null || true)
  for marker in "${markers[@]}"; do
    message=${marker%%|*}
    where=${marker#*|}
    found=$(printf '%s\n' "$output" | awk -v message="error: $message" '
      $0 == message || ($0 ~ /^error\[E[0-9]+\]: / && substr($0, index($0, ": ") + 2) == substr(message, 8)) { want = 1; next }
      want && /-->/ { sub(/.*--> /, ""); print; want = 0 }')
    printf '%s\n' "$found" | grep -qxF -- "$where" ||
      fail "expected \"error: $message\" at $where; reported at: ${found:-nowhere}"
    while IFS= read -r place; do
      [[ -n ${marked["$message|$place"]:-} ]] ||
        fail "\"error: $message\" is reported at $place too, where no marker is"
    done <<<"$found"
  done
}

# Reads packages/NAME/expect: `command` (a cargo subcommand), `status` (success or failure) and
# any number of `output` lines, each a text that the output must contain.
run_package() { # run_package SOURCE_DIR WORK_DIR TARGET_DIR
  local source=$1 dir=$2 target_dir=$3 command="" want="" key value
  stage "$source" "$dir"
  while read -r key value; do
    case $key in
    command) command=$value ;;
    status) want=$value ;;
    esac
  done <"$dir/expect"
  [[ -n $command && -n $want ]] || fail "$source/expect needs a command and a status"
  capture "$CARGO" "$command" --offline --quiet --manifest-path "$dir/Cargo.toml" --target-dir "$target_dir"
  case $want in
  success) ((status == 0)) || fail "cargo $command failed" ;;
  failure) ((status != 0)) || fail "cargo $command succeeded, a failure was expected" ;;
  *) fail "unknown status $want" ;;
  esac
  while read -r key value; do
    if [[ $key == output ]]; then
      printf '%s\n' "$output" | grep -qF -- "$value" || fail "output lacks: $value"
    fi
  done <"$dir/expect"
  check_markers "$dir"
}

prepare() {
  local dir="$VELK_WORK/packages/direct" so
  stage "$tests/packages" "$VELK_WORK/packages"
  # Only the proc-macro crate, so that a fault of the derives fails the package tests, not this.
  capture "$CARGO" build --offline --message-format=json-render-diagnostics -p velk_material_macros \
    --manifest-path "$dir/Cargo.toml" --target-dir "$target" >/dev/null
  ((status == 0)) || { printf '%s\n' "$output"; fail "cargo build of velk_material_macros failed"; }
  so=$(printf '%s\n' "$output" | grep -o '"[^"]*/libvelk_material_macros[^"/]*\.so"' | head -n 1 | tr -d '"')
  [[ -f $so ]] || fail "cargo reported no proc-macro library of velk_material_macros"
  printf '%s\n' "$so" >"$VELK_WORK/proc_macro_path"
}

# rustc with the proc-macro library as an extern crate and CARGO_MANIFEST_DIR as the case says.
run_rustc() { # run_rustc CASE
  local case=$1 dir="$VELK_WORK/rustc/$1" so message
  [[ -f $VELK_WORK/proc_macro_path ]] || fail "run the prepare test first"
  so=$(cat "$VELK_WORK/proc_macro_path")
  rm -rf "$dir"
  mkdir -p "$dir/package" "$dir/out"
  local -a env_setting
  case $case in
  unset)
    env_setting=(-u CARGO_MANIFEST_DIR)
    message="CARGO_MANIFEST_DIR is not defined."
    ;;
  no_manifest)
    env_setting=("CARGO_MANIFEST_DIR=$dir/package")
    message="Cargo manifest does not exist at path $dir/package/Cargo.toml"
    ;;
  invalid_manifest)
    printf '[package\nname = "broken"\n' >"$dir/package/Cargo.toml"
    env_setting=("CARGO_MANIFEST_DIR=$dir/package")
    message="Failed to parse cargo manifest: $dir/package/Cargo.toml"
    ;;
  *) fail "unknown rustc case $case" ;;
  esac
  capture env "${env_setting[@]}" "$RUSTC" --edition 2021 --crate-type lib --crate-name item \
    --extern "velk_material_macros=$so" --out-dir "$dir/out" "$tests/rustc/item.rs"
  ((status != 0)) || fail "rustc succeeded, the derive should have panicked"
  printf '%s\n' "$output" | grep -qF "proc-macro derive panicked" || fail "no \"proc-macro derive panicked\""
  # The message stands alone at the end of rustc's help line, so a longer one does not match.
  printf '%s\n' "$output" | grep -qE -- "message: $(printf '%s' "$message" | sed 's/[][\.*^$/]/\\&/g')\$" ||
    fail "no panic message: $message"
}

# The shim's tests run in a test binary that links the C++ archives as the proc-macro crate does,
# built in the shared target directory from a copy of the `direct` package, which depends on it;
# a copy of its own, since the package test of `direct` stages that package anew meanwhile.
run_shim_test() {
  local dir="$VELK_WORK/shim_test/direct"
  stage "$tests/packages/direct" "$dir"
  capture "$CARGO" test --offline --quiet -p velk_material_macros \
    --manifest-path "$dir/Cargo.toml" --target-dir "$target"
  ((status == 0)) || fail "the shim's tests failed"
  # The C++ side's weak reference binds to the shim's reader only where the proc-macro library
  # defines it; a reader dropped at link time would leave the C++ side on getenv, unnoticed.
  local so symbols
  so=$(cat "$VELK_WORK/proc_macro_path")
  symbols=$(nm "$so")
  grep -qE ' [tT] velk_shim_environment_variable$' <<<"$symbols" ||
    fail "$so does not define velk_shim_environment_variable"
}

# The shim's files, unchanged, in a tree whose CMake root is echo/CMakeLists.txt.
stage_echo_root() {
  local root="$VELK_WORK/echo_root"
  mkdir -p "$root/material_macros/src"
  ln -sfn "$tests/echo/CMakeLists.txt" "$root/CMakeLists.txt"
  ln -sfn "$VELK_ROOT/cmake" "$root/cmake"
  ln -sfn "$VELK_ROOT/platform" "$root/platform"
  ln -sfn "$VELK_ROOT/material_macros/cmake" "$root/material_macros/cmake"
  ln -sfn "$VELK_ROOT/material_macros/Cargo.toml" "$root/material_macros/Cargo.toml"
  ln -sfn "$VELK_ROOT/material_macros/build.rs" "$root/material_macros/build.rs"
  ln -sfn "$VELK_ROOT/material_macros/src/lib.rs" "$root/material_macros/src/lib.rs"
  ln -sfn "$tests/echo/echo_entries.cpp" "$root/material_macros/src/echo_entries.cpp"
}

# build.rs reruns for what the library's build read and for nothing else.
watch_build() {
  local root="$VELK_WORK/watch_root" file
  rm -rf "$root"
  mkdir -p "$root"
  for file in CMakeLists.txt cmake platform macro_utils material_macros bench fuzz tests; do
    cp -R "$VELK_ROOT/$file" "$root/$file"
  done
  rm -rf "$root/material_macros/target"
  local -a build=("$CARGO" build -v --offline --manifest-path "$root/material_macros/Cargo.toml"
    --target-dir "$VELK_WORK/watch_target")
  capture "${build[@]}" >/dev/null
  ((status == 0)) || { printf '%s\n' "$output"; fail "the first build failed"; }
  for file in platform/syntax/cursor_test.cpp platform/syntax/test_support.hpp \
    platform/toml/test_support.hpp macro_utils/src/velk_manifest_test_support.hpp \
    tests/driver.sh bench/derive_bench.cpp fuzz/fuzz_lexer.cpp; do
    [[ -f $root/$file ]] || fail "no $file to touch"
    touch "$root/$file"
    capture "${build[@]}" >/dev/null
    ((status == 0)) || fail "the build after touching $file failed"
    printf '%s\n' "$output" | grep -q "Fresh velk_material_macros" ||
      { printf '%s\n' "$output"; fail "touching $file made velk_material_macros stale"; }
  done
  touch "$root/platform/toml/document.hpp"
  capture "${build[@]}" >/dev/null
  ((status == 0)) || fail "the build after touching a library header failed"
  printf '%s\n' "$output" | grep -q "Dirty velk_material_macros.*platform/toml/document.hpp" ||
    { printf '%s\n' "$output"; fail "touching platform/toml/document.hpp did not rerun build.rs"; }
}

case ${1:-} in
prepare) prepare ;;
watch) watch_build ;;
package) run_package "$tests/packages/$2" "$VELK_WORK/packages/$2" "$target" ;;
rustc) run_rustc "$2" ;;
shim_test) run_shim_test ;;
echo)
  stage_echo_root
  run_package "$tests/echo/$2" "$VELK_WORK/echo/$2" "$VELK_WORK/echo_target"
  ;;
*) fail "usage: driver.sh prepare | package NAME | rustc CASE | shim_test | echo NAME" ;;
esac
