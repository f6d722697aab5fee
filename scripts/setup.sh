#!/usr/bin/env bash
# Installs what Ordella needs to build, run and test on Debian 12 (as root, no standard input).
# Idempotent: quiet and quick when everything is already there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
shared="${ORDELLA_SHARED:-$root/../shared}"

mapfile -t pkgs < <(cat "$here"/deps/*.txt | sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u)
installed=" $({ dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${pkgs[@]}" 2>/dev/null || true; } |
    awk '$1 == "ii" { printf "%s ", $2 }') "
missing=()
for p in "${pkgs[@]}"; do
    case "$installed" in *" $p "*) ;; *) missing+=("$p") ;; esac
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=()
    [ "$(id -u)" = 0 ] || SUDO=(sudo -n)
    export DEBIAN_FRONTEND=noninteractive
    log=$(mktemp "${TMPDIR:-/tmp}/ordella-setup.XXXXXX")
    echo "setup.sh: installing ${missing[*]}"
    if ! { "${SUDO[@]}" apt-get -o DPkg::Lock::Timeout=300 -q update &&
           "${SUDO[@]}" apt-get -o DPkg::Lock::Timeout=300 -y -q --no-install-recommends install "${missing[@]}"; } \
           </dev/null >"$log" 2>&1; then
        cat "$log" >&2
        echo "setup.sh: apt-get failed (log above)" >&2
        exit 1
    fi
    rm -f "$log"
fi
if [ -f "$shared/e2e/install-deps.sh" ]; then
    bash "$shared/e2e/install-deps.sh" >/dev/null
fi
