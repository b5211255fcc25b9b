// Offset date-times, local date-times, local dates and local times.

#include "platform/toml/test_support.hpp"

namespace velk::toml {
namespace {

using testing::Accepted;
using testing::check_accepted;
using testing::should_accept;
using testing::should_refuse;

// The right-hand strings use one canonical spelling, so different texts may share it: a space or a
// lower-case t before the time, a lower-case z, a missing seconds field and the offset +00:00 all
// end as odt(1979-05-27T07:32:00Z). The tag in front pins the kind, which depends on the parts
// written: an offset makes odt, a date and time without one ldt, a lone date ld and a lone time
// lt.
TEST(DateTimes, EveryFormAndItsKind) {
  const Accepted cases[] = {
      {"a = 1979-05-27T07:32:00Z", R"({"a": odt(1979-05-27T07:32:00Z)})"},
      {"a = 1979-05-27T00:32:00-07:00", R"({"a": odt(1979-05-27T00:32:00-07:00)})"},
      {"a = 1979-05-27T00:32:00.5+05:30", R"({"a": odt(1979-05-27T00:32:00.5+05:30)})"},
      {"a = 1979-05-27T00:32:00.999999-07:00", R"({"a": odt(1979-05-27T00:32:00.999999-07:00)})"},
      {"a = 1979-05-27 07:32:00Z", R"({"a": odt(1979-05-27T07:32:00Z)})"},
      {"a = 1979-05-27t07:32:00z", R"({"a": odt(1979-05-27T07:32:00Z)})"},
      {"a = 1979-05-27 07:32Z", R"({"a": odt(1979-05-27T07:32:00Z)})"},
      {"a = 1979-05-27 07:32-07:00", R"({"a": odt(1979-05-27T07:32:00-07:00)})"},
      {"a = 1979-05-27T07:32:00+00:00", R"({"a": odt(1979-05-27T07:32:00Z)})"},
      {"a = 1979-05-27T07:32:00", R"({"a": ldt(1979-05-27T07:32:00)})"},
      {"a = 1979-05-27T07:32:00.5", R"({"a": ldt(1979-05-27T07:32:00.5)})"},
      {"a = 1979-05-27 07:32", R"({"a": ldt(1979-05-27T07:32:00)})"},
      {"a = 1979-05-27", R"({"a": ld(1979-05-27)})"},
      {"a = 1979-05-27 # a date, then a comment", R"({"a": ld(1979-05-27)})"},
      {"a = [1979-05-27 ,1979-05-27]", R"({"a": [ld(1979-05-27), ld(1979-05-27)]})"},
      {"a = 07:32:00", R"({"a": lt(07:32:00)})"},
      {"a = 00:32:00.5", R"({"a": lt(00:32:00.5)})"},
      {"a = 07:32", R"({"a": lt(07:32:00)})"},
      {"a = 23:59:60", R"({"a": lt(23:59:60)})"}, // a leap second
      {"a = 0000-01-01\nb = 9999-12-31", R"({"a": ld(0000-01-01), "b": ld(9999-12-31)})"},
      // Nanoseconds are kept; further digits are truncated, never rounded.
      {"a = 00:00:00.123456789999", R"({"a": lt(00:00:00.123456789)})"},
      {"a = 00:00:00.000000000999", R"({"a": lt(00:00:00)})"},
  };
  for (const Accepted& c : cases)
    check_accepted(c);
}

TEST(DateTimes, DaysOfTheMonthWithLeapYears) {
  struct Case {
    std::string_view date;
    bool valid;
  };
  // The February rows cover each branch of the Gregorian rule: 2024 is divisible by 4, 1900 and
  // 2100 by 100 but not by 400, and 2000, 2400 and year 0 by 400. The others probe both ends of
  // the day and month ranges.
  const Case cases[] = {
      {"2024-02-29", true},  {"2023-02-29", false}, {"2000-02-29", true},  {"1900-02-29", false},
      {"2023-02-28", true},  {"2023-01-31", true},  {"2023-04-31", false}, {"2023-04-30", true},
      {"2023-06-31", false}, {"2023-09-31", false}, {"2023-11-31", false}, {"2023-12-31", true},
      {"2023-12-32", false}, {"2023-01-00", false}, {"2023-00-01", false}, {"2023-13-01", false},
      {"2400-02-29", true},  {"2100-02-29", false}, {"0000-02-29", true},
  };
  for (const Case& c : cases) {
    // The added time and Z make the value an offset date-time, the kind that the reader below asks
    // for; with another kind, value() would throw.
    const std::string text = "a = " + std::string(c.date) + "T00:00:00Z";
    if (c.valid) {
      const Document document = should_accept(text);
      const Item* item = document.root().get("a");
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(testing::write_date(item->as_offset_date_time().value().date), c.date);
    } else {
      // A bad date must fail both inside a date-time and on its own, so that neither form can skip
      // the range check.
      should_refuse(text);
      should_refuse("a = " + std::string(c.date));
    }
  }
}

TEST(DateTimes, ValuesOfTheFields) {
  // The three digits of .789 count from the left of the fraction, so they become 789'000'000
  // nanoseconds and not 789.
  const Document document = should_accept("a = 2001-02-03T04:05:06.789-10:30\nb = 23:58");
  const OffsetDateTime a = document.root().get("a")->as_offset_date_time().value();
  EXPECT_EQ(a.date, (LocalDate{2001, 2, 3}));
  EXPECT_EQ(a.time, (LocalTime{4, 5, 6, 789'000'000}));
  // The sign covers hours and minutes together: -10:30 is -630, whereas negating the hours alone
  // would give -570.
  EXPECT_EQ(a.offset_minutes, -(10 * 60 + 30));
  EXPECT_EQ(document.root().get("b")->as_local_time(), (LocalTime{23, 58, 0, 0}));
  EXPECT_EQ(document.root().get("b")->kind(), Kind::LocalTime);
}

TEST(DateTimes, Refused) {
  // The rows fall into groups: fields out of range (second 60 is accepted elsewhere, 61 is not),
  // fields with too few or too many digits, parts that break off, offsets on a time without a
  // date, and stray characters after a complete value.
  const std::string_view texts[] = {
      "a = 1979-05-27T24:00:00",
      "a = 1979-05-27T23:60:00",
      "a = 1979-05-27T23:59:61",
      "a = 24:00:00",
      "a = 12:60",
      "a = 1979-05-27T07:32:00+24:00",
      "a = 1979-05-27T07:32:00+01:60",
      "a = 1979-5-27",
      "a = 1979-05-7",
      "a = 79-05-27",
      "a = 19790-05-27",
      "a = 1979-05-27T",
      "a = 1979-05-27T7:32:00",
      "a = 1979-05-27T07:3",
      "a = 1979-05-27T07",
      "a = 1979-05-27 07",
      "a = 1979-05-27T07:32:0",
      "a = 1979-05-27T07:32:00.",
      "a = 07:32.5",
      "a = 07:32:00.Z",
      "a = 07:32:00Z",
      "a = 07:32:00+01:00",
      "a = 1979-05-27T07:32:00+01",
      "a = 1979-05-27T07:32:00+0100",
      "a = 1979-05-27T07:32:00 Z",
      "a = 1979-05-27  07:32:00",
      "a = 1979-05-27_07:32:00",
      "a = 1979/05/27",
      "a = 1979-05-27T07:32:00ZZ",
      "a = 7:32:00",
      "a = 1979-05-27T07:32:00-7:00",
      "a = 1979-05-27x",
      "a = 07:32:00:00",
  };
  for (const std::string_view text : texts)
    should_refuse(text);
}

} // namespace
} // namespace velk::toml
