// Each item makes the echo derive fail in one way; the build must fail with every one of the
// errors below, at the marked place where one is marked (a line and column, so the layout here
// is part of the test and not left to rustfmt).
#![cfg_attr(rustfmt, rustfmt::skip)]

use velk_material_macros::DrawFunctionLabel;

#[derive(DrawFunctionLabel)]
pub struct PanicProbe;

#[derive(DrawFunctionLabel)]
pub struct ErrorProbe;

#[derive(DrawFunctionLabel)]
pub enum OtherProbe {}

#[derive(DrawFunctionLabel)]
pub struct
    SpanProbe; // <- error: echo: span probe
