# Replay tests: every fuzz target built as a plain executable (any compiler, the build's own
# sanitizers) that runs its seed corpus and the inputs of fuzz/regressions/<target>/, so that a
# fault a fuzzer once found is a test in every build. Included by the top level when tests are
# on and the libFuzzer build is off (the two define the same target names otherwise).
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)

velk_fuzz_targets(velk_fuzz_replay_targets)
# The differential target is left out: in a debug build the peer's own assertions fire on inputs
# it has no answer for, and its seeds are fuzz_toml's, which that target replays.
list(REMOVE_ITEM velk_fuzz_replay_targets fuzz_toml_peer)
foreach(target IN LISTS velk_fuzz_replay_targets)
  set(executable ${target}_replay)
  add_executable(${executable} ${CMAKE_CURRENT_LIST_DIR}/replay_main.cpp)
  velk_fuzz_configure(${executable} ${target})
  foreach(set corpus regressions)
    set(directory ${CMAKE_CURRENT_LIST_DIR}/${set}/${target})
    # A test only for a directory that holds inputs: a replay of nothing checks nothing.
    file(GLOB inputs CONFIGURE_DEPENDS ${directory}/*)
    if(inputs)
      add_test(NAME fuzz.${target}.${set} COMMAND ${executable} ${directory})
      set_tests_properties(fuzz.${target}.${set} PROPERTIES LABELS fuzz TIMEOUT 300)
    endif()
  endforeach()
endforeach()
