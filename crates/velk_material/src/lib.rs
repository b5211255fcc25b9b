//! The material crate of `velk`, as far as its labels go.
//!
//! A label trait and its derive share a name, in different namespaces: `labels::ShaderLabel`
//! is both, and so is `ShaderLabel` at the crate root. `use velk_material::ShaderLabel` brings
//! the trait and the derive at once, and the generated code names the trait as
//! `velk_material::labels::ShaderLabel` (or `::velk::material::labels::ShaderLabel` through the
//! umbrella crate).

pub mod labels {
    /// A label that names a shader. `#[derive(ShaderLabel)]` implements it for a type that is
    /// `'static + Send + Sync + Clone + Eq + Debug + Hash`.
    pub trait ShaderLabel: 'static + Send + Sync + core::fmt::Debug {
        /// A boxed clone of the label, for storing labels of different types together.
        fn dyn_clone(&self) -> Box<dyn ShaderLabel>;
    }

    /// A label that names a draw function. `#[derive(DrawFunctionLabel)]` implements it for a
    /// type that is `'static + Send + Sync + Clone + Eq + Debug + Hash`.
    pub trait DrawFunctionLabel: 'static + Send + Sync + core::fmt::Debug {
        /// A boxed clone of the label, for storing labels of different types together.
        fn dyn_clone(&self) -> Box<dyn DrawFunctionLabel>;
    }

    pub use velk_material_macros::{DrawFunctionLabel, ShaderLabel};
}

pub use labels::{DrawFunctionLabel, ShaderLabel};
