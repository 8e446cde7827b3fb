#!/usr/bin/env bash
# Set up, build, install the bundles where Linux hosts look for them, and run the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
art=build/MireoEx_artefacts/Release
mkdir -p ~/.vst3 ~/.lv2
rm -rf ~/.vst3/"MIREO ex.vst3" ~/.lv2/"MIREO ex.lv2"
cp -r "$art/VST3/MIREO ex.vst3" ~/.vst3/
cp -r "$art/LV2/MIREO ex.lv2" ~/.lv2/
echo "installed: ~/.vst3/MIREO ex.vst3, ~/.lv2/MIREO ex.lv2"
./build/tools/mireo-render ~/.vst3/"MIREO ex.vst3" "$@"
