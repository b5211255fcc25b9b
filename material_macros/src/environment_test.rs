//! The shim's environment reader, alone and as the C++ library calls it during expansions.

use super::*;

extern "C" fn store_into_vec(destination: *mut std::ffi::c_void, bytes: *const u8, size: usize) {
    // SAFETY: `destination` is the Vec that `read` lends; the reader lends `size` bytes.
    unsafe {
        let out = &mut *(destination as *mut Vec<u8>);
        out.extend_from_slice(std::slice::from_raw_parts(bytes, size));
    }
}

fn read(name: &str) -> Option<Vec<u8>> {
    let mut value = Vec::new();
    // SAFETY: the name and the Vec outlive the call.
    let present = unsafe {
        velk_shim_environment_variable(
            name.as_ptr(),
            name.len(),
            &mut value as *mut Vec<u8> as *mut std::ffi::c_void,
            store_into_vec,
        )
    };
    (present == 1).then_some(value)
}

#[test]
fn reads_bytes_and_tells_absent_from_empty() {
    use std::os::unix::ffi::OsStrExt;
    let name = "VELK_SHIM_READER_TEST";
    std::env::remove_var(name);
    assert_eq!(read(name), None);
    std::env::set_var(name, "");
    assert_eq!(read(name), Some(Vec::new()));
    let bytes = b"dir/\xFF\xC3(/x";
    std::env::set_var(name, std::ffi::OsStr::from_bytes(bytes));
    assert_eq!(read(name), Some(bytes.to_vec()));
    std::env::remove_var(name);
}

// `struct S;` as the shim sends it.
fn unit_struct_item() -> Vec<u8> {
    let mut item = Vec::new();
    for text in ["struct", "S"] {
        item.push(IDENT);
        item.extend_from_slice(text.as_bytes());
        item.push(END_OF_TEXT);
    }
    item.extend_from_slice(&[PUNCT_ALONE, b';']);
    item
}

// The derive reads CARGO_MANIFEST_DIR (cargo sets it to this crate's directory) through the
// C++ library on several threads, while another thread of this std keeps setting and removing
// other variables: every expansion must find the variable and the manifest.
#[test]
fn expansions_read_the_variable_while_another_thread_changes_the_environment() {
    use std::sync::atomic::{AtomicBool, Ordering};
    use std::sync::Arc;
    assert!(std::env::var_os("CARGO_MANIFEST_DIR").is_some());
    let stop = Arc::new(AtomicBool::new(false));
    let churn = {
        let stop = Arc::clone(&stop);
        std::thread::spawn(move || {
            let names: Vec<String> = (0..64).map(|i| format!("VELK_CHURN_{i}")).collect();
            let mut rounds = 0u64;
            while !stop.load(Ordering::Relaxed) {
                for name in &names {
                    std::env::set_var(name, rounds.to_string());
                }
                for name in &names {
                    std::env::remove_var(name);
                }
                rounds += 1;
            }
            rounds
        })
    };
    let item = Arc::new(unit_struct_item());
    let readers: Vec<_> = (0..4)
        .map(|_| {
            let item = Arc::clone(&item);
            std::thread::spawn(move || {
                for _ in 0..3000 {
                    let mut out = Buffer {
                        data: std::ptr::null_mut(),
                        size: 0,
                    };
                    // SAFETY: as in `call`.
                    let status = unsafe {
                        velk_material_macros_derive_shader_label(
                            item.as_ptr(),
                            item.len(),
                            &mut out,
                        )
                    };
                    let answer = if out.data.is_null() {
                        Vec::new()
                    } else {
                        // SAFETY: as in `call`.
                        unsafe { std::slice::from_raw_parts(out.data, out.size) }.to_vec()
                    };
                    // SAFETY: as in `call`.
                    unsafe { velk_host_free(out) };
                    assert_eq!(
                        status,
                        STATUS_TOKENS,
                        "{}",
                        String::from_utf8_lossy(&answer)
                    );
                }
            })
        })
        .collect();
    let outcome: Vec<_> = readers.into_iter().map(|reader| reader.join()).collect();
    stop.store(true, Ordering::Relaxed);
    let rounds = churn.join().expect("the churning thread does not panic");
    assert!(
        rounds > 0,
        "the environment never changed during the expansions"
    );
    for result in outcome {
        result.expect("every expansion found CARGO_MANIFEST_DIR and its manifest");
    }
}
