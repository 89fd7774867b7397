#!/bin/sh
# A packager's configuration: BUILD_TESTING=OFF must configure with GoogleTest and Google
# Benchmark out of reach, in Release by default, and build nothing that uses them.
# usage: check_configure_without_tests.sh CMAKE SOURCE_DIR
set -u
cmake=$1 source=$2
. "$(dirname "$0")/../support/check_common.sh"

"$cmake" -S "$source" -B "$dir" -G "Unix Makefiles" -DBUILD_TESTING=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
    >"$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; echo "FAIL: configure"; exit 1; }
grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$dir/CMakeCache.txt" || fail "default build type is not Release"
grep -rqil 'gtest\|benchmark' "$dir/CMakeFiles/Makefile2" && fail "a target uses GoogleTest or Google Benchmark"
for target in velvet-tide velvet-tide-render; do
    grep -q "/$target.dir/all:" "$dir/CMakeFiles/Makefile2" || fail "no target $target"
done
[ -f "$dir/CTestTestfile.cmake" ] && fail "tests were configured"

finish "configuration without tests passed"
