#!/usr/bin/env bash
# Every text marked for translation in the sources has a finished English
# translation: lupdate brings a copy of the catalogue up to date with the
# sources, and no message of it may be unfinished or empty. A new text that
# nobody translated (or a catalogue not updated with
# scripts/update-translations.sh) fails here, naming the text.
#   translations_complete.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
lupdate=$(command -v lupdate || echo /usr/lib/qt5/bin/lupdate)

ts="$work/orvanetools_en.ts"
cp "$source_dir/translations/orvanetools_en.ts" "$ts"
(cd "$source_dir" && "$lupdate" -silent -no-obsolete -locations none -source-language zh_CN \
    -extensions cpp,h,qml src tools -ts "$ts")
python3 - "$ts" <<'PY'
import sys
import xml.etree.ElementTree as ET
missing = []
for context in ET.parse(sys.argv[1]).getroot().iter('context'):
    name = context.findtext('name')
    for message in context.iter('message'):
        translation = message.find('translation')
        if translation is None or translation.get('type') in ('unfinished', 'obsolete', 'vanished') \
                or not (translation.text or '').strip():
            missing.append('%s: "%s"' % (name, message.findtext('source')))
if missing:
    print('texts without an English translation (run scripts/update-translations.sh, then translate):')
    print('\n'.join(missing))
    sys.exit(1)
PY
[ "$(grep -c '<message>' "$ts")" -gt 0 ] || fail "no texts found for translation"
echo "every text has its English translation"
