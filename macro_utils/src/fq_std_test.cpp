/*
 * Checks the streams that the three path values append, token by token and against lexed text. One
 * helper examines nine tokens from a given offset, so the same check serves an empty stream, one
 * that already holds tokens and one that receives a path twice. The last test continues a path by
 * hand and compares the whole with the lexer's result.
 */
#include "macro_utils/src/fq_std.hpp"
#include "platform/tokens/lexer.hpp"
#include "platform/tokens/quote.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velk {
namespace {

using tokens::Spacing;
using tokens::TokenStream;
using tokens::TokenTree;

static_assert(tokens::ToTokens<FQClone> && tokens::ToTokens<FQSend> && tokens::ToTokens<FQSync>);

// The nine tokens of `::core::<module>::<trait>`, each checked on its own: `:` Joint, `:` Alone
// and a plain identifier, three times over, every one at the call site.
void expect_path(const TokenStream& stream, std::size_t from, std::string_view module_word,
                 std::string_view trait_word) {
  // Guards the indexing below. An ASSERT leaves only this helper, so the calling test goes on with
  // its next statement.
  ASSERT_GE(stream.size(), from + 9);
  const std::string_view words[] = {"core", module_word, trait_word};
  for (std::size_t k = 0; k < 9; ++k) {
    const TokenTree& tree = stream.trees[from + k];
    EXPECT_TRUE(tree.span().is_call_site()) << "token " << k + 1;
    // Of every three tokens the last is a word: k = 5 gives words[1], the module word, while k = 3
    // and k = 4 are the Joint and Alone colons before it.
    if (k % 3 == 2) {
      ASSERT_NE(tree.ident(), nullptr) << "token " << k + 1;
      EXPECT_EQ(tree.ident()->text, words[k / 3]);
      EXPECT_FALSE(tree.ident()->raw);
    } else {
      ASSERT_NE(tree.punct(), nullptr) << "token " << k + 1;
      EXPECT_EQ(tree.punct()->ch, ':');
      EXPECT_EQ(tree.punct()->spacing, k % 3 == 0 ? Spacing::Joint : Spacing::Alone)
          << "token " << k + 1;
    }
  }
}

TEST(FqStd, EachValueAppendsItsNineTokensToAnEmptyStream) {
  TokenStream clone, send, sync;
  tokens::append(clone, FQClone{});
  tokens::append(send, FQSend{});
  tokens::append(sync, FQSync{});
  EXPECT_EQ(clone.size(), 9u);
  EXPECT_EQ(send.size(), 9u);
  EXPECT_EQ(sync.size(), 9u);
  expect_path(clone, 0, "clone", "Clone");
  expect_path(send, 0, "marker", "Send");
  expect_path(sync, 0, "marker", "Sync");
}

TEST(FqStd, AppendingLeavesEarlierTokensAndAddsNoGroup) {
  // A destination whose tokens carry spans of the input, ending with `+`.
  TokenStream stream = std::get<TokenStream>(tokens::lex("Self: 'static +"));
  // Copied first, because the append changes `stream` in place.
  const TokenStream before = stream;
  tokens::append(stream, FQSend{});
  ASSERT_EQ(stream.size(), before.size() + 9);
  EXPECT_EQ(std::vector(stream.trees.begin(), stream.trees.begin() + before.size()), before.trees);
  for (std::size_t i = before.size(); i < stream.size(); ++i) {
    EXPECT_EQ(stream.trees[i].group(), nullptr);
  }
  EXPECT_TRUE(stream.trees[before.size()].is_punct(':'));
  EXPECT_EQ(stream.trees[before.size()].punct()->spacing, Spacing::Joint);
  expect_path(stream, before.size(), "marker", "Send");
}

TEST(FqStd, EveryCallAppendsThePathAnew) {
  TokenStream stream;
  tokens::append(stream, FQClone{});
  tokens::append(stream, FQClone{});
  // The path comes from a function-local static, so moving its tokens out instead of copying them
  // would leave the second append short.
  EXPECT_EQ(stream.size(), 18u);
  expect_path(stream, 0, "clone", "Clone");
  expect_path(stream, 9, "clone", "Clone");
}

TEST(FqStd, TheCallersNextTokensContinueThePath) {
  TokenStream stream = tokens::tokens_of(FQClone{});
  tokens::append_path_separator(stream);
  tokens::append_ident(stream, "clone");
  // Stream equality takes spans into account, so the text is lexed with call-site spans to match
  // the generated tokens.
  EXPECT_EQ(stream, std::get<TokenStream>(tokens::lex("::core::clone::Clone::clone",
                                                      {.spans = tokens::SpanMode::CallSite})));
}

} // namespace
} // namespace velk
