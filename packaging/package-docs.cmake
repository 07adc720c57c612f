# Run by CPack once the install rules have filled the staging folders (one
# per component: cli, window) and before the packages are made from them:
# adds the files only the packages carry and compresses what Debian's policy
# wants compressed (gzip -9n: the best compression, no name or time stamp, so
# the same input gives the same file).

function(brenka_gzip source target)
  execute_process(COMMAND gzip -9n -c ${source} OUTPUT_FILE ${target} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${source}")
  endif()
  file(CHMOD ${target} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${component}${CPACK_PACKAGING_INSTALL_PREFIX})
  if(NOT IS_DIRECTORY ${root})
    message(FATAL_ERROR "No staging folder for the package ${package} at ${root}")
  endif()
  set(doc ${root}/share/doc/${package})

  file(MAKE_DIRECTORY ${doc})
  file(COPY_FILE ${CPACK_BRENKA_PACKAGING_DIR}/copyright ${doc}/copyright)
  file(CHMOD ${doc}/copyright FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  # The changelog of a package without a Debian revision is changelog.gz.
  brenka_gzip(${CPACK_BRENKA_PACKAGING_DIR}/changelog ${doc}/changelog.gz)

  # Man pages that install rules put in place uncompressed.
  file(GLOB_RECURSE pages ${root}/share/man/*)
  foreach(page IN LISTS pages)
    if(NOT page MATCHES "\\.gz$")
      brenka_gzip(${page} ${page}.gz)
      file(REMOVE ${page})
    endif()
  endforeach()
endforeach()
