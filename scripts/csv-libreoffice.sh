#!/usr/bin/env bash
# Opens a CSV file written by meterlog in LibreOffice (headless, as a spreadsheet opens it by
# default) and checks that the spreadsheet holds what the table means: rows recorded where the
# decimal separator is a comma give numbers (0.001, not 1), units with their symbols, texts with
# commas, quotes, line breaks and non-ASCII characters whole. Python's csv module must read the
# same cells. Needs soffice (apt-get install libreoffice-calc-nogui) and a built meterlog.
#
#   scripts/csv-libreoffice.sh [BUILD_DIR]      (default build-test)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
meterlog="$build/tools/meterlog/meterlog"
command -v soffice > /dev/null || { echo "csv-libreoffice: soffice is not installed" >&2; exit 2; }
[ -x "$meterlog" ] || { echo "csv-libreoffice: no $meterlog (build first)" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/meterlink-csv.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The table as the window records it with a decimal comma (one XML file), and the cells the
# CSV must hold: text, or a number (a float in the spreadsheet).
python3 - "$work" << 'PY'
import json, sys
from xml.sax.saxutils import quoteattr
work = sys.argv[1]
names = ["No", "Time", "DC/AC", "Value", "Unit", "Range", "Auto"]
# Recorded texts, then the cells expected: Value and Value (SI) as numbers where they are.
rows = [
    (["1", "09:05:04", "DCV", "0,001", "V", "4 V", "Auto"],
     [1, "09:05:04", "DCV", 0.001, "V", "4 V", "Auto", 0.001]),
    (["2", "09:05:05", "OHM", "39,99", "K *", "40 k *", "Auto"],
     [2, "09:05:05", "OHM", 39.99, "k\u03a9", "40 k\u03a9", "Auto", 39990]),
    (["3", "09:05:06", "DCmv", "-12,34", "mV", "40 mv", "Manu"],
     [3, "09:05:06", "DCmv", -12.34, "mV", "40 mv", "Manu", -0.01234]),
    (["4", "09:05:07", "TMP", "0023", "#", "", "Auto"],
     [4, "09:05:07", "TMP", 23, "\u00b0C", "", "Auto", 23]),
    (["5", "09:05:08", "CAP", "1,234", "uF", "10 uF", "Auto"],
     [5, "09:05:08", "CAP", 1.234, "\u00b5F", "10 uF", "Auto", 0.000001234]),
    (["6", "09:05:09", ")", "0,512", "v", "4v", ""],
     [6, "09:05:09", "DIODE", 0.512, "V", "4v", "", 0.512]),
    (["7", "09:05:10", "OHM", "0,@", "M *", "4M *", "Auto"],
     [7, "09:05:10", "OHM", "0.L", "M\u03a9", "4 M\u03a9", "Auto", ""]),
    (["8", "09:05:11", "DWL", "045,0", "<", "4CYL", "Manu"],
     [8, "09:05:11", "DWL", 45, "\u00b0", "4CYL", "Manu", 45]),
    (["9", "a,b", 'say "hi"', "1,5", "Hz", "40Hz", "line\r\nbreak"],
     [9, "a,b", 'say "hi"', 1.5, "Hz", "40Hz", "line\r\nbreak", 1.5]),
    (["10", "\u6e2c\u8a66", ";", "o,pen", "*", "400 *", ""],
     [10, "\u6e2c\u8a66", ";", "o.pen", "\u03a9", "400 \u03a9", "", ""]),
]
fields = "".join(
    '<FIELD attrname="%s" fieldtype="%s"%s/>'
    % (n, "i4" if n == "No" else "string", "" if n == "No" else ' WIDTH="20"')
    for n in names) + '<FIELD attrname="Nval" fieldtype="i4"/>'
def attr(v):
    return quoteattr(v, {"\r": "&#13;", "\n": "&#10;"})
body = "".join(
    "<ROW " + " ".join("%s=%s" % (n, attr(v)) for n, v in zip(names, r) if v) + "/>\r\n"
    for r, _ in rows)
with open(work + "/table.xml", "w", encoding="utf-8") as f:
    f.write('<?xml version="1.0" standalone="yes"?>\n<DATAPACKET Version="2.0"><METADATA><FIELDS>'
            + fields + "</FIELDS><PARAMS/></METADATA><ROWDATA>" + body
            + "</ROWDATA></DATAPACKET>\n")
header = ["No", "Time", "DC/AC", "Value", "Unit", "Range", "AUTO", "Value (SI)"]
with open(work + "/expected.json", "w") as f:
    json.dump([header] + [cells for _, cells in rows], f)
PY

"$meterlog" convert "$work/table.xml" "$work/table.csv"

# Opened as a spreadsheet opens a .csv by default (commas, UTF-8, standard column types),
# saved as a flat OpenDocument spreadsheet whose cells carry their types.
mkdir -p "$work/out"
soffice --headless -env:UserInstallation="file://$work/profile" \
    --infilter="CSV:44,34,76,1" --convert-to fods --outdir "$work/out" \
    "$work/table.csv" > "$work/soffice.log" 2>&1 || { cat "$work/soffice.log" >&2; exit 1; }

python3 - "$work" << 'PY'
import csv, json, re, sys
import xml.etree.ElementTree as ET
work = sys.argv[1]
expected = json.load(open(work + "/expected.json"))

# A text is what the cell shows (a time of day may become a time cell); a number must be a
# float cell of that value.
def same(cell, want):
    kind, value, shown = cell
    if isinstance(want, str):
        return kind != "float" and shown == want.replace("\r\n", "\n")
    return kind == "float" and abs(float(value) - want) <= 1e-12 * max(1, abs(want))

# The spreadsheet: every cell with its type, a number's value as the spreadsheet holds it.
ns = {"table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
      "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
      "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0"}
T = "{%s}" % ns["table"]
O = "{%s}" % ns["office"]
sheet = []
for row in ET.parse(work + "/out/table.fods").getroot().iter(T + "table-row"):
    cells = []
    for cell in row:
        repeat = int(cell.get(T + "number-columns-repeated", "1"))
        kind = cell.get(O + "value-type", "string")
        shown = "\n".join("".join(p.itertext()) for p in cell.findall("text:p", ns))
        if kind == "time":  # PT09H05M04S: the time of day the text gave, however it is shown
            h, m, sec = re.match(r"PT(\d+)H(\d+)M(\d+)", cell.get(O + "time-value")).groups()
            shown = "%02d:%02d:%02d" % (int(h), int(m), int(sec))
        cells += [(kind, cell.get(O + "value"), shown)] * min(repeat, 16)
    sheet.append(cells[:len(expected[0])])
sheet = [r for r in sheet if any(shown for _, _, shown in r)]

# Python's csv module: the same cells as texts.
with open(work + "/table.csv", encoding="utf-8-sig", newline="") as f:
    parsed = list(csv.reader(f))

bad = 0
for i, want in enumerate(expected):
    got = sheet[i] if i < len(sheet) else []
    got = got + [("string", None, "")] * (len(want) - len(got))
    if not all(same(g, w) for g, w in zip(got, want)):
        bad += 1
        print("spreadsheet row %d: expected %r, got %r" % (i, want, got))
    texts = parsed[i] if i < len(parsed) else []
    if i > 0 and not all(
            (t == w if isinstance(w, str) else float(t) == w) for t, w in zip(texts, want)):
        bad += 1
        print("csv module row %d: expected %r, got %r" % (i, want, texts))
if len(sheet) != len(expected) or len(parsed) != len(expected):
    bad += 1
    print("rows: table %d, spreadsheet %d, csv module %d" % (len(expected), len(sheet), len(parsed)))
print("csv-libreoffice: %d rows x %d cells compared, %s"
      % (len(expected), len(expected[0]), "all the same" if bad == 0 else "%d rows differ" % bad))
sys.exit(1 if bad else 0)
PY
