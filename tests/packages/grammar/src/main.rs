// Items whose discriminants, array lengths, const arguments and defaults use the whole
// expression grammar, each deriving both labels. main() checks the values the compiler gave
// those expressions and clones every item through both labels, so an expansion that compiles
// but garbles an expression fails here too.
#![allow(dead_code, unused, unreachable_code, non_camel_case_types, clippy::all)]
#![recursion_limit = "1024"]

use std::fmt::Debug;
use velk_material::{DrawFunctionLabel, ShaderLabel};

#[derive(Clone, Copy, PartialEq, Eq, Debug, Hash)]
pub struct Pt {
    x: isize,
    y: isize,
}
const ORIGIN: Pt = Pt { x: 0, y: 9 };

#[derive(Clone, Copy, PartialEq, Eq, Debug, Hash)]
pub struct Wrap(usize);

pub trait Assoc {
    const A: usize;
}
impl Assoc for u8 {
    const A: usize = 4;
}

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
pub struct Sz<const N: usize>;

#[derive(Clone, Copy, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
#[repr(isize)]
pub enum Control {
    If = if true { 1 } else { 2 },
    IfLet = if let Some(x) = Some(2) { x } else { 0 },
    ElseIf = if false { 0 } else if let (a, 3) = (3, 3) { a } else { 0 },
    LetChain = if let Some(a) = Some(4) && let Some(b) = Some(a) && b > 1 { b } else { 0 },
    Match = match 5 { 0 | 1 => 0, n @ 2..=4 => n, n if n > 4 => n, _ => 1 },
    MatchPatterns = match (Pt { x: 6, y: 0 }, [1, 2, 3], &7) {
        (Pt { x: 0, .. }, ..) => 0,
        (Pt { x, y: 0 }, [1, .., 3], &7) => x,
        (Pt { x: -1 | 1..5 | ..=-9, .. }, [_, rest @ ..], _) => 2,
        _ => 3,
    },
    Loop = loop { break 7 },
    LabelledBlock = 'b: { if false { break 'b 0 } 8 },
    StructField = Pt { x: 9, y: 0 }.x,
    Base = Pt { x: 10, ..ORIGIN }.x,
    Shorthand = { let x = 11; Pt { x, y: 0 }.x },
    While = { let mut i = 0; while i < 12 { i += 1; } i },
    WhileLet = { let mut o = Some(13); let mut n = 0; while let Some(v) = o { n = v; o = None; } n },
    Labels = { let mut i = 0; 'o: loop { 'i: loop { i += 1; if i < 14 { continue 'o; } break 'o; } } i },
    Compound = { let mut a = 1; a += 20; a -= 2; a *= 3; a /= 2; a %= 100; a <<= 2; a >>= 2; a &= 0xff; a |= 0; a ^= 0; a - 13 },
    Destructure = { let (mut a, mut b) = (0, 0); (a, b) = (16, 1); [b, _] = [a, 0]; _ = 3; Pt { x: a, .. } = Pt { x: b, y: 0 }; a },
    Ranges = ((1..5).end + (..=4).end + (6..).start + (..1).end) as isize + 1,
    Casts = 18u8 as i64 as isize,
    Ops = -(1 + 2 * 3 - 4 / 2 % 3) + (1 << 3 >> 1) + (6 & 3 | 8 ^ 1) + !0 + (1 < 2 && 2 >= 2 || false) as isize + 14 - 5,
    Macro = concat!("ab", "c").len() as isize + 17,
    Blocks = unsafe { core::mem::transmute::<isize, isize>(10) } + const { 10 } + { 1 },
    Qualified = <u8 as Assoc>::A as isize + 18,
    RawRef = { let mut x = 23; let _p = &raw const x; let _q = &raw mut x; *&x },
    Tuples = (20, (3, 1)).1.0 + [0, 23, 1][1] - 2 + Wrap(0).0 as isize,
    LetElse = { let Some(x) = Some(25) else { loop {} }; x },
    Items = { const K: isize = 21; const fn f() -> isize { 2 } struct Q; impl Q { const V: isize = 3; } macro_rules! m { () => { 0 } } use core::primitive::isize as I; K + f() + Q::V + m!() + I::MIN - I::MIN },
    InnerAttr = { #[allow(unused)] let unused = 0; 27 },
}

// Expressions that cannot run in a constant but can stand in a closure made in one.
#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
pub struct Closures(
    [u8; core::mem::size_of_val(&|| 3)],
    [u8; core::mem::size_of_val(&|x: u8| -> u8 { x + 1 }) + 1],
    [u8; { let _f = move || 1; let _g = async || 1; let _h = async move |x: u8| x; 2 }],
    [u8; { let _f = |(a, b): (u8, u8), &c: &u8, _: u8| a + b + c; 3 }],
    [u8; { let _f = || -> Option<u8> { let v = "5".parse::<u8>().ok()?; Some(v) }; 4 }],
    [u8; { let _f = || async { async { 1 }.await }; 5 }],
    [u8; { let _f = |v: &[u8]| { for (i, x) in v.iter().enumerate() { if *x == 0 { return i; } } 0 }; 6 }],
    [u8; { let _f = |v: Vec<u8>| v.into_iter().map(|x| x as u16).collect::<Vec<_>>(); 7 }],
    [u8; { let _f = || { let mut n = 0; for i in 0.. { if i > 3 { break; } n += i; } for _ in 0..=2 {} n }; 8 }],
    [u8; { let _f = |p: Pt| if p == (Pt { x: 1, y: 1 }) { 1 } else { match p { Pt { x, .. } if x > 0 => 2, _ => 3 } }; 9 }],
);

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
pub struct Lengths(
    [u8; Pt { x: 3, y: 0 }.x as usize],
    [u8; if true { 1 } else { 2 }],
    [u8; match 2 { n => n }],
    [u8; loop { break 3 }],
    [u8; 'b: { break 'b 4 }],
    [u8; <u8 as Assoc>::A],
    [u8; [1, 2, 3].len() + [0; 4].len()],
);

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
pub struct ConstArguments(
    Sz<{ if true { 1 } else { 2 } }>,
    Sz<{ Pt { x: 2, y: 0 }.x as usize }>,
    Sz<3>,
    Sz<{ 2 + 2 }>,
    Sz<{ <u8 as Assoc>::A + 1 }>,
);

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
pub struct ConstDefaults<
    const A: usize = { match 1 { 1 => 1, _ => 0 } },
    const B: usize = 2,
    const C: isize = -3,
    const D: bool = true,
    const E: char = 'e',
    const F: usize = { loop { break 6 } },
>([u8; A], [u8; B]);

// Every fragment kind a declarative macro passes, where the grammar takes what it stands for.
macro_rules! literal_fragment {
    ($l:literal, $n:literal) => {
        #[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
        pub struct FragLiteral<const N: usize = $l, const M: isize = -$n>(Sz<$l>, [u8; $l], Sz<N>);
    };
}
literal_fragment!(3, 4);

macro_rules! block_fragment {
    ($b:block) => {
        #[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
        pub struct FragBlock<const N: usize = $b>(Sz<$b>, [u8; $b], Sz<N>);
    };
}
block_fragment!({ 2 + 1 });

macro_rules! expr_fragment {
    ($e:expr, $d:expr) => {
        #[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
        pub struct FragExpr(Sz<$e>, [u8; $e], [u8; $d]);

        #[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
        #[repr(isize)]
        pub enum FragExprEnum {
            A = $d,
            B = $e + $d,
        }
    };
}
expr_fragment!(3, if true { 1 } else { 2 });

macro_rules! pattern_fragments {
    ($p:path, $w:path, $l:literal, $m:literal) => {
        #[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
        #[repr(isize)]
        pub enum FragPatterns {
            A = { let v = Pt { x: 3, y: 0 }; match v { $p { x, .. } => x } },
            B = match 4 { $l..=$m => 4, _ => 0 },
            C = match $w(5) { $w(n) => n as isize },
        }
    };
}
pattern_fragments!(Pt, Wrap, 1, 5);

pub mod scope {
    macro_rules! path_fragment {
        ($p:path, $q:path, $c:path) => {
            #[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
            pub(in $p) struct FragPath<T>([u8; <u8 as $c>::A], T)
            where
                <u8 as $q>::A: Copy,
                T: $q;
        };
    }
    use super::*;
    pub trait WithA {
        type A;
    }
    impl WithA for u8 {
        type A = u16;
    }
    path_fragment!(self, WithA, Assoc);
    pub fn check() -> usize {
        super::label(FragPath::<u8>([0; 4], 1))
    }
}

macro_rules! other_fragments {
    ($t:ty, $i:ident, $n:ident, $lt:lifetime, $v:vis, $tt:tt, $pat:pat) => {
        #[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
        $v struct $i<$lt, T: Clone + $lt = $t, const $n: usize = $tt>(
            $v &$lt $t, Option<$t>, [$t; $tt], Sz<$tt>, Sz<{ match 3 { $pat => 1, _ => 2 } }>, T
        )
        where
            $t: Copy + $lt;
    };
}
other_fragments!(u8, FragOther, N, 'a, pub, { 2 }, 3 | 4);

// Nesting 256 deep, of each kind: a type of 256 tuples, arrays or generic types around `u8`, a
// discriminant in 256 parentheses. The macro builds the item's tokens as plain trees, so the
// derive sees the nesting itself.
macro_rules! deep {
    ($name:ident paren [] $($t:tt)*) => {
        #[derive(Clone, PartialEq, Eq, Debug, Hash, Default, ShaderLabel, DrawFunctionLabel)]
        pub enum $name {
            #[default]
            A = $($t)*,
        }
    };
    ($name:ident $kind:ident [] $($t:tt)*) => {
        #[derive(Clone, PartialEq, Eq, Debug, Hash, Default, ShaderLabel, DrawFunctionLabel)]
        pub struct $name($($t)*);
    };
    ($name:ident tuple [$x:tt $($n:tt)*] $($t:tt)*) => { deep!($name tuple [$($n)*] ($($t)*,)); };
    ($name:ident array [$x:tt $($n:tt)*] $($t:tt)*) => { deep!($name array [$($n)*] [$($t)*; 1]); };
    ($name:ident generic [$x:tt $($n:tt)*] $($t:tt)*) => { deep!($name generic [$($n)*] Option<$($t)*>); };
    ($name:ident paren [$x:tt $($n:tt)*] $($t:tt)*) => { deep!($name paren [$($n)*] ($($t)*)); };
}
macro_rules! deep256 {
    ($name:ident $kind:ident $($t:tt)*) => {
        deep!($name $kind [
            x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x
            x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x
            x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x
            x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x
        ] $($t)*);
    };
}
deep256!(DeepTuple tuple u8);
deep256!(DeepArray array u8);
deep256!(DeepGeneric generic u8);
deep256!(DeepExpr paren 1);

fn label<T: ShaderLabel + DrawFunctionLabel>(value: T) -> usize {
    let expected = format!("{value:?}");
    let shader: Box<dyn ShaderLabel> = ShaderLabel::dyn_clone(&value);
    let draw: Box<dyn DrawFunctionLabel> = DrawFunctionLabel::dyn_clone(&value);
    assert_eq!(format!("{shader:?}"), expected);
    assert_eq!(format!("{draw:?}"), expected);
    1
}

fn main() {
    use Control::*;
    let values = [
        If, IfLet, ElseIf, LetChain, Match, MatchPatterns, Loop, LabelledBlock, StructField, Base,
        Shorthand, While, WhileLet, Labels, Compound, Destructure, Ranges, Casts, Ops, Macro,
        Blocks, Qualified, RawRef, Tuples, LetElse, Items, InnerAttr,
    ];
    for (i, value) in values.iter().enumerate() {
        assert_eq!(*value as isize, i as isize + 1, "{value:?}");
    }
    let mut count = values.iter().map(|v| label(*v)).sum::<usize>();

    let closures = Closures([0; 0], [0; 1], [0; 2], [0; 3], [0; 4], [0; 5], [0; 6], [0; 7], [0; 8], [0; 9]);
    let lengths = Lengths([0; 3], [0; 1], [0; 2], [0; 3], [0; 4], [0; 4], [0; 7]);
    let arguments = ConstArguments(Sz::<1>, Sz::<2>, Sz::<3>, Sz::<4>, Sz::<5>);
    let defaults: ConstDefaults = ConstDefaults([0; 1], [0; 2]);
    let literal: FragLiteral = FragLiteral(Sz::<3>, [0; 3], Sz::<3>);
    let block: FragBlock = FragBlock(Sz::<3>, [0; 3], Sz::<3>);
    let expr = FragExpr(Sz::<3>, [0; 3], [0; 1]);
    assert_eq!((FragExprEnum::A as isize, FragExprEnum::B as isize), (1, 4));
    let patterns = [FragPatterns::A, FragPatterns::B, FragPatterns::C];
    assert_eq!(patterns.clone().map(|v| v as isize), [3, 4, 5]);
    static BYTE: u8 = 1;
    let other: FragOther<'static> = FragOther(&BYTE, None, [0; 2], Sz::<2>, Sz::<1>, 5);
    count += label(closures) + label(lengths) + label(arguments) + label(defaults) + label(literal)
        + label(block) + label(expr) + label(FragExprEnum::B) + scope::check() + label(other)
        + label(patterns[2].clone())
        + label(Sz::<0>);
    count += label(DeepTuple::default()) + label(DeepArray::default())
        + label(DeepGeneric::default()) + label(DeepExpr::default());
    println!("grammar: {count} items checked");
}
