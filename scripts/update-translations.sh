#!/usr/bin/env bash
# Brings the catalogues under translations/ up to date with the texts marked
# for translation (tr, QT_TR_NOOP, QT_TRANSLATE_NOOP, qsTr) in src/ and tools/,
# with Qt's lupdate. New texts arrive unfinished: translate them with Qt
# Linguist (`linguist translations/orvanetools_en.ts`) or in the file itself;
# the build compiles the catalogues with lrelease, and the test
# translations_complete fails while a text has no translation.
#   scripts/update-translations.sh
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=$(command -v lupdate || echo /usr/lib/qt5/bin/lupdate)
for ts in translations/orvanetools_*.ts; do
    "$lupdate" -silent -no-obsolete -locations none -source-language zh_CN \
        -extensions cpp,h,qml src tools -ts "$ts"
done
