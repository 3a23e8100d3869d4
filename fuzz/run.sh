#!/usr/bin/env bash
# The long fuzzing run: builds the libFuzzer programs with clang (address and undefined
# behaviour checks on) and runs each for a while on a copy of its corpus.
#   fuzz/run.sh            five minutes per target (an input that takes over 10 s counts as a hang)
#   FUZZ_SECONDS=3600 fuzz/run.sh dbf_fuzz
# Finds are left in build-fuzz/<target>-crash-*; keep each as a named regression test. Every
# target runs; the script fails when any of them found a fault.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh clang libclang-rt-14-dev
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEDUCA_FUZZ=ON >/dev/null
targets=("${@:-dbf_fuzz xml_fuzz export_fuzz hhctrl_system_fuzz hhctrl_context_fuzz hhctrl_sitemap_fuzz hhctrl_archive_fuzz}")
targets=(${targets[*]})
cmake --build build-fuzz -j2 --target "${targets[@]}"

seconds=${FUZZ_SECONDS:-300}
failed=()
for target in "${targets[@]}"; do
  corpus=build-fuzz/corpus-$target
  mkdir -p "$corpus"
  cp -n fuzz/corpus_"${target%_fuzz}"/* "$corpus"/ 2>/dev/null || true
  dictionary=()
  [ -f fuzz/"${target%_fuzz}".dict ] && dictionary=(-dict=fuzz/"${target%_fuzz}".dict)
  echo "== $target, $seconds s"
  # The fuzzer's own status (pipefail): it ends with an error on a crash, a leak or a hang.
  status=0
  build-fuzz/fuzz/"$target" "${dictionary[@]}" -max_total_time="$seconds" -timeout=10 -artifact_prefix=build-fuzz/"$target"- \
    -print_final_stats=1 "$corpus" 2>&1 |
    { grep -E '^(#[0-9]+ *DONE|stat::number_of_executed_units|stat::peak_rss|==[0-9]+==ERROR|SUMMARY)' || true; } ||
    status=$?
  if [ "$status" -ne 0 ]; then
    echo "== $target found a fault (exit $status): build-fuzz/$target-*" >&2
    failed+=("$target")
  fi
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "Faults found by: ${failed[*]}" >&2
  exit 1
fi
