#!/usr/bin/env bash
# Builds the libFuzzer harnesses (fuzz/, the fuzz preset: clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs them on their corpora.
set -euo pipefail

usage() {
  cat <<'TEXT'
Usage: scripts/fuzz.sh [--jobs N] [NAME] [SECONDS]

Builds the fuzz harnesses in build/fuzz and runs NAME (default: every harness, one after
another) for SECONDS seconds each (default 60). --jobs N runs N harnesses side by side
(default 1; each takes one core). Harnesses:

  json_reader     the one JSON reader of outside text
  input_script    input scripts (--input FILE)
  sdk_script      the SDK script (--sdk-script FILE) and the sandboxes' reads of it
  deep_link       --deep-link and --message values, the link's query and level
  command_line    the executable's options and their checks
  remote_config   the fetched file, the kept copy in the data directory, the "config" value
  assets          the shipped JSON assets as every asset type the app loads
  texts           the text resources (a base and a language table), rich text and layout
  font            a font file: metrics, layout and glyph atlas
  settings_store  settings.sqlite3 as a damaged file or with rows of any type, read back
  device          the kept device id, the locale, XDG_DATA_HOME and HOME

The corpus of each grows in build/fuzz/corpus/NAME (seeded from fuzz/seeds/NAME and the
shipped files); a crash, hang, leak or undefined behaviour is written to
build/fuzz/artifacts/NAME/ and the script exits with status 1, naming it. Extra libFuzzer
options go in FUZZ_OPTIONS (e.g. FUZZ_OPTIONS=-max_len=4096). TWINSPOT_FUZZ_LOG=1 shows the
harnesses' log lines. Reproduce a finding with build/fuzz/fuzz/fuzz_NAME FILE.
TEXT
}

jobs=1
args=()
while (($#)); do
  case "$1" in
    -h | --help) usage; exit 0 ;;
    --jobs) jobs="${2:?--jobs takes a number}"; shift 2 ;;
    --jobs=*) jobs="${1#--jobs=}"; shift ;;
    -*) echo "fuzz.sh: unknown option $1 (--help lists them)" >&2; exit 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
all=(json_reader input_script sdk_script deep_link command_line remote_config assets texts font settings_store device)
names=("${all[@]}")
seconds=60
if ((${#args[@]} >= 1)) && [[ "${args[0]}" != all ]]; then
  if [[ ! " ${all[*]} " =~ " ${args[0]} " ]]; then
    echo "fuzz.sh: no harness '${args[0]}' (--help lists them)" >&2
    exit 2
  fi
  names=("${args[0]}")
fi
((${#args[@]} >= 2)) && seconds="${args[1]}"
if ! [[ "$seconds" =~ ^[0-9]+$ && "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz.sh: SECONDS and --jobs take whole numbers" >&2
  exit 2
fi
((${#args[@]} <= 2)) || { echo "fuzz.sh: at most NAME and SECONDS (--help)" >&2; exit 2; }

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-3}"
if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a >/dev/null 2>&1; then
  echo "fuzz.sh: libFuzzer is missing: scripts/setup.sh installs clang and its runtimes (scripts/packages.txt)" >&2
  exit 1
fi
[[ -f build/fuzz/build.ninja ]] || cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzzers

# Seeds: the files kept for each harness, and the shipped data and fonts where they fit.
seed() {
  local name="$1" dir="build/fuzz/seeds/$1"
  rm -rf "$dir"
  mkdir -p "$dir"
  [[ -d "fuzz/seeds/$name" ]] && cp fuzz/seeds/"$name"/* "$dir"/
  case "$name" in
    json_reader | assets)
      local i=0
      for f in assets/*.json assets/UI/*.json; do cp "$f" "$dir/asset-$((i++)).json"; done ;;
    remote_config)
      python3 -c 'import json,sys; print(json.dumps({"config": json.load(open(sys.argv[1]))}))' \
        assets/RemoteConfig.txt >"$dir/shipped.json" ;;
    texts)
      for lang in German Japanese Russian; do
        { cat assets/Localization/base.txt; printf '\0'; cat "assets/Localization/$lang.txt"; } >"$dir/$lang.txt"
      done ;;
    font)
      python3 fuzz/seeds/make_font.py "$dir/small.ttf"
      # A shipped face with positioning (GPOS) and a hundred kilobytes of outlines.
      q=/usr/share/fonts/truetype/quicksand/Quicksand-Regular.ttf
      [[ -f "$q" ]] && cp "$q" "$dir/" ;;
    settings_store)
      python3 - "$dir/settings.sqlite3" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID")
db.executemany("INSERT INTO settings VALUES(?, ?, ?)", [
    ("Twinspot.CompletedLevels", 1, 12), ("Twinspot.HighestLevel", 1, 13), ("Velmar.App.Install", 3, "638000000000000000"),
    ("Twinspot.Level.Normal.MetaData", 3, '{"Level":3,"Type":"Normal","Data":{"Fails":1}}'), ("Twinspot.Skin.Progress", 2, 0.5)])
db.commit()
db.close()
# The file form of the harness: a leading 0 byte, then the database.
data = open(sys.argv[1], "rb").read()
open(sys.argv[1], "wb").write(b"\0" + data)
PY
      ;;
  esac
}

dict_for() {
  case "$1" in
    json_reader | input_script | sdk_script | remote_config | assets) echo "-dict=fuzz/json.dict" ;;
  esac
}

run() {
  local name="$1" log="build/fuzz/logs/$1.log"
  mkdir -p "build/fuzz/corpus/$name" "build/fuzz/artifacts/$name" build/fuzz/logs
  seed "$name"
  # -timeout: a single input taking 10 s is a hang; -rss_limit_mb: 2 GB is a leak or a bomb.
  # shellcheck disable=SC2086
  if "build/fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build/fuzz/artifacts/$name/" $(dict_for "$name") ${FUZZ_OPTIONS:-} \
    "build/fuzz/corpus/$name" "build/fuzz/seeds/$name" >"$log" 2>&1; then
    local runs
    runs="$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')"
    echo "$name: ${seconds} s, $runs executions, nothing found (corpus $(ls "build/fuzz/corpus/$name" | wc -l) inputs)"
  else
    echo "$name: FOUND $(ls -t "build/fuzz/artifacts/$name" | head -1) (log: $log)"
    grep -m3 -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$log" | sed 's/^/  /' || true
    return 1
  fi
}

status=0
running=0
for name in "${names[@]}"; do
  run "$name" &
  if ((++running >= jobs)); then
    wait -n || status=1
    ((running--))
  fi
done
while ((running > 0)); do
  wait -n || status=1
  ((running--))
done
exit "$status"
