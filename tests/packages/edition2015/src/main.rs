// Edition 2015: `async`, `await`, `dyn` and `try` are names there, wherever a name may stand,
// while `dyn Trait` is a trait object as in later editions.
#![allow(dead_code, non_camel_case_types, non_upper_case_globals, bare_trait_objects)]

extern crate velk_material;

use std::fmt::Debug;
use velk_material::{DrawFunctionLabel, ShaderLabel};

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
pub struct async;

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
struct S<dyn>(dyn);

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
pub struct await {
    try: u8,
    async: (u8, async),
    dyn: [u8; dyn],
}

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
pub enum try {
    async,
    await(u8),
    dyn { try: u8 },
}

mod dyn {
    #[derive(Clone, PartialEq, Eq, Debug, Hash)]
    pub struct Name;
}

const dyn: usize = 2;
const try: usize = 1;

pub trait Tr: Debug + Sync {}
impl Tr for u8 {}

// `dyn` before a trait path is a trait object; before `::`, `<`, `,` or `>` it is a name.
#[derive(Debug, ShaderLabel, DrawFunctionLabel)]
pub struct Objects<'a, dyn: 'a>(
    &'a dyn Tr,
    &'a (dyn Tr + Sync),
    &'a dyn,
    ::dyn::Name,
    Option<dyn>,
    &'a Tr,
    Box<dyn Debug + Send + Sync>,
);

// A trait object can be neither cloned nor compared: these stand in for the derives.
impl<'a, dyn: Clone + 'a> Clone for Objects<'a, dyn> {
    fn clone(&self) -> Self {
        Objects(self.0, self.1, self.2, ::dyn::Name, self.4.clone(), self.5, Box::new(1u8))
    }
}
impl<'a, dyn> PartialEq for Objects<'a, dyn> {
    fn eq(&self, _: &Self) -> bool {
        true
    }
}
impl<'a, dyn> Eq for Objects<'a, dyn> {}
impl<'a, dyn> ::std::hash::Hash for Objects<'a, dyn> {
    fn hash<H: ::std::hash::Hasher>(&self, _: &mut H) {}
}

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
pub struct Expressions(
    [u8; { let await = 1; await + try + dyn - 1 }],
    [u8; dyn * try],
    [u8; { let r#await = 4; r#await }],
);

fn label<T: ShaderLabel + DrawFunctionLabel>(value: T) -> usize {
    let expected = format!("{:?}", value);
    let shader: Box<ShaderLabel> = ShaderLabel::dyn_clone(&value);
    let draw: Box<DrawFunctionLabel> = DrawFunctionLabel::dyn_clone(&value);
    assert_eq!(format!("{:?}", shader), expected);
    assert_eq!(format!("{:?}", draw), expected);
    1
}

fn main() {
    static BYTE: u8 = 1;
    let count = label(async)
        + label(S(3u8))
        + label(await { try: 1, async: (2, async), dyn: [3, 4] })
        + label(try::async)
        + label(try::await(5))
        + label(try::dyn { try: 6 })
        + label(Objects::<'static, u8>(&BYTE, &BYTE, &7, ::dyn::Name, Some(8), &BYTE, Box::new(1u8)))
        + label(Expressions([0; 3], [0; 2], [0; 4]))
        + label(S(dyn::Name));
    println!("edition2015: {} items checked", count);
}
