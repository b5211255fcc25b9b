// Integers, floats and booleans.

#include "platform/toml/test_support.hpp"

#include <cmath>
#include <limits>

namespace velk::toml {
namespace {

using testing::Accepted;
using testing::check_accepted;
using testing::should_accept;
using testing::should_refuse;

// Layout and range are checked together. After a prefix, leading zeros are fine (0x00ff is 255,
// 0b0_1 is 1), though a decimal may not have them. The limits are the two ends of 64 signed bits:
// the minimum's magnitude is one more than the maximum, so the sign has to count in the range
// check.
TEST(Integers, DecimalHexOctalBinary) {
  // The last case puts a comment, a comma and a bracket right after a number: the number must end
  // there and leave the rest to the line-end and array code.
  const Accepted cases[] = {
      {"a = +99\nb = 42\nc = 0\nd = -17", R"({"a": 99, "b": 42, "c": 0, "d": -17})"},
      {"a = -0\nb = +0", R"({"a": 0, "b": 0})"},
      {"a = 1_000\nb = 5_349_221\nc = 53_49_221\nd = 1_2_3_4_5",
       R"({"a": 1000, "b": 5349221, "c": 5349221, "d": 12345})"},
      {"a = 0xDEADBEEF\nb = 0xdeadbeef\nc = 0xdead_beef\nd = 0x00ff",
       R"({"a": 3735928559, "b": 3735928559, "c": 3735928559, "d": 255})"},
      {"a = 0o01234567\nb = 0o755\nc = 0b11010110\nd = 0b0_1",
       R"({"a": 342391, "b": 493, "c": 214, "d": 1})"},
      {"max = 9223372036854775807\nmin = -9223372036854775808",
       R"({"max": 9223372036854775807, "min": -9223372036854775808})"},
      {"a = 0x7FFFFFFFFFFFFFFF\nb = 0o777777777777777777777",
       R"({"a": 9223372036854775807, "b": 9223372036854775807})"},
      {"b = 0b111111111111111111111111111111111111111111111111111111111111111",
       R"({"b": 9223372036854775807})"},
      {"a = 1 # comment\nb = [1,2]", R"({"a": 1, "b": [1, 2]})"},
  };
  for (const Accepted& c : cases)
    check_accepted(c);
}

TEST(Integers, Refused) {
  // The first two texts lie one step outside the signed range. Prefixed forms get no two's
  // complement reading, so 0xFFFFFFFFFFFFFFFF is refused rather than becoming -1. In `1 2` and
  // `1,` the number itself is good, and the refusal comes from expect_line_end().
  const std::string_view texts[] = {
      "a = 9223372036854775808",
      "a = -9223372036854775809",
      "a = 99999999999999999999",
      "a = 0x8000000000000000",
      "a = 0xFFFFFFFFFFFFFFFF",
      "a = 0o1000000000000000000000",
      "a = 01",
      "a = 00",
      "a = -01",
      "a = +0_1",
      "a = 0_0",
      "a = 1__000",
      "a = 1_",
      "a = _1",
      "a = -_1",
      "a = 0x_1",
      "a = 0x",
      "a = 0xG",
      "a = +0x1",
      "a = -0x1",
      "a = 0X1",
      "a = 0o8",
      "a = 0b2",
      "a = 0B1",
      "a = 0o",
      "a = 1 2",
      "a = +",
      "a = --1",
      "a = 1x",
      "a = 0x1_",
      "a = 1,",
      "a = 12a",
  };
  for (const std::string_view text : texts)
    should_refuse(text);
}

TEST(Floats, FractionsExponentsAndUnderscores) {
  // Underflow is accepted: 1e-400 reads as 0.0 and -1e-400 keeps its sign as -0.0. Exponents may
  // have leading zeros and underscores, so 1e1_0 is ten to the tenth and 1.0e-0_1 is 0.1.
  const Accepted cases[] = {
      {"a = +1.0\nb = 3.1415\nc = -0.01", R"({"a": 1.0, "b": 3.1415, "c": -0.01})"},
      {"a = 5e+22\nb = 1e06\nc = -2E-2\nd = 6.626e-34",
       R"({"a": 5e+22, "b": 1e+06, "c": -0.02, "d": 6.626e-34})"},
      {"a = 224_617.445_991_228", R"({"a": 224617.445991228})"},
      {"a = 0.0\nb = 0e0\nc = 1e1_0\nd = 1.0e-0_1",
       R"({"a": 0.0, "b": 0.0, "c": 1e+10, "d": 0.1})"},
      {"a = 3.14159 # comment", R"({"a": 3.14159})"},
      {"a = 1.7976931348623157e308", R"({"a": 1.7976931348623157e+308})"},
      {"a = 1e-400\nb = -1e-400", R"({"a": 0.0, "b": -0.0})"},
      {"a = 0.000000000000000000000000000000001e-380", R"({"a": 0.0})"},
      {"a = inf\nb = +inf\nc = -inf\nd = nan\ne = +nan\nf = -nan",
       R"({"a": inf, "b": inf, "c": -inf, "d": nan, "e": nan, "f": -nan})"},
  };
  for (const Accepted& c : cases)
    check_accepted(c);
}

TEST(Floats, SignedZerosFollowIeee754) {
  // The document stays in a local because it owns the storage that the items looked up below live
  // in.
  const Document document = should_accept("a = -0.0\nb = +0.0\nc = -0e0");
  // -0.0 == 0.0 holds, so only the sign bit can tell the two zeros apart.
  EXPECT_TRUE(std::signbit(document.root().get("a")->as_float().value()));
  EXPECT_FALSE(std::signbit(document.root().get("b")->as_float().value()));
  EXPECT_TRUE(std::signbit(document.root().get("c")->as_float().value()));
  EXPECT_EQ(document.root().get("a")->kind(), Kind::Float);
}

TEST(Floats, Refused) {
  // Overflow, unlike underflow, is a fault: 2e308 is just past the largest double, about
  // 1.798e308. `.7`, `Inf` and `NaN` never reach the number reader, as parse_value() takes no
  // value starting with those characters.
  const std::string_view texts[] = {
      "a = .7",     "a = 7.",     "a = 3.e+20", "a = +.5",  "a = 1.5.3", "a = 1e",
      "a = 1e+",    "a = 1e_5",   "a = 1_.5",   "a = 1._5", "a = 1.5_",  "a = 1e5_",
      "a = 1e5.5",  "a = 01.5",   "a = -01.5",  "a = 00.0", "a = 1.e5",  "a = 1ee5",
      "a = 1e400",  "a = -1e400", "a = 2e308",  "a = Inf",  "a = NaN",   "a = infinity",
      "a = +-inf",  "a = nan1",   "a = in",     "a = 1.0E", "a = 0x1.5", "a = 1__0.0",
      "a = 1.0__1", "a = -.1",
  };
  for (const std::string_view text : texts)
    should_refuse(text);
}

TEST(Booleans, LowerCaseOnly) {
  check_accepted(
      {"t = true\nf = false\na = [true,false]", R"({"t": true, "f": false, "a": [true, false]})"});
  EXPECT_EQ(should_accept("t = true").root().get("t")->kind(), Kind::Boolean);
  // `True` fails on its first letter and `tru` on the word comparison, while `truee` matches four
  // letters and is then refused at the leftover `e`.
  const std::string_view texts[] = {"a = True", "a = FALSE",  "a = tru", "a = truee",
                                    "a = t",    "a = falsey", "a = yes"};
  for (const std::string_view text : texts)
    should_refuse(text);
}

// The kind follows from how a number is written, not from its value: 1, 1.0 and 1e0 are equal, yet
// only the first is an integer.
TEST(Numbers, KindsOfTheValues) {
  const Document document = should_accept("i = 1\nf = 1.0\ne = 1e0\nh = 0x1\nn = nan\n");
  const std::pair<std::string_view, Kind> expected[] = {
      {"i", Kind::Integer}, {"f", Kind::Float}, {"e", Kind::Float},
      {"h", Kind::Integer}, {"n", Kind::Float},
  };
  // The key is streamed so that a failure names its row.
  for (const auto& [key, kind] : expected)
    EXPECT_EQ(document.root().get(key)->kind(), kind) << key;
}

} // namespace
} // namespace velk::toml
