//! Derives `ShaderLabel` and `DrawFunctionLabel` on types of several shapes, stores the labels
//! as trait objects made by `dyn_clone` and prints them.
//!
//! The package reaches the material crate only through the umbrella crate `velk`, so the
//! derives name the traits `::velk::material::labels::ShaderLabel` and
//! `::velk::material::labels::DrawFunctionLabel`.

use std::fmt::Debug;
use velk::material::{DrawFunctionLabel, ShaderLabel};

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
struct Opaque;

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
struct Outline {
    width: u8,
    color: [u8; 3],
}

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
enum Pass {
    Shadow,
    Main { samples: u8 },
    Post(&'static str),
}

#[derive(Clone, PartialEq, Eq, Debug, Hash, ShaderLabel, DrawFunctionLabel)]
struct Tagged<T, const N: usize = 1>
where
    T: Clone + Debug,
{
    tag: T,
    layers: [u16; N],
}

fn main() {
    let shaders: Vec<Box<dyn ShaderLabel>> = vec![
        ShaderLabel::dyn_clone(&Opaque),
        ShaderLabel::dyn_clone(&Outline {
            width: 2,
            color: [255, 128, 0],
        }),
        ShaderLabel::dyn_clone(&Pass::Main { samples: 4 }),
        ShaderLabel::dyn_clone(&Tagged::<_, 2> {
            tag: "terrain",
            layers: [0, 1],
        }),
    ];
    let draws: Vec<Box<dyn DrawFunctionLabel>> = vec![
        DrawFunctionLabel::dyn_clone(&Opaque),
        DrawFunctionLabel::dyn_clone(&Pass::Shadow),
        DrawFunctionLabel::dyn_clone(&Pass::Post("bloom")),
        DrawFunctionLabel::dyn_clone(&Tagged {
            tag: 7u32,
            layers: [3],
        }),
    ];

    for label in &shaders {
        // A clone of the boxed label, made through the trait object itself.
        println!("shader label:        {:?}", label.dyn_clone());
    }
    for label in &draws {
        println!("draw function label: {:?}", label.dyn_clone());
    }
}
