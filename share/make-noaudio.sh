#!/usr/bin/env bash
# Makes noaudio.wav, the silence clip used to pad downloaded intro and extro
# parts: one second of digital silence, 16-bit PCM, 44100 Hz, stereo.
set -euo pipefail
cd "$(dirname "$0")"
sox -D -n -r 44100 -c 2 -b 16 -e signed-integer noaudio.wav trim 0 1
