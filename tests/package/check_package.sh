#!/usr/bin/env bash
# The Debian package as a user gets it: its files and dependencies, then the
# installed program, unpacked into a read-only folder, run with a fresh
# configuration folder: the settings saved and restored there, and a
# Combination.ini of the user's own listed in place of the shipped one.
# With the QGIS plugin, its package quillane-qgis: its files and
# dependencies, and QGIS (on a virtual screen) loading the unpacked plugin
# and listing the unpacked package's kinds in the tool window.
#   check_package.sh BUILD_DIR SOURCE_DIR HAVE_GUI(ON|OFF) HAVE_GDAL(ON|OFF) [HAVE_QGIS(ON|OFF)]
set -euo pipefail
build=$1 source=$2 gui=$3 gdal=$4 qgis=${5:-OFF}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quillane-package.XXXXXX")
trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
checks=0
pass() { checks=$((checks + 1)); }

# ---- The package ----
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack could not make the package"; }
debs=("$scratch"/out/quillane_*_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single quillane_VERSION_ARCH.deb: ${debs[*]}"
deb=${debs[0]}

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep -v '^$' | sort >"$scratch/files"
expect_file() { grep -qxF "$1" "$scratch/files" || fail "the package lacks $1"; pass; }
refuse_file() { ! grep -qE "$1" "$scratch/files" || fail "the package holds $(grep -E "$1" "$scratch/files" | head -1)"; pass; }
for file in /usr/bin/quillane /usr/share/quillane/Pattern.ini /usr/share/quillane/Combination.ini \
  /usr/share/doc/quillane/copyright /usr/share/doc/quillane/legends.md \
  /usr/share/doc/quillane/changelog.gz /usr/share/man/man1/quillane.1.gz \
  /usr/share/doc/quillane/examples/boundary.txt \
  /usr/share/doc/quillane/examples/sample-map/compartments.gpkg; do
  expect_file "$file"
done
if [ "$gui" = ON ]; then
  for file in /usr/share/applications/quillane.desktop /usr/share/mime/packages/quillane.xml \
    /usr/share/icons/hicolor/scalable/apps/quillane.svg /usr/share/icons/hicolor/48x48/apps/quillane.png \
    /usr/share/icons/hicolor/256x256/apps/quillane.png /usr/share/man/man1/quillane-gui.1.gz; do
    expect_file "$file"
  done
fi
if [ -d "$source/docs/ja" ]; then
  (cd "$source/docs" && find ja -type f) | while read -r file; do expect_file "/usr/share/doc/quillane/$file"; done
  # The guide in HTML, which the desktop program opens (F1), with the
  # program's files rather than in share/doc, which a system may leave out.
  expect_file /usr/share/quillane/guide/index.html
  expect_file /usr/share/quillane/guide/guide.css
fi
# Only the program and its shared files: no settings (each user's own), no
# tests, libraries or headers, nothing outside /usr.
refuse_file 'ZudeVava\.ini'
refuse_file '^/usr/include/|^/usr/bin/.*(test|bench)'
# The one library is the map reader's module, GDAL's only user.
! grep -E '^/usr/lib/' "$scratch/files" | grep -qvE '^/usr/lib/quillane(/quillane-gdal\.so)?$' ||
  fail "the package holds $(grep -E '^/usr/lib/' "$scratch/files" | grep -vE '^/usr/lib/quillane' | head -1)"
pass
if [ "$gdal" = ON ]; then
  expect_file /usr/lib/quillane/quillane-gdal.so
fi
refuse_file '^/[^u]|^/u[^s]'

depends=$(dpkg-deb -f "$deb" Depends)
expect_depends() { [[ ", $depends," == *", $1"[\ ,]* ]] || fail "Depends lacks $1: $depends"; pass; }
for package in libc6 libstdc++6 fonts-ipafont-gothic; do expect_depends "$package"; done
if [ "$gui" = ON ]; then
  for package in libqt6widgets6 libqt6gui6 qt6-translations-l10n; do expect_depends "$package"; done
fi
if [ "$gdal" = ON ]; then
  [[ "$depends" == *libgdal* ]] || fail "Depends lacks GDAL: $depends"
  pass
fi
[ "$(dpkg-deb -f "$deb" Package)" = quillane ] || fail "the package is not named quillane"
pass

# ---- The QGIS plugin's package ----
if [ "$qgis" = ON ]; then
  plugin_debs=("$scratch"/out/quillane-qgis_*_*.deb)
  [ ${#plugin_debs[@]} -eq 1 ] && [ -f "${plugin_debs[0]}" ] ||
    fail "no single quillane-qgis_VERSION_ARCH.deb: ${plugin_debs[*]}"
  plugin_deb=${plugin_debs[0]}
  [ "$(dpkg-deb -f "$plugin_deb" Package)" = quillane-qgis ] || fail "the plugin's package is not named quillane-qgis"
  # The plugin file and its licence, nothing else: the definitions come
  # from the quillane package of the same version.
  dpkg-deb -c "$plugin_deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | sort >"$scratch/plugin-files"
  printf '%s\n' /usr/lib/qgis/plugins/libquillaneplugin.so /usr/share/doc/quillane-qgis/changelog.gz \
    /usr/share/doc/quillane-qgis/copyright |
    diff - "$scratch/plugin-files" >&2 || fail "quillane-qgis holds other files than the plugin, its changelog and its licence"
  pass
  plugin_depends=$(dpkg-deb -f "$plugin_deb" Depends)
  version=$(dpkg-deb -f "$deb" Version)
  for package in qgis "quillane (= $version)"; do
    [[ ", $plugin_depends," == *", $package"[\ ,]* ]] || fail "quillane-qgis Depends lacks $package: $plugin_depends"
  done
  # QGIS's libraries as dpkg-shlibdeps names them (libqgis-core3.22.16).
  for library in libqgis-core libqgis-gui; do
    [[ "$plugin_depends" == *", $library"[0-9]* ]] || fail "quillane-qgis Depends lacks $library: $plugin_depends"
  done
  pass
fi

# ---- Debian's own checks: no errors (warnings are for a maintainer to read) ----
if command -v lintian >/dev/null; then
  lintian "$scratch"/out/*.deb >"$scratch/lintian.txt" 2>&1 || true
  ! grep -q '^E: ' "$scratch/lintian.txt" || fail "lintian finds errors: $(grep '^E: ' "$scratch/lintian.txt")"
  pass
fi

# ---- Unpacked, made read-only, run as an installed program ----
root=$scratch/root
dpkg-deb -x "$deb" "$root"
if [ "$qgis" = ON ]; then
  dpkg-deb -x "$plugin_deb" "$root"
fi
if [ "$gui" = ON ]; then
  desktop=$root/usr/share/applications/quillane.desktop
  grep -qxF 'Name[ja]=保安林凡例' "$desktop" || fail "the desktop entry has no Japanese name"
  grep -qx 'Exec=quillane .*' "$desktop" || fail "the desktop entry does not start quillane"
  grep -qx 'MimeType=.*application/vnd.quillane.drawing+json;.*' "$desktop" ||
    fail "the desktop entry does not open drawings"
  grep -qF 'type="application/vnd.quillane.drawing+json"' "$root/usr/share/mime/packages/quillane.xml" ||
    fail "the MIME type of drawings is not declared"
  desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
  pass
fi
if [ -d "$source/docs/ja" ]; then
  python3 "$source/tests/guide/check_html.py" "$root/usr/share/quillane/guide" "$source/docs/ja" >&2 ||
    fail "the installed HTML guide has pages, links or pictures missing"
  pass
fi
chmod -R a-w "$root"

export XDG_CONFIG_HOME=$scratch/config
export HOME=$scratch/home
config=$XDG_CONFIG_HOME/quillane
quillane=$root/usr/bin/quillane
shipped=$root/usr/share/quillane

[ "$("$quillane" --version)" = "quillane $(dpkg-deb -f "$deb" Version)" ] ||
  fail "quillane --version does not say the package's version: $("$quillane" --version)"
if [ "$gui" = ON ]; then
  [ "$("$root/usr/bin/quillane-gui" --version)" = "quillane-gui $(dpkg-deb -f "$deb" Version)" ] ||
    fail "quillane-gui --version does not say the package's version"
fi
pass

"$quillane" kinds --verbose >"$scratch/verbose"
grep -qxF "Pattern.ini: $shipped/Pattern.ini (shipped, read-only)" "$scratch/verbose" ||
  fail "Pattern.ini is not the shipped one: $(cat "$scratch/verbose")"
grep -qxF "Combination.ini: $shipped/Combination.ini (shipped, read-only)" "$scratch/verbose" ||
  fail "Combination.ini is not the shipped one: $(cat "$scratch/verbose")"
grep -q "^ZudeVava.ini: $config/ZudeVava.ini (" "$scratch/verbose" ||
  fail "the settings are not in the configuration folder: $(cat "$scratch/verbose")"
[ ! -e "$config" ] || fail "looking made $config"
diff <("$quillane" kinds) <("$build/quillane" kinds --definitions "$source/data") >&2 ||
  fail "the installed program lists other kinds than the shipped library's"
pass

printf '0 0\n20000 0\n20000 12000\n' >"$scratch/points.txt"
draw() { "$quillane" draw --scale 1:500 --points "$scratch/points.txt" "$@"; }
draw --kind-index 0 --curve 0 --mag 150 --out "$scratch/first.json"
[ -f "$config/ZudeVava.ini" ] || fail "the first drawn legend saved no settings in $config"
for entry in Poly=0 Mag=150 Dir=0; do
  tr -d '\r' <"$config/ZudeVava.ini" | grep -qx "$entry" || fail "$config/ZudeVava.ini lacks $entry"
done
[ ! -e "$shipped/ZudeVava.ini" ] || fail "the shipped folder got a settings file"
# Without --curve and --mag the saved settings apply again.
draw --kind-index 0 --out "$scratch/second.json"
cmp -s "$scratch/first.json" "$scratch/second.json" || fail "the saved settings were not restored"
draw --kind-index 0 --curve 2 --mag 100 --out "$scratch/third.json"
if [ "$gdal" = ON ]; then
  # The installed command finds its map reader's module.
  printf '{"type": "FeatureCollection", "features": [{"type": "Feature", "properties": {}, "geometry": {"type": "LineString", "coordinates": [[0, 0], [20000, 0]]}}]}' >"$scratch/line.geojson"
  draw --kind-index 0 --along "$scratch/line.geojson" --out "$scratch/along.json" 2>"$scratch/along.err" ||
    fail "draw --along failed in the installed program: $(cat "$scratch/along.err")"
fi
! cmp -s "$scratch/first.json" "$scratch/third.json" || fail "curve and magnification change nothing"
pass

# A Combination.ini of the user's own takes the place of the shipped one;
# the shipped Pattern.ini still serves it.
printf '[自分の凡例]\r\nC1=丸\r\nB1=300\r\nL1=\r\n' | iconv -f UTF-8 -t CP932 >"$config/Combination.ini"
[ "$("$quillane" kinds)" = 自分の凡例 ] || fail "the user's Combination.ini is not the one listed"
grep -qxF "Combination.ini: $config/Combination.ini (the user's own)" <("$quillane" kinds --verbose) ||
  fail "--verbose does not name the user's Combination.ini"
draw --kind 自分の凡例 --out "$scratch/own.json"
grep -q '"type": "circle"' "$scratch/own.json" || fail "the user's kind drew no circles"
"$quillane" kinds --definitions "$shipped" >"$scratch/given"
diff "$scratch/given" <("$build/quillane" kinds --definitions "$source/data") >&2 ||
  fail "--definitions is not taken as it is"
pass

# ---- A copy of the program folder as a user keeps it ----
copy=$scratch/copy
mkdir "$copy"
cp "$root/usr/bin/quillane" "$shipped/Pattern.ini" "$shipped/Combination.ini" "$copy/"
"$copy/quillane" kinds --verbose | grep -qxF "ZudeVava.ini: $copy/ZudeVava.ini (program folder, made when the first legend line is drawn)" ||
  fail "a writable copy does not keep its settings beside it"
chmod 0555 "$copy"
"$copy/quillane" kinds --verbose | grep -qxF "ZudeVava.ini: $config/ZudeVava.ini (the user's own)" ||
  fail "a read-only copy does not keep its settings in the configuration folder"
pass

# ---- QGIS with the unpacked plugin, found through a profile's plugin path ----
if [ "$qgis" = ON ]; then
  if ! command -v qgis >/dev/null || ! command -v xvfb-run >/dev/null; then
    echo "package: QGIS or xvfb-run is not installed: the plugin's package is not started in QGIS" >&2
  else
    qgis_home=$scratch/qgis-home
    ini=$qgis_home/.local/share/QGIS/QGIS3/profiles/default/QGIS/QGIS3.ini
    mkdir -p "$(dirname "$ini")"
    printf '[plugins]\nsearchPathsForPlugins=%s\n\n[Plugins]\nlibquillaneplugin=true\n' \
      "$root/usr/lib/qgis/plugins" >"$ini"
    result=$scratch/qgis-check.txt
    # In a session of its own (setsid), so that QGIS and its virtual screen
    # end together.
    env -u QT_QPA_PLATFORM HOME="$qgis_home" XDG_CONFIG_HOME="$qgis_home/.config" \
      QUILLANE_QGIS_CHECK="$result" PYQGIS_STARTUP="$source/tests/qgis/in_qgis.py" \
      setsid xvfb-run -a qgis --nologo --noversioncheck >"$scratch/qgis.log" 2>&1 &
    qgis_pid=$!
    for _ in $(seq 240); do
      [ -e "$result" ] && break
      sleep 0.5
    done
    kill -TERM -- "-$qgis_pid" 2>/dev/null || true
    wait "$qgis_pid" 2>/dev/null || true
    [ -e "$result" ] || fail "QGIS did not start with the plugin: $(tail -5 "$scratch/qgis.log")"
    [ "$(head -1 "$result")" = kinds ] || fail "QGIS with the installed plugin: $(cat "$result")"
    diff <(tail -n +2 "$result") <(XDG_CONFIG_HOME="$qgis_home/.config" "$quillane" kinds) >&2 ||
      fail "the installed plugin lists other kinds than the installed command"
    pass
  fi
fi

echo "package: every check passed ($checks groups)"
