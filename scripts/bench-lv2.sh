#!/usr/bin/env bash
# Times the plug-in's LV2 bundle side by side with two packaged LV2 compressors on the
# same stereo programme (pink-ish noise around -18 dBFS, louder bursts, quiet passages,
# then a silent tail), each set to about 10 to 15 dB of gain reduction, and prints
# nanoseconds per frame, real-time factors, measured gain reduction and the ratios.
#   ./scripts/bench-lv2.sh            48 kHz, 30 s of programme, each block the best of 5 timed rounds
#   ./scripts/bench-lv2.sh -r 96000   any lv2_compare option is passed on (see bench/lv2)
set -euo pipefail
cd "$(dirname "$0")/.."
bundle="build/MireoEx_artefacts/Release/LV2/MIREO ex.lv2"
if [ ! -x build/bench/lv2_compare ] || [ ! -f "$bundle/manifest.ttl" ]; then
    echo "bench-lv2: build first: cmake --build build --target lv2_compare MireoEx_LV2" >&2
    exit 1
fi
# Only the system's plug-ins beside this build's bundle: an installed copy of ours in
# ~/.lv2 has the same URI, and lilv would mix the two bundles' data (and binaries).
export LV2_PATH=/usr/lib/lv2:/usr/local/lib/lv2
exec build/bench/lv2_compare -s 30 -t 5 -n 6 -B "$bundle" "$@" \
    "https://varnow.audio/plugins/mireo-ex,label=MIREO ex (model U)" \
    "http://lsp-plug.in/plugins/lv2/compressor_stereo,label=LSP Compressor Stereo,al=0.0316,cr=4" \
    "http://gareus.org/oss/lv2/darc#stereo,label=x42 darc stereo,threshold=-40,Ratio=0.5"
