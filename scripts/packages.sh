# SPDX-License-Identifier: MIT
# The Debian packages the scripts use, written once, and ensure_packages, which installs the
# missing ones when running as root and otherwise names them all in one message. Sourced by the
# other scripts.

# What building and running Melvane needs (libseccomp-dev: the song player's lockdown).
packages_run=(cmake ninja-build g++ pkg-config libadplug-dev libasound2-dev libseccomp-dev)
# What the tests add to it: GoogleTest, libvterm for the end-to-end tests, the benchmarks'
# library, and what CPack's DEB generator calls (dpkg-shlibdeps from dpkg-dev, and file).
packages_test=(googletest libgtest-dev libgmock-dev libvterm-dev libbenchmark-dev dpkg-dev file)
# What scripts/package adds to what running needs.
packages_package=(dpkg-dev file)
# What bench/run adds to what running needs.
packages_bench=(libbenchmark-dev python3)
# What only some stages of scripts/test use, skipped without it: "stage|packages|what it adds".
packages_optional=(
  "clang-format|clang-format|the source checks (formatting)"
  "clang-tidy|clang-tidy-16|the source checks (clang-tidy)"
  "fuzz|clang-16 libclang-rt-16-dev|fuzzing"
  "lintian|lintian|the package check"
)

# missing_packages PACKAGE...: those of them that are not installed, each once, in their order.
missing_packages() {
  local package seen=" "
  for package in "$@"; do
    [[ $seen == *" $package "* ]] && continue
    seen+="$package "
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      echo "$package"
  done
}

# optional_packages STAGE: the packages that stage of scripts/test uses.
optional_packages() {
  local entry packages
  for entry in "${packages_optional[@]}"; do
    [ "${entry%%|*}" = "$1" ] || continue
    packages=${entry#*|}
    echo "${packages%%|*}"
  done
}

# optional_purpose STAGE: what that stage adds.
optional_purpose() {
  local entry
  for entry in "${packages_optional[@]}"; do
    [ "${entry%%|*}" = "$1" ] && echo "${entry##*|}"
  done
  return 0
}

# ensure_packages WHO LOG [--optional] PACKAGE...: makes sure the packages are installed. As root
# it installs the missing ones (with --optional, those of packages_optional too) in one apt-get
# run, said in one line; apt-get's words go to LOG, shown only when it fails. Anyone else is told
# in one message everything any of the scripts uses that is missing: what WHO needs, what the
# other scripts add, and what only some stages use, with what each adds; it then fails when
# anything WHO needs is missing.
ensure_packages() {
  local who=$1 log=$2 optional=""
  shift 2
  [ "${1:-}" = --optional ] && optional=yes && shift
  local needed=() others=() extras=() entry stage
  mapfile -t needed < <(missing_packages "$@")
  mapfile -t others < <(missing_packages "${packages_run[@]}" "${packages_test[@]}" \
    "${packages_package[@]}" | grep -vxF -f <(printf '%s\n' "${needed[@]}" ""))
  for entry in "${packages_optional[@]}"; do
    stage=${entry%%|*}
    # shellcheck disable=SC2046
    mapfile -t -O "${#extras[@]}" extras < <(missing_packages $(optional_packages "$stage") |
      grep -vxF -f <(printf '%s\n' "${needed[@]}" "${extras[@]}" ""))
  done

  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    local install=("${needed[@]}")
    [ -z "$optional" ] || install+=("${extras[@]}")
    [ ${#install[@]} -eq 0 ] && return 0
    mkdir -p "$(dirname "$log")"
    echo "$who: installing ${install[*]} (apt-get's output: $log)" >&2
    if ! {
      apt-get update &&
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${install[@]}"
    } >"$log" 2>&1 </dev/null; then
      cat "$log" >&2
      echo "$who: apt-get failed to install ${install[*]} (its output above is in $log)" >&2
      return 1
    fi
    return 0
  fi

  [ ${#needed[@]} -eq 0 ] && return 0
  tell_packages >&2
  return 1
}

# ensure_packages's one message, for a user who cannot install (its variables are that call's).
tell_packages() {
  # A system without sudo (a container, a root login elsewhere) is told to run it as root.
  local as="as root: " packages all=("${needed[@]}" "${others[@]}" "${extras[@]}")
  command -v sudo >/dev/null && as="sudo "
  echo "$who needs these Debian packages, which are not installed:"
  echo "  ${needed[*]}"
  if [ ${#others[@]} -gt 0 ]; then
    # What scripts/test needs holds what every other script does.
    echo "scripts/test also needs:"
    echo "  ${others[*]}"
  fi
  if [ ${#extras[@]} -gt 0 ]; then
    echo "and some stages of scripts/test use these (skipped without them):"
    for entry in "${packages_optional[@]}"; do
      stage=${entry%%|*}
      # shellcheck disable=SC2046
      packages=$(missing_packages $(optional_packages "$stage") | tr '\n' ' ')
      [ -z "$packages" ] || echo "  ${packages% }: $(optional_purpose "$stage")"
    done
  fi
  echo "For $who: ${as}apt-get install --no-install-recommends ${needed[*]}"
  [ ${#all[@]} -eq ${#needed[@]} ] ||
    echo "For everything: ${as}apt-get install --no-install-recommends ${all[*]}"
}
