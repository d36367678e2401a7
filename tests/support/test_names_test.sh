#!/bin/sh
# Every test the suite registers says which case it is: a parameterised case
# carries its generator's name, never an index or a printed parameter.
# Usage: test_names_test.sh CTEST BUILD_DIR
list=$("$1" --test-dir "$2" -N) || { echo "ctest -N failed"; exit 1; }
bad=$(printf '%s\n' "$list" | grep -E '^ *Test +#[0-9]+: ' | grep -E 'GetParam\(\)|byte object|/[0-9]+$')
if [ -n "$bad" ]; then
    echo "tests named by index or by a printed parameter:"
    printf '%s\n' "$bad"
    exit 1
fi
