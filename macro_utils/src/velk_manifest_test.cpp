// Where the manifest is, how it is read, and path text parsed into syntax.

#include "macro_utils/src/velk_manifest.hpp"
#include "macro_utils/src/velk_manifest_test_support.hpp"
#include "platform/tokens/lexer.hpp"
#include "platform/tokens/quote.hpp"

#include <sys/wait.h>

namespace velk {
namespace {

using testing_support::modified_time_of;
using testing_support::PackageTest;
using testing_support::panic_message;
using testing_support::set_modified_time;
using testing_support::write_file;

// The UTF-8 encoding of U+FFFD, the character that messages show in place of ill-formed bytes.
// Expected messages are built from it.
const std::string fffd = "\xEF\xBF\xBD";
// The path follows directly after this text, in its display form rather than as raw bytes.
const std::string missing_prefix = "Cargo manifest does not exist at path ";

// ---------------------------------------------------------------------------------------------
// get_manifest_path

using ManifestLocation = PackageTest;

// The manifest written below lies in the current directory, so a lookup that fell back to that
// directory would succeed and no panic would be seen. Both entry points must give the same
// message.
TEST_F(ManifestLocation, UnsetVariablePanicsBeforeAnyFileIsLookedAt) {
  ::unsetenv(testing_support::manifest_variable);
  write_manifest("", "");
  std::filesystem::current_path(dir_); // a manifest lies in the current directory: not used
  const std::string expected = "CARGO_MANIFEST_DIR is not defined.";
  EXPECT_EQ(panic_message([] { VelkManifest::get_manifest_path(); }), expected);
  // Stays false unless the function is lent a record, so it shows that the panic came before the
  // call.
  bool called = false;
  EXPECT_EQ(
      panic_message([&] { VelkManifest::shared([&](const VelkManifest&) { called = true; }); }),
      expected);
  EXPECT_FALSE(called);
}

// One value of the variable and its outcome. `exists` selects the check: true expects
// `expected_path` to be returned, false expects the panic that names it.
struct LocationCase {
  const char* name;
  std::string variable;           // "{}" stands for the test's directory
  const char* manifest_directory; // under the test's directory, where a manifest is written
  bool in_test_directory;         // run with the test's directory as current directory
  std::string expected_path;      // "{}" as above; the path returned, or shown in the panic
  bool exists;
};

// Replaces the first `{}` and no later one. With the directory `/tmp/t`, `{}/b/` becomes
// `/tmp/t/b/`; a text without `{}`, such as `./f` or the empty one, comes back unchanged.
std::string fill(std::string text, const std::string& dir) {
  if (const auto at = text.find("{}"); at != std::string::npos) text.replace(at, 2, dir);
  return text;
}

// The join adds a separator only where the value needs one: `{}/a` gains a slash, `{}/b/` gains
// none, and `{}/c//` keeps both of its own. An empty value gives the bare `Cargo.toml`, not
// `/Cargo.toml`, so it is looked up in the current directory. Dots are never resolved.
TEST_F(ManifestLocation, JoinsCargoTomlToTheVariableAsItIs) {
  const LocationCase cases[] = {
      {"plain directory", "{}/a", "a", false, "{}/a/Cargo.toml", true},
      {"one trailing separator", "{}/b/", "b", false, "{}/b/Cargo.toml", true},
      {"two trailing separators", "{}/c//", "c", false, "{}/c//Cargo.toml", true},
      {"inner dots are kept", "{}/./d/../d", "d", false, "{}/./d/../d/Cargo.toml", true},
      {"relative", "e", "e", true, "e/Cargo.toml", true},
      {"relative with a dot", "./f", "f", true, "./f/Cargo.toml", true},
      {"empty value", "", "", true, "Cargo.toml", true},
      {"empty value, no manifest", "", "elsewhere", true, "Cargo.toml", false},
      {"no manifest in the directory", "{}/g", "h", false, "{}/g/Cargo.toml", false},
      {"the manifest file itself", "{}/i/Cargo.toml", "i", false, "{}/i/Cargo.toml/Cargo.toml",
       false},
      {"non-UTF-8 directory", "{}/caf\xE9", "caf\xE9", false, "{}/caf\xE9/Cargo.toml", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty directory. Otherwise the manifest that the case "empty value"
    // leaves directly in the test's directory would also be found by the next case, which expects
    // none.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    write_manifest(c.manifest_directory, "");
    // This has to follow the re-creation above: a process that stood in the removed directory
    // stays in the deleted one, not in the new one of the same name. The absolute cases run from
    // `/`, so they cannot pass by a relative lookup.
    std::filesystem::current_path(c.in_test_directory ? dir_ : "/");
    set_variable(fill(c.variable, dir_));
    const std::string expected = fill(c.expected_path, dir_);
    if (c.exists) {
      // The returned path is compared byte for byte, so the directory with the byte E9 must come
      // back unaltered. Replacement characters belong to messages alone.
      EXPECT_EQ(VelkManifest::get_manifest_path(), expected);
    } else {
      EXPECT_EQ(panic_message([] { VelkManifest::get_manifest_path(); }),
                missing_prefix + display_form(expected));
    }
  }
}

TEST_F(ManifestLocation, MissingManifestMessageShowsIllFormedBytesAsReplacementCharacters) {
  // No such directory is created, so the lookup must panic. FF can start no sequence and gives one
  // replacement; C3 lacks its continuation byte before `(` and gives one; E2 82 is the start of a
  // three-byte sequence cut short and gives one for both bytes together.
  set_variable(dir_ + "/a\xFF\xC3(b\xE2\x82/");
  EXPECT_EQ(panic_message([] { VelkManifest::get_manifest_path(); }),
            missing_prefix + dir_ + "/a" + fffd + fffd + "(b" + fffd + "/Cargo.toml");
}

// Both manifests exist from the start, so the variable is the one thing that changes between the
// two calls. A value remembered from the first call would give the path under `one` again.
TEST_F(ManifestLocation, ReadsTheVariableAnewAtEveryCall) {
  const std::string first = write_manifest("one", "");
  const std::string second = write_manifest("two", "");
  set_variable(dir_ + "/one");
  EXPECT_EQ(VelkManifest::get_manifest_path(), first);
  set_variable(dir_ + "/two");
  EXPECT_EQ(VelkManifest::get_manifest_path(), second);
}

TEST_F(ManifestLocation, FollowsSymbolicLinks) {
  const std::string target = dir_ + "/real.toml";
  write_file(target, "");
  std::filesystem::create_directories(dir_ + "/pkg");
  const std::string link = dir_ + "/pkg/Cargo.toml";
  // A relative link target is resolved from the directory that holds the link, so `../real.toml`
  // seen from `pkg` is the target written above.
  std::filesystem::create_symlink("../real.toml", link);
  set_modified_time(target, {.seconds = 1'600'000'000, .nanoseconds = 11});
  // The flag sets the time of the link itself. Without it this call would follow the link and
  // overwrite the target's time, and the check below could no longer tell the two apart.
  set_modified_time(link, {.seconds = 1'500'000'000, .nanoseconds = 22}, AT_SYMLINK_NOFOLLOW);
  set_variable(dir_ + "/pkg");
  // The link's own path is returned; it is followed for the existence test but not resolved in the
  // result.
  EXPECT_EQ(VelkManifest::get_manifest_path(), link);
  EXPECT_EQ(std::get<ModifiedTime>(VelkManifest::get_manifest_modified_time(link)),
            (ModifiedTime{.seconds = 1'600'000'000, .nanoseconds = 11}))
      << "the time must be the target's, not the link's";

  std::filesystem::remove(target); // now dangling
  EXPECT_EQ(panic_message([] { VelkManifest::get_manifest_path(); }), missing_prefix + link);
}

TEST_F(ManifestLocation, ModifiedTimeIsTheFilesToTheNanosecondOrTheOsError) {
  const std::string path = write_manifest("", "");
  // The largest nanosecond part there is: a time cut to microseconds would end in 999'999'000 and
  // fail the comparison.
  set_modified_time(path, {.seconds = 1'234'567'890, .nanoseconds = 999'999'999});
  EXPECT_EQ(std::get<ModifiedTime>(VelkManifest::get_manifest_modified_time(path)),
            (ModifiedTime{.seconds = 1'234'567'890, .nanoseconds = 999'999'999}));
  std::filesystem::remove(path);
  // The lookup hands the error back as a value instead of panicking, which leaves the message to
  // its caller.
  const auto error = VelkManifest::get_manifest_modified_time(path);
  ASSERT_TRUE(std::holds_alternative<OsError>(error));
  EXPECT_EQ(debug_form(std::get<OsError>(error)),
            R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })");
}

// The existence test and the time lookup accept a directory as well as a regular file, so the
// fault first appears in the read. It therefore carries the read message, not the missing-manifest
// one.
TEST_F(ManifestLocation, ADirectoryNamedCargoTomlIsFoundButCannotBeRead) {
  const std::string path = dir_ + "/Cargo.toml";
  std::filesystem::create_directory(path);
  set_modified_time(path, {.seconds = 1'400'000'000, .nanoseconds = 7});
  set_variable(dir_);
  EXPECT_EQ(VelkManifest::get_manifest_path(), path);
  EXPECT_EQ(std::get<ModifiedTime>(VelkManifest::get_manifest_modified_time(path)),
            (ModifiedTime{.seconds = 1'400'000'000, .nanoseconds = 7}));
  const std::string expected = "Unable to read cargo manifest: " + path;
  EXPECT_EQ(panic_message([&] { VelkManifest::read_manifest(path); }), expected);
  EXPECT_EQ(panic_message([] { VelkManifest::shared([](const VelkManifest&) {}); }), expected);
}

// Runs `check` in a child process without root's right to read and search everything, and
// expects it to exit with 0. As another user the test needs no child: chmod alone does it.
void expect_as_unprivileged_user(const std::function<bool()>& check) {
  // The effective user decides how permission bits apply, so that is the id to ask for.
  if (::geteuid() != 0) {
    EXPECT_TRUE(check());
    return;
  }
  // Dropping root cannot be undone in this process, and later tests would inherit the loss. The
  // child gives up its rights instead, and the parent keeps them.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The group goes first, because after `setuid` the process may no longer change its group. The
  // child leaves through `_exit` on both ways out: returning would run the remaining tests a
  // second time, and a normal exit would flush output buffers copied from the parent.
  if (child == 0) {
    // nobody: without CAP_DAC_OVERRIDE the permission bits hold.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit code has a meaning only after a normal exit. A child killed by a signal fails here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong outcome, 3: could not drop privileges";
}

TEST_F(ManifestLocation, PermissionFaultsGiveTheMessageOfTheirStep) {
  const std::string readable_dir = dir_ + "/open";
  const std::string closed_dir = dir_ + "/closed";
  const std::string unreadable = write_manifest("open", "[dependencies]\n");
  const std::string behind_closed = write_manifest("closed", "");
  // The unprivileged child must be able to pass through the test's directory to reach the two
  // below it. The restrictive modes come last, after the files have been written.
  std::filesystem::permissions(dir_, std::filesystem::perms::all);
  std::filesystem::permissions(readable_dir, std::filesystem::perms::all);
  std::filesystem::permissions(unreadable, std::filesystem::perms::none);
  std::filesystem::permissions(closed_dir, std::filesystem::perms::none);

  // The check returns one bool because a failed expectation inside the child would not be counted
  // by the parent; just the exit status crosses over.
  expect_as_unprivileged_user([&] {
    // The status needs no read permission: the file is found and has a time; the read fails.
    ::setenv(testing_support::manifest_variable, readable_dir.c_str(), 1);
    const bool found =
        VelkManifest::get_manifest_path() == unreadable &&
        std::holds_alternative<ModifiedTime>(VelkManifest::get_manifest_modified_time(unreadable));
    const bool read_fails = panic_message([&] { VelkManifest::read_manifest(unreadable); }) ==
                            "Unable to read cargo manifest: " + unreadable;
    // A directory that may not be searched hides the file: the missing-manifest message.
    ::setenv(testing_support::manifest_variable, closed_dir.c_str(), 1);
    // The manifest does exist behind the closed directory, yet the message is the same as for an
    // absent one: the existence test does not tell the two reasons apart.
    const bool hidden =
        panic_message([] { VelkManifest::get_manifest_path(); }) == missing_prefix + behind_closed;
    return found && read_fails && hidden;
  });
}

// ---------------------------------------------------------------------------------------------
// read_manifest

using ManifestReading = PackageTest;

// The second text would show a conversion of CRLF line ends, the third a change to multi-byte
// characters. An empty file is a valid document with an empty root.
TEST_F(ManifestReading, KeepsTheTextExactlyAsTheFileHoldsIt) {
  const std::string texts[] = {
      "",
      "[package]\r\nname = \"demo\"\r\n",
      "# caf\xC3\xA9\n[dependencies]\nvelk = \"1\"\n",
  };
  for (const auto& text : texts) {
    const std::string path = write_manifest("", text);
    const toml::Document document = VelkManifest::read_manifest(path);
    EXPECT_EQ(document.text(), text);
    // Ties the parsed tree to the text: of the three texts, the last alone has the table, so the
    // lookup must give null for the other two.
    EXPECT_EQ(document.root().get("dependencies") != nullptr,
              text.find("[dependencies]") != std::string::npos);
  }
}

TEST_F(ManifestReading, AcceptsAnyValidTomlAsAManifest) {
  const std::string path = write_manifest("", "dependencies = 3\n[odd]\nkeys = [1, 2]\n");
  const toml::Document document = VelkManifest::read_manifest(path);
  // The two entries are `dependencies` and `odd`; `keys` belongs to the table `odd` and is not
  // counted. That `dependencies` is a number here does not trouble the read.
  EXPECT_EQ(document.root().size(), 2u);
}

// `prefix` names the step expected to fail: reading, which includes the UTF-8 check, or parsing.
struct ReadFault {
  const char* name;
  std::string text;
  const char* prefix;
};

// The messages end with the path, so neither the parser's position nor the system's error text may
// appear in them.
TEST_F(ManifestReading, EachFaultGivesItsMessageWithThePathAlone) {
  const ReadFault faults[] = {
      {"Latin-1 text", "[package]\nname = \"caf\xE9\"\n", "Unable to read cargo manifest: "},
      {"a lone continuation byte", "\x80", "Unable to read cargo manifest: "},
      {"a key without a value", "[dependencies]\nvelk =\n", "Failed to parse cargo manifest: "},
      {"an unclosed table header", "[dependencies\n", "Failed to parse cargo manifest: "},
      {"a key defined twice", "a = 1\na = 2\n", "Failed to parse cargo manifest: "},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.name);
    // The path carries ill-formed bytes too: the message shows them as U+FFFD.
    const std::string path = write_manifest("pkg\xFF", fault.text);
    EXPECT_EQ(panic_message([&] { VelkManifest::read_manifest(path); }),
              fault.prefix + dir_ + "/pkg" + fffd + "/Cargo.toml");
  }
  // Called directly, the read does no existence test of its own, so an absent file gives the read
  // message and not the missing-manifest one.
  EXPECT_EQ(panic_message([&] { VelkManifest::read_manifest(dir_ + "/gone/Cargo.toml"); }),
            "Unable to read cargo manifest: " + dir_ + "/gone/Cargo.toml");
}

// ---------------------------------------------------------------------------------------------
// try_parse_str / parse_str

// The tokens of a value, one text per tree (a punct is its character), each checked to carry
// the call-site span.
template <class Kind>
std::vector<std::string> call_site_tokens(const Kind& value) {
  tokens::TokenStream stream;
  syntax::to_tokens(value, stream);
  std::vector<std::string> out;
  // A `std::function`, because the walk calls itself for groups. A group adds its contents but no
  // entry for its delimiters; the angle brackets of `Vec<T>` do appear, since they are puncts.
  const std::function<void(const tokens::TokenStream&)> walk = [&](const tokens::TokenStream& s) {
    for (const auto& tree : s) {
      EXPECT_TRUE(tree.span().is_call_site()) << "a token is not at the call site";
      if (const auto* ident = tree.ident()) {
        // The lexer keeps the raw mark apart from the name, so `r#fn` is put together again here
        // and stays distinct from the keyword `fn`.
        out.push_back((ident->raw ? "r#" : "") + ident->text);
      } else if (const auto* punct = tree.punct()) {
        out.push_back(std::string(1, punct->ch));
      } else if (const auto* literal = tree.literal()) {
        out.push_back(literal->text);
      } else if (const auto* group = tree.group()) {
        walk(group->stream);
      }
    }
  };
  walk(stream);
  return out;
}

using Tokens = std::vector<std::string>;

// The expected tokens under each reading. A text with a `::` separator is at best a path, never a
// single segment, so `::velk` has the first and not the second.
struct ParseCase {
  std::string text;
  std::optional<Tokens> as_path; // absent: the text is no path
  std::optional<Tokens> as_segment;
};

TEST(PathText, ParsesWholeTextsIntoPathsAndSegments) {
  // The whole text must be used up: `a b` fails on the token left over. Plain comments and white
  // space vanish between tokens, but not inside `::`, so `a: :b` is refused. Keywords such as
  // `crate` and `Self` can be segments, while `fn` needs its raw form.
  const ParseCase cases[] = {
      {"velk_material", Tokens{"velk_material"}, Tokens{"velk_material"}},
      {"::velk", Tokens{":", ":", "velk"}, std::nullopt},
      {"material", Tokens{"material"}, Tokens{"material"}},
      {"velk_material::labels", Tokens{"velk_material", ":", ":", "labels"}, std::nullopt},
      {" \n\tvelk_material /* a */ :: // b\n labels ", Tokens{"velk_material", ":", ":", "labels"},
       std::nullopt},
      {"crate", Tokens{"crate"}, Tokens{"crate"}},
      {"self", Tokens{"self"}, Tokens{"self"}},
      {"super", Tokens{"super"}, Tokens{"super"}},
      {"Self", Tokens{"Self"}, Tokens{"Self"}},
      {"try", Tokens{"try"}, Tokens{"try"}},
      {"r#fn", Tokens{"r#fn"}, Tokens{"r#fn"}},
      {"Vec<T>", Tokens{"Vec", "<", "T", ">"}, Tokens{"Vec", "<", "T", ">"}},
      {"a::<T>::b", Tokens{"a", ":", ":", "<", "T", ">", ":", ":", "b"}, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"  \n ", std::nullopt, std::nullopt},
      {"velk-material", std::nullopt, std::nullopt},
      {"a::", std::nullopt, std::nullopt},
      {"::", std::nullopt, std::nullopt},
      {": :a", std::nullopt, std::nullopt},
      {"a: :b", std::nullopt, std::nullopt},
      {"fn", std::nullopt, std::nullopt},
      {"_", std::nullopt, std::nullopt},
      {"a()", std::nullopt, std::nullopt},
      {"a b", std::nullopt, std::nullopt},
      {"a(", std::nullopt, std::nullopt},
      {"\"open", std::nullopt, std::nullopt},
      {"/// doc\na", std::nullopt, std::nullopt},
      {"a\xFF", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    const auto path = VelkManifest::try_parse_str<syntax::Path>(c.text);
    // Must stop the test on a mismatch, because the comparison below dereferences the expected
    // tokens on the strength of it.
    ASSERT_EQ(path.has_value(), c.as_path.has_value());
    if (path) {
      EXPECT_EQ(call_site_tokens(*path), *c.as_path);
    }
    const auto segment = VelkManifest::try_parse_str<syntax::PathSegment>(c.text);
    ASSERT_EQ(segment.has_value(), c.as_segment.has_value());
    if (segment) {
      EXPECT_EQ(call_site_tokens(*segment), *c.as_segment);
    }
  }
}

// Every token as the lexer makes it, spacing and spans included, whichever way the text is read.
TEST(PathText, GivesTheTreesOfTheLexersTokens) {
  const std::string_view texts[] = {
      "velk_material", "::velk", "material", "a::b::c", "::a::b", "Self", "self::x",
      "crate::a", "_a", "a_", "x9::_0", "fn", "a::", "::", "a:::b", "a::::b", ":a", "a:b",
      "a ::b", "r#fn", "a::<T>::b", "_", "9a", "a-b", "a.b", "",
  };
  for (std::string_view text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    // Call-site spans are asked for here because `try_parse_str` gives its tokens that span; with
    // others the equality below would fail on spans alone.
    auto lexed = tokens::lex(text, {.spans = tokens::SpanMode::CallSite});
    // Stays empty both when the text cannot be lexed and when its tokens form no path, as with
    // `a::`. `try_parse_str` reports the two alike, as an empty result.
    std::optional<tokens::TokenStream> from_lexer;
    if (auto* stream = std::get_if<tokens::TokenStream>(&lexed)) {
      auto parsed = syntax::parse<syntax::Path>(std::move(*stream));
      if (auto* path = get_if<syntax::Path>(&parsed)) from_lexer = tokens::tokens_of(*path);
    }
    const auto path = VelkManifest::try_parse_str<syntax::Path>(text);
    ASSERT_EQ(path.has_value(), from_lexer.has_value());
    if (path) {
      EXPECT_EQ(tokens::tokens_of(*path), *from_lexer);
    }
  }
}

TEST(PathText, TheShapesTheCratePathsAreMadeOf) {
  const syntax::Path direct = VelkManifest::parse_str<syntax::Path>("velk_material");
  EXPECT_FALSE(direct.leading_colon.has_value());
  ASSERT_EQ(direct.segments.size(), 1u);
  EXPECT_EQ(direct.segments[0].ident.text, "velk_material");
  EXPECT_FALSE(direct.segments[0].has_arguments());

  // The leading colon is stored apart from the segments, so `::velk` still has one segment. Adding
  // the segment `material` gives `::velk::material`, which is 2 + 1 + 2 + 1 = 6 tokens.
  const syntax::Path umbrella = VelkManifest::parse_str<syntax::Path>("::velk");
  EXPECT_TRUE(umbrella.leading_colon.has_value());
  ASSERT_EQ(umbrella.segments.size(), 1u);
  EXPECT_EQ(umbrella.segments[0].ident.text, "velk");

  const syntax::PathSegment segment = VelkManifest::parse_str<syntax::PathSegment>("material");
  EXPECT_EQ(segment.ident.text, "material");
  EXPECT_FALSE(segment.has_arguments());
  EXPECT_TRUE(VelkManifest::parse_str<syntax::PathSegment>("Vec<T>").has_arguments());
}

TEST(PathText, ParseStrPanicsWithTheUnwrapMessageWhereTryParseStrGivesNothing) {
  const std::string unwrap = "called `Option::unwrap()` on a `None` value";
  // Each of these texts is refused under both readings, so one loop serves for the path and the
  // segment.
  for (const std::string text : {"", "velk-material", "a::", "(", "fn"}) {
    EXPECT_EQ(panic_message([&] { VelkManifest::parse_str<syntax::Path>(text); }), unwrap);
    EXPECT_EQ(panic_message([&] { VelkManifest::parse_str<syntax::PathSegment>(text); }), unwrap);
  }
  // Kept out of the loop because `a::b` is a valid path and fails only as a single segment.
  EXPECT_EQ(panic_message([] { VelkManifest::parse_str<syntax::PathSegment>("a::b"); }), unwrap);
}

} // namespace
} // namespace velk
