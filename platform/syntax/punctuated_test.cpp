/*
 * Checks the hand-managed storage of Punctuated: order and separators across growth, copy, move,
 * and cleanup when a copy throws. Value counts its live instances, so a leaked or twice destroyed
 * element shows as a wrong count once the lists are gone; each test resets the shared counter
 * first.
 */
#include "platform/syntax/punctuated.hpp"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace velk::syntax {
namespace {

// Counts the values alive; copying one whose text is "throw" fails.
struct Value {
  static inline int alive = 0;
  std::string text;

  explicit Value(std::string text) : text(std::move(text)) { ++alive; }
  Value(const Value& other) : text(other.text) {
    // Thrown before counting: no destructor runs for an object whose constructor fails, so
    // counting first would leave the total one too high.
    if (text == "throw") throw std::runtime_error("copy");
    ++alive;
  }
  Value(Value&& other) noexcept : text(std::move(other.text)) { ++alive; }
  ~Value() { --alive; }
};

std::string joined(const Punctuated<Value, char>& list) {
  std::string out;
  for (const auto& pair : list) {
    out += pair.value.text;
    if (pair.punct) out += *pair.punct;
  }
  return out;
}

TEST(Punctuated, GrowsPastItsFirstBlockKeepingValuesAndSeparatorsInOrder) {
  Value::alive = 0;
  {
    Punctuated<Value, char> list;
    // Capacity goes 4, 8, 16, so nine values cross two reallocations.
    for (int i = 0; i < 9; ++i)
      list.push(Value(std::to_string(i)), ',');
    list.push_punct(';');
    EXPECT_EQ(joined(list), "0,1,2,3,4,5,6,7,8;");
    EXPECT_EQ(list.size(), 9u);
    EXPECT_TRUE(list.trailing_punct());
    EXPECT_EQ(Value::alive, 9);

    Punctuated<Value, char> copy = list;
    Punctuated<Value, char> moved = std::move(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(joined(copy), joined(moved));
    // The copy adds nine values; the move takes over the block and adds none.
    EXPECT_EQ(Value::alive, 18);
  }
  EXPECT_EQ(Value::alive, 0);
}

TEST(Punctuated, ACopyThatFailsFreesWhatItCopied) {
  Value::alive = 0;
  {
    Punctuated<Value, char> list;
    for (const char* text : {"a", "b", "c", "d", "e", "throw"})
      list.push(Value(text), ',');
    using List = Punctuated<Value, char>;
    EXPECT_THROW(List{list}, std::runtime_error);
    // The five copies made before the failure are gone; the six originals remain.
    EXPECT_EQ(Value::alive, 6);
  }
  EXPECT_EQ(Value::alive, 0);
}

} // namespace
} // namespace velk::syntax
