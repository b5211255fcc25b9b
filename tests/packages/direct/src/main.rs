// The material crate is a direct dependency: the derives name velk_material::labels::*.
mod labels {
    pub use velk_material::{DrawFunctionLabel, ShaderLabel};
}

#[path = "../../common/items.rs"]
mod items;

fn main() {
    println!("direct: {} labels cloned", items::check_all());
}
