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

scripts/setup.sh hyperfine python3-dbfread python3-lxml time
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

# Speed, 1,000,000 rows: educa-export, cp of a file of its output's size, the Python script.
school=$(folder_for 1000000)
run_export 1000000 "$bench/copy-source.xml" 2>/dev/null
echo
hyperfine --warmup 1 --runs 5 --style basic \
  --export-markdown "$bench/export-1000000.md" --export-json "$bench/export-1000000.json" \
  --command-name "educa-export" \
  "$export_cli --tables $school --soluc-dir $school/drive_c/ptemp $bench/out-educa.xml" \
  --command-name "cp (a file of the output's size)" \
  "cp $bench/copy-source.xml $bench/out-cp.xml" \
  --command-name "dbfread + lxml (bench/dbfread_export.py)" \
  "$python bench/dbfread_export.py --tables $school --soluc-dir $school/drive_c/ptemp $bench/out-python.xml"
rm -f "$bench/out-cp.xml" "$bench/out-python.xml" "$bench/out-educa.xml"

# Peak memory by size, from /usr/bin/time -v.
memory=$bench/memory.tsv
: > "$memory"
for rows in "${sizes[@]}"; do
  out=$bench/memory-$rows.xml
  folder=$(folder_for "$rows")
  /usr/bin/time -v -o "$bench/time-$rows.txt" \
    "$export_cli" --tables "$folder" --soluc-dir "$folder/drive_c/ptemp" "$out" 2>/dev/null
  rss_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$bench/time-$rows.txt")
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$bench/time-$rows.txt")
  printf '%s\t%s\t%s\t%s\n' "$rows" "$(stat -c %s "$out")" "$rss_kb" "$wall" >> "$memory"
  rm -f "$out"
done
rm -f "$bench/copy-source.xml"

"$python" - "$bench/export-1000000.json" "$memory" <<'PYTHON'
import json
import sys

MB = 1e6
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
educa = results["educa-export"]
copy = results["cp (a file of the output's size)"]
script = results["dbfread + lxml (bench/dbfread_export.py)"]


def seconds(wall):  # "m:ss.ss" or "h:mm:ss"
    value = 0.0
    for part in wall.split(":"):
        value = value * 60 + float(part)
    return value


rows = []
for line in open(sys.argv[2]):
    n, size, rss_kb, wall = line.rstrip("\n").split("\t")
    rows.append((int(n), int(size) / MB, int(rss_kb) * 1024 / MB, seconds(wall)))

print()
print("Speed, 1,000,000 rows (mean of 5 runs, seconds):")
print("  educa-export %.3f   cp %.3f   dbfread + lxml %.2f" % (
    educa["mean"], copy["mean"], script["mean"]))
print("  educa-export / cp:             %5.1f x  (fastest runs: %5.1f x)  target: at most 6 x" % (
    educa["mean"] / copy["mean"], educa["min"] / copy["min"]))
print("  dbfread + lxml / educa-export: %5.1f x  (fastest runs: %5.1f x)  target: at least 50 x" % (
    script["mean"] / educa["mean"], script["min"] / educa["min"]))
cpu = {name: r["user"] + r["system"] for name, r in
       (("educa", educa), ("cp", copy), ("python", script))}
print("  CPU time (user + system, mean): educa-export %.3f   cp %.3f   dbfread + lxml %.2f;" % (
    cpu["educa"], cpu["cp"], cpu["python"]))
print("  on CPU time, which other load on the machine changes less:"
      " %.1f x cp, %.1f x faster than dbfread + lxml" % (
          cpu["educa"] / cpu["cp"], cpu["python"] / cpu["educa"]))
print()
print("Peak memory of educa-export (/usr/bin/time -v, one run each; MB = 10^6 bytes):")
print("  %10s  %10s  %12s  %12s  %8s" % ("rows", "output MB", "peak RSS MB", "RSS / output", "seconds"))
for n, size, rss, wall in rows:
    print("  %10s  %10.1f  %12.1f  %12.2f  %8.2f" % ("{:,}".format(n), size, rss, rss / size, wall))
print("  target: peak RSS at most 1.5 x the output, growing linearly with it")
for (n1, s1, r1, _), (n2, s2, r2, _) in zip(rows, rows[1:]):
    print("  from {:,} to {:,} rows: {:.2f} MB of RSS per MB of output more".format(
        n1, n2, (r2 - r1) / (s2 - s1)))
PYTHON
