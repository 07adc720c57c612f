#!/usr/bin/env bash
# Makes the Debian packages build/brenka-cli_<version>_<arch>.deb and
# build/brenka_<version>_<arch>.deb (or in $BRENKA_BUILD): installs what is
# missing, builds the two programs when needed, then lets CPack make the
# packages from the install rules (cmake/Packaging.cmake). Prints the
# packages' paths last, one a line.
set -euo pipefail
here=$(dirname "$0")
. "$here/common.sh"

bash "$here/install-deps.sh" programs package
bash "$here/build.sh" --programs
(cd "$BRENKA_BUILD" && cpack -G DEB)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BRENKA_BUILD/CMakeCache.txt")
arch=$(dpkg --print-architecture)
for package in brenka-cli brenka; do
    deb=$BRENKA_BUILD/${package}_${version}_${arch}.deb
    if [ ! -f "$deb" ]; then
        echo "CPack did not make $deb" >&2
        exit 1
    fi
done
for package in brenka-cli brenka; do
    echo "$BRENKA_BUILD/${package}_${version}_${arch}.deb"
done
