#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need; only the missing ones.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev
  libxml2-dev libcurl4-openssl-dev nlohmann-json3-dev libssl-dev libspdlog-dev libfmt-dev
  libzip-dev libpcre2-dev libplist-dev libcairo2-dev libpango1.0-dev fonts-wqy-microhei libsdl2-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libstb-dev libcpp-httplib-dev libpng-dev libjpeg62-turbo-dev libpsl-dev publicsuffix
  googletest libgtest-dev libgmock-dev libbenchmark-dev curl openssl nodejs
  libglib2.0-bin libglib2.0-dev libsimdjson-dev libsecret-1-dev gnome-keyring dbus-daemon dbus-bin
  librsvg2-dev fonts-materialdesignicons-webfont liblitehtml-dev xvfb xdotool x11-utils clang-format
)

# npm, which installs what bench/compare_clustering.sh compares against: Debian's nodejs comes without it,
# a Node.js that bundles it (NodeSource's) conflicts with Debian's package.
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
