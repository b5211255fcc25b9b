# The fuzz targets and the libraries each one exercises, shared by the libFuzzer build
# (CMakeLists.txt) and the replay tests (regressions.cmake).
#
set(VELK_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})

# velk_fuzz_targets(OUT_VAR): the names of the targets that can be built now. The derive target
# needs the label generator, and drives the entry points too once velk_material_macros exists.
function(velk_fuzz_targets out)
  set(targets fuzz_lexer fuzz_toml)
  if(TARGET velk_label)
    list(APPEND targets fuzz_derive)
  else()
    message(STATUS "fuzz: velk_label is not there yet, fuzz_derive skipped")
  endif()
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
  elseif(target STREQUAL "fuzz_derive")
    target_link_libraries(${executable} PRIVATE velk_label velk_syntax velk_tokens)
    if(TARGET velk_material_macros)
      target_link_libraries(${executable} PRIVATE velk_material_macros)
      target_compile_definitions(${executable} PRIVATE VELK_FUZZ_ENTRY_POINTS=1)
    endif()
  endif()
endfunction()
