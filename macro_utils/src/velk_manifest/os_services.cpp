#include "macro_utils/src/velk_manifest/os_services.hpp"

#include "platform/base/utf8.hpp"
#include "platform/tokens/escape.hpp"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace velk {

namespace {

struct ErrorKindName {
  int code;
  std::string_view kind;
};

// Rust's mapping of errno values to `std::io::ErrorKind` on Unix, in one table; every other value
// is "Uncategorized". testdata/os_error_kinds.inc holds what Rust 1.95 gives each value.
constexpr std::array error_kinds{
    ErrorKindName{E2BIG, "ArgumentListTooLong"},
    ErrorKindName{EADDRINUSE, "AddrInUse"},
    ErrorKindName{EADDRNOTAVAIL, "AddrNotAvailable"},
    ErrorKindName{EBUSY, "ResourceBusy"},
    ErrorKindName{ECONNABORTED, "ConnectionAborted"},
    ErrorKindName{ECONNREFUSED, "ConnectionRefused"},
    ErrorKindName{ECONNRESET, "ConnectionReset"},
    ErrorKindName{EDEADLK, "Deadlock"},
    ErrorKindName{EDQUOT, "QuotaExceeded"},
    ErrorKindName{EEXIST, "AlreadyExists"},
    ErrorKindName{EFBIG, "FileTooLarge"},
    ErrorKindName{EHOSTUNREACH, "HostUnreachable"},
    ErrorKindName{EINTR, "Interrupted"},
    ErrorKindName{EINVAL, "InvalidInput"},
    ErrorKindName{EISDIR, "IsADirectory"},
    ErrorKindName{ELOOP, "FilesystemLoop"},
    ErrorKindName{ENOENT, "NotFound"},
    ErrorKindName{ENOMEM, "OutOfMemory"},
    ErrorKindName{ENOSPC, "StorageFull"},
    ErrorKindName{ENOSYS, "Unsupported"},
    ErrorKindName{EOPNOTSUPP, "Unsupported"}, // ENOTSUP too: the same value on Linux
    ErrorKindName{EMLINK, "TooManyLinks"},
    ErrorKindName{ENAMETOOLONG, "InvalidFilename"},
    ErrorKindName{ENETDOWN, "NetworkDown"},
    ErrorKindName{ENETUNREACH, "NetworkUnreachable"},
    ErrorKindName{ENOTCONN, "NotConnected"},
    ErrorKindName{ENOTDIR, "NotADirectory"},
    ErrorKindName{ENOTEMPTY, "DirectoryNotEmpty"},
    ErrorKindName{EPIPE, "BrokenPipe"},
    ErrorKindName{EROFS, "ReadOnlyFilesystem"},
    ErrorKindName{ESPIPE, "NotSeekable"},
    ErrorKindName{ESTALE, "StaleNetworkFileHandle"},
    ErrorKindName{ETIMEDOUT, "TimedOut"},
    ErrorKindName{ETXTBSY, "ExecutableFileBusy"},
    ErrorKindName{EXDEV, "CrossesDevices"},
    ErrorKindName{EINPROGRESS, "InProgress"},
    ErrorKindName{EACCES, "PermissionDenied"},
    ErrorKindName{EPERM, "PermissionDenied"},
    ErrorKindName{EAGAIN, "WouldBlock"},
    ErrorKindName{EWOULDBLOCK, "WouldBlock"},
};

} // namespace

std::string_view os_error_kind_name(int code) {
  for (const auto& entry : error_kinds) {
    if (entry.code == code) return entry.kind;
  }
  return "Uncategorized";
}

std::string rust_debug_string(std::string_view text) {
  // A Rust string holds valid UTF-8 only: other bytes are read lossily first, as Rust reads the
  // system's error text. The escapes are those of a string literal the compiler writes.
  return '"' + tokens::escape_debug(display_form(text), tokens::SingleQuote::Keep) + '"';
}

std::string debug_form(const OsError& error) {
  char buffer[256];
  // The GNU strerror_r: returns the message, in `buffer` or in static storage.
  const char* message = strerror_r(error.code, buffer, sizeof buffer);
  std::string out = "Os { code: ";
  out += std::to_string(error.code);
  out += ", kind: ";
  out += os_error_kind_name(error.code);
  out += ", message: ";
  out += rust_debug_string(message);
  out += " }";
  return out;
}

std::string display_form(std::string_view path) {
  return base::replace_invalid_utf8(path);
}

namespace {

// Hands the reader's bytes to a std::string. It runs inside a Rust frame, which an exception
// must not cross, so a failed allocation is only recorded and rethrown after the reader returns.
struct EnvironmentCopy {
  std::string value;
  bool out_of_memory = false;
};

void store_environment_value(void* destination, const unsigned char* bytes,
                             std::size_t size) noexcept {
  auto& copy = *static_cast<EnvironmentCopy*>(destination);
  try {
    copy.value.assign(reinterpret_cast<const char*>(bytes), size);
  } catch (...) {
    copy.out_of_memory = true;
  }
}

} // namespace

std::optional<std::string> environment_variable(const char* name) {
  if (velk_shim_environment_variable != nullptr) {
    EnvironmentCopy copy;
    const bool present = velk_shim_environment_variable(
        reinterpret_cast<const unsigned char*>(name), std::strlen(name), &copy,
        store_environment_value) != 0;
    if (copy.out_of_memory) throw std::bad_alloc();
    if (!present) return std::nullopt;
    return std::move(copy.value);
  }
  // No Rust std in this program (the unit tests, the benchmarks): getenv, copied out at once,
  // since a later setenv invalidates the pointer. C++ has no environment lock to share, so such
  // a program must not change the environment while it reads it.
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

OsResult<ModifiedTime> file_modified_time(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return OsError{errno};
  return ModifiedTime{.seconds = static_cast<std::int64_t>(status.st_mtim.tv_sec),
                      .nanoseconds = static_cast<std::uint32_t>(status.st_mtim.tv_nsec)};
}

bool file_exists(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0;
}

OsResult<std::string> read_utf8_file(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR); // a signal is no reason to call the file unreadable
  if (fd < 0) return OsError{errno};
  struct FileCloser {
    int fd;
    ~FileCloser() { ::close(fd); }
  } closer{fd};

  std::string text;
  struct stat status;
  // The size is a hint only: the file may grow or shrink while it is read.
  if (::fstat(fd, &status) == 0 && status.st_size > 0) {
    text.reserve(static_cast<std::size_t>(status.st_size));
  }
  char buffer[16384];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return OsError{errno}; // EISDIR for a directory, EIO, ...
    }
    if (count == 0) break;
    text.append(buffer, static_cast<std::size_t>(count));
  }
  if (!base::is_valid_utf8(text)) return OsError{EILSEQ};
  text.shrink_to_fit();
  return text;
}

} // namespace velk
