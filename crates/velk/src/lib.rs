//! The umbrella crate of `velk`: each crate of the family under its name without `velk_`.

pub use velk_material as material;
