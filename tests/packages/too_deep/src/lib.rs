// One level deeper than the derive reads: each item is refused with "nesting too deep" at
// the token inside one construct too many, which stands on a line of its own. Lines and
// columns are part of the test, so rustfmt keeps out.
#![cfg_attr(rustfmt, rustfmt::skip)]
#![recursion_limit = "1024"]
use velk_material::{DrawFunctionLabel, ShaderLabel};

// 257 levels of a kind around what the last argument holds.
macro_rules! deep {
    ($name:ident tuple [] $($t:tt)*) => {
        #[derive(ShaderLabel)]
        pub struct $name($($t)*);
    };
    ($name:ident paren [] $($t:tt)*) => {
        #[derive(DrawFunctionLabel)]
        pub enum $name { A = $($t)* }
    };
    ($name:ident tuple [$x:tt $($n:tt)*] $($t:tt)*) => { deep!($name tuple [$($n)*] ($($t)*,)); };
    ($name:ident paren [$x:tt $($n:tt)*] $($t:tt)*) => { deep!($name paren [$($n)*] ($($t)*)); };
}
macro_rules! deep257 {
    ($name:ident $kind:ident $($t:tt)*) => {
        deep!($name $kind [
            x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x
            x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x
            x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x
            x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x
            x
        ] $($t)*);
    };
}

deep257!(TupleTooDeep tuple
    u8 // <- error: nesting too deep
);
deep257!(ParenTooDeep paren
    1 // <- error: nesting too deep
);
