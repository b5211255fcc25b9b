#pragma once

#include "platform/tokens/token_stream.hpp"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The quasi-quoter: builds token streams for generated code, token by token or from a Rust
// template with `#name` interpolations. Every token it makes carries the call-site span unless a
// span is given.
namespace velk::tokens {

// Anything with a `void to_tokens(const T&, TokenStream&)` found by ADL writes itself as tokens.
template <class T>
concept ToTokens = requires(const T& value, TokenStream& out) {
  to_tokens(value, out);
};

// The token types write themselves as they are, spans included.
void to_tokens(const Ident& ident, TokenStream& out);
void to_tokens(const Punct& punct, TokenStream& out);
void to_tokens(const Literal& literal, TokenStream& out);
void to_tokens(const Group& group, TokenStream& out);
void to_tokens(const TokenTree& tree, TokenStream& out);
void to_tokens(const TokenStream& stream, TokenStream& out); // loose, no group around them

// The text of an identifier, or `r#` and the text of a raw one. Throws std::invalid_argument for a
// text that is no identifier, or a raw `_`, `crate`, `self`, `super` or `Self`.
Ident format_ident(std::string_view text, Span span = Span::call_site());

void append_ident(TokenStream& out, std::string_view text, Span span = Span::call_site());
// Throws std::invalid_argument for a character that is no punctuation (delimiters are groups).
void append_punct(TokenStream& out, char ch, Spacing spacing, Span span = Span::call_site());
// `::`, as `:` Joint and `:` Alone.
void append_path_separator(TokenStream& out, Span span = Span::call_site());
// A lifetime written as in Rust ("'static", "'r#fn"): a `'` Joint and the identifier.
void append_lifetime(TokenStream& out, std::string_view lifetime, Span span = Span::call_site());
void append_group(TokenStream& out, Delimiter delimiter, TokenStream inner,
                  Span span = Span::call_site());
// A string literal whose value is `value` (Literal::string).
void append_string(TokenStream& out, std::string_view value, Span span = Span::call_site());

template <ToTokens T>
void append(TokenStream& out, const T& value) {
  to_tokens(value, out);
}
// The tokens of another stream, loose: each becomes a tree of `out`, no group around them.
void append(TokenStream& out, TokenStream loose);

template <ToTokens T>
TokenStream tokens_of(const T& value) {
  TokenStream out;
  to_tokens(value, out);
  return out;
}

// `tokens` as a printed run, or nullopt when one of them cannot be read back from text: a token
// not at the call site, a literal with a sign, a `'` that starts no lifetime, a Joint punct that
// joins no punct after it in the run, an invisible group; or when there are none.
std::optional<PrintedRun> print_run(TokenStream tokens);

// The same tokens with every printed run spelled out as its trees, at any depth of groups.
TokenStream spelled_out(TokenStream stream);

// A Rust template, lexed once at the call site, so that generated code reads like the Rust it
// writes:
//   static const Template impl{"impl #params #trait_path for #ident #args #where_clause {}"};
//   TokenStream code = impl.expand({{"params", params}, {"trait_path", path}, ...});
// `#name` (a `#` directly followed by a plain identifier) is replaced by the tokens of the value
// given for `name`, loose, at any depth of groups. Every other `#` stays as written, so
// attributes `#[...]` and `#![...]` write themselves and `##name` writes a `#` and then the value
// of `name`. Write a space between an identifier and a following `#`: Rust reserves `word#`.
class Template {
public:
  // One interpolation: the name the template writes after `#`, and the value it stands for,
  // anything that writes itself as tokens (a token stream, a token, a tree node). The value
  // writes itself straight into the output wherever the template names it, so no stream of its
  // own is built and then copied into place. A binding refers to its value: it lives as long as
  // the call to expand it is written in, as do temporaries given there.
  class Binding {
  public:
    // A token stream, `{}` included.
    Binding(std::string_view name, const TokenStream& value)
        : name_(name), value_(&value), write_(&write_as<TokenStream>) {}
    template <ToTokens T>
    Binding(std::string_view name, const T& value)
        : name_(name), value_(&value), write_(&write_as<T>) {}

    std::string_view name() const { return name_; }
    void write(TokenStream& out) const { write_(value_, out); }

  private:
    template <class T>
    static void write_as(const void* value, TokenStream& out) {
      to_tokens(*static_cast<const T*>(value), out);
    }

    std::string_view name_;
    const void* value_;
    void (*write_)(const void*, TokenStream&);
  };

  // Throws std::logic_error for a template that does not lex.
  explicit Template(std::string_view rust_source);

  // Template tokens get `span`; interpolated tokens keep their own spans. An interpolation named
  // in the template but not given is a std::logic_error; values the template does not name are
  // ignored.
  TokenStream expand(std::initializer_list<Binding> values, Span span = Span::call_site()) const;
  // The same at the call site, with each fixed run of the template that text can carry as one
  // printed run (tokens::Printed), for an answer to the compiler: the wire writes its text
  // without walking its tokens. The answer refers to the template's runs, so it must not
  // outlive the template.
  TokenStream expand_printed(std::initializer_list<Binding> values) const;

private:
  // The template made ready, once, for expansions at the call site, where its lexed tokens
  // already carry the right span: each level (the top, then every group that holds an
  // interpolation) is a list of steps, each a run of finished trees copied whole, a value, or
  // such a group. A group without an interpolation is a finished tree like any other.
  struct Step {
    enum class Kind : std::uint8_t { Trees, Value, Group };
    Kind kind = Kind::Trees;
    Delimiter delimiter = Delimiter::None; // Group
    std::uint32_t first = 0; // Trees: the run [first, last) of the level's trees; Group: its level
    std::uint32_t last = 0;
    std::string name; // Value
    const PrintedRun* printed = nullptr; // Trees: the run printed, when text can carry it
  };
  struct Level {
    std::vector<TokenTree> trees;
    std::vector<Step> steps;
    std::size_t capacity = 0; // room reserved for the level's stream
    // The printed runs of the steps, each where moving the template leaves it.
    std::vector<std::unique_ptr<const PrintedRun>> printed;
  };

  static std::uint32_t prepare(const TokenStream& tokens, std::vector<Level>& levels);
  // `printed` is a template argument, so that expand() pays nothing for expand_printed().
  template <bool printed>
  void write_level(std::uint32_t index, std::initializer_list<Binding> values,
                   TokenStream& out) const;

  TokenStream tokens_;        // as lexed, for expansions at another span
  std::vector<Level> levels_; // levels_[0] is the top
};

} // namespace velk::tokens
