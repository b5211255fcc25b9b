/*
 * Builds token streams, either token by token or by expanding a Rust template. A template is lexed
 * once and cut into levels of steps, which an expansion at the call site replays: copy a run of
 * trees, write a value, or enter a nested group. An expansion at another span walks the lexed
 * tokens again instead, to set the span on each. Both ways find names through interpolation_at(),
 * so they agree on what is replaced. Fixed runs are also tried as text when the template is
 * prepared, and expand_printed() uses that text where it exists.
 */
#include "platform/tokens/quote.hpp"

#include "platform/base/utf8.hpp"
#include "platform/tokens/lexer.hpp"
#include "platform/tokens/unicode.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace velk::tokens {

using base::decode_utf8;
using base::Decoded;

namespace {

bool is_ascii_identifier_text(std::string_view text) {
  auto is_start = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  };
  // The empty test comes first because it guards text[0].
  if (text.empty() || !is_start(text[0])) return false;
  return std::all_of(text.begin() + 1, text.end(),
                     [&](char c) { return is_start(c) || (c >= '0' && c <= '9'); });
}

bool is_identifier_text(std::string_view text) {
  // The names the library writes are ASCII: they are checked without decoding.
  if (is_ascii_identifier_text(text)) return true;
  // Validity is settled for the whole text first, so the loop below can step by decoded lengths
  // without checking each one.
  if (text.empty() || !base::is_valid_utf8(text)) return false;
  Decoded decoded = decode_utf8(text, 0);
  // `_` is tested apart because Unicode does not count it among the XID_Start characters, though
  // Rust lets an identifier start with it.
  if (decoded.code_point != '_' && !is_xid_start(decoded.code_point)) return false;
  for (std::size_t at = decoded.length; at < text.size(); at += decoded.length) {
    decoded = decode_utf8(text, at);
    if (!is_xid_continue(decoded.code_point)) return false;
  }
  return true;
}

using Values = std::initializer_list<Template::Binding>;

// The name of the interpolation `#name` that starts at `trees[at]`, or null.
const Ident* interpolation_at(const std::vector<TokenTree>& trees, std::size_t at) {
  // `at` must be a valid index; only the tree after it is checked for. In `#[...]` the next tree
  // is a group, so there is no name. In `##name` the first `#` is followed by a punct and stays,
  // and the second one matches.
  if (!trees[at].is_punct('#') || at + 1 >= trees.size()) return nullptr;
  const Ident* name = trees[at + 1].ident();
  return name != nullptr && !name->raw ? name : nullptr;
}

// Searches in the order given, so the first of two bindings with the same name wins. The reference
// points into the caller's list and is good only while that list lives.
const Template::Binding& value_of(Values values, std::string_view name) {
  const auto* value = std::find_if(values.begin(), values.end(),
                                   [&](const auto& entry) { return entry.name() == name; });
  if (value == values.end())
    throw std::logic_error("template interpolation `#" + std::string(name) + "` is not given");
  return *value;
}

bool holds_interpolation(const TokenStream& tokens) {
  for (std::size_t i = 0; i < tokens.trees.size(); ++i) {
    if (interpolation_at(tokens.trees, i)) return true;
    const Group* group = tokens.trees[i].group();
    if (group != nullptr && holds_interpolation(group->stream)) return true;
  }
  return false;
}

// The values' trees are known only as they write themselves, so a level is given room for its
// own trees and a fixed number per value, enough for what a derive interpolates (paths, generics,
// where clauses): the level is then allocated once instead of growing, and moving every tree
// written so far, as each value appends to it. A longer value grows it as usual.
constexpr std::size_t room_per_value = 32;

// Template trees are ours, lexed with at most base::max_group_depth levels, so recursion is
// bounded.
void expand_into(const TokenStream& tokens, Values values, Span span, TokenStream& out) {
  const std::vector<TokenTree>& trees = tokens.trees;
  std::size_t interpolations = 0;
  for (std::size_t i = 0; i < trees.size(); ++i)
    if (interpolation_at(trees, i)) ++interpolations;
  // Ten trees with two interpolations reserve 10 + 32 * 2 = 74 places beyond what `out` already
  // holds.
  out.trees.reserve(out.size() + trees.size() + room_per_value * interpolations);
  for (std::size_t i = 0; i < trees.size(); ++i) {
    if (const Ident* name = interpolation_at(trees, i)) {
      value_of(values, name->text).write(out);
      // Steps over the name too; otherwise it would be written once more after its value.
      ++i;
      continue;
    }
    const TokenTree& tree = trees[i];
    if (const Group* group = tree.group()) {
      TokenStream inner;
      expand_into(group->stream, values, span, inner);
      // The group is rebuilt rather than copied, since trees at any depth below it may need a
      // value or the new span.
      out.trees.emplace_back(Group{group->delimiter, std::move(inner), span});
      continue;
    }
    out.trees.push_back(tree);
    out.trees.back().set_span(span);
  }
}

// Writes `tokens` into `run` as text, or returns false for a token that text cannot carry.
// Recursion follows the template's groups, which the lexer bounds.
bool print_into(const TokenStream& tokens, PrintedRun& run) {
  const std::vector<TokenTree>& trees = tokens.trees;
  std::string& text = run.text;
  for (std::size_t i = 0; i < trees.size(); ++i) {
    const TokenTree& tree = trees[i];
    // Text has no place for a span, so only call-site tokens qualify. A tree that is already a
    // printed run is refused as well.
    if (!tree.span().is_call_site() || tree.printed() != nullptr) return false;
    if (space_before(run.end, tree)) text += ' ';
    if (const Ident* ident = tree.ident()) {
      if (ident->raw) text += "r#";
      text += ident->text;
      run.end = TextEnd::Word;
    } else if (const Punct* punct = tree.punct()) {
      const TokenTree* next = i + 1 < trees.size() ? &trees[i + 1] : nullptr;
      if (punct->ch == '\'') {
        // Only a lifetime's start: Joint, before an identifier that is not raw.
        const Ident* ident = next == nullptr ? nullptr : next->ident();
        // `'a` passes: the `'` is Joint and a plain identifier follows in the same run. A `'` at
        // the end of the run fails, because its identifier would lie outside the text.
        if (punct->spacing != Spacing::Joint || ident == nullptr || ident->raw) return false;
      } else if (punct->spacing == Spacing::Joint) {
        // Joined to the punct after it, which must not open a comment with it.
        const Punct* after = next == nullptr ? nullptr : next->punct();
        if (after == nullptr || after->ch == '\'' ||
            (punct->ch == '/' && (after->ch == '/' || after->ch == '*')))
          return false;
      }
      text += punct->ch;
      // Nothing after a Joint punct keeps the next token attached: `-` Joint and then `>` give
      // `->`. An Alone punct leaves Punct, so that space_before() can keep it apart from what
      // follows.
      run.end = punct->spacing == Spacing::Alone ? TextEnd::Punct : TextEnd::Nothing;
    } else if (const Literal* literal = tree.literal()) {
      // A leading `-` would be read back as a punct and then a literal, two tokens instead of one.
      if (literal->text.empty() || literal->text[0] == '-') return false;
      text += literal->text;
      run.end = TextEnd::Literal;
    } else {
      const Group* group = tree.group();
      if (group->delimiter == Delimiter::None) return false;
      const bool paren = group->delimiter == Delimiter::Parenthesis;
      const bool bracket = group->delimiter == Delimiter::Bracket;
      text += paren ? '(' : bracket ? '[' : '{';
      run.end = TextEnd::Nothing;
      // A refusal deep inside gives up the whole run and leaves its text half written, so the
      // caller must drop `run` on false.
      if (!print_into(group->stream, run)) return false;
      text += paren ? ')' : bracket ? ']' : '}';
      run.end = TextEnd::Nothing;
    }
  }
  return true;
}

} // namespace

// The text is made while `tokens` is still intact, and only then do the tokens move in beside it.
// On failure the partial run is dropped with the local.
std::optional<PrintedRun> print_run(TokenStream tokens) {
  PrintedRun run;
  if (tokens.empty() || !print_into(tokens, run)) return std::nullopt;
  run.tokens = std::move(tokens);
  return run;
}

TokenStream spelled_out(TokenStream stream) {
  TokenStream out;
  out.trees.reserve(stream.size());
  for (TokenTree& tree : stream.trees) {
    if (const Printed* printed = tree.printed()) {
      // The run is reached through a pointer to const, so its tokens are copied and the run itself
      // stays as it was for others that refer to it.
      out.extend(spelled_out(printed->run->tokens));
    } else {
      // The contents of a group are spelled out before the group moves to `out`, so runs nested
      // inside groups are replaced too.
      if (Group* group = tree.group()) group->stream = spelled_out(std::move(group->stream));
      out.trees.push_back(std::move(tree));
    }
  }
  return out;
}

void to_tokens(const Ident& ident, TokenStream& out) {
  out.push_back(ident);
}
void to_tokens(const Punct& punct, TokenStream& out) {
  out.push_back(punct);
}
void to_tokens(const Literal& literal, TokenStream& out) {
  out.push_back(literal);
}
void to_tokens(const Group& group, TokenStream& out) {
  out.push_back(group);
}
void to_tokens(const TokenTree& tree, TokenStream& out) {
  out.push_back(tree);
}
// `stream` must not be `out` itself: a vector cannot insert a range of its own elements.
void to_tokens(const TokenStream& stream, TokenStream& out) {
  out.trees.insert(out.trees.end(), stream.trees.begin(), stream.trees.end());
}

// The `r#` is taken off before the check and kept as a flag: "r#fn" gives the text `fn` with raw
// set. The name must be a valid identifier before can_be_raw() is asked about it.
Ident format_ident(std::string_view text, Span span) {
  const bool raw = text.starts_with("r#");
  const std::string_view name = raw ? text.substr(2) : text;
  if (!is_identifier_text(name)) {
    throw std::invalid_argument("`" + std::string(text) + "` is not a valid identifier");
  }
  if (raw && !can_be_raw(name)) {
    throw std::invalid_argument("`" + std::string(name) + "` cannot be a raw identifier");
  }
  return Ident{std::string(name), raw, span};
}

void append_ident(TokenStream& out, std::string_view text, Span span) {
  out.push_back(format_ident(text, span));
}

void append_punct(TokenStream& out, char ch, Spacing spacing, Span span) {
  if (!is_punct_char(ch)) {
    throw std::invalid_argument(std::string("`") + ch + "` is not a punctuation character");
  }
  out.push_back(Punct{ch, spacing, span});
}

// Both characters are fixed, so the check in append_punct() is not needed. Joint on the first is
// what makes the pair read as `::`.
void append_path_separator(TokenStream& out, Span span) {
  out.push_back(Punct{':', Spacing::Joint, span});
  out.push_back(Punct{':', Spacing::Alone, span});
}

void append_lifetime(TokenStream& out, std::string_view lifetime, Span span) {
  if (!lifetime.starts_with('\'')) {
    throw std::invalid_argument("`" + std::string(lifetime) + "` is not a lifetime");
  }
  // Made before anything is appended, so a bad name throws with `out` unchanged instead of leaving
  // a lone `'` in it.
  Ident ident = format_ident(lifetime.substr(1), span);
  out.push_back(Punct{'\'', Spacing::Joint, span});
  out.push_back(std::move(ident));
}

void append_group(TokenStream& out, Delimiter delimiter, TokenStream inner, Span span) {
  out.push_back(Group{delimiter, std::move(inner), span});
}

void append_string(TokenStream& out, std::string_view value, Span span) {
  out.push_back(Literal::string(value, span));
}

// Takes the stream by value: a caller that is done with its stream can move it in, and any other
// caller keeps its own copy.
void append(TokenStream& out, TokenStream loose) {
  out.extend(std::move(loose));
}

Template::Template(std::string_view rust_source) {
  LexResult lexed = lex(rust_source, {.spans = SpanMode::CallSite});
  if (const LexError* error = std::get_if<LexError>(&lexed)) {
    throw std::logic_error("template does not lex: " + error->message + ": " +
                           std::string(rust_source));
  }
  tokens_ = std::move(std::get<TokenStream>(lexed));
  // Needs tokens_ in place, since it reads them. They are kept afterwards for expand() at other
  // spans.
  prepare(tokens_, levels_);
}

// Appends the level for `tokens`, and those for groups below it, and returns its index. For `impl
// #a { #b }` level 0 gets the steps Trees [0, 1), Value `a` and Group with first = 1, and level 1
// gets the single step Value `b`.
std::uint32_t Template::prepare(const TokenStream& tokens, std::vector<Level>& levels) {
  const auto index = static_cast<std::uint32_t>(levels.size());
  // Takes the slot before any recursion, which gives the top level index 0 and makes a nested
  // level's index larger than its parent's.
  levels.emplace_back();
  // Built apart: the recursion below appends levels, which moves the vector's elements.
  Level level;
  std::size_t values = 0;
  const std::vector<TokenTree>& trees = tokens.trees;
  for (std::size_t i = 0; i < trees.size(); ++i) {
    if (const Ident* name = interpolation_at(trees, i)) {
      level.steps.push_back({.kind = Step::Kind::Value, .name = name->text});
      ++values;
      ++i;
      continue;
    }
    const Group* group = trees[i].group();
    if (group != nullptr && holds_interpolation(group->stream)) {
      const std::uint32_t inner = prepare(group->stream, levels);
      level.steps.push_back(
          {.kind = Step::Kind::Group, .delimiter = group->delimiter, .first = inner});
      continue;
    }
    // A value or group ends the current run, and the next plain tree opens a new one. `a b #x c`
    // gives Trees [0, 2), Value `x`, Trees [2, 3).
    if (level.steps.empty() || level.steps.back().kind != Step::Kind::Trees) {
      const auto at = static_cast<std::uint32_t>(level.trees.size());
      level.steps.push_back({.kind = Step::Kind::Trees, .first = at, .last = at});
    }
    level.trees.push_back(trees[i]);
    ++level.steps.back().last;
  }
  // Waits until all trees of the level are collected. print_run() takes ownership of a stream, so
  // each run is copied out and the level keeps its trees for expansions that write no printed
  // runs.
  for (Step& step : level.steps) {
    if (step.kind != Step::Kind::Trees) continue;
    TokenStream run;
    run.trees.assign(level.trees.begin() + step.first, level.trees.begin() + step.last);
    if (std::optional<PrintedRun> printed = print_run(std::move(run))) {
      level.printed.push_back(std::make_unique<const PrintedRun>(std::move(*printed)));
      // Points at the heap object, not into the vector, so it stays right when the level moves
      // into its slot below. Where print_run() refuses, the pointer stays null.
      step.printed = level.printed.back().get();
    }
  }
  // Level 0 of `impl #a { #b }` has three steps, one tree and one value: 3 + 1 + 32 = 36 places.
  level.capacity = level.steps.size() + level.trees.size() + room_per_value * values;
  // Found by index, because a reference taken before the recursion could have been left dangling
  // when the vector grew.
  levels[index] = std::move(level);
  return index;
}

// Replays one level into `out`, with the steps in template order. The levels are only read, so one
// template can be expanded many times.
template <bool printed>
void Template::write_level(std::uint32_t index, Values values, TokenStream& out) const {
  const Level& level = levels_[index];
  out.trees.reserve(out.size() + level.capacity);
  for (const Step& step : level.steps) {
    switch (step.kind) {
    case Step::Kind::Trees:
      if constexpr (printed) {
        // A run that text could not carry falls through to the plain copy of its trees, so one
        // output may mix printed runs and trees.
        if (step.printed != nullptr) {
          out.trees.emplace_back(Printed{step.printed});
          break;
        }
      }
      out.trees.insert(out.trees.end(), level.trees.begin() + step.first,
                       level.trees.begin() + step.last);
      break;
    case Step::Kind::Value:
      value_of(values, step.name).write(out);
      break;
    case Step::Kind::Group: {
      TokenStream inner;
      // The same `printed` goes down, so fixed runs inside nested groups are treated like those at
      // the top.
      write_level<printed>(step.first, values, inner);
      // The call-site span is right here because expand() comes this way only for that span, and
      // expand_printed() takes no other.
      out.trees.emplace_back(Group{step.delimiter, std::move(inner), Span::call_site()});
      break;
    }
    }
  }
}

TokenStream Template::expand(Values values, Span span) const {
  TokenStream out;
  // The lexer made every template token at the call site, so there the prepared trees are
  // final; any other span is set token by token.
  if (span.is_call_site()) {
    write_level<false>(0, values, out);
  } else {
    expand_into(tokens_, values, span, out);
  }
  return out;
}

TokenStream Template::expand_printed(Values values) const {
  TokenStream out;
  write_level<true>(0, values, out);
  return out;
}

} // namespace velk::tokens
