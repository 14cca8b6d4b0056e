#!/usr/bin/env bash
# Keeps the two Chinese translation sources in step with the tr() texts of the code, by lupdate:
#   resources/framework_chinese.ts  framework/, net/ and https/ (the window base and its server client,
#                                   whose texts the framework shows with its own translator)
#   resources/chinese.ts            every other source folder but the tests, benchmarks and fuzzers
# New texts appear as unfinished entries to be translated, texts no longer in the code are
# dropped, every translation of a text still in use is kept.
#
# A branch may bring per-topic files (resources/chinese_*.ts, resources/framework_*_chinese.ts).
# They are not compiled: running this script folds their translations into whichever of the two
# files holds their texts and deletes them; for a text both translate, the per-topic file's
# translation is kept. After merging such a branch, run it once, translate what it reports
# unfinished and commit the result. A merge that conflicts in one of the two files is settled
# the same way: keep ours, save theirs as a per-topic file (git show MERGE_HEAD:resources/chinese.ts
# >resources/chinese_theirs.ts), run this.
#
# Usage: scripts/update-translations.sh           update the two files in place
#        scripts/update-translations.sh --check   change nothing; exit 1, naming each text, when a
#                                                 tr() text has no finished translation or a
#                                                 per-topic file is still there (run by ctest)
# LUPDATE and LCONVERT name the tools when they are not on the PATH (qttools5-dev-tools).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

check=0
case "${1:-}" in
"") ;;
--check) check=1 ;;
*)
    echo "usage: $0 [--check]" >&2
    exit 2
    ;;
esac

tool() {
    local var=$1 name=$2
    if [ -n "${!var:-}" ]; then
        echo "${!var}"
    elif command -v "$name" >/dev/null 2>&1; then
        command -v "$name"
    elif [ -x "/usr/lib/qt5/bin/$name" ]; then
        echo "/usr/lib/qt5/bin/$name"
    else
        echo "$name not found: install qttools5-dev-tools or set $var" >&2
        exit 2
    fi
}
lupdate=$(tool LUPDATE lupdate)
lconvert=$(tool LCONVERT lconvert)

framework_dirs=(framework net https)
# Every other folder of the build holding C++ sources, so a new one is not forgotten.
app_dirs=()
for d in */; do
    d=${d%/}
    case " ${framework_dirs[*]} autotests bench fuzz " in *" $d "*) continue ;; esac
    [ -f "$d/CMakeLists.txt" ] && [ -n "$(find "$d" -name '*.cpp' -print -quit)" ] && app_dirs+=("$d")
done

shopt -s nullglob
leftovers=(resources/chinese_*.ts resources/framework_*_chinese.ts)
shopt -u nullglob

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Every translation known anywhere. Empty entries are left out first, so that a text still to
# be translated in one file never hides its translation in another; where two files translate
# the same text, the one merged later wins: a leftover's over the kept files'.
pool=()
n=0
for f in resources/framework_chinese.ts resources/chinese.ts "${leftovers[@]}"; do
    [ -f "$f" ] || continue
    n=$((n + 1))
    "$lconvert" -no-untranslated -i "$f" -o "$tmp/in$n.ts"
    pool+=(-i "$tmp/in$n.ts")
done
"$lconvert" -target-language zh_CN "${pool[@]}" -o "$tmp/pool.ts"

# lupdate keeps of the pool only the texts found in the given sources, so each file gets its
# own. Lines are left out of the kept files: they would churn with every edit and merge.
update() {
    local ts=$1 locations=$2
    shift 2
    cp "$tmp/pool.ts" "$ts"
    "$lupdate" -silent -no-obsolete -locations "$locations" -extensions cpp,h -recursive "$@" \
        -ts "$ts"
}

# Prints "location<TAB>context<TAB>text" for each entry without a finished translation.
unfinished() {
    awk 'BEGIN { RS = "</message>" }
    function text(s) {
        gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s)
        gsub(/&apos;/, "\047", s); gsub(/&amp;/, "\\&", s); gsub(/\n/, "\\n", s)
        return s
    }
    function between(s, from, to,    a, b) {
        a = index(s, from); if (!a) return ""
        s = substr(s, a + length(from)); b = index(s, to)
        return b ? substr(s, 1, b - 1) : ""
    }
    {
        start = index($0, "<message")
        if (!start) next
        head = substr($0, 1, start - 1); body = substr($0, start)
        if (index(head, "<name>")) context = between(head, "<name>", "</name>")
        source = between(body, "<source>", "</source>")
        comment = between(body, "<comment>", "</comment>")
        where = between(body, "<location filename=\"", "\"")
        line = between(body, "line=\"", "\"")
        tr = substr(body, index(body, "<translation"))
        done = tr !~ /type="unfinished"/ && tr !~ /<translation[^>]*\/>/ \
               && tr !~ /<translation[^>]*><\/translation>/ && tr !~ /<numerusform><\/numerusform>/
        if (!done)
            printf "%s:%s\t%s%s\t%s\n", where, line, context, comment == "" ? "" : " (" text(comment) ")", text(source)
    }' "$1"
}

if [ "$check" -eq 0 ]; then
    update "$tmp/framework_chinese.ts" none "${framework_dirs[@]}"
    update "$tmp/chinese.ts" none "${app_dirs[@]}"
    cp "$tmp/framework_chinese.ts" "$tmp/chinese.ts" resources/
    for f in "${leftovers[@]}"; do
        if git ls-files --error-unmatch "$f" >/dev/null 2>&1; then
            git rm -q -f "$f"
        else
            rm -f "$f"
        fi
        echo "folded in and removed: $f"
    done
    for ts in resources/framework_chinese.ts resources/chinese.ts; do
        total=$(grep -c "<message" "$ts" || true)
        unfinished "$ts" >"$tmp/open"
        open=$(wc -l <"$tmp/open")
        echo "$ts: $total entries, $open to translate"
    done
    exit 0
fi

status=0
for f in "${leftovers[@]}"; do
    echo "$f: per-topic translations are not compiled; run scripts/update-translations.sh to fold it in"
    status=1
done
update "$tmp/framework_chinese.ts" absolute "${framework_dirs[@]}"
update "$tmp/chinese.ts" absolute "${app_dirs[@]}"
for ts in framework_chinese.ts chinese.ts; do
    unfinished "$tmp/$ts" >"$tmp/$ts.open"
    while IFS=$'\t' read -r where context source; do
        file=${where%:*}
        [ -n "$file" ] && where="$(realpath -m --relative-to="$root" "$tmp/$file"):${where##*:}"
        echo "$where: \"$source\" ($context) has no finished Chinese translation in resources/$ts"
        status=1
    done <"$tmp/$ts.open"
done
[ "$status" -eq 0 ] || echo "Run scripts/update-translations.sh, translate the entries it reports and commit."
exit "$status"
