# Compiling the libraries in batches.
#
# brenka_unity(TARGET)
#   Compiles a library's sources in batches, each batch as one translation
#   unit, so that the headers its sources share are read, and the templates
#   they use compiled, once per batch rather than once per source: the
#   programs' build takes about 40 % less processor time. The sources of a
#   batch share their file scope: two of them may not define the same name
#   at file scope (in an anonymous namespace or static), nor leave a macro
#   or a using-directive behind for the next. A source that cannot share is
#   left out of the batches with
#     set_source_files_properties(File.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
#   -DBRENKA_UNITY_BUILD=OFF compiles every source on its own. The sanitizer
#   build does, so that a source that does not include what it uses, which a
#   batch can hide, fails there.

option(BRENKA_UNITY_BUILD "Compile each library's sources in batches" ON)
set(BRENKA_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch of a library")

function(brenka_unity target)
  if(BRENKA_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${BRENKA_UNITY_BATCH_SIZE})
  endif()
endfunction()
