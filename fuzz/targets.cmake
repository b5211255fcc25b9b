# The fuzz targets and the libraries each one exercises, shared by the libFuzzer build
# (CMakeLists.txt) and the replay tests (regressions.cmake).
#
set(VELK_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})

# velk_fuzz_targets(OUT_VAR): the names of the targets that can be built here. The derive target
# drives the label generator and the entry points of velk_material_macros.
function(velk_fuzz_targets out)
  set(targets fuzz_lexer fuzz_toml)
  # The peer is header-only; its target exists where libtomlplusplus-dev is installed.
  find_path(VELK_TOMLPLUSPLUS_INCLUDE toml++/toml.h)
  if(VELK_TOMLPLUSPLUS_INCLUDE)
    list(APPEND targets fuzz_toml_peer)
  endif()
  list(APPEND targets fuzz_derive)
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# velk_fuzz_configure(EXECUTABLE TARGET): sources, include path and libraries of fuzz TARGET
# added to EXECUTABLE.
function(velk_fuzz_configure executable target)
  target_sources(${executable} PRIVATE ${VELK_FUZZ_DIR}/${target}.cpp)
  target_include_directories(${executable} PRIVATE ${VELK_FUZZ_DIR}/..)
  if(target STREQUAL "fuzz_lexer")
    target_link_libraries(${executable} PRIVATE velk_tokens)
  elseif(target STREQUAL "fuzz_toml")
    target_link_libraries(${executable} PRIVATE velk_toml)
  elseif(target STREQUAL "fuzz_toml_peer")
    target_link_libraries(${executable} PRIVATE velk_toml)
    target_include_directories(${executable} SYSTEM PRIVATE ${VELK_TOMLPLUSPLUS_INCLUDE})
    # The peer's own undefined behaviour (it reaches an unreachable point on some non-ASCII
    # keys) is not ours to report: UBSan is off for this one file, which holds the peer and the
    # comparison only. The reader under test keeps every sanitizer.
    set_source_files_properties(${VELK_FUZZ_DIR}/fuzz_toml_peer.cpp TARGET_DIRECTORY ${executable}
      PROPERTIES COMPILE_OPTIONS -fno-sanitize=undefined)
  elseif(target STREQUAL "fuzz_derive")
    target_link_libraries(${executable} PRIVATE velk_material_macros)
  endif()
endfunction()
