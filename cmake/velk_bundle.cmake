# velk_bundle(TARGET DEPS target...): TARGET gets, besides its own sources, the sources of every
# static library that DEPS reach (directly or through interface targets), compiled as
# VELK_UNITY_GROUPS unity translation units, and links none of those libraries: what they link
# that is not a library of this project (Threads::Threads, ...) it links itself.
#
# Why: nearly all of the library's build time is spent instantiating the same templates (the
# syntax tree's variants, strings, vectors) in file after file. A few large translation units
# instantiate each once, and two of them keep both cores of a small machine busy. The libraries
# themselves stay as they are for the tests and benchmarks; only the bundle is built this way.
#
# The sources are split into groups of about equal estimated cost: a file's size in bytes times
# the VELK_UNITY_WEIGHT of its target (1 when unset). The syntax tree's templates make the
# files that build or hold trees cost about four times as much per byte as the rest (measured
# with g++ 12 at -O2), so their targets say 4. The lighter libraries come first, each after its
# dependencies, then the heavier ones, so that the split falls inside the heavy layer and each
# group instantiates as little of it as it can.

set(VELK_UNITY_GROUPS 2 CACHE STRING "Unity translation units of the bundled library (velk_bundle)")
set(VELK_BUNDLE_GNU_OPTIONS --param=large-unit-insns=1000000 CACHE STRING
  "Options for g++ compiling the bundle's unity translation units (see velk_bundle)")

function(_velk_bundle_visit target)
  get_property(visited GLOBAL PROPERTY _VELK_BUNDLE_VISITED)
  if(target IN_LIST visited)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY _VELK_BUNDLE_VISITED ${target})
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  if(imported)
    set_property(GLOBAL APPEND PROPERTY _VELK_BUNDLE_LINKS ${target})
    return()
  endif()
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(deps ${target} INTERFACE_LINK_LIBRARIES)
  elseif(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "OBJECT_LIBRARY")
    get_target_property(deps ${target} LINK_LIBRARIES)
  else()
    message(FATAL_ERROR "velk_bundle: ${target} is a ${type}, not a static or interface library")
  endif()
  foreach(dep IN LISTS deps)
    if(TARGET ${dep})
      _velk_bundle_visit(${dep})
    elseif(dep)
      set_property(GLOBAL APPEND PROPERTY _VELK_BUNDLE_LINKS ${dep})
    endif()
  endforeach()
  # Post-order: a library comes after everything it depends on.
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    set_property(GLOBAL APPEND PROPERTY _VELK_BUNDLE_LIBRARIES ${target})
  endif()
endfunction()

function(_velk_unity_weight target out)
  get_target_property(weight ${target} VELK_UNITY_WEIGHT)
  if(NOT weight)
    set(weight 1)
  endif()
  set(${out} ${weight} PARENT_SCOPE)
endfunction()

function(velk_bundle target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  foreach(property VISITED LIBRARIES LINKS)
    set_property(GLOBAL PROPERTY _VELK_BUNDLE_${property} "")
  endforeach()
  foreach(dep IN LISTS ARG_DEPS)
    _velk_bundle_visit(${dep})
  endforeach()
  get_property(libraries GLOBAL PROPERTY _VELK_BUNDLE_LIBRARIES)
  get_property(links GLOBAL PROPERTY _VELK_BUNDLE_LINKS)

  # The libraries' sources after their dependencies', lighter libraries first, then the
  # target's own.
  set(sources "")
  set(weights "")
  set(ordered "")
  foreach(pass light heavy)
    foreach(library IN LISTS libraries)
      _velk_unity_weight(${library} weight)
      if((pass STREQUAL "light" AND weight EQUAL 1) OR (pass STREQUAL "heavy" AND NOT weight EQUAL 1))
        list(APPEND ordered ${library})
      endif()
    endforeach()
  endforeach()
  list(APPEND ordered ${target})
  foreach(library IN LISTS ordered)
    _velk_unity_weight(${library} weight)
    get_target_property(directory ${library} SOURCE_DIR)
    get_target_property(library_sources ${library} SOURCES)
    foreach(source IN LISTS library_sources)
      if(NOT IS_ABSOLUTE ${source})
        set(source ${directory}/${source})
      endif()
      if(source MATCHES "\\.(cpp|cc|cxx)$" AND NOT source IN_LIST sources)
        list(APPEND sources ${source})
        list(APPEND weights ${weight})
      endif()
    endforeach()
    if(library STREQUAL target)
      break()
    endif()
    # Every file of a unity translation unit sees the same flags, so the bundle takes the union.
    foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES)
      get_target_property(values ${library} ${property})
      if(values)
        set_property(TARGET ${target} APPEND PROPERTY ${property} ${values})
      endif()
      get_target_property(values ${library} INTERFACE_${property})
      if(values)
        set_property(TARGET ${target} APPEND PROPERTY INTERFACE_${property} ${values})
      endif()
    endforeach()
  endforeach()
  set(costs "")
  set(total 0)
  foreach(source weight IN ZIP_LISTS sources weights)
    file(SIZE ${source} size)
    math(EXPR cost "${size} * ${weight}")
    list(APPEND costs ${cost})
    math(EXPR total "${total} + ${cost}")
  endforeach()
  set(done 0)
  foreach(source cost IN ZIP_LISTS sources costs)
    # The group in which the middle of this file falls.
    math(EXPR group "(${done} + ${cost} / 2) * ${VELK_UNITY_GROUPS} / ${total}")
    math(EXPR done "${done} + ${cost}")
    set_source_files_properties(${source} PROPERTIES UNITY_GROUP velk_${group})
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${sources})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # To g++ a unity translation unit is a "large unit", whose growth by inlining it caps at 40%:
  # it then leaves even string moves and string_view comparisons as calls, and a derive runs
  # 12% more instructions than with each file compiled alone. Without the cap it inlines as a
  # file compiled alone would (and the compile takes about a quarter longer).
  target_compile_options(${target} PRIVATE "$<$<CXX_COMPILER_ID:GNU>:${VELK_BUNDLE_GNU_OPTIONS}>")
  # No hot and cold parts: g++ gives a function whose cold part comes out empty a zero-length
  # unwind entry at the address of the next cold part, and rustc's linker (lld) keeps both in
  # the lookup table, where the unwinder may find the empty one and abort the compiler when an
  # exception (a parse error) passes through the other function.
  target_compile_options(${target} PRIVATE "$<$<CXX_COMPILER_ID:GNU>:-fno-reorder-blocks-and-partition>")
  if(links)
    list(REMOVE_DUPLICATES links)
    target_link_libraries(${target} PUBLIC ${links})
  endif()
endfunction()
