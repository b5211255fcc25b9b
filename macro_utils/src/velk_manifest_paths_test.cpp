// Under which path the package reaches a crate of the family: maybe_get_path and get_path.

#include "macro_utils/src/velk_manifest.hpp"
#include "macro_utils/src/velk_manifest_test_support.hpp"

namespace velk {
namespace {

using testing_support::panic_message;

// Both lookups are expected to panic with exactly this text, so it is compared whole and not
// searched for.
const std::string unwrap = "called `Option::unwrap()` on a `None` value";

// Builds the manifest straight from text, so these tests need neither a file nor the environment;
// the time stays at its default because no test here looks at it. The function returns a value, so
// it cannot use a fatal ASSERT: a text that does not parse is recorded as a failure and an empty
// manifest goes on to the lookups.
VelkManifest manifest_of(const std::string& text) {
  auto parsed = toml::parse(text);
  if (auto* error = std::get_if<toml::Error>(&parsed)) {
    ADD_FAILURE() << "test manifest does not parse: " << toml::to_string(*error);
    return VelkManifest{};
  }
  return VelkManifest{.manifest = std::move(std::get<toml::Document>(parsed)), .modified_time = {}};
}

// The path as written, with every token checked to be at the call site and every `::` joint.
std::string written(const syntax::Path& path) {
  // The tokens are joined without spaces, so `::`, `velk`, `::`, `material` come out as
  // `::velk::material` and can be compared with the literal in the table.
  tokens::TokenStream stream;
  syntax::to_tokens(path, stream);
  std::string out;
  bool after_joint = false;
  for (const auto& tree : stream) {
    EXPECT_TRUE(tree.span().is_call_site()) << "a token is not at the call site";
    if (const auto* ident = tree.ident()) {
      out += ident->text;
      after_joint = false;
    } else if (const auto* punct = tree.punct()) {
      EXPECT_EQ(punct->ch, ':');
      // The two colons of one `::`: the first joint, the second alone.
      EXPECT_EQ(punct->spacing == tokens::Spacing::Joint, !after_joint) << out;
      // For `::velk` the first colon is Joint and sets the flag, the second is Alone and clears
      // it, so the next `::` starts afresh.
      after_joint = punct->spacing == tokens::Spacing::Joint;
      out += punct->ch;
    } else {
      ADD_FAILURE() << "unexpected token in a crate path";
    }
  }
  return out;
}

// An absent `maybe` does not mean an absent `path`: when neither key is found, get_path falls back
// to the requested name itself.
struct ResolutionCase {
  const char* name;
  std::string manifest;
  std::optional<std::string> maybe; // maybe_get_path("velk_material"), written
  std::string path;                 // get_path("velk_material"), written
};

// The rows fix the order of lookup: `dependencies` before `dev-dependencies`, and within one table
// the own key before `velk`. The first table that holds either key decides, so `velk` in
// `dependencies` with `velk_material` in `dev-dependencies` gives `::velk::material`. Where
// `dependencies` is itself a text, a number or an array, it counts as holding no keys and the
// search goes on. Only the presence of the key matters, so `velk_material = {}` is enough.
TEST(CratePath, ResolvesVelkMaterialByTheDependencyTables) {
  const ResolutionCase cases[] = {
      {"own key in dependencies", "[dependencies]\nvelk_material = \"1\"\n", "velk_material",
       "velk_material"},
      {"own key before the umbrella in one table",
       "[dependencies]\nvelk = \"1\"\nvelk_material = \"1\"\n", "velk_material", "velk_material"},
      {"umbrella in dependencies", "[dependencies]\nvelk = \"1\"\n", "::velk::material",
       "::velk::material"},
      {"the first table goes before the second",
       "[dependencies]\nvelk = \"1\"\n[dev-dependencies]\nvelk_material = \"1\"\n",
       "::velk::material", "::velk::material"},
      {"own key in dependencies, umbrella in dev-dependencies",
       "[dependencies]\nvelk_material = \"1\"\n[dev-dependencies]\nvelk = \"1\"\n", "velk_material",
       "velk_material"},
      {"own key in dev-dependencies",
       "[dependencies]\nserde = \"1\"\n[dev-dependencies]\nvelk_material = \"1\"\nvelk = \"1\"\n",
       "velk_material", "velk_material"},
      {"umbrella in dev-dependencies", "[dev-dependencies]\nvelk = \"1\"\n", "::velk::material",
       "::velk::material"},
      {"empty dependencies pass on", "[dependencies]\n[dev-dependencies]\nvelk = \"1\"\n",
       "::velk::material", "::velk::material"},
      {"neither table", "[package]\nname = \"demo\"\n", std::nullopt, "velk_material"},
      {"an empty manifest", "", std::nullopt, "velk_material"},
      {"neither key in either table", "[dependencies]\na = 1\n[dev-dependencies]\nb = 2\n",
       std::nullopt, "velk_material"},
      {"inline table", "dependencies = { velk = { version = \"1\" } }\n", "::velk::material",
       "::velk::material"},
      {"dotted keys", "dependencies.velk_material.path = \"../m\"\n", "velk_material",
       "velk_material"},
      {"implied by a sub-table", "[dependencies.velk.features]\nx = 1\n", "::velk::material",
       "::velk::material"},
      {"a quoted key", "[dependencies]\n\"velk_material\" = \"1\"\n", "velk_material",
       "velk_material"},
      {"an empty inline table as the value", "[dev-dependencies]\nvelk_material = {}\n",
       "velk_material", "velk_material"},
      {"a text holds no keys", "dependencies = \"velk\"\n[dev-dependencies]\nvelk = \"1\"\n",
       "::velk::material", "::velk::material"},
      {"a number holds no keys", "dependencies = 1\n", std::nullopt, "velk_material"},
      {"an array holds no keys",
       "dependencies = [\"velk_material\"]\n[dev-dependencies]\nvelk = 1\n", "::velk::material",
       "::velk::material"},
      {"an array of tables holds no keys", "[[dependencies]]\nvelk_material = \"1\"\n",
       std::nullopt, "velk_material"},
      {"'-' against '_' in a key", "[dependencies]\nvelk-material = \"1\"\n", std::nullopt,
       "velk_material"},
      {"case counts", "[dependencies]\nVelk = \"1\"\nVELK_MATERIAL = \"1\"\n", std::nullopt,
       "velk_material"},
      {"a renamed dependency is not found by what it names",
       "[dependencies]\nmat = { package = \"velk_material\" }\n", std::nullopt, "velk_material"},
      {"other tables are never consulted",
       "[package]\nname = \"velk_material\"\n[build-dependencies]\nvelk_material = \"1\"\n"
       "[target.'cfg(unix)'.dependencies]\nvelk = \"1\"\n[workspace.dependencies]\nvelk = \"1\"\n",
       std::nullopt, "velk_material"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const VelkManifest manifest = manifest_of(c.manifest);
    const auto maybe = manifest.maybe_get_path("velk_material");
    // Fatal, because the comparison below dereferences both optionals and is only valid when they
    // agree on being present.
    ASSERT_EQ(maybe.has_value(), c.maybe.has_value());
    if (maybe) {
      EXPECT_EQ(written(*maybe), *c.maybe);
    }
    EXPECT_EQ(written(manifest.get_path("velk_material")), c.path);
  }
}

struct NameCase {
  const char* name;
  std::string requested;
  std::string manifest;
  std::optional<std::string> maybe; // written; absent: none, or the panic below
  std::string path;                 // get_path, written
};

// Two spellings of the name are at work. The direct key is compared as given, so `velk-material`
// does not match a key `velk_material`; the written path has `_` for `-`. With the umbrella, the
// `velk_` prefix is dropped from the underscored name: `velk-material` becomes `material` and then
// `::velk::material`. A name without that prefix, such as `other` or `Velk_material`, gives
// `::velk` alone.
TEST(CratePath, TheRequestedNameIsLookedUpAsGivenAndWrittenWithUnderscores) {
  const NameCase cases[] = {
      {"'-' in the name, key with '-'", "velk-material", "[dependencies]\nvelk-material = 1\n",
       "velk_material", "velk_material"},
      {"'-' in the name, key with '_'", "velk-material", "[dependencies]\nvelk_material = 1\n",
       std::nullopt, "velk_material"},
      {"'-' in the name, umbrella", "velk-material", "[dependencies]\nvelk = 1\n",
       "::velk::material", "::velk::material"},
      {"'-' after the prefix", "velk_a-b", "[dependencies]\nvelk = 1\n", "::velk::a_b",
       "::velk::a_b"},
      {"'velk' is its own direct key", "velk", "[dependencies]\nvelk = 1\n", "velk", "velk"},
      {"'velk' without a table", "velk", "", std::nullopt, "velk"},
      {"no prefix: the umbrella alone", "other", "[dependencies]\nvelk = 1\n", "::velk", "::velk"},
      {"the prefix is case-sensitive", "Velk_material", "[dev-dependencies]\nvelk = 1\n", "::velk",
       "::velk"},
      {"'velk_' as a direct key", "velk_", "[dependencies]\nvelk_ = 1\nvelk = 1\n", "velk_",
       "velk_"},
      {"'velk_' as a fallback", "velk_", "[dependencies]\n", std::nullopt, "velk_"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const VelkManifest manifest = manifest_of(c.manifest);
    const auto maybe = manifest.maybe_get_path(c.requested);
    ASSERT_EQ(maybe.has_value(), c.maybe.has_value());
    if (maybe) {
      EXPECT_EQ(written(*maybe), *c.maybe);
    }
    EXPECT_EQ(written(manifest.get_path(c.requested)), c.path);
  }
}

struct PanicCase {
  const char* name;
  std::string requested;
  std::string manifest;
};

// Three ways to reach text that is no path: `velk_` leaves nothing after the prefix, `velk_fn`
// leaves a keyword, and `1up` is a valid TOML key but not an identifier. In the second row the key
// `velk_` in `dev-dependencies` cannot help, because `velk` in the first table has already
// decided.
TEST(CratePath, PanicsOnlyWhereTheTextItParsesIsNoPath) {
  const PanicCase cases[] = {
      {"'velk_' reaches the umbrella", "velk_", "[dependencies]\nvelk = 1\n"},
      {"'velk_' reaches the umbrella in the first table", "velk_",
       "[dependencies]\nvelk = 1\n[dev-dependencies]\nvelk_ = 1\n"},
      {"'velk_' reaches the umbrella in the second table", "velk_",
       "[dev-dependencies]\nvelk = 1\n"},
      {"a keyword after the prefix", "velk_fn", "[dependencies]\nvelk = 1\n"},
      {"a direct key that is no path", "1up", "[dependencies]\n1up = 1\nvelk = 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const VelkManifest manifest = manifest_of(c.manifest);
    // panic_message gives an absent value when the call returns, which never equals a string, so a
    // lookup that does not panic fails here too.
    EXPECT_EQ(panic_message([&] { manifest.maybe_get_path(c.requested); }), unwrap);
    EXPECT_EQ(panic_message([&] { manifest.get_path(c.requested); }), unwrap);
  }
  // The fallback of a name that is no path panics too, and only there.
  const VelkManifest empty = manifest_of("");
  // With no key found maybe_get_path has nothing to parse and gives an absent value, while
  // get_path parses the name itself and panics on it.
  EXPECT_FALSE(empty.maybe_get_path("1up").has_value());
  EXPECT_EQ(panic_message([&] { empty.get_path("1up"); }), unwrap);
}

} // namespace
} // namespace velk
