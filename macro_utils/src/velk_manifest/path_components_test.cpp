#include "macro_utils/src/velk_manifest/path_components.hpp"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace velk {
namespace {

struct SameKey {
  std::string_view left;
  std::string_view right;
};

TEST(PathComponents, SpellingsOfTheSameComponentsAreOneKey) {
  const SameKey cases[] = {
      {"dir/Cargo.toml", "dir//Cargo.toml"},
      {"dir/Cargo.toml", "dir///Cargo.toml"},
      {"/a/b/Cargo.toml", "//a/b/Cargo.toml"},
      {"/a/b/Cargo.toml", "/a/./b/Cargo.toml"},
      {"a/b/Cargo.toml", "a/b/./Cargo.toml"},
      {"a/Cargo.toml", "a/././/Cargo.toml"},
      {"./a/Cargo.toml", ".//a/Cargo.toml"},
      {"./a/Cargo.toml", "././a/Cargo.toml"},
      {"/./Cargo.toml", "/Cargo.toml"},
      {"a/b/", "a/b"},
      {"", ""},
  };
  for (const auto& [left, right] : cases) {
    EXPECT_EQ(compare_path_components(left, right), 0) << left << " vs " << right;
    EXPECT_EQ(compare_path_components(right, left), 0) << right << " vs " << left;
  }
}

TEST(PathComponents, DifferentComponentsAreDifferentKeys) {
  const SameKey cases[] = {
      {"Cargo.toml", "./Cargo.toml"},         // a leading `.` stays
      {"a/Cargo.toml", "/a/Cargo.toml"},      // relative against absolute
      {"a/../a/Cargo.toml", "a/Cargo.toml"},  // `..` is not resolved
      {"a/b/Cargo.toml", "a/b/Cargo.toml/x"}, // a prefix orders first
      {"a/.b/Cargo.toml", "a/b/Cargo.toml"},  // `.b` is a name
      {"a/Cargo.toml", "A/Cargo.toml"},       // bytes, case and all
      {"a\xFF/Cargo.toml", "a\xFE/Cargo.toml"},
  };
  for (const auto& [left, right] : cases) {
    const int forward = compare_path_components(left, right);
    const int backward = compare_path_components(right, left);
    EXPECT_NE(forward, 0) << left << " vs " << right;
    EXPECT_EQ(forward<0, backward> 0) << left << " vs " << right; // antisymmetric
  }
}

TEST(PathComponents, OrdersByComponentsNotByBytes) {
  // Byte order would put "a/b" after "a-b" ('/' > '-'); component order compares "a" with
  // "a-b" first, and the shorter name goes first.
  EXPECT_LT(compare_path_components("a/b", "a-b"), 0);
  EXPECT_LT(compare_path_components("/z", "a"), 0);        // a root before a name
  EXPECT_LT(compare_path_components("./z", "../a"), 0);    // `.` before `..`
  EXPECT_LT(compare_path_components("../z", "a"), 0);      // `..` before a name
  EXPECT_LT(compare_path_components("a\x7F", "a\x80"), 0); // bytes compare unsigned
}

TEST(PathComponents, AMapKeyedByComponentsFindsEverySpelling) {
  std::map<std::string, int, PathComponentLess> map;
  map.emplace("/tmp/pkg/Cargo.toml", 1);
  map.emplace("./pkg/Cargo.toml", 2);
  map.emplace("pkg/Cargo.toml", 3);
  EXPECT_FALSE(map.emplace("/tmp//pkg/./Cargo.toml", 4).second);
  EXPECT_EQ(map.size(), 3u);
  EXPECT_EQ(map.find(std::string_view("//tmp/pkg//Cargo.toml"))->second, 1);
  EXPECT_EQ(map.find(std::string_view("././pkg/Cargo.toml"))->second, 2);
  EXPECT_EQ(map.find(std::string_view("pkg/./Cargo.toml"))->second, 3);
}

} // namespace
} // namespace velk
