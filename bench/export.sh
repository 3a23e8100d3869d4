#!/usr/bin/env bash
# Export speed and memory of educa-export on large timetables. Prints figures and how they
# stand against the targets; asserts nothing (a missed target does not change the exit status).
#
#   bench/export.sh            100,000, 1,000,000 and 3,000,000 timetable rows
#   bench/export.sh --no-3m    without the 3,000,000-row school (about 600 MB less disk)
#   BUILD=DIR bench/export.sh  builds in DIR instead of build/ (the schools go to DIR/bench/)
#
# The large schools: the five small tables of samples/school, and a SOLUC.DBF of N rows made
# from the sample's by bench/make_large_soluc.py (its header says how). They are written once
# under $BUILD/bench/ and made again only when the sample or the script changes.
set -euo pipefail
cd "$(dirname "$0")/.."

with_3m=1
for argument in "$@"; do
  case "$argument" in
    --no-3m) with_3m=0 ;;
    *) echo "uso: bench/export.sh [--no-3m]" >&2; exit 2 ;;
  esac
done

scripts/setup.sh hyperfine python3-dbfread python3-lxml time valgrind
build=${BUILD:-build}
cmake -S . -B "$build" -G Ninja >/dev/null && cmake --build "$build" -j2 --target educa-export

# The Python yardstick writes numbers with a decimal point; so does educa-export in this locale.
export LC_ALL=C.UTF-8
python=/usr/bin/python3
export_cli=$build/bin/educa-export
bench=$build/bench
mkdir -p "$bench"
sizes=(100000 1000000)
[ "$with_3m" -eq 1 ] && sizes+=(3000000)

folder_for() {  # the school of N rows; the 1,000,000-row one is build/bench/school
  if [ "$1" -eq 1000000 ]; then echo "$bench/school"; else echo "$bench/school-$1"; fi
}

make_school() {
  local rows=$1 folder
  folder=$(folder_for "$rows")
  local soluc=$folder/drive_c/ptemp/SOLUC.DBF
  mkdir -p "$folder/drive_c/ptemp"
  cp samples/school/Asig.DBF samples/school/NOMASG.DBF samples/school/PROF.DBF \
    samples/school/GRUP.DBF samples/school/AULA.DBF "$folder/"
  if [ ! -f "$soluc" ] || [ samples/school/drive_c/ptemp/SOLUC.DBF -nt "$soluc" ] ||
    [ bench/make_large_soluc.py -nt "$soluc" ]; then
    echo "Escribiendo $soluc ($rows filas)" >&2
    "$python" bench/make_large_soluc.py samples/school/drive_c/ptemp/SOLUC.DBF "$soluc.tmp" "$rows"
    mv "$soluc.tmp" "$soluc"
  fi
}

for rows in "${sizes[@]}"; do make_school "$rows"; done

run_export() {  # run_export ROWS OUT.xml: educa-export on the school of ROWS rows
  local folder
  folder=$(folder_for "$1")
  "$export_cli" --tables "$folder" --soluc-dir "$folder/drive_c/ptemp" "$2"
}

# The yardstick writes the same document: checked on the 100,000-row school, the date aside.
small=$(folder_for 100000)
run_export 100000 "$bench/check-educa.xml" 2>/dev/null
"$python" bench/dbfread_export.py --tables "$small" --soluc-dir "$small/drive_c/ptemp" \
  "$bench/check-python.xml"
if cmp -s <(sed '2s/ fecha="[^"]*"//' "$bench/check-educa.xml") \
  <(sed '2s/ fecha="[^"]*"//' "$bench/check-python.xml"); then
  same="yes"
else
  same="NO: compare $bench/check-educa.xml and $bench/check-python.xml"
fi
rm -f "$bench/check-educa.xml" "$bench/check-python.xml"
echo
echo "dbfread_export.py writes the bytes educa-export writes (fecha aside), 100,000 rows: $same"

# At each size, side by side: educa-export and cp of a file of its output's size (hyperfine, 5
# runs), the Python script (fewer runs: it takes a minute on 3,000,000 rows), and the peak memory
# of educa-export (/usr/bin/time -v, one run). Each timed run of the first two starts after a
# sync: cp leaves its hundreds of megabytes for the system to write out later, and without it
# the next run, of either program, would pay for that.
figures=$bench/figures.tsv
: > "$figures"
for rows in "${sizes[@]}"; do
  folder=$(folder_for "$rows")
  arguments="--tables $folder --soluc-dir $folder/drive_c/ptemp"
  run_export "$rows" "$bench/copy-source.xml" 2>/dev/null
  echo
  echo "== $rows rows"
  hyperfine --prepare sync --warmup 1 --runs 5 --style basic --export-json "$bench/export-$rows.json" \
    --command-name "educa-export" "$export_cli $arguments $bench/out-educa.xml" \
    --command-name "cp" "cp $bench/copy-source.xml $bench/out-cp.xml"
  python_runs=3
  [ "$rows" -ge 1000000 ] && python_runs=1
  hyperfine --runs "$python_runs" --style basic --export-json "$bench/python-$rows.json" \
    --command-name "dbfread + lxml" "$python bench/dbfread_export.py $arguments $bench/out-python.xml"
  /usr/bin/time -v -o "$bench/time-$rows.txt" "$export_cli" $arguments "$bench/out-educa.xml" 2>/dev/null
  rss_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$bench/time-$rows.txt")
  printf '%s\t%s\t%s\n' "$rows" "$(stat -c %s "$bench/copy-source.xml")" "$rss_kb" >> "$figures"
  rm -f "$bench/out-cp.xml" "$bench/out-python.xml" "$bench/out-educa.xml" "$bench/copy-source.xml"
done

# Instructions per row (callgrind, 100,000 rows), when valgrind is at hand.
instructions=""
if command -v valgrind >/dev/null; then
  valgrind --tool=callgrind --callgrind-out-file="$bench/callgrind.out" \
    "$export_cli" --tables "$small" --soluc-dir "$small/drive_c/ptemp" "$bench/out-callgrind.xml" \
    2>"$bench/callgrind.log" >/dev/null
  instructions=$(awk '/Collected :/ { print $NF }' "$bench/callgrind.log")
  rm -f "$bench/out-callgrind.xml" "$bench/callgrind.out"
fi

"$python" - "$bench" "$figures" "$instructions" <<'PYTHON'
import json
import sys

MB = 1e6
bench, figures, instructions = sys.argv[1], sys.argv[2], sys.argv[3]
print()
print("Against the targets (seconds: hyperfine means; MB = 10^6 bytes):")
print("  %10s %9s %9s %9s %8s %10s %8s %9s" % (
    "rows", "output MB", "educa s", "cp s", "/ cp", "python s", "python /", "peak MB"))
for line in open(figures):
    rows, size, rss_kb = (int(v) for v in line.split("\t"))
    results = {r["command"]: r for r in json.load(open("%s/export-%d.json" % (bench, rows)))["results"]}
    python = json.load(open("%s/python-%d.json" % (bench, rows)))["results"][0]
    educa, copy = results["educa-export"], results["cp"]
    print("  %10s %9.1f %9.3f %9.3f %7.2fx %10.2f %7.1fx %9.1f" % (
        "{:,}".format(rows), size / MB, educa["mean"], copy["mean"], educa["mean"] / copy["mean"],
        python["mean"], python["mean"] / educa["mean"], rss_kb * 1024 / MB))
    print("  %10s %9s %9.3f %9.3f %7.2fx %10s %7.1fx   (fastest runs)" % (
        "", "", educa["min"], copy["min"], educa["min"] / copy["min"], "", python["min"] / educa["min"]))
print("  targets: educa-export at most 1.5 x cp, at least 60 x faster than dbfread + lxml,")
print("           peak memory under 32 MB at every size")
if instructions:
    print()
    print("Instructions (callgrind, 100,000 rows): %s, %.0f per row" % (
        "{:,}".format(int(instructions)), int(instructions) / 100000))
PYTHON
