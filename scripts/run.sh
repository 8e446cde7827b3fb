#!/usr/bin/env bash
# Set up, build, install the bundles where Linux hosts look for them, and run the main job:
# render the demo programme through the installed VST3 with mireo-render.
# Extra arguments go to mireo-render, e.g. ./scripts/run.sh --set model=W
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
art=build/MireoEx_artefacts/Release
mkdir -p ~/.vst3 ~/.lv2
rm -rf ~/.vst3/"MIREO ex.vst3" ~/.lv2/"MIREO ex.lv2"
cp -r "$art/VST3/MIREO ex.vst3" ~/.vst3/
cp -r "$art/LV2/MIREO ex.lv2" ~/.lv2/
echo "installed: ~/.vst3/MIREO ex.vst3, ~/.lv2/MIREO ex.lv2"

mkdir -p out
./build/tools/mireo-demo-signal out/demo.wav

render=(./build/tools/mireo-render --plugin ~/.vst3/"MIREO ex.vst3"
    --set peak=60 --set gain=45 --gr-plot out/demo-gr.png)
made="out/demo-mireo.wav (processed), out/demo-gr.png (gain plot)"
# The card picture needs a display; a virtual one does where there is none.
if [ -n "${DISPLAY:-}" ]; then
    render+=(--editor-png out/demo-card.png)
    made+=", out/demo-card.png (editor)"
elif command -v xvfb-run >/dev/null; then
    render=(xvfb-run -a "${render[@]}" --editor-png out/demo-card.png)
    made+=", out/demo-card.png (editor)"
fi
echo
"${render[@]}" "$@" out/demo.wav out/demo-mireo.wav
echo
echo "in $(pwd)/out:"
echo "  input:  out/demo.wav (demo programme: speech-like phrases, then drums, each quiet then loud)"
echo "  output: $made"
