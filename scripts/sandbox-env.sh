# The sandbox a program of the tool runs in: its own working directory, temporary folder
# (so its own single-instance lock), settings, data and simulated hub memories, all below one
# folder, with the libraries of one build. Sourced by tests/isolate.sh (POSIX sh), scripts/run,
# scripts/bench and scripts/screenshots.
# shellcheck shell=sh

# enter_sandbox DIR LIB_DIR: makes the folders below DIR, exports the variables that point
# into it, and changes to DIR. The built-in simulated bench is used unless the caller sets
# TESSARO_SIM_BENCH afterwards.
enter_sandbox() {
    mkdir -p "$1/tmp" "$1/config" "$1/data" "$1/sim-state" || return 1
    export TMPDIR="$1/tmp"
    export XDG_CONFIG_HOME="$1/config"
    export XDG_DATA_HOME="$1/data"
    export TESSARO_SIM_STATE="$1/sim-state"
    export TESSARO_LIB_DIR="$2"
    unset TESSARO_SIM_BENCH
    cd "$1" || return 1
}
