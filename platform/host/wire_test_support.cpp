/*
 * Plays the shim's part of the wire format in C++, so that tests can run both directions without
 * the compiler. One function flattens a token stream into input bytes; the other rebuilds a stream
 * from answer bytes, looking up trees by number in the same input stream. Both walk groups with an
 * explicit stack, so nesting depth costs heap and not call stack. A fault in the answer surfaces
 * as a DecodeError, not as an exception.
 */
#include "platform/host/wire_test_support.hpp"

#include "platform/host/wire_bytes.hpp"
#include "platform/tokens/lexer.hpp"

namespace velk::host {

namespace {

using namespace wire_bytes;
using tokens::Group;
using tokens::Spacing;
using tokens::TokenTree;

// A leaf as it travels in the input; the answer writes the same with a span after the tag.
void put_input_leaf(Bytes& out, const TokenTree& tree) {
  if (const Ident* ident = tree.ident()) {
    out.push_back(tag(Tag::Ident));
    put_ident_text(out, *ident);
    out.push_back(end_of_text);
  } else if (const Punct* punct = tree.punct()) {
    // A punct is one tag and one byte, so unlike the texts it needs no END.
    out.push_back(punct_tag(*punct));
    out.push_back(static_cast<std::uint8_t>(punct->ch));
  } else if (const Literal* literal = tree.literal()) {
    out.push_back(tag(Tag::Literal));
    put(out, literal->text);
    out.push_back(end_of_text);
  }
}

} // namespace

std::vector<std::uint8_t> encode_input(const tokens::TokenStream& stream) {
  Bytes out;
  std::vector<std::pair<const TokenStream*, std::size_t>> stack{{&stream, 0}};
  while (!stack.empty()) {
    auto& [current, at] = stack.back();
    if (at == current->size()) {
      stack.pop_back();
      // Only a group gets a CLOSE: when the outermost stream is popped the stack is empty and
      // nothing is written.
      if (!stack.empty()) out.push_back(tag(Tag::Close));
      continue;
    }
    // The index advances before the push below, which may reallocate the stack and leave `current`
    // and `at` dangling.
    const TokenTree& tree = current->trees[at++];
    if (const Group* group = tree.group()) {
      out.push_back(open_tag(group->delimiter));
      stack.emplace_back(&group->stream, 0);
    } else {
      put_input_leaf(out, tree);
    }
  }
  return out;
}

std::variant<tokens::TokenStream, DecodeError> decode_answer(std::span<const std::uint8_t> bytes,
                                                             const tokens::TokenStream& input) {
  // The input's trees by number, as decode_input numbered them.
  std::vector<const TokenTree*> numbered;
  // Pre-order, a group before its contents: in `a (b) c` the group is 1, `b` is 2 and `c` is 3.
  std::vector<std::pair<const TokenStream*, std::size_t>> walk{{&input, 0}};
  while (!walk.empty()) {
    auto& [current, at] = walk.back();
    if (at == current->size()) {
      walk.pop_back();
      continue;
    }
    const TokenTree& tree = current->trees[at++];
    numbered.push_back(&tree);
    if (const Group* group = tree.group()) walk.emplace_back(&group->stream, 0);
  }

  Reader reader{bytes};
  TokenStream answer;
  std::vector<OpenGroup> open;
  std::vector<bool> moved(numbered.size());
  try {
    auto span = [&] {
      const std::uint64_t value = reader.varint();
      if (value == 0) return Span::call_site();
      // Checked at 64 bits before the narrowing cast; a value of 16 means input tree 15.
      if (value - 1 >= numbered.size()) reader.fail("span of no input tree");
      return Span::compiler(static_cast<std::uint32_t>(value - 1));
    };
    while (!reader.done()) {
      const std::size_t begin = reader.at;
      const std::uint8_t t = reader.byte();
      TokenStream& into = open.empty() ? answer : open.back().stream;
      if (is_open(t)) {
        const Span where = span();
        open.push_back({{}, static_cast<Delimiter>(t), where, 0});
        continue;
      }
      switch (static_cast<Tag>(t)) {
      case Tag::Close: {
        if (open.empty()) {
          // The tag is already consumed, so step back to report its own offset.
          reader.at = begin;
          reader.fail("close of no open group");
        }
        OpenGroup group = std::move(open.back());
        open.pop_back();
        // Looked up again, since `into` referred to the stream of the group just popped.
        TokenStream& parent = open.empty() ? answer : open.back().stream;
        parent.push_back(Group{group.delimiter, std::move(group.stream), group.span});
        break;
      }
      case Tag::Text: {
        const std::string_view text = reader.sized();
        auto lexed = tokens::lex(text, {.spans = tokens::SpanMode::CallSite});
        if (std::holds_alternative<tokens::LexError>(lexed)) reader.fail("text that does not lex");
        into.extend(std::get<TokenStream>(std::move(lexed)));
        break;
      }
      case Tag::Copy:
      case Tag::Move: {
        const std::uint64_t number = reader.varint();
        if (number >= numbered.size()) reader.fail("no such input tree");
        // A group may be copied repeatedly, but its MOVE must be the last use: `11 1 10 1` fails
        // at offset 4, after the second number.
        if (moved[number]) reader.fail("input tree used after its move");
        if (t == tag(Tag::Move)) {
          if (numbered[number]->group() == nullptr) reader.fail("move of a leaf");
          moved[number] = true;
        }
        into.push_back(*numbered[number]);
        break;
      }
      case Tag::Ident: {
        // Read in its own statement because the span precedes the text in the bytes and the
        // evaluation order of call arguments is unspecified.
        const Span where = span();
        into.push_back(reader.ident(reader.sized(), where));
        break;
      }
      case Tag::Literal: {
        const Span where = span();
        into.push_back(reader.literal(reader.sized(), where));
        break;
      }
      case Tag::PunctAlone:
      case Tag::PunctJoint: {
        const Span where = span();
        into.push_back(Punct{reader.punct(),
                             t == tag(Tag::PunctJoint) ? Spacing::Joint : Spacing::Alone, where});
        break;
      }
      default:
        reader.at = begin;
        reader.fail("unknown tag");
      }
    }
    // Bytes that run out inside a group are reported at the end: `0 0` gives offset 2.
    if (!open.empty()) reader.fail("group not closed");
  } catch (const Malformed& malformed) {
    return DecodeError{malformed.offset, malformed.what};
  }
  return answer;
}

} // namespace velk::host
