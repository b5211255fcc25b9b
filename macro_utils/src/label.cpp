#include "macro_utils/src/label.hpp"

#include "macro_utils/src/fq_std.hpp"
#include "platform/host/panic.hpp"
#include "platform/syntax/generics.hpp"
#include "platform/tokens/quote.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velk {

using tokens::Template;
using tokens::TokenStream;

namespace {

// The bound every label type carries. Its tokens are fixed, so parsing them cannot fail; should
// it ever, the expansion stops as an unwrapped `Result` would.
syntax::WherePredicate label_bound() {
  static const Template bound{"Self: 'static + #send + #sync + #clone + ::core::cmp::Eq + "
                              "::core::fmt::Debug + ::core::hash::Hash"};
  auto parsed = syntax::parse<syntax::WherePredicate>(bound.expand({
      {"send", FQSend{}},
      {"sync", FQSync{}},
      {"clone", FQClone{}},
  }));
  if (auto* error = base::get_if<syntax::ParseError>(&parsed))
    throw Panic("called `Result::unwrap()` on an `Err` value: " + syntax::debug_string(*error));
  return base::get<syntax::WherePredicate>(std::move(parsed));
}

// The implementation's where clause: the item's own with the label bound appended, written as
// the printer writes such a clause (`where`, the item's predicates, a call-site comma unless
// there are none or the last has one, the bound), without copying the bound into the item's
// tree and printing it anew at every call: its tokens are fixed, so they are printed once.
struct WhereClauseWithBound {
  const std::optional<syntax::WhereClause>* item_clause;
  bool printed; // the bound as one printed run
};

void to_tokens(const WhereClauseWithBound& clause, TokenStream& out) {
  static const TokenStream bound = tokens::tokens_of(label_bound());
  const std::optional<syntax::WhereClause>& item_clause = *clause.item_clause;
  if (item_clause && !item_clause->predicates.empty()) {
    syntax::to_tokens(*item_clause, out);
    if (!item_clause->predicates.trailing_punct()) out.push_back(tokens::Punct{.ch = ','});
  } else {
    out.push_back(item_clause ? item_clause->where_token : tokens::Ident{.text = "where"});
  }
  if (clause.printed) {
    static const std::optional<tokens::PrintedRun> printed_bound = tokens::print_run(bound);
    if (printed_bound) {
      out.push_back(tokens::Printed{&*printed_bound});
      return;
    }
  }
  out.trees.insert(out.trees.end(), bound.trees.begin(), bound.trees.end());
}

// The trait path's tokens as a printed run. A process names a few trait paths (one crate path
// per package, two traits), so each is printed once per thread and kept for the thread's life;
// past a handful they go as tokens.
const tokens::PrintedRun* printed_trait_path(const TokenStream& tokens) {
  thread_local std::vector<std::unique_ptr<const tokens::PrintedRun>> runs;
  for (const auto& run : runs)
    if (run->tokens == tokens) return run.get();
  if (runs.size() == 8) return nullptr;
  std::optional<tokens::PrintedRun> run = tokens::print_run(tokens);
  if (!run) return nullptr;
  runs.push_back(std::make_unique<const tokens::PrintedRun>(std::move(*run)));
  return runs.back().get();
}

TokenStream union_error(const syntax::DeriveInput& input, std::string_view trait_name) {
  static const Template error{"::core::compile_error!(#message);"};
  std::string message = "Cannot derive " + std::string(trait_name) + " for unions.";
  return error.expand({{"message", tokens::Literal::string(message)}}, syntax::span_of(input));
}

} // namespace

TokenStream derive_label(syntax::DeriveInput input, std::string_view trait_name,
                         const syntax::Path& trait_path, FixedRuns runs) {
  if (input.is_union()) return union_error(input, trait_name);

  static const Template implementation{R"(
    const _: () = {
      extern crate alloc;
      impl #impl_generics #trait_path for #ident #type_generics #where_clause {
        fn dyn_clone(&self) -> alloc::boxed::Box<dyn #trait_path> {
          alloc::boxed::Box::new(#clone::clone(self))
        }
      }
    };
  )"};

  const syntax::SplitGenerics split = syntax::split_for_impl(input.generics);
  const bool printed = runs == FixedRuns::Printed;
  // Named, since a binding refers to its value and the list outlives this statement.
  const WhereClauseWithBound where_clause{&input.generics.where_clause, printed};
  const FQClone clone{};
  if (!printed) {
    return implementation.expand({
        {"impl_generics", split.impl_generics},
        {"trait_path", trait_path},
        {"ident", input.ident},
        {"type_generics", split.type_generics},
        {"where_clause", where_clause},
        {"clone", clone},
    });
  }
  // The trait path and `::core::clone::Clone` are call-site tokens fixed for the process too.
  static const std::optional<tokens::PrintedRun> clone_run =
      tokens::print_run(tokens::tokens_of(clone));
  const tokens::PrintedRun* path_run = printed_trait_path(tokens::tokens_of(trait_path));
  const tokens::TokenTree path_tree = tokens::Printed{path_run};
  const tokens::TokenTree clone_tree = tokens::Printed{clone_run ? &*clone_run : nullptr};
  return implementation.expand_printed({
      {"impl_generics", split.impl_generics},
      path_run != nullptr ? Template::Binding{"trait_path", path_tree}
                          : Template::Binding{"trait_path", trait_path},
      {"ident", input.ident},
      {"type_generics", split.type_generics},
      {"where_clause", where_clause},
      clone_run ? Template::Binding{"clone", clone_tree} : Template::Binding{"clone", clone},
  });
}

} // namespace velk
