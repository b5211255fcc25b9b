#pragma once

#include <string_view>

// The item the derive benchmarks expand: generics of each kind, a where clause, attributed fields.
inline constexpr std::string_view typical_item = R"(
/// A label for the main pass.
#[derive(Clone, PartialEq, Eq, Hash, Debug)]
pub struct MainPassLabel<'a, T: Clone + 'a, const N: usize = 4>
where
    T: core::fmt::Debug + Send,
{
    /// The pass's name.
    #[doc(hidden)]
    pub name: &'a str,
    #[allow(dead_code)]
    items: [Option<T>; N],
    pub(crate) order: u32,
}
)";
