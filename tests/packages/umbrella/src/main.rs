// Only the umbrella crate is a dependency: the derives name ::velk::material::labels::*, and
// there is no crate velk_material in scope to name by mistake.
mod labels {
    pub use velk::material::{DrawFunctionLabel, ShaderLabel};
}

#[path = "../../common/items.rs"]
mod items;

fn main() {
    println!("umbrella: {} labels cloned", items::check_all());
}
