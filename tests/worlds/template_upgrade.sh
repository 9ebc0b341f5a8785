#!/usr/bin/env bash
# The template prefix in a build folder of its own:
#  1. after a Wine upgrade (simulated: a `wine` first on the PATH that reports another version and
#     runs the real one) the template is made anew, since a world of a template that the older
#     Wine made would update its copy through the hard links into the template;
#  2. a program run in a world of the new template changes the date of no template file.
# Argument: the cmake folder of the sources.
set -euo pipefail
cmake_dir=$1
# shellcheck source=../../cmake/wine-template
source "$cmake_dir/wine-template"

work=$(mktemp -d)
build=$work/build
template=$build/wineprefix-template
cleanup() {
  WINEPREFIX=$template wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work" || true
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Every file of the template with its inode and date.
listing() { (cd "$template" && find . -type f -printf '%i %T@ %p\n' | sort); }

# A template of the Wine that runs the tests (its stamp, not the world's this script runs in), made
# without a boot: only its stamp is read. It is kept while Wine stays as it is.
unset KLV_TEMPLATE_STAMP
klv_template_stamp
old_stamp=$KLV_TEMPLATE_STAMP
mkdir -p "$template"
echo "$old_stamp" >"$template/.klv-template-ready"
touch "$template/made-by-the-older-wine"
klv_ensure_template "$build"
[ -e "$template/made-by-the-older-wine" ] || fail "the template was made anew for the same Wine"

mkdir "$work/upgraded"
cat >"$work/upgraded/wine" <<WINE
#!/bin/sh
[ "\$1" = --version ] && exec echo "wine-99.0 (upgraded)"
exec $(command -v wine) "\$@"
WINE
chmod +x "$work/upgraded/wine"
export PATH=$work/upgraded:$PATH
unset KLV_TEMPLATE_STAMP
klv_ensure_template "$build"
[ "$KLV_TEMPLATE_STAMP" != "$old_stamp" ] || fail "the stamp does not follow Wine's version"
[ ! -e "$template/made-by-the-older-wine" ] || fail "the template of the older Wine was kept"
grep -qx "$KLV_TEMPLATE_STAMP" "$template/.klv-template-ready" || fail "the new template has no stamp"

before=$(listing)
KLV_BUILD_DIR=$build "$cmake_dir/test-world" upgrade_probe -- "$cmake_dir/wine-run" cmd /c exit
[ "$(listing)" = "$before" ] || fail "a run in a world changed template files:
$(diff <(echo "$before") <(listing) | head -n 20)"
echo "template_upgrade: template made anew for another Wine; a world's run left it unchanged"
