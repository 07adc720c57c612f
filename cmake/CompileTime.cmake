# Compiling each library as one unit.
#
# brenka_unity(TARGET)
#   Compiles a library's sources as one translation unit (a CMake unity
#   build), so that the headers they share are read, and the templates they
#   use compiled, once per library rather than once per source: the
#   programs' build takes less than half the processor time. The sources of
#   a library then share their file scope: two of them may not define the
#   same name at file scope (in an anonymous namespace or static), nor leave
#   a macro or a using-directive behind for the next. As the whole library
#   is one unit, a new source that clashes fails at once, whatever its
#   place in the list. A source that cannot share is left out with
#     set_source_files_properties(File.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
#   and compiled on its own. -DBRENKA_UNITY_BUILD=OFF compiles every source
#   on its own (quicker to rebuild after an edit of one source); the
#   sanitizer build does, so that a source that does not include what it
#   uses, which the unit can hide, fails there.

option(BRENKA_UNITY_BUILD "Compile each library's sources as one unit" ON)
set(BRENKA_UNITY_BATCH_SIZE 0 CACHE STRING "Sources per unit of a library (0: all)")

function(brenka_unity target)
  if(BRENKA_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${BRENKA_UNITY_BATCH_SIZE})
  endif()
endfunction()
