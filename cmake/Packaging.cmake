# The Debian packages, made by CPack's DEB generator from the install rules:
#   cpack --config build/CPackConfig.cmake -G DEB   (scripts/package.sh)
# or the build's "package" target. Two binary packages, one per install
# component:
#   brenka-cli  ("cli")     the command line, the hourly check's units, the
#                           completion, its man page and the examples; no Qt
#                           and no X library, for monitoring hosts;
#   brenka      ("window")  the window program, its desktop entry, icons and
#                           man page.
# Each carries the copyright file and the changelog, which only the packages
# hold (packaging/package-docs.cmake adds them), and brenka-cli the
# maintainer scripts of its units (packaging/debian/brenka-cli/).

set(BRENKA_PACKAGE_MAINTAINER "Brenka developers <maintainers@users.noreply.c-seed-c9c0699a.example>"
    CACHE STRING "The Maintainer field of the Debian packages")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brenka)
set(CPACK_PACKAGE_VENDOR "Brenka developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${BRENKA_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The programs are built with debugging information; the packages carry them
# without it, as Debian's policy asks.
set(CPACK_STRIP_FILES ON)

# One package per component.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_COMPONENTS_ALL cli)
if(BRENKA_BUILD_GUI)
  list(APPEND CPACK_COMPONENTS_ALL window)
endif()
set(CPACK_DEBIAN_CLI_PACKAGE_NAME brenka-cli)
set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME brenka)

# brenka-cli_1.2.0_amd64.deb, brenka_1.2.0_amd64.deb: the project's own
# version, with no Debian revision, as for packages made by the program's
# developers themselves.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries each program links (libfbclient2, the C++ run-time; Qt 6 for
# the window) become its package's dependencies; the server may just as well
# run on another machine.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS firebird3.0-server)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(summary "check and repair generators that lag behind their tables' keys")
set(about
    "Brenka compares, for every table of a KELDA database whose key is filled\n"
    "from a generator, the table's highest key with the generator's value on a\n"
    "Firebird 3 server, lists each generator that lags behind and, when asked,\n"
    "raises it to that key.\n")
string(JOIN "" about ${about})

set(CPACK_COMPONENT_CLI_DESCRIPTION
    "${summary} (command line)\n${about}\n"
    "This package holds the command line (brenka-cli) for scripts, cron jobs\n"
    "and monitoring, with an hourly check as systemd units (installed, not\n"
    "enabled) and example alert rules for Prometheus. It needs no display.")
# The hourly check's unit gives its dynamic user the metrics folder with
# setfacl (acl), by the name that libnss-systemd resolves: only a host that
# runs systemd needs it, so it is suggested, and a host without systemd
# gets none. The command line was in the brenka package before 1.2.0.
set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS "acl")
set(CPACK_DEBIAN_CLI_PACKAGE_SUGGESTS "firebird3.0-server, libnss-systemd")
set(CPACK_DEBIAN_CLI_PACKAGE_BREAKS "brenka (<< 1.2.0)")
set(CPACK_DEBIAN_CLI_PACKAGE_REPLACES "brenka (<< 1.2.0)")
set(CPACK_DEBIAN_CLI_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_LIST_DIR}/../packaging/debian/brenka-cli/postinst
    ${CMAKE_CURRENT_LIST_DIR}/../packaging/debian/brenka-cli/prerm
    ${CMAKE_CURRENT_LIST_DIR}/../packaging/debian/brenka-cli/postrm)

set(CPACK_COMPONENT_WINDOW_DESCRIPTION
    "${summary} (window)\n${about}\n"
    "This package holds the desktop window (brenka). The command line is in\n"
    "the brenka-cli package.")
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "brenka-cli")

set(CPACK_BRENKA_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR}/../packaging)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/../packaging/package-docs.cmake)

include(CPack)
