// The material crate is only a dev-dependency; the labels are derived in the tests.
pub fn answer() -> u8 {
    42
}
