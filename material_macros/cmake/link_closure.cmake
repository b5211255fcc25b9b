# velk_write_link_closure(TARGET FILE): once the whole project is configured, writes to FILE the
# C++ compiler on the first line, then the archive of TARGET and of every static library it
# links, directly or through interface targets, one path a line, each archive before the
# archives it depends on. build.rs reads it to link the archives into the proc-macro crate in
# an order a single-pass linker accepts, without a list of libraries of its own to keep in step.

function(_velk_link_closure_visit target)
  get_property(visited GLOBAL PROPERTY _VELK_LINK_CLOSURE_VISITED)
  if(target IN_LIST visited)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY _VELK_LINK_CLOSURE_VISITED ${target})
  get_target_property(type ${target} TYPE)
  set(deps "")
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND deps ${direct})
    endif()
  endif()
  # For a static library this repeats LINK_LIBRARIES (PRIVATE ones wrapped in $<LINK_ONLY:>,
  # which the TARGET test below skips); for an interface target it is the only list.
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  if(interface)
    list(APPEND deps ${interface})
  endif()
  foreach(dep IN LISTS deps)
    if(TARGET ${dep})
      _velk_link_closure_visit(${dep})
    endif()
  endforeach()
  if(type STREQUAL "STATIC_LIBRARY")
    set_property(GLOBAL APPEND PROPERTY _VELK_LINK_CLOSURE_ORDER ${target})
  endif()
endfunction()

function(_velk_link_closure_write target file)
  set_property(GLOBAL PROPERTY _VELK_LINK_CLOSURE_VISITED "")
  set_property(GLOBAL PROPERTY _VELK_LINK_CLOSURE_ORDER "")
  _velk_link_closure_visit(${target})
  get_property(order GLOBAL PROPERTY _VELK_LINK_CLOSURE_ORDER)
  # Post-order puts dependencies first; the linker wants them last.
  list(REVERSE order)
  set(content "${CMAKE_CXX_COMPILER}\n")
  foreach(library IN LISTS order)
    string(APPEND content "$<TARGET_FILE:${library}>\n")
  endforeach()
  file(GENERATE OUTPUT ${file} CONTENT "${content}")
endfunction()

function(velk_write_link_closure target file)
  # Deferred to the end of the top-level directory, when every target's links are known. A
  # deferred call reads its variables when it runs, so the values are put in now through EVAL.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _velk_link_closure_write [[${target}]] [[${file}]])")
endfunction()
