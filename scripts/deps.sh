#!/bin/bash
# Installs the Debian packages the build needs, when any is missing.
# With the argument "test", also those the tests need.
set -euo pipefail
packages=(g++ make cmake libgtest-dev libbenchmark-dev qt6-base-dev qt6-svg-dev libgl-dev fonts-dejavu-core)
if [ "${1:-}" = test ]; then
  packages+=(clang libclang-rt-14-dev clang-format desktop-file-utils appstream libxml2-utils groff-base libglib2.0-bin shared-mime-info xvfb xauth xdotool imagemagick python3
    pybind11-dev python3-dev python3-numpy python3-pytest python3-pandas python3-matplotlib python3-distributed
    jupyter-nbconvert python3-ipykernel python3-tqdm)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
