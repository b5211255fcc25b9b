#include "macro_utils/src/velk_manifest.hpp"

#include "macro_utils/src/velk_manifest/downgradable_lock.hpp"
#include "macro_utils/src/velk_manifest/path_components.hpp"
#include "platform/host/panic.hpp"
#include "platform/tokens/lexer.hpp"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>

namespace velk {

namespace {

constexpr std::string_view unwrap_none_message = "called `Option::unwrap()` on a `None` value";

// The manifest cache: manifest path to record, ordered by path components, behind one lock.
//
// Constant-initialised and trivially destructible, so it holds from the moment the library is
// loaded and registers nothing to run at exit: the map itself is made by the first insertion
// and never destroyed, since an entry lives as long as the library stays loaded.
using ManifestMap = std::map<std::string, VelkManifest, PathComponentLess>;

struct ManifestCache {
  DowngradableLock lock;
  ManifestMap* entries = nullptr; // null: empty. Written only under the write lock.
};
static_assert(std::is_trivially_destructible_v<ManifestCache>,
              "the cache must register no clean-up at exit");

#ifdef VELK_MANIFEST_TEST_HOOKS
std::atomic<detail::MissHook> miss_hook{nullptr};
#endif

const VelkManifest* find(const ManifestCache& cache, const std::string& path) {
  if (cache.entries == nullptr) return nullptr;
  const auto entry = cache.entries->find(std::string_view(path));
  return entry == cache.entries->end() ? nullptr : &entry->second;
}

} // namespace

#ifdef VELK_MANIFEST_TEST_HOOKS
void detail::set_miss_hook_for_testing(MissHook hook) {
  miss_hook.store(hook, std::memory_order_relaxed);
}
#endif

void detail::shared_with(ManifestFunctionRef function) {
  constinit static ManifestCache MANIFESTS;

  // Declared before every guard, so that a guard is released first and the path destroyed
  // after it, on a normal return as on a panic.
  const std::string path = VelkManifest::get_manifest_path();
  const auto time_or_error = VelkManifest::get_manifest_modified_time(path);
  if (const OsError* error = std::get_if<OsError>(&time_or_error)) {
    throw Panic("The Cargo.toml should have a modified time: " + debug_form(*error));
  }
  const ModifiedTime time = std::get<ModifiedTime>(time_or_error);

  bool map_exists = false; // once made, the map stays
  {
    // A poisoned mark is ignored: the map holds only whole insertions.
    auto read = MANIFESTS.lock.read();
    map_exists = MANIFESTS.entries != nullptr;
    const VelkManifest* cached = find(MANIFESTS, path);
    if (cached != nullptr && cached->modified_time == time) {
      function.call(function.object, *cached);
      return;
    }
  } // a miss releases the read lock before anything else is done

  // No lock held: the file system and the parse run outside it, and so do the allocations of
  // the key and of the map node. A staging map builds the node; the insertion below only
  // links it in.
  ManifestMap::node_type node;
  {
    ManifestMap staging;
    staging.emplace(std::string(path), VelkManifest{.manifest = VelkManifest::read_manifest(path),
                                                    .modified_time = time});
    node = staging.extract(staging.begin());
  }
#ifdef VELK_MANIFEST_TEST_HOOKS
  if (const detail::MissHook hook = miss_hook.load(std::memory_order_relaxed)) hook();
#endif

  // The first insertion of all makes the map; it too is allocated before the lock is taken, and
  // dropped after it is released when another call made the map meanwhile.
  std::unique_ptr<ManifestMap> fresh_map = map_exists ? nullptr : std::make_unique<ManifestMap>();

  auto write = MANIFESTS.lock.write();
  if (MANIFESTS.entries == nullptr) MANIFESTS.entries = fresh_map.release();
  if (const auto existing = MANIFESTS.entries->find(std::string_view(path));
      existing != MANIFESTS.entries->end()) {
    // Whatever another call stored for this path since the miss is replaced, without comparing
    // times: the later insertion wins. The entry keeps its key; the replaced record dies here,
    // under the write lock, so never while a function is using it.
    VelkManifest replaced = std::exchange(existing->second, std::move(node.mapped()));
  } else {
    MANIFESTS.entries->insert(std::move(node));
  }
  // No writer can come in between the insertion and this lookup, so it finds this call's record.
  auto read = std::move(write).downgrade();
  const VelkManifest* inserted = find(MANIFESTS, path);
  if (inserted == nullptr) throw Panic(std::string(unwrap_none_message));
  function.call(function.object, *inserted);
}

std::string VelkManifest::get_manifest_path() {
  std::optional<std::string> directory = environment_variable("CARGO_MANIFEST_DIR");
  if (!directory) throw Panic("CARGO_MANIFEST_DIR is not defined.");
  std::string path = std::move(*directory);
  if (!path.empty() && path.back() != '/') path += '/';
  path += "Cargo.toml";
  // Existence only: a directory or a file that may not be read passes here and fails the read.
  if (!file_exists(path))
    throw Panic("Cargo manifest does not exist at path " + display_form(path));
  return path;
}

OsResult<ModifiedTime> VelkManifest::get_manifest_modified_time(const std::string& path) {
  // A second stat on purpose: the file may have changed since the existence test.
  return file_modified_time(path);
}

toml::Document VelkManifest::read_manifest(const std::string& path) {
  OsResult<std::string> text = read_utf8_file(path);
  // The message is the same whatever the error.
  std::string* read = std::get_if<std::string>(&text);
  if (read == nullptr) throw Panic("Unable to read cargo manifest: " + display_form(path));
  auto parsed = toml::parse(std::move(*read));
  if (auto* document = std::get_if<toml::Document>(&parsed)) return std::move(*document);
  throw Panic("Failed to parse cargo manifest: " + display_form(path));
}

namespace {

bool is_ascii_word_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_ascii_word_char(char c) {
  return is_ascii_word_start(c) || (c >= '0' && c <= '9');
}

// The tokens the lexer makes of a text that is ASCII words joined by `::`, with an optional
// leading `::` and nothing else (no blank, no `_` alone): the texts the lookup makes of crate
// names. Made here without the lexer, since every expansion makes one or two of them; any other
// text is absent, and left to the lexer.
std::optional<tokens::TokenStream> plain_path_tokens(std::string_view text) {
  tokens::TokenStream out;
  std::size_t colons = 0;
  for (char c : text) colons += c == ':';
  out.trees.reserve(colons + 1); // a word after each separator's two colons, one before
  std::size_t at = 0;
  bool separator = text.starts_with("::");
  for (;;) {
    if (separator) {
      out.trees.emplace_back(tokens::Punct{':', tokens::Spacing::Joint});
      out.trees.emplace_back(tokens::Punct{':', tokens::Spacing::Alone});
      at += 2;
    }
    const std::size_t word = at;
    if (at >= text.size() || !is_ascii_word_start(text[at])) return std::nullopt;
    while (at < text.size() && is_ascii_word_char(text[at])) ++at;
    if (at - word == 1 && text[word] == '_') return std::nullopt;
    out.trees.emplace_back(tokens::Ident{.text = std::string(text.substr(word, at - word))});
    if (at == text.size()) return out;
    if (text.substr(at, 2) != "::") return std::nullopt;
    separator = true;
  }
}

} // namespace

template <class Kind>
std::optional<Kind> VelkManifest::try_parse_str(std::string_view text) {
  std::optional<tokens::TokenStream> stream = plain_path_tokens(text);
  if (!stream) {
    // Text that is not well-formed UTF-8 is one of the lexer's own refusals.
    auto lexed = tokens::lex(text, tokens::LexOptions{.spans = tokens::SpanMode::CallSite});
    auto* tokens = std::get_if<tokens::TokenStream>(&lexed);
    if (tokens == nullptr) return std::nullopt;
    stream = std::move(*tokens);
  }
  auto parsed = syntax::parse<Kind>(std::move(*stream));
  if (auto* value = base::get_if<Kind>(&parsed)) return std::move(*value);
  return std::nullopt;
}

template <class Kind>
Kind VelkManifest::parse_str(std::string_view text) {
  std::optional<Kind> value = try_parse_str<Kind>(text);
  if (!value) throw Panic(std::string(unwrap_none_message));
  return std::move(*value);
}

template std::optional<syntax::Path> VelkManifest::try_parse_str(std::string_view);
template std::optional<syntax::PathSegment> VelkManifest::try_parse_str(std::string_view);
template syntax::Path VelkManifest::parse_str(std::string_view);
template syntax::PathSegment VelkManifest::parse_str(std::string_view);

namespace {

std::string normalise_crate_name(std::string_view crate_name) {
  std::string normalised(crate_name);
  std::replace(normalised.begin(), normalised.end(), '-', '_');
  return normalised;
}

// One dependency item: the crate under its own name (looked up as asked, "-" and all), else the
// umbrella crate. Only the presence of a key counts; its value is never read. An item that is
// no table holds no key.
std::optional<syntax::Path> search_dependencies(const toml::Item& dependencies,
                                                std::string_view crate_name,
                                                const std::string& normalised) {
  if (dependencies.get(crate_name) != nullptr) {
    return VelkManifest::parse_str<syntax::Path>(normalised);
  }
  if (dependencies.get("velk") == nullptr) return std::nullopt;
  syntax::Path path = VelkManifest::parse_str<syntax::Path>("::velk");
  constexpr std::string_view family_prefix = "velk_";
  if (std::string_view(normalised).starts_with(family_prefix)) {
    // "velk_" alone leaves an empty rest, which is no segment: that panics here, by design.
    syntax::append_segment(path, VelkManifest::parse_str<syntax::PathSegment>(
                                     std::string_view(normalised).substr(family_prefix.size())));
  }
  return path;
}

} // namespace

std::optional<syntax::Path> VelkManifest::maybe_get_path(std::string_view crate_name) const {
  const std::string normalised = normalise_crate_name(crate_name);
  const toml::Table& root = manifest.root();
  const toml::Item* dependencies = root.get("dependencies");
  const toml::Item* dev_dependencies = root.get("dev-dependencies");
  if (dependencies != nullptr) {
    if (auto path = search_dependencies(*dependencies, crate_name, normalised)) return path;
  }
  if (dev_dependencies != nullptr) {
    return search_dependencies(*dev_dependencies, crate_name, normalised);
  }
  return std::nullopt;
}

syntax::Path VelkManifest::get_path(std::string_view crate_name) const {
  if (auto path = maybe_get_path(crate_name)) return std::move(*path);
  return parse_str<syntax::Path>(normalise_crate_name(crate_name));
}

} // namespace velk
