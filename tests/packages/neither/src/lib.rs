#[derive(Clone, PartialEq, Eq, Debug, Hash, materials::ShaderLabel)]
pub struct Unresolved;
