//! The derives `ShaderLabel` and `DrawFunctionLabel` of `velk_material`.
//!
//! Every decision is made by the C++ library that build.rs links in. This file only declares
//! the derives, carries each call's token stream across the C ABI and back, and panics with the
//! message the library answers with, so that rustc reports the derive as panicked.
//!
//! The byte layouts are the ones of platform/host/wire.hpp; the two change together:
//!
//! ```text
//! input  := tree*
//! tree   := open tree* CLOSE | IDENT text | LITERAL text | PUNCT_ALONE ch | PUNCT_JOINT ch
//! text   := the token as rustc prints it (`r#` before a raw identifier), then the byte 0xFF
//! answer := op*
//! op     := TEXT sized | COPY varint(n) | MOVE varint(n) | open span op* CLOSE
//!         | IDENT span sized | LITERAL span sized | PUNCT_ALONE span ch | PUNCT_JOINT span ch
//! span   := varint: 0 for the call site, 1 + n for the span of input tree n
//! sized  := varint(length) UTF-8
//! ```
//!
//! The n-th tree of the input (a group counted at its opening) is input tree n: this file keeps
//! each one for the call, and the answer hands back by number every tree it takes over unchanged,
//! so rustc gets the very trees it gave (an invisible group around a macro fragment is one unit
//! only as that tree). Call-site tokens come as text, lexed by rustc in one call per run.
//!
//! Cargo builds this crate unoptimised in a user's dev build, and rustc runs it once per derive:
//! the per-token code is straight-line, makes as few calls into rustc as it can, and recurses
//! nowhere, since rustc hands over groups nested thousands deep.

extern crate proc_macro;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};
use std::fmt::Write;
use std::str::FromStr;

#[proc_macro_derive(ShaderLabel)]
pub fn derive_shader_label(input: TokenStream) -> TokenStream {
    call(velk_material_macros_derive_shader_label, input)
}

#[proc_macro_derive(DrawFunctionLabel)]
pub fn derive_draw_function_label(input: TokenStream) -> TokenStream {
    call(velk_material_macros_derive_draw_function_label, input)
}

/// A buffer allocated by the C++ library; only `velk_host_free` releases it.
#[repr(C)]
struct Buffer {
    data: *mut u8,
    size: usize,
}

/// The library's buffer, released when dropped, also by a panic while the answer is read.
struct Answer(Buffer);

impl Drop for Answer {
    fn drop(&mut self) {
        let buffer = Buffer {
            data: self.0.data,
            size: self.0.size,
        };
        // SAFETY: the buffer came from the library and is released once, here.
        unsafe { velk_host_free(buffer) };
    }
}

impl Answer {
    fn bytes(&self) -> &[u8] {
        if self.0.data.is_null() {
            &[]
        } else {
            // SAFETY: the library hands out `size` initialised bytes at `data`, kept until drop.
            unsafe { std::slice::from_raw_parts(self.0.data, self.0.size) }
        }
    }
}

const STATUS_TOKENS: i32 = 0;
const STATUS_PANIC: i32 = 1;
const STATUS_OUT_OF_MEMORY: i32 = 2;

type Entry = unsafe extern "C" fn(input: *const u8, size: usize, out: *mut Buffer) -> i32;

extern "C" {
    fn velk_material_macros_derive_shader_label(
        input: *const u8,
        size: usize,
        out: *mut Buffer,
    ) -> i32;
    fn velk_material_macros_derive_draw_function_label(
        input: *const u8,
        size: usize,
        out: *mut Buffer,
    ) -> i32;
    fn velk_host_free(buffer: Buffer);
}

fn call(entry: Entry, input: TokenStream) -> TokenStream {
    // Every input tree by its number; the library sees only the numbers.
    // Room for a typical item, so that neither grows token by token.
    let mut trees = Vec::with_capacity(64);
    let mut bytes = Vec::with_capacity(1024);
    encode(&mut bytes, &mut trees, input);

    let mut out = Buffer {
        data: std::ptr::null_mut(),
        size: 0,
    };
    // SAFETY: the entry reads `bytes` only during the call and writes `out`; it catches every
    // C++ exception itself.
    let status = unsafe { entry(bytes.as_ptr(), bytes.len(), &mut out) };
    let answer = Answer(out);
    match status {
        STATUS_TOKENS => decode(answer.bytes(), &mut trees),
        STATUS_PANIC => {
            let message = String::from_utf8_lossy(answer.bytes()).into_owned();
            drop(answer);
            panic!("{}", message)
        }
        STATUS_OUT_OF_MEMORY => panic!("velk: out of memory while answering the derive"),
        other => panic!("velk: the C++ library answered with unknown status {other}"),
    }
}

const OPEN_PARENTHESIS: u8 = 0;
const OPEN_BRACE: u8 = 1;
const OPEN_BRACKET: u8 = 2;
const OPEN_NONE: u8 = 3;
const CLOSE: u8 = 4;
const IDENT: u8 = 5;
const LITERAL: u8 = 6;
const PUNCT_ALONE: u8 = 7;
const PUNCT_JOINT: u8 = 8;
const TEXT: u8 = 9;
const COPY: u8 = 10;
const MOVE: u8 = 11;
const END_OF_TEXT: u8 = 0xFF;

/// Appends what a token prints to the input, with no String of its own.
struct Sink<'a>(&'a mut Vec<u8>);

impl Write for Sink<'_> {
    fn write_str(&mut self, text: &str) -> std::fmt::Result {
        put(self.0, text.as_bytes());
        Ok(())
    }
}

extern "C" {
    fn memcpy(
        destination: *mut std::ffi::c_void,
        source: *const std::ffi::c_void,
        size: usize,
    ) -> *mut std::ffi::c_void;
}

/// Appends bytes with one capacity check and one plain `memcpy`: unoptimised, as this crate is
/// in a dev build, `extend_from_slice` and `copy_nonoverlapping` (with its debug checks) cost
/// several times as much per token.
fn put(out: &mut Vec<u8>, bytes: &[u8]) {
    out.reserve(bytes.len());
    let length = out.len();
    // SAFETY: `reserve` made room for `bytes.len()` more bytes after the first `length`, and a
    // borrowed slice never overlaps the vector's spare capacity.
    unsafe {
        memcpy(
            out.as_mut_ptr().wrapping_add(length).cast(),
            bytes.as_ptr().cast(),
            bytes.len(),
        );
        out.set_len(length + bytes.len());
    }
}

/// Writes the input, numbering its trees into `trees`, one level of groups per iterator.
fn encode(out: &mut Vec<u8>, trees: &mut Vec<TokenTree>, input: TokenStream) {
    let mut levels = vec![input.into_iter()];
    while let Some(level) = levels.last_mut() {
        let Some(tree) = level.next() else {
            levels.pop();
            if !levels.is_empty() {
                out.push(CLOSE);
            }
            continue;
        };
        match &tree {
            TokenTree::Group(group) => {
                out.push(match group.delimiter() {
                    Delimiter::Parenthesis => OPEN_PARENTHESIS,
                    Delimiter::Brace => OPEN_BRACE,
                    Delimiter::Bracket => OPEN_BRACKET,
                    Delimiter::None => OPEN_NONE,
                });
                levels.push(group.stream().into_iter());
            }
            TokenTree::Ident(ident) => {
                out.push(IDENT);
                // Writing to a Vec cannot fail.
                let _ = write!(Sink(out), "{ident}");
                out.push(END_OF_TEXT);
            }
            TokenTree::Punct(punct) => {
                let spacing = match punct.spacing() {
                    Spacing::Alone => PUNCT_ALONE,
                    Spacing::Joint => PUNCT_JOINT,
                };
                put(out, &[spacing, punct.as_char() as u8]);
            }
            TokenTree::Literal(literal) => {
                out.push(LITERAL);
                let _ = write!(Sink(out), "{literal}");
                out.push(END_OF_TEXT);
            }
        }
        trees.push(tree);
    }
}

/// A group of the answer being read: what it holds so far, and what it will be. Trees wait in
/// `trees` until a TEXT run or the group's end adds them to the stream with one call into rustc.
struct Level {
    stream: Option<TokenStream>,
    trees: Vec<TokenTree>,
    delimiter: Delimiter,
    span: Span,
}

impl Level {
    fn new(delimiter: Delimiter, span: Span) -> Level {
        Level {
            stream: None,
            trees: Vec::new(),
            delimiter,
            span,
        }
    }

    fn flush(&mut self) {
        if self.trees.is_empty() {
            return;
        }
        let trees = std::mem::take(&mut self.trees);
        match &mut self.stream {
            Some(stream) => stream.extend(trees),
            None => self.stream = Some(trees.into_iter().collect()),
        }
    }

    fn push_part(&mut self, part: TokenStream) {
        self.flush();
        match &mut self.stream {
            Some(stream) => stream.extend(std::iter::once(part)),
            None => self.stream = Some(part),
        }
    }

    fn finish(mut self) -> TokenStream {
        self.flush();
        self.stream.unwrap_or_default()
    }
}

/// Reads the library's answer. A fault in it is a bug of the library, reported as a panic.
struct Reader<'a> {
    bytes: &'a [u8],
    at: usize,
}

impl<'a> Reader<'a> {
    fn fail(&self, what: &str) -> ! {
        panic!(
            "velk: the C++ library answered with a malformed token stream ({what} at byte {})",
            self.at
        )
    }

    fn byte(&mut self) -> u8 {
        if self.at >= self.bytes.len() {
            self.fail("unexpected end");
        }
        let byte = self.bytes[self.at];
        self.at += 1;
        byte
    }

    fn varint(&mut self) -> usize {
        let mut value = 0usize;
        let mut shift = 0;
        loop {
            let byte = self.byte();
            if shift >= 63 && byte > 1 {
                self.fail("varint overflows 64 bits");
            }
            value |= usize::from(byte & 0x7F) << shift;
            if byte & 0x80 == 0 {
                return value;
            }
            shift += 7;
        }
    }

    fn text(&mut self) -> &'a str {
        let length = self.varint();
        if length > self.bytes.len() - self.at {
            self.fail("text past the end");
        }
        let start = self.at;
        self.at += length;
        let bytes: &'a [u8] = self.bytes;
        match std::str::from_utf8(&bytes[start..self.at]) {
            Ok(text) => text,
            Err(_) => self.fail("text not UTF-8"),
        }
    }

    fn span(&mut self, trees: &[TokenTree]) -> Span {
        let value = self.varint();
        if value == 0 {
            return Span::call_site();
        }
        if value > trees.len() {
            self.fail("span of no input tree");
        }
        trees[value - 1].span()
    }
}

fn decode(bytes: &[u8], trees: &mut [TokenTree]) -> TokenStream {
    let mut reader = Reader { bytes, at: 0 };
    let mut levels = vec![Level::new(Delimiter::None, Span::call_site())];
    while reader.at < bytes.len() {
        let tag = reader.byte();
        let delimiter = match tag {
            OPEN_PARENTHESIS => Delimiter::Parenthesis,
            OPEN_BRACE => Delimiter::Brace,
            OPEN_BRACKET => Delimiter::Bracket,
            OPEN_NONE => Delimiter::None,
            _ => {
                let tree = match tag {
                    TEXT => {
                        let text = reader.text();
                        match TokenStream::from_str(text) {
                            Ok(stream) => levels.last_mut().unwrap().push_part(stream),
                            Err(_) => reader.fail("text that does not lex"),
                        }
                        continue;
                    }
                    COPY | MOVE => {
                        let number = reader.varint();
                        if number >= trees.len() {
                            reader.fail("no such input tree");
                        }
                        if tag == COPY {
                            trees[number].clone()
                        } else {
                            // The group's last use: it leaves the table, a cheap token in its place.
                            let placeholder = TokenTree::Punct(Punct::new('#', Spacing::Alone));
                            std::mem::replace(&mut trees[number], placeholder)
                        }
                    }
                    CLOSE => {
                        if levels.len() == 1 {
                            reader.fail("close of no open group");
                        }
                        let level = levels.pop().unwrap();
                        let (delimiter, span) = (level.delimiter, level.span);
                        let mut group = Group::new(delimiter, level.finish());
                        group.set_span(span);
                        TokenTree::Group(group)
                    }
                    IDENT => {
                        let span = reader.span(trees);
                        let text = reader.text();
                        TokenTree::Ident(match text.strip_prefix("r#") {
                            Some(name) => Ident::new_raw(name, span),
                            None => Ident::new(text, span),
                        })
                    }
                    LITERAL => {
                        let span = reader.span(trees);
                        let text = reader.text();
                        // By exact text; a leading '-' is part of a negative number's literal.
                        let mut literal = match Literal::from_str(text) {
                            Ok(literal) => literal,
                            Err(_) => reader.fail("not a literal"),
                        };
                        literal.set_span(span);
                        TokenTree::Literal(literal)
                    }
                    PUNCT_ALONE | PUNCT_JOINT => {
                        let span = reader.span(trees);
                        let ch = reader.byte() as char;
                        if !matches!(
                            ch,
                            '=' | '<' | '>' | '!' | '~' | '+' | '-' | '*' | '/' | '%' | '^' | '&'
                                | '|' | '@' | '.' | ',' | ';' | ':' | '#' | '$' | '?' | '\''
                        ) {
                            reader.fail("not a punct");
                        }
                        let spacing = if tag == PUNCT_JOINT {
                            Spacing::Joint
                        } else {
                            Spacing::Alone
                        };
                        let mut punct = Punct::new(ch, spacing);
                        punct.set_span(span);
                        TokenTree::Punct(punct)
                    }
                    _ => reader.fail("unknown tag"),
                };
                levels.last_mut().unwrap().trees.push(tree);
                continue;
            }
        };
        let span = reader.span(trees);
        levels.push(Level::new(delimiter, span));
    }
    if levels.len() != 1 {
        reader.fail("group not closed");
    }
    levels.pop().unwrap().finish()
}

// ---------------------------------------------------------------------------------------------
// The environment, read through this crate's std.
//
// The C++ library reads CARGO_MANIFEST_DIR through this function (a weak reference on its side,
// macro_utils/src/velk_manifest/os_services.hpp), so that the read takes std's environment lock
// in shared mode, as every `std::env::var_os` does: a `std::env::set_var` or `remove_var` of this
// std on another thread then waits for it instead of moving the environment under it.

/// Receives a variable's bytes; they are valid for the call only.
type EnvironmentStore =
    unsafe extern "C" fn(destination: *mut std::ffi::c_void, bytes: *const u8, size: usize);

/// Looks up the variable named by the `name_size` bytes at `name`; when it is set, hands its
/// value, byte for byte, to `store(destination, ..)` once and returns 1, else returns 0.
#[no_mangle]
unsafe extern "C" fn velk_shim_environment_variable(
    name: *const u8,
    name_size: usize,
    destination: *mut std::ffi::c_void,
    store: EnvironmentStore,
) -> i32 {
    use std::os::unix::ffi::OsStrExt;
    // SAFETY: the caller lends `name_size` bytes at `name` for the call.
    let name = std::ffi::OsStr::from_bytes(unsafe { std::slice::from_raw_parts(name, name_size) });
    match std::env::var_os(name) {
        Some(value) => {
            // SAFETY: `store` copies the bytes before returning and never unwinds.
            unsafe { store(destination, value.as_bytes().as_ptr(), value.len()) };
            1
        }
        None => 0,
    }
}

#[cfg(test)]
mod environment_test;
