#!/bin/sh
# Test launcher: runs one test process in a fresh sandbox folder of its own, so tests can run
# in parallel and never share a trace log, a lock, a settings store or hub memories.
# Usage: isolate.sh SANDBOX_ROOT LIB_DIR PROGRAM [ARGS...]
set -u
. "$(dirname "$0")/../scripts/sandbox-env.sh"
root=$1
libdir=$2
shift 2
mkdir -p "$root" || exit 1
dir=$(mktemp -d "$root/t.XXXXXX") || exit 1
enter_sandbox "$dir" "$libdir" || exit 1
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
unset TESSARO_LINE_DB # line-mode suites set their own (line_db_env.sh)
"$@"
rc=$?
if [ "$rc" -eq 0 ] && [ -z "${TESSARO_KEEP_SANDBOX:-}" ]; then
    rm -rf "$dir"
fi
exit "$rc"
