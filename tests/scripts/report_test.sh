#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/test's report on a recorded set of results (tests that pass, skips of two reasons, a
# stage skipped for a missing tool) against the screenful expected of it:
#   report_test.sh SCRIPTS_REPORT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if ! diff -u "$here/expected_report.txt" <("$1" all "$here/recorded_results.tsv"); then
  echo "scripts/report's screenful differs from the expected one (- expected, + made)" >&2
  exit 1
fi
