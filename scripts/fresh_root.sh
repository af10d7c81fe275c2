# Sourced by the scripts that check the project on a fresh minimal Debian 12
# (bookworm) or Debian 13 (trixie):
#
#   source scripts/fresh_root.sh
#   take_release_option "$@"                # sets $releases and $arguments
#   make_fresh_root trixie                  # sets $root; removed on exit
#   run_in_root 'cd /varnoke && ./test.sh "$@"' ARG...
#
# Needs root and the package registry; installs debootstrap when missing.
# Everything run_in_root mounts lives in a mount namespace of its own.
#
# debootstrap's result is kept, untouched, in $VARNOKE_FRESH_ROOT_CACHE
# (/var/cache/varnoke/fresh-roots by default) for a week, and each fresh root
# is a new copy of it: the packages installed in a root still come fresh
# from the registry. An empty VARNOKE_FRESH_ROOT_CACHE keeps nothing.

# debootstrap and chroot are root's tools, which a search path made for
# another user may leave out.
PATH=/usr/sbin:/usr/bin:/sbin:/bin:$PATH

# "--release bookworm" or "--release trixie" first among the arguments picks
# that release alone; without it, both in turn. The other arguments are left
# in the array $arguments.
take_release_option() {
  releases=(bookworm trixie)
  arguments=("$@")
  if [[ "${1:-}" == "--release" ]]; then
    case "${2:-}" in
      bookworm | trixie) releases=("$2") ;;
      *) echo "$(basename "$0"): --release takes bookworm or trixie" >&2; exit 2 ;;
    esac
    arguments=("${@:3}")
  fi
}

make_fresh_root() {
  local release=$1
  if [[ $(id -u) -ne 0 ]]; then
    echo "$(basename "$0") needs root (debootstrap and chroot)" >&2
    exit 2
  fi
  root=$(mktemp -d /var/tmp/varnoke-fresh-XXXXXX)
  trap 'rm -rf --one-file-system "$root"' EXIT
  local cache=${VARNOKE_FRESH_ROOT_CACHE-/var/cache/varnoke/fresh-roots}
  local kept=$cache/$release.tar
  if [[ -n "$cache" && -n $(find "$kept" -mtime -7 2>/dev/null) ]]; then
    echo "fresh $release root: $root (from $kept)"
    tar -xf "$kept" -C "$root"
  else
    debootstrap_into "$release" "$root"
    if [[ -n "$cache" ]]; then
      # Written under another name and renamed, so that a run stopped
      # meanwhile, or one beside it, never finds half a root.
      mkdir -p "$cache"
      tar -cf "$kept.$$" -C "$root" . && mv "$kept.$$" "$kept"
    fi
  fi
  cp /etc/resolv.conf "$root/etc/resolv.conf"
}

debootstrap_into() {
  local release=$1 target=$2 mirror
  if ! command -v debootstrap >/dev/null; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
  fi
  mirror=$(awk '$1 == "URIs:" { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
  mirror=${mirror:-http://deb.debian.org/debian}
  echo "fresh $release root: $target (debootstrap from $mirror)"
  debootstrap --variant=minbase "$release" "$target" "$mirror" > "$target.debootstrap.log" 2>&1 ||
    { tail -20 "$target.debootstrap.log" >&2; exit 1; }
  rm -f "$target.debootstrap.log"
}

# Runs the bash script $1, with the remaining arguments, as root in the fresh
# root, in a clean environment.
run_in_root() {
  unshare --mount --propagation private -- /bin/bash -s "$root" "$@" <<'INSIDE'
set -euo pipefail
root=$1
shift
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --rbind /dev "$root/dev"
mount -t tmpfs tmpfs "$root/dev/shm"
mount -t tmpfs tmpfs "$root/tmp"
exec chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
  PATH=/usr/sbin:/usr/bin:/sbin:/bin /bin/bash -c "$@"
INSIDE
}
