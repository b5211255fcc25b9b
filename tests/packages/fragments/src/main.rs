// Items made by declarative macros: each fragment reaches the derive in an invisible group, and
// rustc reads such a group as one unit only if it gets back the very group it handed over. Each
// bound below holds only with the fragment read as one unit, so the package builds only if the
// implementations keep the item's meaning; main() then uses every implementation.
use std::any::type_name;
use velk_material::labels::{DrawFunctionLabel as DrawLabel, ShaderLabel as Label};
use velk_material::{DrawFunctionLabel, ShaderLabel};

pub trait Is6 {}
impl Is6 for [u8; 6] {}

pub trait Len<const N: usize> {}
impl Len<9> for u8 {}

pub trait Tr {}
impl Tr for u8 {}

// `(1 + 2) * 2` is 6; read loose, `1 + 2 * 2` is 5.
macro_rules! array_bound {
    ($e:expr) => {
        #[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
        pub struct ArrayBound<T>(pub T)
        where
            [u8; $e * 2]: Is6;
    };
}
array_bound!(1 + 2);

// In a const argument: `(2 + 1) * 3` is 9; read loose, 5.
macro_rules! const_argument {
    ($e:expr) => {
        #[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
        pub struct ConstArgument<T: Len<{ $e * 3 }>>(pub T);
    };
}
const_argument!(2 + 1);

// A type fragment inside a type macro's call in a where clause: `&'static (dyn Tr + Send)`;
// read loose, `&'static dyn Tr + Send` is an ambiguous `+`.
macro_rules! ty {
    ($t:ty) => {
        $t
    };
}
macro_rules! type_macro {
    ($t:ty) => {
        #[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
        pub struct TypeMacro<T>(pub T)
        where
            ty!(&'static $t): Sized;
    };
}
type_macro!(dyn Tr + Send);

// Fragments of every kind the derive takes over: a type in a field and a bound, a lifetime, a
// path and a literal.
macro_rules! kinds {
    ($t:ty, $l:lifetime, $p:path, $n:literal) => {
        #[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
        pub struct Kinds<$l, T: $p>(pub &$l T, pub [$t; $n])
        where
            Option<$t>: $p;
    };
}
kinds!(u16, 'a, Clone, 2);

fn labels<T: Label + DrawLabel + Clone>(value: T) -> usize {
    let shader: Box<dyn Label> = Label::dyn_clone(&value);
    let draw: Box<dyn DrawLabel> = DrawLabel::dyn_clone(&value);
    drop((shader, draw));
    println!("{}", type_name::<T>());
    1
}

fn main() {
    let count = labels(ArrayBound(1u8))
        + labels(ConstArgument(3u8))
        + labels(TypeMacro(0i32))
        + labels(Kinds::<'static, u8>(&7, [1, 2]));
    println!("fragments: {count} labels cloned");
}
