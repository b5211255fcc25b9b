// Each union is rejected at its first token: the derive attribute itself is not part of the
// item, so that is the next attribute's `#`, else the visibility, else `union`. Lines and
// columns are part of the test, so rustfmt keeps out.
#![cfg_attr(rustfmt, rustfmt::skip)]
use velk_material::{DrawFunctionLabel, ShaderLabel};

#[derive(ShaderLabel)]
pub union Visible { // <- error: Cannot derive ShaderLabel for unions.
    a: u32,
    b: f32,
}

#[derive(ShaderLabel)]
  #[repr(C)] // <- error: Cannot derive ShaderLabel for unions.
union Attributed {
    a: u32,
}

#[derive(DrawFunctionLabel)]
union Bare { // <- error: Cannot derive DrawFunctionLabel for unions.
    a: u8,
}
