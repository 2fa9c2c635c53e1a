# Sourced by the build scripts: the compiler cache keys objects by paths relative to
# the clone, so a clone in another folder (or a second build folder) reuses them.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
# A precompiled header is hashed through the checksum written beside it (scripts/pch-sum.sh).
export CCACHE_PCH_EXTSUM=1
