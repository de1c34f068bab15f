#!/usr/bin/env bash
# Regenerates the start-up scenario tables in fixtures/ with pltable (the test fixtures' writer;
# the committed files were made by pxlib, an independent writer, and hold the same records).
# Usage: tests/classlib/data/make-fixtures.sh PLTABLE   (e.g. build/native/tests/classlib/data/pltable)
set -euo pipefail
pltable=${1:?path to pltable}
here=$(cd "$(dirname "$0")" && pwd)
out=$here/fixtures
mkdir -p "$out"
"$pltable" "$out/good.DB" --records 10 --keyed
"$pltable" "$out/password.DB" --records 10 --password Secret1
"$pltable" "$out/notrack.DB" --fields Nom:I,Title:A40 --records 5
"$pltable" "$out/nonom.DB" --fields Id:I,Title:A40 --records 5
# four 2 KiB blocks of 31 records (an end-to-end scenario damages the second block's link)
"$pltable" "$out/long.DB" --records 100
