// Items of every generic shape, each deriving both labels. Shared by the packages that reach the
// material crate in different ways: each defines `crate::labels` as the traits and derives
// under the name it uses. check_all() clones every value through both traits' dyn_clone and
// compares the clone's Debug form with the original's.
#![allow(dead_code)]

use crate::labels::{DrawFunctionLabel, ShaderLabel};
use std::fmt::Debug;

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
pub struct Unit;

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
pub struct Tuple(u8, &'static str);

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
pub struct Named {
    id: u32,
    name: String,
}

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
pub enum Enum {
    A,
    B(u8),
    C { x: i64 },
}

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
#[rustfmt::skip]
pub struct Empty<>;

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
pub struct Defaults<T = u8, U: Clone = String>(T, U);

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
pub struct Const<const N: usize>([u8; N]);

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
pub struct ConstDefault<T: Copy, const N: usize = 2>([T; N]);

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
pub struct Lifetimes<'a, 'b: 'a, T: 'a + ?Sized>(&'a str, &'b T);

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
pub struct WhereTrailing<T>
where
    T: Clone + Debug,
{
    value: T,
}

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
#[rustfmt::skip]
pub struct WhereNoTrailing<T, U> where T: Clone, U: Debug { t: T, u: U }

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
#[rustfmt::skip]
pub struct WhereEmpty<T> where { value: T }

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
#[rustfmt::skip]
pub struct TupleWhere<T>(T) where T: Copy,;

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
pub enum GenericEnum<T>
where
    T: Debug,
{
    Nothing,
    Some(T),
}

fn check<T: ShaderLabel + DrawFunctionLabel>(value: T) -> usize {
    let expected = format!("{value:?}");
    let shader: Box<dyn ShaderLabel> = ShaderLabel::dyn_clone(&value);
    let draw: Box<dyn DrawFunctionLabel> = DrawFunctionLabel::dyn_clone(&value);
    drop(value);
    assert_eq!(format!("{shader:?}"), expected);
    assert_eq!(format!("{draw:?}"), expected);
    // A clone of a clone, through the trait object itself.
    assert_eq!(format!("{:?}", shader.dyn_clone()), expected);
    assert_eq!(format!("{:?}", draw.dyn_clone()), expected);
    1
}

pub fn check_all() -> usize {
    static REFERENCED: u64 = 7;
    check(Unit)
        + check(Tuple(1, "one"))
        + check(Named {
            id: 2,
            name: "two".into(),
        })
        + check(Enum::A)
        + check(Enum::B(3))
        + check(Enum::C { x: -4 })
        + check(Empty)
        + check(Defaults::<u8, String>(5, "five".into()))
        + check(Defaults(6u64, vec![6u8]))
        + check(Const([7, 7, 7]))
        + check(ConstDefault::<char>(['a', 'b']))
        + check(ConstDefault::<i8, 1>([-8]))
        + check(Lifetimes::<'static, 'static, u64>("nine", &REFERENCED))
        + check(Lifetimes::<u64>("ten", &REFERENCED))
        + check(WhereTrailing { value: 11u16 })
        + check(WhereNoTrailing {
            t: "twelve",
            u: 12i32,
        })
        + check(WhereEmpty { value: () })
        + check(TupleWhere(14u8))
        + check(GenericEnum::<u8>::Nothing)
        + check(GenericEnum::Some(String::from("sixteen")))
}
