# SPDX-License-Identifier: MIT
# Installs the Debian packages named in the arguments that are missing, when running as root;
# otherwise says what to install. Sourced by the other scripts.
ensure_packages() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    echo "Installing: ${missing[*]}" >&2
    apt-get update -qq >/dev/null &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
  else
    # A system without sudo (a container, a root login elsewhere) is told the bare command.
    local sudo=""
    command -v sudo >/dev/null && sudo="sudo "
    echo "Please install these Debian packages first: ${sudo}apt-get install ${missing[*]}" >&2
    return 1
  fi
}
