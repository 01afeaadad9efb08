#!/usr/bin/env bash
# Set-up, build and checks of Quillane on Debian 12.
#   ./dev.sh demo      install what is missing, build, draw a sample legend line
#   ./dev.sh test      install what is missing, build (warnings as errors), run the tests
#   ./dev.sh sanitize  the tests again in a build with AddressSanitizer and UBSan
#   ./dev.sh bench     build and run the benchmarks
#   ./dev.sh package   build a release and make the Debian packages build-package/quillane_*.deb
#                      (and quillane-qgis_*.deb, the QGIS plugin)
#   ./dev.sh fuzz [SECONDS]  install clang and run the definitions fuzz target (scripts/fuzz.sh)
#   ./dev.sh catalogue       draw the legend sheet into docs/catalogue.png (scripts/catalogue.sh)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libcli11-dev
  # The shortest digits of numbers written to drawings (header only).
  libfmt-dev
  # Eigen: only the curve tests' independent spline (tests/cad), not the program.
  libeigen3-dev
  qt6-base-dev qt6-translations-l10n fonts-ipafont-gothic xvfb xauth
  libgdal-dev
  # The QGIS plugin (src/app/qgis) and its tests: QGIS 3.22 on Qt 5.
  libqgis-dev qgis qtbase5-dev libqt5svg5-dev
  # ogr2ogr, which the Japanese guide uses on the sample map (tests/guide).
  gdal-bin
  # The guide in HTML that F1 opens, made from docs/ja at build time: cmark's
  # GitHub flavour, a small C program, for the tables the pages have (plain
  # cmark leaves them as text).
  cmark-gfm
  # PDF output: compression, and the font's character map and advances.
  zlib1g-dev libfreetype-dev
  # GEOS: only the yardstick of the offset-line benchmark (bench/geometry).
  libgeos-dev
  # The users' own readers, which the tests check the drawings with.
  python3-gdal poppler-utils qpdf librsvg2-bin
  # A printer of the system for the desktop program's printing test: CUPS
  # with its PDF printer (the test is skipped while no cupsd runs one).
  cups cups-bsd printer-driver-cups-pdf
  python3-ezdxf librecad
  # ezdxf's drawing of a DXF's line types and its renderer (the tests that count
  # the ink of its pictures), and reading the pictures readers draw.
  python3-matplotlib python3-pil
  dpkg-dev file desktop-file-utils
  # Debian's checks of the packages (tests/package).
  lintian
)
# Only for `fuzz` (libFuzzer comes with clang's runtime) and `catalogue`.
FUZZ_PACKAGES=(clang libclang-rt-dev)
CATALOGUE_PACKAGES=(librsvg2-bin)

# install_packages [PACKAGE...]: those of PACKAGES and the ones given that
# are not installed yet.
install_packages() {
  local missing=()
  for package in "${PACKAGES[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return
  fi
  echo "dev.sh: installing ${missing[*]}" >&2
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

configure_and_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir"
}

jobs() { nproc 2>/dev/null || echo 2; }

# start_pdf_printer: as root, a CUPS server with its PDF printer for the
# desktop program's printing test, when none runs yet; its pid is left in
# STARTED_CUPSD for stop_pdf_printer. Elsewhere that test skips itself.
STARTED_CUPSD=
start_pdf_printer() {
  [ "$(id -u)" -eq 0 ] && command -v cupsd >/dev/null || return 0
  if ! pgrep -x cupsd >/dev/null; then
    cupsd || return 0
    STARTED_CUPSD=$(pgrep -n -x cupsd || true)
    for _ in $(seq 50); do lpstat -r >/dev/null 2>&1 && break; sleep 0.1; done
  fi
  if ! lpstat -p Quillane-PDF >/dev/null 2>&1; then
    lpadmin -p Quillane-PDF -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd \
      >/dev/null 2>&1 || echo "dev.sh: no CUPS PDF printer: the printing test skips itself" >&2
  fi
}
stop_pdf_printer() {
  if [ -n "$STARTED_CUPSD" ]; then
    kill "$STARTED_CUPSD" 2>/dev/null || true
  fi
}

case "${1:-}" in
  demo)
    install_packages
    configure_and_build build
    mkdir -p build/demo
    # The curve type is given: the sample map's replay below keeps its polyline
    # in the settings, and a second demo must draw the same legend as the first.
    ./build/quillane draw --kind-index 0 --scale 1:500 --curve 2 --points examples/boundary.txt \
      --out build/demo/legend.json --out build/demo/legend.dxf --out build/demo/legend.svg
    ./build/quillane replay examples/sample-map/along-boundary.replay \
      --out build/demo/on-map.json --out build/demo/on-map.svg >/dev/null
    echo "dev.sh: drew build/demo/legend.dxf, legend.svg and legend.json, and a legend" \
      "along the sample map's compartment 1 in build/demo/on-map.json and on-map.svg" >&2
    ;;
  test)
    install_packages
    configure_and_build build -DQUILLANE_WERROR=ON
    start_pdf_printer
    trap stop_pdf_printer EXIT
    ctest --test-dir build --output-on-failure -j "$(jobs)"
    ;;
  sanitize)
    install_packages
    configure_and_build build-sanitize -DQUILLANE_SANITIZE=ON -DQUILLANE_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug
    # intercept_tls_get_addr=0: the leak checker's walk of the thread-local
    # blocks of libraries loaded later (GDAL's, in the map module) reads a
    # bogus block on this glibc and crashes the process at its exit.
    # print_suppressions=0: a program's stderr stays its own (tests read a
    # second start's one line), without the list of leaks suppressed.
    ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
      ctest --test-dir build-sanitize --output-on-failure -j "$(jobs)"
    ;;
  bench)
    install_packages
    configure_and_build build-bench -DCMAKE_BUILD_TYPE=Release
    for benchmark in build-bench/bench/*; do
      [ -x "$benchmark" ] && [ -f "$benchmark" ] && "$benchmark"
    done
    ;;
  package)
    install_packages
    configure_and_build build-package -DCMAKE_BUILD_TYPE=Release -DQUILLANE_TESTS=OFF -DQUILLANE_BENCHMARKS=OFF
    rm -f build-package/quillane_*.deb build-package/quillane-qgis_*.deb
    (cd build-package && cpack -G DEB)
    shopt -s nullglob
    debs=(build-package/quillane_*.deb build-package/quillane-qgis_*.deb)
    shopt -u nullglob
    echo "dev.sh: made ${debs[*]}; install with: sudo apt install ${debs[*]/#/./}" \
      "(quillane-qgis is the QGIS plugin: leave it out without QGIS)" >&2
    ;;
  fuzz)
    install_packages "${FUZZ_PACKAGES[@]}"
    shift
    scripts/fuzz.sh "$@"
    ;;
  catalogue)
    install_packages "${CATALOGUE_PACKAGES[@]}"
    configure_and_build build
    scripts/catalogue.sh build
    ;;
  *)
    sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
    ;;
esac
