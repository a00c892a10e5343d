#!/usr/bin/env bash
# Checks that the quoted includes between the folders of src/ run downwards: a file in one folder
# may include headers of its own folder and of the folders below it in ORDER, never above. A
# subfolder (src/links/hid) counts as its top folder. tools/, tests/ and bench/ sit above all of
# src/ and are not checked, but nothing under src/ may include their headers.
#
#   scripts/check-includes.sh               checks against ORDER below
#   scripts/check-includes.sh a b c ...     checks against the order given instead (bottom first)
#
# Prints each include that runs up and exits 1, or prints one summary line and exits 0.
set -euo pipefail
cd "$(dirname "$0")/.."

# The folders of src/, bottom first. A folder listed here that does not exist yet is skipped.
ORDER=(support meter chart recording pipeline links plot app)

if [ $# -gt 0 ]; then
    ORDER=("$@")
fi

problems=0
declare -A seen=()
for f in "${ORDER[@]}"; do
    if [ -n "${seen[$f]:-}" ]; then
        echo "$f is in the order twice" >&2
        problems=$((problems + 1))
    fi
    seen[$f]=1
done
# Every folder of src/ needs a place in the order, or its includes could not be judged.
for d in src/*/; do
    d=${d%/}
    [ -d "$d" ] || continue
    if [ -z "${seen[${d#src/}]:-}" ]; then
        echo "$d is not in the order" >&2
        problems=$((problems + 1))
    fi
done

present=()
for f in "${ORDER[@]}"; do
    [ -d "src/$f" ] && present+=("$f")
done

# One grep and one awk: awk first reads the names of every file an include could reach, to resolve
# an include as the compiler does (next to the including file first, then from src/), then every
# quoted include of src/.
list=$(mktemp)
trap 'rm -f "$list"' EXIT
find src tools tests bench -type f > "$list" 2>/dev/null || true
upward=$(awk -v order="${present[*]}" '
function norm(p,    n, i, k, parts, out, s) {
    n = split(p, parts, "/")
    k = 0
    for (i = 1; i <= n; i++) {
        if (parts[i] == "" || parts[i] == ".") continue
        if (parts[i] == "..") { if (k == 0) return ""; k--; continue }
        out[++k] = parts[i]
    }
    s = ""
    for (i = 1; i <= k; i++) s = s (i > 1 ? "/" : "") out[i]
    return s
}
function top(p,    parts) {
    split(p, parts, "/")
    return parts[1] == "src" ? parts[2] : parts[1]
}
# A header of tools/, tests/ or bench/ that the include could mean through their include paths.
function outside(inc,    f) {
    if (inc ~ /^(tools|tests|bench)\//) return inc
    for (f in others) if (length(f) > length(inc) && substr(f, length(f) - length(inc)) == "/" inc) return f
    return ""
}
BEGIN {
    n = split(order, names, " ")
    for (i = 1; i <= n; i++) rank[names[i]] = i
}
FNR == NR {
    exists[$0] = 1
    if ($0 !~ /^src\//) others[$0] = 1
    next
}
{
    # grep -n gives "file:line:text"
    c1 = index($0, ":"); file = substr($0, 1, c1 - 1); rest = substr($0, c1 + 1)
    c2 = index(rest, ":"); line = substr(rest, 1, c2 - 1); text = substr(rest, c2 + 1)
    q = index(text, "\""); inc = substr(text, q + 1); inc = substr(inc, 1, index(inc, "\"") - 1)
    if (inc == "") next
    dir = file; sub(/\/[^\/]*$/, "", dir)
    from = top(file)

    target = norm(dir "/" inc)
    if (!(target in exists)) {
        alt = norm("src/" inc)
        if (alt in exists) target = alt
        else {
            o = outside(inc)
            if (o != "") {
                printf "%s:%s: includes %s, which is %s, above all of src/\n", file, line, inc, o
                next
            }
            # Not found anywhere (generated, or about to be written): judge it by its first folder.
            if (inc !~ /^\./) target = alt
            if (target != "" && !(top(target) in rank)) target = ""
        }
    }
    if (target !~ /^src\//) next
    to = top(target)
    if (!(from in rank) || !(to in rank)) next
    if (rank[to] > rank[from]) {
        printf "%s:%s: includes %s, which is above %s\n", file, line, inc, from
    }
}
' "$list" \
  <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src || true) |
    sort -t: -k1,1 -k2,2n)

if [ -n "$upward" ]; then
    echo "$upward" >&2
    problems=$((problems + $(printf '%s\n' "$upward" | wc -l)))
fi
if [ $problems -gt 0 ]; then
    echo "$problems include problem(s) (the order, bottom first: ${ORDER[*]})" >&2
    exit 1
fi
count=$(find src -type f \( -name '*.h' -o -name '*.cpp' \) | wc -l)
echo "includes run downwards: $count files, order $(echo "${present[*]}" | sed 's/ / < /g')"
