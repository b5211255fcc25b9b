/*
 * Checks the tagged union through a node of three kinds: construction and lookup first, then
 * lifetimes, then equality and visiting. The lifetime test relies on a static counter that each
 * constructor raises and the destructor lowers, so it must return to zero once the block's nodes
 * are gone. The counter is shared by the whole program, hence the reset before that block.
 */
#include "platform/base/one_of.hpp"

#include <gtest/gtest.h>
#include <string>

namespace velk::base {
namespace {

// Counts the values alive, so that a kind left undestroyed, or destroyed twice, shows.
struct Counted {
  static inline int alive = 0;
  std::string text;

  explicit Counted(std::string text) : text(std::move(text)) { ++alive; }
  Counted(const Counted& other) : text(other.text) { ++alive; }
  Counted(Counted&& other) noexcept : text(std::move(other.text)) { ++alive; }
  // Assignment replaces a value in an object that already exists, so the count stays as it is.
  Counted& operator=(const Counted&) = default;
  Counted& operator=(Counted&&) = default;
  ~Counted() { --alive; }

  friend bool operator==(const Counted&, const Counted&) = default;
};

using Node = OneOf<int, Counted, std::string>;

TEST(OneOf, HoldsTheKindItWasGivenAndAnswersOnlyForIt) {
  Node number = 7;
  Node counted = Counted("long enough to live outside the string's own buffer");
  const Node text = std::string("x");

  EXPECT_EQ(number.index(), 0u);
  EXPECT_EQ(counted.index(), 1u);
  EXPECT_EQ(text.index(), 2u);
  EXPECT_TRUE(holds_alternative<int>(number));
  EXPECT_FALSE(holds_alternative<std::string>(number));
  ASSERT_NE(get_if<Counted>(&counted), nullptr);
  EXPECT_EQ(get_if<Counted>(&counted)->text, "long enough to live outside the string's own buffer");
  EXPECT_EQ(get_if<int>(&counted), nullptr);
  // The cast gives template deduction a node type, which a bare nullptr lacks.
  EXPECT_EQ(get_if<int>(static_cast<Node*>(nullptr)), nullptr);
  EXPECT_EQ(get<std::string>(text), "x");
  EXPECT_EQ(Node().index(), 0u);
}

TEST(OneOf, MovesCopiesAndReassignsWithoutLeakingOrDoubleDestroying) {
  Counted::alive = 0;
  {
    Node node = Counted("first, and long enough to allocate its characters");
    Node copy = node;
    EXPECT_EQ(Counted::alive, 2);
    EXPECT_EQ(get<Counted>(copy).text, "first, and long enough to allocate its characters");

    // The source still holds a moved-from Counted that needs destroying, so three are alive here:
    // node, copy and moved.
    Node moved = std::move(node);
    EXPECT_EQ(get<Counted>(moved).text, "first, and long enough to allocate its characters");

    // Across kinds: the old kind goes, the new one comes.
    moved = 3;
    EXPECT_EQ(get<int>(moved), 3);
    moved = copy;
    EXPECT_EQ(get<Counted>(moved).text, "first, and long enough to allocate its characters");
    copy = std::string("now a string");
    EXPECT_EQ(get<std::string>(copy), "now a string");

    // The move assignment needs its self check: without it, the held string would be destroyed and
    // then moved from.
    Node& self = moved;
    moved = self;
    moved = std::move(self);
    EXPECT_EQ(get<Counted>(moved).text, "first, and long enough to allocate its characters");
  }
  EXPECT_EQ(Counted::alive, 0);
}

TEST(OneOf, ComparesKindThenValueAndVisitsTheKindHeld) {
  EXPECT_EQ(Node(1), Node(1));
  EXPECT_NE(Node(1), Node(2));
  // The indices differ, 0 against 2, so the comparison ends before either storage is read as the
  // other's kind.
  EXPECT_NE(Node(0), Node(std::string()));
  EXPECT_EQ(Node(Counted("a")), Node(Counted("a")));

  auto describe = [](const auto& kind) -> std::string {
    if constexpr (std::is_same_v<std::decay_t<decltype(kind)>, int>)
      return "int " + std::to_string(kind);
    else if constexpr (std::is_same_v<std::decay_t<decltype(kind)>, Counted>)
      return "counted " + kind.text;
    else
      return "string " + kind;
  };
  EXPECT_EQ(visit(describe, Node(5)), "int 5");
  EXPECT_EQ(visit(describe, Node(Counted("c"))), "counted c");
  EXPECT_EQ(visit(describe, Node(std::string("s"))), "string s");

  // A non-const node selects the overload that passes a mutable reference, so the append changes
  // the stored string itself.
  Node node = std::string("grow");
  visit(
      [](auto& kind) {
        if constexpr (std::is_same_v<std::decay_t<decltype(kind)>, std::string>) kind += "n";
      },
      node);
  EXPECT_EQ(get<std::string>(node), "grown");
}

} // namespace
} // namespace velk::base
