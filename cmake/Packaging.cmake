# The Debian package, made by CPack's DEB generator from the install rules:
#   cpack --config build/CPackConfig.cmake -G DEB   (scripts/package.sh)
# or the build's "package" target. It holds what the install rules put under
# the prefix (the programs, the desktop entry, the icons, the man pages once
# they are installed) plus the copyright file and the changelog, which only
# the package carries (packaging/package-docs.cmake adds them).

set(BRENKA_PACKAGE_MAINTAINER "Brenka developers <maintainers@users.noreply.c-seed-c9c0699a.example>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brenka)
set(CPACK_PACKAGE_VENDOR "Brenka developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${BRENKA_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check and repair generators that lag behind their tables' keys")
set(CPACK_PACKAGE_DESCRIPTION
    "Brenka compares, for every table of a KELDA database whose key is filled\n"
    "from a generator, the table's highest key with the generator's value on a\n"
    "Firebird 3 server, lists each generator that lags behind and, when asked,\n"
    "raises it to that key.\n"
    "\n"
    "The package holds the desktop window (brenka) and the command line\n"
    "(brenka-cli) for scripts, cron jobs and monitoring.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The programs are built with debugging information; the package carries them
# without it, as Debian's policy asks.
set(CPACK_STRIP_FILES ON)

# brenka_1.1.0_amd64.deb: the project's own version, with no Debian revision,
# as for a package made by the program's developers themselves.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link (libfbclient2, Qt 6, xcb, the C++ run-time)
# become the dependencies; the server may just as well run on another machine.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS firebird3.0-server)
# The hourly check's unit gives its dynamic user the metrics folder with
# setfacl, by the name that libnss-systemd resolves.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "acl, libnss-systemd")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_BRENKA_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR}/../packaging)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/../packaging/package-docs.cmake)

include(CPack)
