#!/bin/bash
# The main job: installs what is missing, builds the Windows tree, writes the example images and
# runs the sample host under Wine: one whole download of an example product, from start-up to
# release, with the framework's and the platform's log lines.
#
#   scripts/run.sh [product] [extra host options...]      (scripts/run.sh --list lists the products)
#
# The product defaults to QV9863A_Base; see examples/README.md for the others.
# QVN_RUN_SKIP_BUILD=1 runs an existing build (QVN_BUILD_DIR, default build/win) as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${QVN_BUILD_DIR:-$root/build/win}

if [ "${QVN_RUN_SKIP_BUILD:-0}" != 1 ]; then
  scripts/install-deps.sh
  QVN_SKIP_NATIVE=1 scripts/build.sh
fi

host=$build/bin/qvnhost.exe
if [ ! -f "$host" ] || [ ! -f "$build/bin/QVNFrame.dll" ]; then
  cat <<'USAGE'
The sample host is not built yet (build/win/bin/qvnhost.exe and QVNFrame.dll).
Once it is, this command runs:
  qvnhost --config examples/config/QVNConfig.xml --special examples/factory/QVNFactory.xml \
          --product <name> <one image path per configured file>
USAGE
  exit 0
fi

images=$build/example-images
examples/make-images.sh "$images" >/dev/null

# A first argument that begins with "-" is a host option: the default product then.
product=QV9863A_Base
if [ $# -gt 0 ] && [[ "$1" != -* ]]; then
  product=$1
  shift
fi
case "$product" in
  QV9863A_Base|QV9863A_Go)
    files=(fdl1.bin fdl2.bin nvitem.bin - boot.img modem.bin - OMIT system.img vendor.img userdata.img softsim.bin) ;;
  QV9863A_Pro)
    files=(fdl1.bin fdl2.bin nvitem.bin boot.img system.img vendor.img) ;;
  QV7731E_Lite|QV7731E_Max)
    files=(ufs_fdl1.bin ufs_fdl2.bin ufs_nvitem.bin slk.bin ufs_boot.img super.img) ;;
  FWB_QV9863A_Factory)
    files=(fdl1.bin fdl2.bin nvitem.bin prodnv.bin boot.img) ;;
  FWB_QV7731E_Repair)
    files=(ufs_fdl1.bin ufs_fdl2.bin ufs_nvitem.bin) ;;
  *)
    echo "unknown example product $product (see examples/README.md)" >&2
    exit 1 ;;
esac

echo "Main job: the sample host downloads $product to the simulated device, from start-up to release."
# The host runs in the image directory, so the image names are its relative paths.
cd "$images"
exec "$build/wine-run.sh" "$host" \
  --config "$root/examples/config/QVNConfig.xml" \
  --special "$root/examples/factory/QVNFactory.xml" \
  --projects "$root/examples/lists/ProjectList.xml" \
  --preloads "$root/examples/lists/PreloadList.xml" \
  --wait-next-chip 3000 \
  --compare Version=V1.2.0 \
  "$@" --product "$product" "${files[@]}"
