// Every item here comes back from the echo derive as `__echo::<item>`, rebuilt from the tokens
// that crossed to the C++ library and back. Each check compares the echoed item with the
// original, so a token that changed kind, text, spacing or delimiter on the way shows up as a
// compile error or a failed assertion.
use std::mem::size_of;

mod kinds {
    #[derive(velk_material_macros::ShaderLabel)]
    #[allow(dead_code)]
    #[doc = "caf\u{e9} \"quoted\" \\ r#raw"]
    pub struct Kinds<'a, T: Copy + 'a, const N: usize = 3>
    where
        T: Default,
    {
        pub r#type: [T; N],
        pub bytes: &'a [u8; 0x2_usize],
        pub text: [u8; "caf\u{e9} \"q\"".len()],
        pub raw: [u8; r#"a"b\n"#.len()],
        pub byte_string: [u8; b"\x00\xff".len()],
        pub float: Option<fn(f32) -> f64>,
        pub tuple: (i8, char),
        pub shifted: [u8; (1 << 3) >> 1],
        pub joined: [u8; if 2 >= 1 && !false { 5 } else { 0 }],
    }
}

mod values {
    #[derive(velk_material_macros::ShaderLabel)]
    #[repr(i16)]
    #[derive(Clone, Copy)]
    pub enum Values {
        A = -1,
        B = 0x7f,
        C = b'c' as i16,
        D = ('\u{41}' as i16) + 1,
        E = -(3_i16 - 10),
    }
}

// A fragment passed through macro_rules reaches the derive inside an invisible group, which
// must come back as that very group: `$e * 2` is 4 with `$e` read as one unit, 3 read loose.
macro_rules! wrap {
    ($t:ty, $e:expr) => {
        #[derive(velk_material_macros::ShaderLabel)]
        #[allow(dead_code)]
        pub struct Wrapped(pub $t, pub [u8; $e * 2]);
    };
}

mod none_delimited {
    wrap!(Vec<u8>, 1 + 1);
}

// Matches only the exact tokens the echo derive answers for SpacingProbe: `::` and `->` glued
// (Joint, then Alone), `<<=` glued after a `<` alone, a lifetime, `- 1` apart and `-1` one literal.
macro_rules! spacing_check {
    (:: a -> 'static, < <<= - 1 $negative:literal) => {
        pub const SPACING_CHECKED: i32 = $negative;
    };
}

#[derive(velk_material_macros::DrawFunctionLabel)]
pub struct SpacingProbe;

fn main() {
    assert_eq!(SPACING_CHECKED, -1);
    type Original = kinds::Kinds<'static, u16>;
    type Echoed = kinds::__echo::Kinds<'static, u16>;
    assert_eq!(size_of::<Original>(), size_of::<Echoed>());
    let echoed = Echoed {
        r#type: [1, 2, 3],
        bytes: &[4, 5],
        text: [0; 9],
        raw: [0; 5],
        byte_string: [0; 2],
        float: None,
        tuple: (-1, 'x'),
        shifted: [0; 4],
        joined: [0; 5],
    };
    assert_eq!(echoed.r#type, [1, 2, 3]);

    use values::__echo::Values as E;
    use values::Values as O;
    let pairs = [
        (O::A as i16, E::A as i16),
        (O::B as i16, E::B as i16),
        (O::C as i16, E::C as i16),
        (O::D as i16, E::D as i16),
        (O::E as i16, E::E as i16),
    ];
    for (original, echoed) in pairs {
        assert_eq!(original, echoed);
    }
    assert_eq!(E::A as i16, -1);

    let wrapped = none_delimited::__echo::Wrapped(vec![1, 2], [0; 4]);
    assert_eq!(
        size_of::<none_delimited::Wrapped>(),
        size_of::<none_delimited::__echo::Wrapped>()
    );
    println!(
        "echo round trip ok: {} {}",
        wrapped.0.len(),
        wrapped.1.len()
    );
}
