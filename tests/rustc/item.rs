// Built by rustc directly, with the proc-macro library as an extern crate, in a build
// environment whose manifest cannot be found or read: the derive must panic.
#[derive(Clone, PartialEq, Eq, Debug, Hash, velk_material_macros::ShaderLabel)]
pub struct Item;
