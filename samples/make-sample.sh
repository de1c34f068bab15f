#!/usr/bin/env bash
# Regenerates samples/PL.DB, the sample playlist that scripts/run.sh shows: 40 records, a long
# key "Nom" and Cyrillic titles "Track" in code page 1251, written by pxlib through pltable.
# Usage: samples/make-sample.sh PLTABLE   (e.g. build/native/tests/playlist/pltable)
set -euo pipefail
pltable=${1:?path to pltable}
here=$(cd "$(dirname "$0")" && pwd)
"$pltable" "$here/PL.DB" --records 40 --keyed --codepage 1251 --titles cyrillic
