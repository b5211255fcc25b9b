//! Builds the C++ library with CMake (release, tests off) from the repository this crate sits
//! in and links its static archives, and the C++ runtime, into the proc-macro crate. The user
//! of the crate needs rustc, a C++20 compiler and CMake, and nothing else.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;

// Everything under the repository root that the C++ build reads. Build trees (build/, target/)
// are left out on purpose: scanning them would make every build look changed.
const WATCHED: &[&str] = &[
    "CMakeLists.txt",
    "cmake",
    "platform",
    "macro_utils",
    "material_macros/CMakeLists.txt",
    "material_macros/cmake",
    "material_macros/src",
];

fn main() {
    let manifest_dir =
        PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("cargo sets CARGO_MANIFEST_DIR"));
    let root = manifest_dir
        .parent()
        .expect("material_macros sits in the repository root")
        .to_path_buf();
    let build_dir =
        PathBuf::from(env::var_os("OUT_DIR").expect("cargo sets OUT_DIR")).join("cmake");

    for watched in WATCHED {
        let path = root.join(watched);
        // A path that does not exist would make cargo rerun this script on every build.
        if path.exists() {
            println!("cargo:rerun-if-changed={}", path.display());
        }
    }
    for variable in ["CMAKE", "CXX", "CXXFLAGS", "CMAKE_GENERATOR"] {
        println!("cargo:rerun-if-env-changed={variable}");
    }

    let cmake = env::var_os("CMAKE").unwrap_or_else(|| "cmake".into());
    let mut configure = Command::new(&cmake);
    configure
        .arg("-S")
        .arg(&root)
        .arg("-B")
        .arg(&build_dir)
        .arg("-DCMAKE_BUILD_TYPE=Release")
        .arg("-DVELK_BUILD_TESTS=OFF")
        .arg("-DVELK_BUILD_BENCHMARKS=OFF")
        .arg("-DVELK_BUILD_FUZZERS=OFF")
        .arg("-DVELK_UNITY_BUILD=ON");
    // The generator of an existing build tree cannot change, so it is chosen only once.
    if !build_dir.join("CMakeCache.txt").exists()
        && env::var_os("CMAKE_GENERATOR").is_none()
        && Command::new("ninja")
            .arg("--version")
            .output()
            .is_ok_and(|o| o.status.success())
    {
        configure.arg("-G").arg("Ninja");
    }
    run(&mut configure, "configure");

    let mut build = Command::new(&cmake);
    build
        .arg("--build")
        .arg(&build_dir)
        .arg("--target")
        .arg("velk_material_macros");
    if let Ok(jobs) = env::var("NUM_JOBS") {
        build.arg("--parallel").arg(jobs);
    }
    run(&mut build, "build");

    link(&build_dir);
}

fn run(command: &mut Command, what: &str) {
    let output = command.output().unwrap_or_else(|error| {
        panic!("cannot run CMake to {what} the C++ library ({command:?}): {error}")
    });
    if !output.status.success() {
        panic!(
            "CMake failed to {what} the C++ library ({command:?}):\n{}\n{}",
            String::from_utf8_lossy(&output.stdout),
            String::from_utf8_lossy(&output.stderr)
        );
    }
}

// Links every archive that the CMake project lists for velk_material_macros, in its order, then
// the C++ runtime.
fn link(build_dir: &Path) {
    let list = build_dir.join("velk_material_macros.link");
    let text = fs::read_to_string(&list).unwrap_or_else(|error| {
        panic!(
            "{} is missing ({error}): the CMake project defines no target velk_material_macros \
             (is material_macros/src/lib.cpp there?)",
            list.display()
        )
    });
    let mut lines = text.lines().filter(|line| !line.is_empty());
    let compiler = lines
        .next()
        .expect("the link list names the C++ compiler first");
    for archive in lines {
        let archive = Path::new(archive);
        let name = archive
            .file_name()
            .and_then(|name| name.to_str())
            .and_then(|name| name.strip_prefix("lib"))
            .and_then(|name| name.strip_suffix(".a"))
            .unwrap_or_else(|| panic!("not a static archive: {}", archive.display()));
        println!(
            "cargo:rustc-link-search=native={}",
            archive.parent().unwrap().display()
        );
        println!("cargo:rustc-link-lib=static={name}");
    }
    link_cxx_runtime(compiler);
}

// libstdc++ goes in statically, so that the loaded crate does not depend on the runtime of the
// machine that runs rustc; the compiler tells where its archive is.
fn link_cxx_runtime(compiler: &str) {
    let found = Command::new(compiler)
        .arg("-print-file-name=libstdc++.a")
        .output()
        .ok()
        .filter(|output| output.status.success())
        .map(|output| PathBuf::from(String::from_utf8_lossy(&output.stdout).trim()));
    match found {
        // Without a directory the compiler did not find the archive and echoed the name back.
        Some(path) if path.is_absolute() && path.exists() => {
            println!(
                "cargo:rustc-link-search=native={}",
                path.parent().unwrap().display()
            );
            println!("cargo:rustc-link-lib=static=stdc++");
        }
        _ => {
            println!("cargo:warning=no libstdc++.a next to {compiler}: linking the C++ runtime dynamically");
            println!("cargo:rustc-link-lib=dylib=stdc++");
        }
    }
}
