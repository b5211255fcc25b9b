mod labels {
    pub use velk_material::{DrawFunctionLabel, ShaderLabel};
}

#[path = "../../common/items.rs"]
mod items;

#[test]
fn every_item_clones_through_both_labels() {
    assert_eq!(items::check_all(), 20);
    assert_eq!(dev_only::answer(), 42);
}
