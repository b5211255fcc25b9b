#include "platform/host/wire.hpp"

#include "platform/base/utf8.hpp"
#include "platform/tokens/lexer.hpp"

#include <cstring>
#include <limits>
#include <string_view>

namespace velk::host {

namespace {

using tokens::Delimiter;
using tokens::Group;
using tokens::Ident;
using tokens::Literal;
using tokens::Punct;
using tokens::Spacing;
using tokens::Span;
using tokens::SpanKind;
using tokens::TokenStream;
using tokens::TokenTree;

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t tag(Tag t) {
  return static_cast<std::uint8_t>(t);
}

static_assert(tag(Tag::OpenParenthesis) == static_cast<std::uint8_t>(Delimiter::Parenthesis) &&
              tag(Tag::OpenBrace) == static_cast<std::uint8_t>(Delimiter::Brace) &&
              tag(Tag::OpenBracket) == static_cast<std::uint8_t>(Delimiter::Bracket) &&
              tag(Tag::OpenNone) == static_cast<std::uint8_t>(Delimiter::None));

std::uint8_t open_tag(Delimiter delimiter) {
  return static_cast<std::uint8_t>(delimiter);
}

void put_varint(Bytes& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(value));
}

void put(Bytes& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

void put_ident_text(Bytes& out, const Ident& ident) {
  if (ident.raw) put(out, "r#");
  put(out, ident.text);
}

void put_span(Bytes& out, Span span) {
  put_varint(out, span.kind == SpanKind::Compiler ? std::uint64_t{span.handle} + 1 : 0);
}

std::uint8_t punct_tag(const Punct& punct) {
  return tag(punct.spacing == Spacing::Joint ? Tag::PunctJoint : Tag::PunctAlone);
}

// A leaf as it travels in the input; the answer writes the same with a span after the tag.
void put_input_leaf(Bytes& out, const TokenTree& tree) {
  if (const Ident* ident = tree.ident()) {
    out.push_back(tag(Tag::Ident));
    put_ident_text(out, *ident);
    out.push_back(end_of_text);
  } else if (const Punct* punct = tree.punct()) {
    out.push_back(punct_tag(*punct));
    out.push_back(static_cast<std::uint8_t>(punct->ch));
  } else if (const Literal* literal = tree.literal()) {
    out.push_back(tag(Tag::Literal));
    put(out, literal->text);
    out.push_back(end_of_text);
  }
}

void put_sized(Bytes& out, std::string_view text) {
  put_varint(out, text.size());
  put(out, text);
}

void put_answer_leaf(Bytes& out, const TokenTree& tree) {
  if (const Ident* ident = tree.ident()) {
    out.push_back(tag(Tag::Ident));
    put_span(out, ident->span);
    put_varint(out, ident->text.size() + (ident->raw ? 2 : 0));
    put_ident_text(out, *ident);
  } else if (const Punct* punct = tree.punct()) {
    out.push_back(punct_tag(*punct));
    put_span(out, punct->span);
    out.push_back(static_cast<std::uint8_t>(punct->ch));
  } else if (const Literal* literal = tree.literal()) {
    out.push_back(tag(Tag::Literal));
    put_span(out, literal->span);
    put_sized(out, literal->text);
  }
}

// A fault in the bytes. Thrown inside the decoders only and turned into DecodeError at their edge.
struct Malformed {
  std::size_t offset;
  const char* what;
};

struct Reader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;

  [[noreturn]] void fail(const char* what) const { throw Malformed{at, what}; }

  bool done() const { return at == bytes.size(); }

  std::uint8_t byte() {
    if (at >= bytes.size()) fail("unexpected end of input");
    return bytes[at++];
  }

  std::uint64_t varint() {
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
      const std::uint8_t b = byte();
      // The tenth byte may hold only the top bit of a 64-bit value.
      if (shift == 63 && b > 1) fail("varint overflows 64 bits");
      // A zero final byte after the first is a longer form of a shorter varint; refusing it
      // keeps the encoding canonical.
      if (b == 0 && shift > 0) fail("varint not in its shortest form");
      value |= std::uint64_t{b & 0x7Fu} << shift;
      if ((b & 0x80) == 0) return value;
    }
  }

  // An input text: up to END, which it consumes.
  std::string_view ended() {
    if (done()) fail("text without its end");
    const auto* begin = bytes.data() + at;
    const auto* end = static_cast<const std::uint8_t*>(
        std::memchr(begin, end_of_text, bytes.size() - at));
    if (end == nullptr) fail("text without its end");
    return checked(static_cast<std::size_t>(end - begin), 1);
  }

  // An answer text: its length, then the bytes.
  std::string_view sized() {
    const std::uint64_t length = varint();
    if (length > bytes.size() - at) fail("text runs past the end of input");
    return checked(static_cast<std::size_t>(length), 0);
  }

  std::string_view checked(std::size_t length, std::size_t after) {
    const std::string_view result(reinterpret_cast<const char*>(bytes.data() + at), length);
    if (!base::is_valid_utf8(result)) fail("text is not UTF-8");
    at += length + after;
    return result;
  }

  char punct() {
    const char ch = static_cast<char>(byte());
    if (ch == '\0' || !tokens::is_punct_char(ch)) {
      --at;
      fail("not a punct");
    }
    return ch;
  }

  Ident ident(std::string_view text, Span span) {
    const bool raw = text.starts_with("r#");
    if (raw) text.remove_prefix(2);
    if (text.empty()) fail("empty identifier");
    return Ident{std::string(text), raw, span};
  }

  Literal literal(std::string_view text, Span span) {
    if (text.empty()) fail("empty literal");
    return Literal{std::string(text), span};
  }
};

bool is_open(std::uint8_t t) {
  return t <= tag(Tag::OpenNone);
}

// The streams of the groups that are open while a decoder reads, innermost last.
struct OpenGroup {
  TokenStream stream;
  Delimiter delimiter;
  Span span;
  std::uint32_t number; // decode_input: the group's number
};

// ---- the answer ----------------------------------------------------------------------------

// How a tree of the answer travels.
enum class Way : std::uint8_t {
  Same, // by number: the input tree it equals
  Text, // inside a TEXT run
  Made, // spelled out, tag by tag
};

struct Plan {
  Way way = Way::Made;
  std::uint32_t input = 0;    // Same: the input tree's number
  std::uint32_t subtree = 1; // trees in this one, itself included, in pre-order
};

bool same_leaf(const InputTrees& input, std::uint32_t number, const TokenTree& tree) {
  const InputTrees::Entry& entry = input.trees[number];
  const auto* begin = input.bytes.data() + entry.begin;
  const std::size_t size = entry.end - entry.begin;
  auto text_is = [&](std::string_view prefix, std::string_view text) {
    // tag, text, END
    return size == 2 + prefix.size() + text.size() &&
           std::memcmp(begin + 1, prefix.data(), prefix.size()) == 0 &&
           std::memcmp(begin + 1 + prefix.size(), text.data(), text.size()) == 0;
  };
  if (const Ident* ident = tree.ident())
    return begin[0] == tag(Tag::Ident) && text_is(ident->raw ? "r#" : "", ident->text);
  if (const Punct* punct = tree.punct())
    return begin[0] == punct_tag(*punct) && begin[1] == static_cast<std::uint8_t>(punct->ch);
  if (const Literal* literal = tree.literal())
    return begin[0] == tag(Tag::Literal) && text_is("", literal->text);
  return false;
}

bool from_input(Span span, const InputTrees& input) {
  return span.kind == SpanKind::Compiler && span.handle < input.trees.size();
}

// A leaf at the call site, before its neighbour is known: a literal with a sign is two tokens
// as text, and a `'` reads as text only as the start of a lifetime.
Way leaf_way(const TokenTree& tree, const InputTrees& input) {
  const Span span = tree.span();
  if (span.kind == SpanKind::Compiler) {
    return from_input(span, input) && same_leaf(input, span.handle, tree) ? Way::Same : Way::Made;
  }
  if (const Literal* literal = tree.literal())
    return literal->text.empty() || literal->text[0] == '-' ? Way::Made : Way::Text;
  if (const Punct* punct = tree.punct())
    return punct->spacing == Spacing::Alone && punct->ch == '\'' ? Way::Made : Way::Text;
  return Way::Text;
}

// A Joint punct reads back Joint from text only with the next punct right after it; `'` only
// before an identifier, as a lifetime; `/` never before `/` or `*`, which would open a comment.
bool joint_reads_back(const Punct& punct, const TokenTree* next, Way next_way) {
  if (next == nullptr || next_way != Way::Text) return false;
  if (punct.ch == '\'') {
    const Ident* ident = next->ident();
    return ident != nullptr && !ident->raw;
  }
  const Punct* after = next->punct();
  if (after == nullptr || after->ch == '\'') return false;
  return !(punct.ch == '/' && (after->ch == '/' || after->ch == '*'));
}

// Decides, bottom-up and without recursion, how every tree of the answer travels: plans[i] for
// the i-th tree in pre-order.
std::vector<Plan> plan(const TokenStream& answer, const InputTrees& input) {
  std::vector<Plan> plans;
  struct Frame {
    const TokenStream* stream;
    std::size_t at;
    std::uint32_t group; // the group's own plan, or UINT32_MAX for the answer itself
  };
  std::vector<Frame> stack{{&answer, 0, std::numeric_limits<std::uint32_t>::max()}};
  std::vector<std::uint32_t> children;
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.at < top.stream->size()) {
      const TokenTree& tree = top.stream->trees[top.at++];
      const auto number = static_cast<std::uint32_t>(plans.size());
      plans.push_back({});
      if (const Group* group = tree.group()) {
        stack.push_back({&group->stream, 0, number});
      } else {
        plans[number].way = leaf_way(tree, input);
      }
      continue;
    }
    // Every child is planned; settle each Joint punct by its right neighbour, then the group.
    const Frame frame = top;
    stack.pop_back();
    const std::uint32_t first =
        frame.group == std::numeric_limits<std::uint32_t>::max() ? 0 : frame.group + 1;
    children.clear();
    for (std::uint32_t child = first; children.size() < frame.stream->size();
         child += plans[child].subtree)
      children.push_back(child);
    for (std::size_t k = children.size(); k-- > 0;) {
      Plan& child = plans[children[k]];
      const TokenTree& tree = frame.stream->trees[k];
      const Punct* punct = tree.punct();
      if (child.way == Way::Text && punct != nullptr && punct->spacing == Spacing::Joint) {
        const bool last = k + 1 == children.size();
        const TokenTree* next = last ? nullptr : &frame.stream->trees[k + 1];
        if (!joint_reads_back(*punct, next, last ? Way::Made : plans[children[k + 1]].way))
          child.way = Way::Made;
      }
      if (child.way == Way::Same && tree.group() == nullptr) child.input = tree.span().handle;
    }
    if (frame.group == std::numeric_limits<std::uint32_t>::max()) break;

    Plan& own = plans[frame.group];
    own.subtree = static_cast<std::uint32_t>(plans.size()) - frame.group;
    const TokenTree& tree = stack.back().stream->trees[stack.back().at - 1];
    const Group& group = *tree.group();
    if (group.span.kind == SpanKind::Compiler) {
      // The same group: the input's delimiter and, one for one, the input's trees.
      const std::uint32_t number = group.span.handle;
      bool same = from_input(group.span, input) &&
                  input.bytes[input.trees[number].begin] == open_tag(group.delimiter);
      std::uint32_t expected = number + 1;
      for (std::size_t k = 0; same && k < children.size(); ++k) {
        const Plan& child = plans[children[k]];
        same = child.way == Way::Same && child.input == expected;
        expected = same ? input.trees[expected].next : expected;
      }
      if (same && expected == input.trees[number].next) {
        own.way = Way::Same;
        own.input = number;
      }
      continue;
    }
    bool text = group.delimiter != Delimiter::None;
    for (std::size_t k = 0; text && k < children.size(); ++k)
      text = plans[children[k]].way == Way::Text;
    own.way = text ? Way::Text : Way::Made;
  }
  return plans;
}

// Writes the answer as planned, keeping the state of the open TEXT run.
struct AnswerWriter {
  const InputTrees& input;
  Bytes out;
  std::string run;
  bool in_run = false;
  // Whether the next token of the run needs a space before it.
  bool space = false;
  // Where each group went by number, for the MOVE of its last use: (number, offset of the op).
  std::vector<std::pair<std::uint32_t, std::size_t>> group_copies;

  void end_run() {
    if (!in_run) return;
    out.push_back(tag(Tag::Text));
    put_sized(out, run);
    run.clear();
    in_run = false;
  }

  void run_token() {
    if (!in_run) {
      in_run = true;
      space = false;
    }
    if (space) run += ' ';
  }

  void same(std::uint32_t number) {
    end_run();
    if (is_open(input.bytes[input.trees[number].begin]))
      group_copies.emplace_back(number, out.size());
    out.push_back(tag(Tag::Copy));
    put_varint(out, number);
  }

  void text_leaf(const TokenTree& tree) {
    run_token();
    if (const Ident* ident = tree.ident()) {
      if (ident->raw) run += "r#";
      run += ident->text;
      space = true;
    } else if (const Punct* punct = tree.punct()) {
      run += punct->ch;
      space = punct->spacing == Spacing::Alone;
    } else if (const Literal* literal = tree.literal()) {
      run += literal->text;
      space = true;
    }
  }

  void text_open(Delimiter delimiter) {
    run_token();
    run += (delimiter == Delimiter::Parenthesis ? '('
                  : delimiter == Delimiter::Brace     ? '{'
                                                      : '[');
    space = false;
  }

  void text_close(Delimiter delimiter) {
    run += (delimiter == Delimiter::Parenthesis ? ')'
                  : delimiter == Delimiter::Brace     ? '}'
                                                      : ']');
    space = true;
  }

  void made_leaf(const TokenTree& tree) {
    end_run();
    put_answer_leaf(out, tree);
  }

  void made_open(const Group& group) {
    end_run();
    out.push_back(open_tag(group.delimiter));
    put_span(out, group.span);
  }

  void made_close() {
    end_run();
    out.push_back(tag(Tag::Close));
  }

  // Every copy of a group but its last stays COPY; the last one moves.
  void settle_moves() {
    std::vector<bool> moved(input.trees.size());
    for (auto copy = group_copies.rbegin(); copy != group_copies.rend(); ++copy) {
      if (moved[copy->first]) continue;
      moved[copy->first] = true;
      out[copy->second] = tag(Tag::Move);
    }
  }
};

} // namespace

std::vector<std::uint8_t> encode_input(const tokens::TokenStream& stream) {
  Bytes out;
  std::vector<std::pair<const TokenStream*, std::size_t>> stack{{&stream, 0}};
  while (!stack.empty()) {
    auto& [current, at] = stack.back();
    if (at == current->size()) {
      stack.pop_back();
      if (!stack.empty()) out.push_back(tag(Tag::Close));
      continue;
    }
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

std::variant<DecodedInput, DecodeError> decode_input(std::span<const std::uint8_t> bytes) {
  Reader reader{bytes};
  DecodedInput decoded;
  decoded.trees.bytes = bytes;
  std::vector<InputTrees::Entry>& trees = decoded.trees.trees;
  std::vector<OpenGroup> open;
  try {
    // Offsets and numbers are 32-bit; an input this large is no item.
    if (bytes.size() >= std::numeric_limits<std::uint32_t>::max()) reader.fail("input too large");
    while (!reader.done()) {
      const auto begin = static_cast<std::uint32_t>(reader.at);
      const std::uint8_t t = reader.byte();
      const auto number = static_cast<std::uint32_t>(trees.size());
      const Span span = Span::compiler(number);
      TokenStream& into = open.empty() ? decoded.stream : open.back().stream;
      if (is_open(t)) {
        trees.push_back({begin, 0, 0});
        open.push_back({{}, static_cast<Delimiter>(t), span, number});
        continue;
      }
      switch (static_cast<Tag>(t)) {
      case Tag::Close: {
        if (open.empty()) {
          reader.at = begin;
          reader.fail("close of no open group");
        }
        OpenGroup group = std::move(open.back());
        open.pop_back();
        trees[group.number].end = static_cast<std::uint32_t>(reader.at);
        trees[group.number].next = number;
        TokenStream& parent = open.empty() ? decoded.stream : open.back().stream;
        parent.push_back(Group{group.delimiter, std::move(group.stream), group.span});
        continue;
      }
      case Tag::Ident:
        into.push_back(reader.ident(reader.ended(), span));
        break;
      case Tag::Literal:
        into.push_back(reader.literal(reader.ended(), span));
        break;
      case Tag::PunctAlone:
      case Tag::PunctJoint:
        into.push_back(Punct{reader.punct(),
                             t == tag(Tag::PunctJoint) ? Spacing::Joint : Spacing::Alone, span});
        break;
      default:
        reader.at = begin;
        reader.fail("unknown tag");
      }
      trees.push_back({begin, static_cast<std::uint32_t>(reader.at), number + 1});
    }
    if (!open.empty()) reader.fail("group not closed");
  } catch (const Malformed& malformed) {
    return DecodeError{malformed.offset, malformed.what};
  }
  return decoded;
}

std::vector<std::uint8_t> encode_answer(const tokens::TokenStream& answer, const InputTrees& input) {
  const std::vector<Plan> plans = plan(answer, input);
  AnswerWriter writer{input, {}};
  struct Frame {
    const TokenStream* stream;
    std::size_t at;
    const Group* group; // null for the answer itself
    Way way;
  };
  std::vector<Frame> stack{{&answer, 0, nullptr, Way::Made}};
  std::size_t number = 0;
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.at == top.stream->size()) {
      if (top.group != nullptr && top.way == Way::Text) writer.text_close(top.group->delimiter);
      if (top.group != nullptr && top.way == Way::Made) writer.made_close();
      stack.pop_back();
      continue;
    }
    const TokenTree& tree = top.stream->trees[top.at++];
    const Plan& p = plans[number];
    if (p.way == Way::Same) {
      writer.same(p.input);
      number += p.subtree;
      continue;
    }
    ++number;
    const Group* group = tree.group();
    if (group == nullptr) {
      if (p.way == Way::Text) writer.text_leaf(tree);
      else writer.made_leaf(tree);
      continue;
    }
    if (p.way == Way::Text) writer.text_open(group->delimiter);
    else writer.made_open(*group);
    stack.push_back({&group->stream, 0, group, p.way});
  }
  writer.end_run();
  writer.settle_moves();
  return std::move(writer.out);
}

std::variant<tokens::TokenStream, DecodeError> decode_answer(std::span<const std::uint8_t> bytes,
                                                             const tokens::TokenStream& input) {
  // The input's trees by number, as decode_input numbered them.
  std::vector<const TokenTree*> numbered;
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
          reader.at = begin;
          reader.fail("close of no open group");
        }
        OpenGroup group = std::move(open.back());
        open.pop_back();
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
        if (moved[number]) reader.fail("input tree used after its move");
        if (t == tag(Tag::Move)) {
          if (numbered[number]->group() == nullptr) reader.fail("move of a leaf");
          moved[number] = true;
        }
        into.push_back(*numbered[number]);
        break;
      }
      case Tag::Ident: {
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
    if (!open.empty()) reader.fail("group not closed");
  } catch (const Malformed& malformed) {
    return DecodeError{malformed.offset, malformed.what};
  }
  return answer;
}

} // namespace velk::host
