#!/usr/bin/env bash
# Makes the Debian package build/brenka_<version>_<arch>.deb (or in
# $BRENKA_BUILD): installs what is missing, builds the two programs when
# needed, then lets CPack make the package from the install rules
# (cmake/Packaging.cmake). Prints the package's path last.
set -euo pipefail
here=$(dirname "$0")
. "$here/common.sh"

bash "$here/install-deps.sh" programs package
bash "$here/build.sh" --programs
(cd "$BRENKA_BUILD" && cpack -G DEB)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BRENKA_BUILD/CMakeCache.txt")
deb=$BRENKA_BUILD/brenka_${version}_$(dpkg --print-architecture).deb
if [ ! -f "$deb" ]; then
    echo "CPack did not make $deb" >&2
    exit 1
fi
echo "$deb"
