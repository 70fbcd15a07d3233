# Build settings shared by scripts/run, scripts/test and scripts/build; sourced, not run.
ZV_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$ZV_ROOT"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/zolvan-ccache}"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
ZV_JOBS="${ZV_JOBS:-$(nproc)}"

# zv_build <build-dir> <cmake options...>
zv_build() {
  local dir="$1"; shift
  cmake -S "$ZV_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$ZV_JOBS"
}
