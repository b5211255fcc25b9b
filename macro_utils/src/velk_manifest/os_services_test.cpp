/*
 * Checks the services against real system calls and the real C library, with no fakes in between.
 * The text tests compare whole strings, and the errno mapping is checked twice: on a few chosen
 * values and against a table included at compile time. The file tests share a fixture that gives
 * each test its own directory, put their input there and compare the returned variant with a value
 * or an errno. The environment test changes the variables of its own process, so nothing else may
 * read them meanwhile.
 */
#include "macro_utils/src/velk_manifest/os_services.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velk {
namespace {

// The display form is the lossy reading of the bytes (platform/base tests each class of
// ill-formed input).
TEST(DisplayForm, ReplacesEachMaximalSubpartByOneReplacementCharacter) {
  const std::string fffd = "\xEF\xBF\xBD";
  EXPECT_EQ(display_form("/tmp/caf\xC3\xA9/Cargo.toml"), "/tmp/caf\xC3\xA9/Cargo.toml");
  // \xE9 is followed by '/', which cannot continue it, so it gives one replacement. After the
  // slash, \xE1\x80 is the start of a three-byte sequence cut short and counts as one; \xC0 and
  // \xAF can begin nothing and count one each, three in all.
  EXPECT_EQ(display_form("/tmp/caf\xE9/\xE1\x80\xC0\xAF"),
            "/tmp/caf" + fffd + "/" + fffd + fffd + fffd);
}

// The codes are Linux's numbers and the messages glibc's untranslated ones, so the expected
// strings hold on that platform only.
TEST(OsErrorDebugForm, ReadsAsRustPrintsAnOsError) {
  EXPECT_EQ(debug_form(OsError{ENOENT}),
            R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })");
  EXPECT_EQ(debug_form(OsError{EACCES}),
            R"(Os { code: 13, kind: PermissionDenied, message: "Permission denied" })");
  EXPECT_EQ(debug_form(OsError{ENOTDIR}),
            R"(Os { code: 20, kind: NotADirectory, message: "Not a directory" })");
  EXPECT_EQ(
      debug_form(OsError{ELOOP}),
      R"(Os { code: 40, kind: FilesystemLoop, message: "Too many levels of symbolic links" })");
  EXPECT_EQ(debug_form(OsError{EOPNOTSUPP}),
            R"(Os { code: 95, kind: Unsupported, message: "Operation not supported" })");
  EXPECT_EQ(debug_form(OsError{9999}),
            R"(Os { code: 9999, kind: Uncategorized, message: "Unknown error 9999" })");
}

TEST(OsErrorDebugForm, KindNamesFollowRustsMapping) {
  // EIO and EBADF have no row in the lookup table and so reach its fallback.
  const std::pair<int, std::string_view> cases[] = {
      {EPERM, "PermissionDenied"}, {EAGAIN, "WouldBlock"},   {ENAMETOOLONG, "InvalidFilename"},
      {EISDIR, "IsADirectory"},    {EINVAL, "InvalidInput"}, {EXDEV, "CrossesDevices"},
      {ENOSPC, "StorageFull"},     {EIO, "Uncategorized"},   {EBADF, "Uncategorized"},
  };
  for (const auto& [code, kind] : cases)
    EXPECT_EQ(os_error_kind_name(code), kind) << code;
}

struct RustErrorKind {
  int code;
  std::string_view kind;
};

// Made by Rust itself (testdata/os_error_kinds.rs): every errno value of Linux and a few beyond.
constexpr RustErrorKind rust_error_kinds[] = {
#include "macro_utils/src/velk_manifest/testdata/os_error_kinds.inc"
};

TEST(OsErrorDebugForm, EveryErrnoValueHasTheKindRustGivesIt) {
  // Without a lower bound, a truncated include would let the loop pass after checking almost
  // nothing.
  ASSERT_GT(std::size(rust_error_kinds), 134u);
  for (const auto& [code, kind] : rust_error_kinds) {
    EXPECT_EQ(os_error_kind_name(code), kind) << code;
    // The comparison stops at the message's opening quote, since the rest is the C library's
    // wording and the table holds only kinds.
    const std::string expected_start =
        "Os { code: " + std::to_string(code) + ", kind: " + std::string(kind) + ", message: \"";
    EXPECT_TRUE(debug_form(OsError{code}).starts_with(expected_start)) << debug_form(OsError{code});
  }
}

TEST(RustDebugString, EscapesAsRustsStrDebug) {
  // The NUL case gives its length because a plain literal would end at the NUL. The zero-width
  // space is split from the "b" because a hex escape would take that letter as another digit.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", R"("plain")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"back\\slash", R"("back\\slash")"},
      {"it's", R"("it's")"}, // a single quote stays in a string's debug form
      {std::string("nul\0", 4), R"("nul\0")"},
      {"\t\r\n", R"("\t\r\n")"},
      {"\x1B[0m\x7F", R"("\u{1b}[0m\u{7f}")"},
      {"\x01", R"("\u{1}")"},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"\xC2\x85", R"("\u{85}")"},    // a C1 control
      {"e\xCC\x81", R"("e\u{301}")"}, // a grapheme extender
      {"a\xE2\x80\x8B"
       "b",
       R"("a\u{200b}b")"},                          // a format character
      {"\xF0\x9F\xA6\x80", "\"\xF0\x9F\xA6\x80\""}, // printable, kept
  };
  for (const auto& [text, debug] : cases)
    EXPECT_EQ(rust_debug_string(text), debug);
}

class TempDir : public testing::Test {
protected:
  void SetUp() override {
    // An array, not a pointer to a literal, because mkdtemp writes the chosen name over the X's.
    char pattern[] = "/tmp/velk_os_services_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the caller gets its path.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::string dir_;
};

using FileServices = TempDir;

TEST_F(FileServices, ModifiedTimeIsStatsToTheNanosecond) {
  const std::string path = write("file", "x");
  // The first entry is the access time, left alone by UTIME_OMIT; the second is the modification
  // time under test.
  const timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT},
                             {.tv_sec = 1'700'000'000, .tv_nsec = 123'456'789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  const auto time = file_modified_time(path);
  ASSERT_TRUE(std::holds_alternative<ModifiedTime>(time));
  EXPECT_EQ(std::get<ModifiedTime>(time),
            (ModifiedTime{.seconds = 1'700'000'000, .nanoseconds = 123'456'789}));

  // Before the epoch: the seconds are signed.
  const timespec early[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT},
                             {.tv_sec = -86'400, .tv_nsec = 5}};
  // Nanoseconds count forward even from a negative second, so this is 5 ns after the start of the
  // day before the epoch.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), early, 0), 0);
  EXPECT_EQ(std::get<ModifiedTime>(file_modified_time(path)),
            (ModifiedTime{.seconds = -86'400, .nanoseconds = 5}));
}

TEST_F(FileServices, ModifiedTimeReportsTheErrorOfTheQuery) {
  EXPECT_EQ(std::get<OsError>(file_modified_time(dir_ + "/missing")), OsError{ENOENT});
  const std::string file = write("file", "x");
  EXPECT_EQ(std::get<OsError>(file_modified_time(file + "/below")), OsError{ENOTDIR});
  // Any failure of stat answers false, not just ENOENT.
  EXPECT_FALSE(file_exists(file + "/below"));
  EXPECT_TRUE(file_exists(file));
  EXPECT_TRUE(file_exists(dir_));
}

TEST_F(FileServices, ReadsTheWholeFileExactly) {
  // The byte order mark and the CRLF must come back untouched. With the filler the file has
  // 100,029 bytes, which takes at least seven reads of 16,384.
  std::string bytes = "\xEF\xBB\xBF[package]\r\nname = \"caf\xC3\xA9\"\n";
  bytes += std::string(100'000, 'x'); // more than one read's buffer
  const std::string path = write("file", bytes);
  const auto text = read_utf8_file(path);
  ASSERT_TRUE(std::holds_alternative<std::string>(text));
  EXPECT_EQ(std::get<std::string>(text), bytes);
  // Holds only for a text too long for the string's in-object buffer, whose capacity cannot shrink
  // to a shorter length.
  EXPECT_EQ(std::get<std::string>(text).capacity(), std::get<std::string>(text).size());
  EXPECT_EQ(read_utf8_file(write("empty", "")), OsResult<std::string>(""));
}

TEST_F(FileServices, ReadRefusesWhatIsNoUtf8TextFile) {
  using Read = OsResult<std::string>;
  // This error comes from the UTF-8 check after a successful read, not from a system call.
  EXPECT_EQ(read_utf8_file(write("latin1", "name = \"caf\xE9\"\n")), Read(OsError{EILSEQ}));
  EXPECT_EQ(read_utf8_file(dir_ + "/missing"), Read(OsError{ENOENT}));
  EXPECT_EQ(read_utf8_file(dir_), Read(OsError{EISDIR})); // a directory opens, but does not read
}

TEST(Environment, CopiesTheValueByteForByte) {
  ASSERT_EQ(::setenv("VELK_OS_SERVICES_TEST", "a\xFF/b", 1), 0);
  const auto value = environment_variable("VELK_OS_SERVICES_TEST");
  // Overwriting the variable before the comparison shows that the result is a copy and not a view
  // of the environment.
  ASSERT_EQ(::setenv("VELK_OS_SERVICES_TEST", "changed", 1), 0);
  EXPECT_EQ(value, std::optional<std::string>("a\xFF/b"));
  ASSERT_EQ(::setenv("VELK_OS_SERVICES_TEST", "", 1), 0);
  EXPECT_EQ(environment_variable("VELK_OS_SERVICES_TEST"), std::optional<std::string>(""));
  ASSERT_EQ(::unsetenv("VELK_OS_SERVICES_TEST"), 0);
  EXPECT_EQ(environment_variable("VELK_OS_SERVICES_TEST"), std::nullopt);
}

} // namespace
} // namespace velk
