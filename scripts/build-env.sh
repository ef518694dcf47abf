# Sourced by the build scripts: job count, compiler cache, CI strictness.

jobs=${JOBS:-$(nproc)}

# The same sources compile in several build folders (tests, main job,
# sanitizers); a compiler cache lets each compile once per set of flags.
if command -v ccache >/dev/null 2>&1 && [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi

# Ninja starts a warm build's hundreds of cache hits and links far sooner than
# make's recursive Makefiles. A build folder keeps the generator it was made
# with (CMake reads this only for a new one).
if [ -z "${CMAKE_GENERATOR:-}" ] && command -v ninja >/dev/null 2>&1; then
  export CMAKE_GENERATOR=Ninja
fi

# CI builds treat warnings in the project's own code as errors.
werror=${MORVANE_WERROR:-OFF}

# Test programs use precompiled headers; these let the cache keep their objects.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
# Each hit hashes the precompiled header it includes (a quarter of a gigabyte,
# 2 CPU s): the inode cache hashes each file once.
export CCACHE_INODECACHE=true
