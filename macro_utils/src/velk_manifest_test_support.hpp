#pragma once

// Shared by the manifest tests: a temporary package directory per test, the environment set
// for it, file times set to the nanosecond, and exact comparison of panic messages.

#include "macro_utils/src/velk_manifest.hpp"
#include "platform/host/panic.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace velk::testing_support {

inline constexpr const char* manifest_variable = "CARGO_MANIFEST_DIR";

// The message of the velk::Panic that `action` throws, or absent when it returns.
inline std::optional<std::string> panic_message(const std::function<void()>& action) {
  try {
    action();
  } catch (const Panic& panic) {
    return std::string(panic.what());
  }
  return std::nullopt;
}

inline void set_modified_time(const std::string& path, ModifiedTime time, int flags = 0) {
  const timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT},
                             {.tv_sec = time.seconds, .tv_nsec = time.nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, flags), 0) << path;
}

inline ModifiedTime modified_time_of(const std::string& path) {
  return std::get<ModifiedTime>(file_modified_time(path));
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

// A fresh directory under /tmp, removed afterwards, with CARGO_MANIFEST_DIR and the current
// directory restored as they were.
class PackageTest : public testing::Test {
protected:
  void SetUp() override {
    if (const char* value = std::getenv(manifest_variable)) saved_variable_ = value;
    saved_cwd_ = std::filesystem::current_path();
    char pattern[] = "/tmp/velk_manifest_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }

  void TearDown() override {
    std::filesystem::current_path(saved_cwd_);
    if (saved_variable_) {
      ::setenv(manifest_variable, saved_variable_->c_str(), 1);
    } else {
      ::unsetenv(manifest_variable);
    }
    std::error_code ignored;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(dir_, ignored);
  }

  static void set_variable(const std::string& value) {
    ASSERT_EQ(::setenv(manifest_variable, value.c_str(), 1), 0);
  }

  // Makes `dir_/relative` (and its parents) and writes a manifest there; returns its path.
  std::string write_manifest(const std::string& relative, const std::string& text) {
    const std::string directory = relative.empty() ? dir_ : dir_ + "/" + relative;
    std::filesystem::create_directories(directory);
    const std::string path = directory + "/Cargo.toml";
    write_file(path, text);
    return path;
  }

  std::string dir_;

private:
  std::optional<std::string> saved_variable_;
  std::filesystem::path saved_cwd_;
};

} // namespace velk::testing_support
