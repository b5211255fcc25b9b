// The environment as the loaded crate reads it: through the reader that the Rust shim lends. This
// program defines the reader itself, so that the library's weak reference binds to it, and
// answers from its own table instead of the process environment.
#include "macro_utils/src/velk_manifest.hpp"
#include "macro_utils/src/velk_manifest/os_services.hpp"
#include "platform/host/panic.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::map<std::string, std::string> lent_environment;
std::vector<std::string> names_asked;

} // namespace

extern "C" int velk_shim_environment_variable(const unsigned char* name, std::size_t name_size,
                                              void* destination, velk_environment_store store) {
  const std::string asked(reinterpret_cast<const char*>(name), name_size);
  names_asked.push_back(asked);
  const auto found = lent_environment.find(asked);
  if (found == lent_environment.end()) return 0;
  store(destination, reinterpret_cast<const unsigned char*>(found->second.data()),
        found->second.size());
  return 1;
}

namespace velk {
namespace {

class LentEnvironment : public testing::Test {
protected:
  void SetUp() override {
    lent_environment.clear();
    names_asked.clear();
  }
};

TEST_F(LentEnvironment, ValuesComeFromTheReaderNotFromGetenv) {
  ASSERT_EQ(::setenv("VELK_LENT_TEST", "from getenv", 1), 0);
  EXPECT_EQ(environment_variable("VELK_LENT_TEST"), std::nullopt); // the reader has none
  lent_environment["VELK_LENT_TEST"] = "";
  EXPECT_EQ(environment_variable("VELK_LENT_TEST"), std::optional<std::string>(""));
  lent_environment["VELK_LENT_TEST"] = std::string("a\xFF\0b/", 5); // bytes, a NUL among them
  EXPECT_EQ(environment_variable("VELK_LENT_TEST"), std::optional(std::string("a\xFF\0b/", 5)));
  EXPECT_EQ(names_asked, (std::vector<std::string>(3, "VELK_LENT_TEST")));
  ASSERT_EQ(::unsetenv("VELK_LENT_TEST"), 0);
}

TEST_F(LentEnvironment, TheManifestPathIsBuiltFromTheLentValue) {
  const std::string dir = testing::TempDir() + "velk_lent_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/Cargo.toml") << "[package]\nname = \"lent\"\n";
  ::unsetenv("CARGO_MANIFEST_DIR");

  try {
    VelkManifest::get_manifest_path();
    ADD_FAILURE() << "no panic without the variable";
  } catch (const Panic& panic) {
    EXPECT_STREQ(panic.what(), "CARGO_MANIFEST_DIR is not defined.");
  }
  lent_environment["CARGO_MANIFEST_DIR"] = dir;
  EXPECT_EQ(VelkManifest::get_manifest_path(), dir + "/Cargo.toml");
  EXPECT_EQ(names_asked, (std::vector<std::string>(2, "CARGO_MANIFEST_DIR")));
  std::filesystem::remove_all(dir);
}

} // namespace
} // namespace velk
