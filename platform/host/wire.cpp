#include "platform/host/wire.hpp"

#include "platform/host/wire_bytes.hpp"

#include <cstring>
#include <limits>
#include <string_view>

namespace velk::host {

namespace {

using namespace wire_bytes;
using tokens::Delimiter;
using tokens::Group;
using tokens::Ident;
using tokens::Literal;
using tokens::Punct;
using tokens::Spacing;
using tokens::Span;
using tokens::SpanKind;
using tokens::TextEnd;
using tokens::TokenStream;
using tokens::TokenTree;

void put_span(Bytes& out, Span span) {
  put_varint(out, span.kind == SpanKind::Compiler ? std::uint64_t{span.handle} + 1 : 0);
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

// ---- the answer ----------------------------------------------------------------------------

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

Span leaf_span(const TokenTree& tree) {
  if (const Ident* ident = tree.ident()) return ident->span;
  if (const Punct* punct = tree.punct()) return punct->span;
  return tree.literal()->span;
}

// Text carries a punct followed by this one Joint: a punct, but not `'` (a lifetime's start) and
// not `/` or `*` after a `/` (together they would open a comment).
bool glues_after(const Punct& punct, const TokenTree& next) {
  const Punct* after = next.punct();
  if (after == nullptr || after->span.kind == SpanKind::Compiler || after->ch == '\'') return false;
  return !(punct.ch == '/' && (after->ch == '/' || after->ch == '*'));
}

// The text of a TEXT run as it grows: a token at a time, checked once per append and written in
// place, since an answer's run is most of its bytes.
struct RunText {
  std::string buffer = std::string(512, '\0'); // its first `size` bytes are the run
  std::size_t size = 0;

  bool empty() const { return size == 0; }
  std::string_view view() const { return {buffer.data(), size}; }
  void clear() { size = 0; }
  void erase_front(std::size_t count) {
    std::memmove(buffer.data(), buffer.data() + count, size - count);
    size -= count;
  }
  void push(char ch) {
    if (size == buffer.size()) grow(1);
    buffer[size++] = ch;
  }
  void append(std::string_view text) {
    if (text.size() > buffer.size() - size) grow(text.size());
    std::memcpy(buffer.data() + size, text.data(), text.size());
    size += text.size();
  }
  // Out of line, so that the appends stay small enough to inline.
  [[gnu::noinline]] void grow(std::size_t more) { buffer.resize(2 * (size + more)); }
};

// One pass over the answer, without recursion. Call-site tokens go into the open TEXT run; a
// call-site group is first written there whole, and spelled out only when a tree inside it
// turns out not to be text. A group with an input span is written out and, when every tree in
// it turned out to be the input's own, one for one, taken back and replaced by its number.
struct AnswerWriter {
  enum class Kind : std::uint8_t { Top, Text, Made, Candidate };
  struct Frame {
    const TokenStream* stream;
    std::size_t at = 0;
    Kind kind = Kind::Top;
    Delimiter delimiter = Delimiter::None;
    std::uint32_t number = 0;   // Candidate: the input group; afterwards the next child expected
    std::uint32_t expected = 0; // Candidate: the input tree the next child must be
    bool same = false;          // Candidate: every child so far was the input's own
    std::size_t mark = 0;       // Text: where its opening delimiter is in the run;
                                // Candidate: where its bytes begin
    std::size_t chain_end = 0;  // a chain of Joint puncts decided up to this index
    bool chain_text = false;    // and whether it reads back from text
  };

  const InputTrees& input;
  Bytes out;
  RunText run;
  // After the run's last token, which decides whether the next one needs a space before it:
  // only where the lexer would otherwise read other tokens, since each space is one more token
  // that the compiler lexes.
  TextEnd after = TextEnd::Nothing;
  std::size_t run_tokens = 0;
  const TokenTree* lone = nullptr; // the run's last token, when an identifier or a punct
  std::vector<Frame> stack;
  // Each op that took an input group, as (number, offset): the last one of a number moves.
  std::vector<std::pair<std::uint32_t, std::size_t>> group_copies;

  void end_run() {
    if (run.empty()) return;
    // One identifier or punct costs the shim less spelled out than lexed.
    if (lone != nullptr && run_tokens == 1) {
      put_answer_leaf(out, *lone);
    } else {
      out.push_back(tag(Tag::Text));
      put_sized(out, run.view());
    }
    run.clear();
    run_tokens = 0;
    after = TextEnd::Nothing;
  }

  // Before anything but text: the call-site groups open in the run are spelled out after all,
  // each with the text before it, and the run ends.
  void leave_text() {
    std::size_t first = stack.size();
    while (first > 0 && stack[first - 1].kind == Kind::Text)
      --first;
    std::size_t from = 0;
    for (std::size_t i = first; i < stack.size(); ++i) {
      Frame& frame = stack[i];
      if (frame.mark > from) {
        out.push_back(tag(Tag::Text));
        put_sized(out, run.view().substr(from, frame.mark - from));
      }
      out.push_back(open_tag(frame.delimiter));
      out.push_back(0); // the call site
      frame.kind = Kind::Made;
      from = frame.mark + 1;
    }
    if (from > 0) {
      run.erase_front(from);
      run_tokens = 0; // what is left goes as text, whatever it holds
    }
    end_run();
  }

  void word_token(const TokenTree* leaf) {
    if (tokens::space_before_word(after)) run.push(' ');
    ++run_tokens;
    lone = leaf;
    after = TextEnd::Word;
  }
  void punct_token(const TokenTree* leaf, char ch) {
    if (tokens::space_before_punct(after, ch)) run.push(' ');
    ++run_tokens;
    lone = leaf;
  }
  void literal_token() {
    if (tokens::space_before_literal(after)) run.push(' ');
    ++run_tokens;
    lone = nullptr;
    after = TextEnd::Literal;
  }
  // A run printed once: its text as it is. One identifier or punct may still be the whole run.
  void printed_token(const tokens::PrintedRun& printed) {
    const TokenTree& first = printed.tokens.trees.front();
    if (tokens::space_before(after, first)) run.push(' ');
    const bool one = printed.tokens.size() == 1 && (first.ident() || first.punct());
    run_tokens += one ? 1 : 2;
    lone = one ? &first : nullptr;
    run.append(printed.text);
    after = printed.end;
  }

  // A tree of the current frame is done; `number` is the input tree it went back as, if any.
  void done(const std::uint32_t* number) {
    Frame& frame = stack.back();
    if (frame.kind != Kind::Candidate || !frame.same) return;
    frame.same = number != nullptr && *number == frame.expected;
    if (frame.same) frame.expected = input.trees[frame.expected].next;
  }

  void copy(std::uint32_t number, bool group) {
    leave_text();
    if (group) group_copies.emplace_back(number, out.size());
    out.push_back(tag(Tag::Copy));
    put_varint(out, number);
    done(&number);
  }

  void leaf(const TokenTree& tree) {
    const Span span = leaf_span(tree);
    if (span.kind == SpanKind::Compiler) {
      if (span.handle < input.trees.size() && same_leaf(input, span.handle, tree))
        return copy(span.handle, false);
      leave_text();
      put_answer_leaf(out, tree);
      return done(nullptr);
    }
    Frame& frame = stack.back();
    bool text = true;
    if (const Literal* literal = tree.literal()) {
      text = !literal->text.empty() && literal->text[0] != '-';
    } else if (const Punct* punct = tree.punct(); punct != nullptr) {
      if (punct->ch == '\'') {
        // Only as a lifetime's start: Joint, before a call-site identifier that is not raw.
        const TokenTree* next =
            frame.at < frame.stream->size() ? &frame.stream->trees[frame.at] : nullptr;
        const Ident* ident = next == nullptr ? nullptr : next->ident();
        text = punct->spacing == Spacing::Joint && ident != nullptr && !ident->raw &&
               ident->span.kind != SpanKind::Compiler;
      } else if (punct->spacing == Spacing::Joint) {
        // A chain of Joint puncts reads back from text only if it ends in an Alone one.
        if (frame.at > frame.chain_end) {
          std::size_t end = frame.at - 1;
          const auto& trees = frame.stream->trees;
          while (end + 1 < trees.size() && trees[end].punct()->spacing == Spacing::Joint &&
                 glues_after(*trees[end].punct(), trees[end + 1]))
            ++end;
          const Punct* last = trees[end].punct();
          frame.chain_end = end + 1;
          frame.chain_text = last->spacing == Spacing::Alone;
        }
        text = frame.chain_text;
      }
    }
    if (!text) {
      leave_text();
      put_answer_leaf(out, tree);
      return done(nullptr);
    }
    if (const Ident* ident = tree.ident()) {
      word_token(&tree);
      if (ident->raw) run.append("r#");
      run.append(ident->text);
    } else if (const Punct* punct = tree.punct()) {
      punct_token(&tree, punct->ch);
      run.push(punct->ch);
      // A Joint punct is followed by the one it joins, or by its lifetime's identifier.
      after = punct->spacing == Spacing::Alone ? TextEnd::Punct : TextEnd::Nothing;
    } else if (const Literal* literal = tree.literal()) {
      literal_token();
      run.append(literal->text);
    }
    done(nullptr);
  }

  void open(const Group& group) {
    if (group.span.kind == SpanKind::Compiler) {
      leave_text();
      const std::uint32_t number = group.span.handle;
      Frame frame{&group.stream, 0, Kind::Made, group.delimiter};
      if (number < input.trees.size() &&
          input.bytes[input.trees[number].begin] == open_tag(group.delimiter)) {
        frame.kind = Kind::Candidate;
        frame.number = number;
        frame.expected = number + 1;
        frame.same = true;
        frame.mark = out.size();
      }
      out.push_back(open_tag(group.delimiter));
      put_span(out, group.span);
      stack.push_back(frame);
      return;
    }
    if (group.delimiter == Delimiter::None) {
      leave_text();
      out.push_back(open_tag(group.delimiter));
      out.push_back(0);
      stack.push_back({&group.stream, 0, Kind::Made, group.delimiter});
      return;
    }
    // No token joins a delimiter.
    ++run_tokens;
    lone = nullptr;
    const std::size_t mark = run.size;
    run.push(group.delimiter == Delimiter::Parenthesis ? '('
             : group.delimiter == Delimiter::Brace     ? '{'
                                                       : '[');
    after = TextEnd::Nothing;
    stack.push_back({&group.stream, 0, Kind::Text, group.delimiter, 0, 0, false, mark});
  }

  void close() {
    const Frame frame = stack.back();
    stack.pop_back();
    switch (frame.kind) {
    case Kind::Text:
      run.push(frame.delimiter == Delimiter::Parenthesis ? ')'
               : frame.delimiter == Delimiter::Brace     ? '}'
                                                         : ']');
      after = TextEnd::Nothing;
      lone = nullptr;
      return done(nullptr);
    case Kind::Candidate:
      if (frame.same && frame.expected == input.trees[frame.number].next) {
        // Every tree was the input's own: the group goes back by its number instead.
        out.resize(frame.mark);
        while (!group_copies.empty() && group_copies.back().second >= frame.mark)
          group_copies.pop_back();
        return copy(frame.number, true);
      }
      [[fallthrough]];
    case Kind::Made:
      end_run();
      out.push_back(tag(Tag::Close));
      return done(nullptr);
    case Kind::Top:
      break;
    }
  }

  void write(const TokenStream& answer) {
    stack.push_back({&answer});
    while (true) {
      Frame& top = stack.back();
      if (top.at == top.stream->size()) {
        if (top.kind == Kind::Top) break;
        close();
        continue;
      }
      const TokenTree& tree = top.stream->trees[top.at++];
      // Most of an answer is call-site identifiers and lone puncts, which always go into the
      // run as they are; leaf() decides every other leaf.
      if (const Ident* ident = tree.ident(); ident && ident->span.kind != SpanKind::Compiler) {
        word_token(&tree);
        if (ident->raw) run.append("r#");
        run.append(ident->text);
        done(nullptr);
      } else if (const Punct* punct = tree.punct();
                 punct && punct->span.kind != SpanKind::Compiler &&
                 punct->spacing == Spacing::Alone && punct->ch != '\'') {
        punct_token(&tree, punct->ch);
        run.push(punct->ch);
        after = TextEnd::Punct;
        done(nullptr);
      } else if (const Group* group = tree.group()) {
        open(*group);
      } else if (const tokens::Printed* printed = tree.printed()) {
        printed_token(*printed->run);
        done(nullptr);
      } else {
        leaf(tree);
      }
    }
    leave_text();
    if (group_copies.empty()) return;
    // Every copy of a group but its last stays COPY; the last one moves.
    std::vector<bool> moved(input.trees.size());
    for (auto copy = group_copies.rbegin(); copy != group_copies.rend(); ++copy) {
      if (moved[copy->first]) continue;
      moved[copy->first] = true;
      out[copy->second] = tag(Tag::Move);
    }
  }
};

} // namespace

std::variant<DecodedInput, DecodeError> decode_input(std::span<const std::uint8_t> bytes) {
  Reader reader{bytes};
  DecodedInput decoded;
  decoded.trees.bytes = bytes;
  std::vector<InputTrees::Entry>& trees = decoded.trees.trees;
  std::vector<OpenGroup> open;
  open.reserve(8);
  trees.reserve(bytes.size() / 2);
  decoded.stream.trees.reserve(16);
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
        // Room for a typical group, so that its trees are not moved as it grows.
        open.back().stream.trees.reserve(8);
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
        parent.trees.emplace_back(Group{group.delimiter, std::move(group.stream), group.span});
        continue;
      }
      // Each tree is built in place: the input's trees are most of what decoding costs.
      case Tag::Ident:
        into.trees.emplace_back(reader.ident(reader.ended(), span));
        break;
      case Tag::Literal:
        into.trees.emplace_back(reader.literal(reader.ended(), span));
        break;
      case Tag::PunctAlone:
      case Tag::PunctJoint:
        into.trees.emplace_back(Punct{
            reader.punct(), t == tag(Tag::PunctJoint) ? Spacing::Joint : Spacing::Alone, span});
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

std::vector<std::uint8_t> encode_answer(const tokens::TokenStream& answer,
                                        const InputTrees& input) {
  AnswerWriter writer{input};
  // Room for a typical answer, so that neither buffer grows token by token.
  writer.out.reserve(1024);
  writer.stack.reserve(16);
  writer.write(answer);
  return std::move(writer.out);
}

} // namespace velk::host
