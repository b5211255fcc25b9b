// A user's error inside what the derive takes over from the item is reported where the user
// wrote it, once: the implementation holds the item's own tokens with the item's spans, so its
// copy of the error falls on the same place and rustc reports it only there. Lines and columns
// are part of the test, so rustfmt keeps out.
#![cfg_attr(rustfmt, rustfmt::skip)]
use velk_material::{DrawFunctionLabel, ShaderLabel};

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
pub struct InWhereClause<T>(T)
where
    T:
    Missing; // <- error: cannot find trait `Missing` in this scope

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
pub struct InGenericBound<T: Clone +
    Absent>(T); // <- error: cannot find trait `Absent` in this scope

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
pub struct InBoundedType<T>(T)
where
    Vec<
    Nowhere>: Clone; // <- error: cannot find type `Nowhere` in this scope

macro_rules! from_macro {
    ($t:ty) => {
        #[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
        pub struct FromMacro<T>(T)
        where
            T: Into<$t>;
    };
}
from_macro!(
    Undefined // <- error: cannot find type `Undefined` in this scope
);
