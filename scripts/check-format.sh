#!/usr/bin/env bash
# Fails when a C++ file differs from the repository's .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
git ls-files '*.cpp' '*.h' | xargs --no-run-if-empty clang-format --dry-run --Werror
