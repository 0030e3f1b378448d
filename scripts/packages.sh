# Shared by the scripts: makes sure that the Debian packages they need are there.
# It writes to standard error only and never reads standard input.

build_packages=(g++ cmake ninja-build)
test_packages=(g++-multilib libgtest-dev)

# Succeeds when g++ can build a program that includes the header $1; further arguments are flags.
can_build_with() {
    printf '#include <%s>\nint main() {}\n' "$1" | g++ -x c++ - "${@:2}" -o /dev/null 2>/dev/null
}

# Looks for what a package provides rather than for the package, so that it works on any system.
is_present() {
    case $1 in
        g++-multilib) can_build_with cerrno -m32 ;;
        libgtest-dev) can_build_with gtest/gtest.h -E ;;
        ninja-build) command -v ninja >/dev/null ;;
        *) command -v "$1" >/dev/null ;;
    esac
}

require_packages() {
    local package missing=() as_root=()
    for package in "$@"; do
        is_present "$package" || missing+=("$package")
    done
    ((${#missing[@]})) || return 0

    ((EUID == 0)) || as_root=(sudo)
    if ! command -v apt-get >/dev/null || { ((EUID != 0)) && ! command -v sudo >/dev/null; }; then
        echo "Please install these packages, or your system's equivalents: ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}" >&2
    {
        "${as_root[@]}" apt-get update -qq
        "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
            apt-get install -qq --no-install-recommends "${missing[@]}"
    } </dev/null >&2
}
