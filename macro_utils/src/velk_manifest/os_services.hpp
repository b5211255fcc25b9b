#pragma once

// The few operating-system services that the manifest lookup needs, in the shapes that a Rust
// programmer reads in the messages: a path's display form, an OS error's debug form, a file's
// modification time to the nanosecond, and a whole file read as UTF-8 text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// The reader that the Rust shim lends (material_macros/src/lib.rs, its environment section): looks
// up the variable whose name is the `name_size` bytes at `name` with `std::env::var_os` and, when
// it is set, calls `store(destination, bytes, size)` once with the value's bytes, valid for that
// call only. Returns 1 when the variable is set, 0 when it is not. A weak reference: a program
// without the shim (the unit tests, the benchmarks) leaves it null.
extern "C" {
using velk_environment_store = void (*)(void* destination, const unsigned char* bytes,
                                        std::size_t size) noexcept;
int velk_shim_environment_variable(const unsigned char* name, std::size_t name_size,
                                   void* destination, velk_environment_store store)
    __attribute__((weak));
}

namespace velk {

// A file's last-modification time as stat reports it (st_mtim). Equal only when both parts are.
struct ModifiedTime {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0; // below 1'000'000'000

  friend bool operator==(const ModifiedTime&, const ModifiedTime&) = default;
};

// An error of the operating system: its errno value.
struct OsError {
  int code = 0;

  friend bool operator==(const OsError&, const OsError&) = default;
};

// What a service that can fail answers: its value, or the error. A look-up that may find
// nothing (an environment variable) answers an optional, a yes-or-no question a bool.
template <typename T>
using OsResult = std::variant<T, OsError>;

// The name of the Rust `std::io::ErrorKind` that Rust gives this errno value ("NotFound",
// "PermissionDenied", ..., "Uncategorized" for the rest).
std::string_view os_error_kind_name(int code);

// The error as Rust's `Debug` prints an OS `std::io::Error`:
//   Os { code: 2, kind: NotFound, message: "No such file or directory" }
std::string debug_form(const OsError& error);

// `text` as a Rust string literal, escaped as Rust's `Debug` for `str` does, quotes included;
// bytes that are not valid UTF-8 are first read lossily, as in `display_form`.
std::string rust_debug_string(std::string_view text);

// The display form of a path given as raw bytes: valid UTF-8 unchanged, each maximal
// ill-formed subsequence replaced by one U+FFFD (as Rust's `String::from_utf8_lossy`).
std::string display_form(std::string_view path);

// A copy of the environment variable's value, byte for byte; absent when it is not set (an
// empty value is a value). Inside the loaded crate it is read through the shim's Rust std, under
// std's environment lock, so that a `std::env::set_var` of that std on another thread cannot
// change the environment mid-read; elsewhere through getenv.
std::optional<std::string> environment_variable(const char* name);

// stat(2), following symbolic links: the modification time, or the error.
OsResult<ModifiedTime> file_modified_time(const std::string& path);

// Whether stat(2), following symbolic links, succeeds at `path`; the status is discarded.
bool file_exists(const std::string& path);

// The whole file as UTF-8 text, its storage trimmed to its length; the error when the file
// cannot be opened or read (EISDIR for a directory), EILSEQ when its bytes are not UTF-8.
OsResult<std::string> read_utf8_file(const std::string& path);

} // namespace velk
