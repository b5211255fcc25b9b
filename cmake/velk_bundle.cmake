# velk_bundle(TARGET DEPS target...): TARGET gets, besides its own sources, the sources of every
# static library that DEPS reach (directly or through interface targets), compiled as two unity
# translation units, and links none of those libraries: what they link that is not a library of
# this project (Threads::Threads, ...) it links itself.
#
# Why: nearly all of the library's build time is spent instantiating the same templates (the
# syntax tree's nodes, strings, vectors) in file after file. A large translation unit
# instantiates each once. The libraries themselves stay as they are for the tests and
# benchmarks; only the bundle is built this way.
#
# Hot and cold: a derive spends its instructions in the token layer's streams and quoting, the
# wire format, and the parse and print of paths, types, generics and the derive input. The rest
# runs once a process (the TOML reader, the lexer of the templates), once a call (serve(), the
# manifest cache's hit, the derives' and the label's glue, whose templates the hot unit
# instantiates too) or only for rare inputs (expressions, patterns and statements, attributes,
# bounds); a library names those sources in its VELK_BUNDLE_COLD property. The hot sources make
# TARGET's one translation unit, at the build type's level (-O2) with VELK_BUNDLE_GNU_OPTIONS;
# the cold ones make TARGET_cold's, at VELK_BUNDLE_COLD_OPTIONS, whose code g++ makes in a
# fraction of -O2's time. The split keeps the two about as long to compile, so that two jobs
# finish together. Measured with g++ 12 at 2 jobs against two -O2 units of everything: about
# 0.7 of the CPU and wall time, and a derive runs 5% fewer instructions.
#
# Both units compile their own copies of the inline functions they share (a vector's growth, a
# string's copy), and a link keeps the first copy it meets. So TARGET's archive comes before
# TARGET_cold's in every link (TARGET links TARGET_cold, and the cold one TARGET back for the
# links that need only cold code), and the entry points stay hot: a derive runs the -O2 copies.

set(VELK_BUNDLE_COLD_OPTIONS -O1 CACHE STRING
  "Options for the unity translation unit of the bundle's cold sources in a release build (velk_bundle)")
# To g++ a unity translation unit is a "large unit", whose growth by inlining it caps at 40%: it
# then leaves even string moves and string_view comparisons as calls, and a derive runs 17% more
# instructions than with each file compiled alone. Without the cap it inlines as a file compiled
# alone would. The library is position-independent code, and without
# -fno-semantic-interposition g++ inlines no call of an exported function, though nothing
# interposes them: that costs a derive 5% more instructions.
set(VELK_BUNDLE_GNU_OPTIONS --param=large-unit-insns=1000000 -fno-semantic-interposition CACHE STRING
  "Options for g++ compiling the unity translation unit of the bundle's hot sources (velk_bundle)")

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

  # The libraries' sources after their dependencies', then the target's own.
  set(hot_sources "")
  set(cold_sources "")
  set(usage "")
  foreach(library IN LISTS libraries ITEMS ${target})
    get_target_property(directory ${library} SOURCE_DIR)
    get_target_property(library_sources ${library} SOURCES)
    get_target_property(cold ${library} VELK_BUNDLE_COLD)
    if(NOT cold)
      set(cold "")
    endif()
    foreach(name IN LISTS cold)
      if(NOT name IN_LIST library_sources)
        message(FATAL_ERROR "velk_bundle: ${library}'s VELK_BUNDLE_COLD names ${name}, not one of its sources")
      endif()
    endforeach()
    foreach(source IN LISTS library_sources)
      set(name ${source})
      if(NOT IS_ABSOLUTE ${source})
        set(source ${directory}/${source})
      endif()
      if(NOT source MATCHES "\\.(cpp|cc|cxx)$" OR source IN_LIST hot_sources OR source IN_LIST cold_sources)
        continue()
      endif()
      if(name IN_LIST cold)
        list(APPEND cold_sources ${source})
      else()
        list(APPEND hot_sources ${source})
      endif()
    endforeach()
    if(library STREQUAL target)
      break()
    endif()
    # Every file of a unity translation unit sees the same flags, so the bundle takes the union.
    foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES)
      foreach(prefix "" INTERFACE_)
        get_target_property(values ${library} ${prefix}${property})
        if(values)
          set_property(TARGET ${target} APPEND PROPERTY ${prefix}${property} ${values})
        endif()
      endforeach()
    endforeach()
  endforeach()

  set_property(TARGET ${target} PROPERTY SOURCES ${hot_sources})
  if(cold_sources)
    set(cold_target ${target}_cold)
    add_library(${cold_target} STATIC ${cold_sources})
    foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES)
      get_target_property(values ${target} ${property})
      if(values)
        set_property(TARGET ${cold_target} PROPERTY ${property} ${values})
      endif()
    endforeach()
    target_compile_options(${cold_target} PRIVATE "$<$<CONFIG:Release>:${VELK_BUNDLE_COLD_OPTIONS}>")
    target_link_libraries(${target} PUBLIC ${cold_target})
    target_link_libraries(${cold_target} PUBLIC ${target} ${links})
    set(bundle ${target} ${cold_target})
  else()
    set(bundle ${target})
  endif()
  set_target_properties(${bundle} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  target_compile_options(${target} PRIVATE "$<$<CXX_COMPILER_ID:GNU>:${VELK_BUNDLE_GNU_OPTIONS}>")
  # No function split into a hot and a cold part: g++ gives a function whose cold part comes
  # out empty a zero-length unwind entry at the address of the next cold part, and rustc's
  # linker (lld) keeps both in the lookup table, where the unwinder may find the empty one and
  # abort the compiler when an exception (a parse error) passes through the other function.
  foreach(unit IN LISTS bundle)
    target_compile_options(${unit} PRIVATE "$<$<CXX_COMPILER_ID:GNU>:-fno-reorder-blocks-and-partition>")
  endforeach()
  if(links)
    list(REMOVE_DUPLICATES links)
    target_link_libraries(${target} PUBLIC ${links})
  endif()
endfunction()
