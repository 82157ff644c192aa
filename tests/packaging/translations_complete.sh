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
import re
import sys
import xml.etree.ElementTree as ET
# A translated text takes its values through QString::arg: every %1, %2...
# of the source stands in the translation as often, and no printf conversion
# (%d, %s...) is in a text at all, where a translator's typo would read
# arguments that were never passed.
placeholder = re.compile(r'%(\d+)')
printf_conversion = re.compile(r'%[-+ #0]*\d*(?:\.\d+)?(?:hh|h|ll|l|z)?[diouxXeEfgGcsp]')
missing, misplaced = [], []
for context in ET.parse(sys.argv[1]).getroot().iter('context'):
    name = context.findtext('name')
    for message in context.iter('message'):
        source = message.findtext('source') or ''
        translation = message.find('translation')
        if translation is None or translation.get('type') in ('unfinished', 'obsolete', 'vanished') \
                or not (translation.text or '').strip():
            missing.append('%s: "%s"' % (name, source))
            continue
        text = translation.text
        if sorted(placeholder.findall(source)) != sorted(placeholder.findall(text)):
            misplaced.append('%s: "%s" -> "%s" (placeholders differ)' % (name, source, text))
        for which, value in (('source', source), ('translation', text)):
            if printf_conversion.search(value.replace('%%', '')):
                misplaced.append('%s: "%s" (printf conversion in the %s; use %%1 and arg())' % (name, value, which))
if missing:
    print('texts without an English translation (run scripts/update-translations.sh, then translate):')
    print('\n'.join(missing))
if misplaced:
    print('translations whose values would not be filled in safely:')
    print('\n'.join(misplaced))
sys.exit(1 if missing or misplaced else 0)
PY
[ "$(grep -c '<message>' "$ts")" -gt 0 ] || fail "no texts found for translation"
echo "every text has its English translation, with the placeholders of its source"
