#pragma once

// Where the package being compiled keeps its manifest, the manifest read and parsed once per
// modification time into a process-wide cache, and the path under which that package reaches a
// crate of the velk family.

#include "macro_utils/src/velk_manifest/os_services.hpp"
#include "platform/syntax/path.hpp"
#include "platform/toml/document.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace velk {

struct VelkManifest;

namespace detail {

// The caller's function of `VelkManifest::shared`, borrowed and type-erased, so that the cache
// and its lock live in one non-template function: a static local of a template would be one
// cache per result type.
struct ManifestFunctionRef {
  void* object;
  void (*call)(void* object, const VelkManifest& manifest);

  template <class Callable>
  static ManifestFunctionRef to(Callable& callable) {
    return {.object = &callable, .call = [](void* object, const VelkManifest& manifest) {
              (*static_cast<Callable*>(object))(manifest);
            }};
  }
};

// The body of `VelkManifest::shared`; it owns the cache.
void shared_with(ManifestFunctionRef function);

} // namespace detail

// One parsed manifest and the modification time under which it was read: the value type of the
// manifest cache. A plain record; the cache hands it out read-only and never changes it.
struct VelkManifest {
  // The read-only document; it owns the text it was parsed from.
  toml::Document manifest;
  // The file's time as looked up before it was read.
  ModifiedTime modified_time;

  // Lends the cached manifest of the package named by CARGO_MANIFEST_DIR to `function`, read
  // and parsed anew only when the file's modification time differs from the cached one, and
  // returns what `function` returns. `function` runs under the cache's read lock: it must not
  // call `shared` again, directly or indirectly. Panics (velk::Panic) on a missing variable or
  // manifest, a failed time lookup, an unreadable or unparsable manifest; a panic of `function`
  // passes through with the lock released.
  template <class Function>
  static std::invoke_result_t<Function, const VelkManifest&> shared(Function function);

  // CARGO_MANIFEST_DIR joined with "Cargo.toml", byte for byte, nothing resolved. Panics when
  // the variable is not set or stat at that path fails.
  static std::string get_manifest_path();
  // The file's modification time (stat, following links), or the OS error of the query.
  static OsResult<ModifiedTime> get_manifest_modified_time(const std::string& path);
  // The whole file read as UTF-8 and parsed as TOML. Panics when it cannot be read or parsed.
  static toml::Document read_manifest(const std::string& path);

  // `text` lexed with every token at the call site and parsed whole as one `Kind`
  // (syntax::Path or syntax::PathSegment); absent when it does not lex or parse.
  template <class Kind>
  static std::optional<Kind> try_parse_str(std::string_view text);
  // The same, panicking with "called `Option::unwrap()` on a `None` value" where
  // `try_parse_str` gives absent.
  template <class Kind>
  static Kind parse_str(std::string_view text);

  // The path under which this manifest's package reaches `crate_name`, from its "dependencies"
  // table or else its "dev-dependencies" table: the crate itself, or through the umbrella crate
  // `::velk`; absent when neither table names either.
  std::optional<syntax::Path> maybe_get_path(std::string_view crate_name) const;
  // `maybe_get_path`, falling back to the crate's own name ("-" read as "_") as the path.
  syntax::Path get_path(std::string_view crate_name) const;
};

extern template std::optional<syntax::Path> VelkManifest::try_parse_str(std::string_view);
extern template std::optional<syntax::PathSegment> VelkManifest::try_parse_str(std::string_view);
extern template syntax::Path VelkManifest::parse_str(std::string_view);
extern template syntax::PathSegment VelkManifest::parse_str(std::string_view);

template <class Function>
std::invoke_result_t<Function, const VelkManifest&> VelkManifest::shared(Function function) {
  using Result = std::invoke_result_t<Function, const VelkManifest&>;
  // An entry is reachable only inside the function, under the read lock: a reference returned
  // out of it could outlive the entry.
  static_assert(!std::is_reference_v<Result>, "the function must return a value, not a reference");
  // The function is consumed: called once, as an rvalue (a callable object: std::invoke, and
  // with it <functional>, would only add member pointers, which no caller passes).
  if constexpr (std::is_void_v<Result>) {
    auto call = [&](const VelkManifest& manifest) { std::move(function)(manifest); };
    detail::shared_with(detail::ManifestFunctionRef::to(call));
  } else {
    std::optional<Result> result;
    auto call = [&](const VelkManifest& manifest) {
      result.emplace(std::move(function)(manifest));
    };
    detail::shared_with(detail::ManifestFunctionRef::to(call));
    // shared_with returns normally only after calling the function.
    return std::move(*result);
  }
}

#ifdef VELK_MANIFEST_TEST_HOOKS
namespace detail {

// Test builds only: called on every miss after the manifest was read and before the write lock is
// taken, so that a test can make two misses meet there. Null (the default) does nothing.
using MissHook = void (*)();
void set_miss_hook_for_testing(MissHook hook);

} // namespace detail
#endif

} // namespace velk
