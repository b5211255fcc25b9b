//! Builds the C++ library with CMake (release, tests off) from the repository this crate sits
//! in and links its static archives, and the C++ runtime, into the proc-macro crate. The user
//! of the crate needs rustc, a C++20 compiler and CMake, and nothing else.

use std::collections::BTreeSet;
use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;

// What the C++ build may read, watched when the build tree cannot tell exactly (a generator
// whose dependency records are not understood here). Build trees (build/, target/) are left out
// on purpose: scanning them would make every build look changed.
const WATCHED_COARSELY: &[&str] = &[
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

    watch(&root, &build_dir);
    link(&build_dir);
}

// Tells cargo to rerun this script when, and only when, a file that the last build read
// changes: the CMake files of the configure and every source and header of the compile, as the
// build tree recorded them. A test source, read by no build of the library, is not among them.
fn watch(root: &Path, build_dir: &Path) {
    let inputs = recorded_inputs(build_dir)
        .map(|paths| {
            paths
                .into_iter()
                .map(|path| build_dir.join(path))
                .filter(|path| path.starts_with(root) && !path.starts_with(build_dir))
                // A path that does not exist would make cargo rerun this script on every build.
                .filter(|path| path.is_file())
                .collect::<BTreeSet<_>>()
        })
        // Without the compile's record, or with one that names no source, everything is watched.
        .filter(|inputs| {
            inputs
                .iter()
                .any(|path| path.extension().is_some_and(|extension| extension == "cpp"))
        });
    match inputs {
        Some(inputs) => {
            for path in inputs {
                println!("cargo:rerun-if-changed={}", path.display());
            }
        }
        None => {
            for watched in WATCHED_COARSELY {
                let path = root.join(watched);
                if path.exists() {
                    println!("cargo:rerun-if-changed={}", path.display());
                }
            }
        }
    }
}

// The files that the configure and the compile read, as the build tree records them: Ninja in
// its dependency log and in the inputs of build.ninja, the Makefile generator in the compiler's
// depfiles (or its own depend.make files) and in CMakeFiles/Makefile.cmake. Relative paths are
// relative to the build tree.
fn recorded_inputs(build_dir: &Path) -> Option<Vec<PathBuf>> {
    let cache = fs::read_to_string(build_dir.join("CMakeCache.txt")).ok()?;
    let cached = |key: &str| {
        cache
            .lines()
            .find_map(|line| line.strip_prefix(key)?.split_once('=').map(|(_, value)| value))
    };
    if cached("CMAKE_GENERATOR:")? == "Ninja" {
        let ninja = cached("CMAKE_MAKE_PROGRAM:").unwrap_or("ninja");
        let tool = |arguments: &[&str]| {
            Command::new(ninja)
                .arg("-C")
                .arg(build_dir)
                .args(arguments)
                .output()
                .ok()
                .filter(|output| output.status.success())
                .map(|output| String::from_utf8_lossy(&output.stdout).into_owned())
        };
        // `-t deps`: each object, then its inputs indented; `-t query`: `| path` lines.
        let deps = tool(&["-t", "deps"])?;
        let configure = tool(&["-t", "query", "build.ninja"])?;
        let mut paths: Vec<PathBuf> = deps
            .lines()
            .filter(|line| line.starts_with(' '))
            .map(|line| PathBuf::from(line.trim()))
            .collect();
        paths.extend(configure.lines().filter_map(|line| {
            line.trim().strip_prefix("| ").map(PathBuf::from)
        }));
        Some(paths)
    } else {
        let mut paths = Vec::new();
        make_rules(build_dir, &mut paths);
        let makefile = fs::read_to_string(build_dir.join("CMakeFiles/Makefile.cmake")).ok()?;
        let depends = makefile.split("set(CMAKE_MAKEFILE_DEPENDS").nth(1)?;
        let depends = &depends[..depends.find(')')?];
        paths.extend(
            depends
                .split('"')
                .skip(1)
                .step_by(2)
                .map(PathBuf::from),
        );
        Some(paths)
    }
}

// The prerequisites of every make rule in the depfiles under DIR (`OBJECT: INPUT INPUT \`).
fn make_rules(dir: &Path, paths: &mut Vec<PathBuf>) {
    let Ok(entries) = fs::read_dir(dir) else { return };
    for entry in entries.flatten() {
        let path = entry.path();
        if path.is_dir() {
            make_rules(&path, paths);
            continue;
        }
        let name = entry.file_name();
        let name = name.to_string_lossy();
        if !(name.ends_with(".o.d") || name == "depend.make" || name == "compiler_depend.make") {
            continue;
        }
        let Ok(text) = fs::read_to_string(&path) else { continue };
        for rule in text.replace("\\\n", " ").lines() {
            if rule.starts_with('#') {
                continue;
            }
            if let Some((_, inputs)) = rule.split_once(": ") {
                paths.extend(inputs.split_whitespace().map(PathBuf::from));
            }
        }
    }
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
