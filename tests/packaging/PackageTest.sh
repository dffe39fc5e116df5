#!/usr/bin/env bash
# Builds the Debian package from a build tree, extracts it (nothing is installed on the
# machine) and checks what a user gets: the programs find their shipped files in the data
# folder, the desktop entries, the MIME type and the manual pages are valid.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" > "$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/pkg/*.deb)
dpkg-deb -x "$deb" "$work/root"
usr=$work/root/usr
share=$usr/share/ae-lumetra

for f in LMWIN_EN.ini LMWIN_RU.ini samples/demo_disp.dta samples/demo_diagrams.xml; do
    [[ -f $share/$f ]] || fail "$f not in the data folder"
done
for p in lumetra veltan sarnex pelkor tavrin; do [[ -x $usr/bin/$p ]] || fail "$p not in bin"; done

# The command line reads a demo file and speaks from the language files it finds installed.
info=$("$usr/bin/lumetra" info "$share/samples/demo_disp.dta")
grep -q '^Records: [1-9]' <<<"$info" || fail "lumetra info: $info"
msg=$("$usr/bin/lumetra" info "$work/absent.dta" 2>&1) && fail "lumetra info of a missing file succeeded"
if grep -q 'Missing Lang File' <<<"$msg" || grep -q '^\[' <<<"$msg"; then fail "language texts not found: $msg"; fi

# render loads its painter from the package's library folder.
"$usr/bin/lumetra" render "$share/samples/demo_disp.dta" --png "$work/page.png" --size 320x200 \
    || fail "lumetra render"
[[ $(head -c 8 "$work/page.png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || fail "lumetra render: no PNG"

# The window programs name themselves from the installed language files.
for p in veltan sarnex pelkor tavrin; do
    title=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 60 "$usr/bin/$p" --version 2>/dev/null) || fail "$p --version"
    [[ $title == *" "[0-9]* ]] || fail "$p: '$title'"
done

# The Python module, where it was built, imports from the package and finds its texts.
if [[ -d $usr/lib/python3/dist-packages/lumetra ]]; then
    hits=$(PYTHONPATH=$usr/lib/python3/dist-packages /usr/bin/python3 -c \
        "import lumetra, sys; print(len(lumetra.load(sys.argv[1]).hits))" "$share/samples/demo_disp.dta") \
        || fail "python module"
    [[ $hits -gt 0 ]] || fail "python module: $hits hits"
fi

for d in "$usr"/share/applications/*.desktop; do desktop-file-validate "$d" || fail "$d"; done
mkdir -p "$work/mime/packages"
cp "$usr/share/mime/packages/ae-lumetra.xml" "$work/mime/packages/"
xmllint --noout "$work/mime/packages/ae-lumetra.xml"
update-mime-database "$work/mime"
[[ -f $work/mime/application/x-ae-data.xml ]] || fail "MIME type not registered"

page=$(MANWIDTH=100 man -l "$usr/share/man/man1/lumetra.1.gz" 2>&1)
for c in info list stats save filter convert render synth; do
    grep -q "lumetra $c" <<<"$page" || fail "manual page lacks $c"
done
for p in veltan sarnex pelkor tavrin; do
    page=$(MANWIDTH=100 man -l "$usr/share/man/man1/$p.1.gz" 2>&1) || fail "$p has no manual page"
    grep -q "$p --version" <<<"$page" || fail "$p manual page: $page"
done

if command -v lintian >/dev/null; then
    lintian --fail-on error "$deb" || fail "lintian"
fi
echo "package ok: $(basename "$deb")"
