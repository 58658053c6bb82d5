#!/bin/sh
# Test launcher step for suites that use the line database: exports the URI that the ctest
# fixture's throwaway server wrote as TESSARO_LINE_DB (left unset when there is none, as while
# gtest lists the tests). Usage: line_db_env.sh URI_FILE PROGRAM [ARGS...]
uri_file=$1
shift
if [ -r "$uri_file" ]; then
    TESSARO_LINE_DB=$(cat "$uri_file")
    export TESSARO_LINE_DB
fi
exec "$@"
