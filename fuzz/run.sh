#!/usr/bin/env bash
# Runs the fuzz targets for RUNS inputs each: fuzz/run.sh BUILD RUNS [TARGET …] (every target
# when none is named). Seeds come from samples/, small synthetic files and a few settings
# files and command lines written here. A finding is shown whole, with the input kept under
# BUILD/fuzz-findings; the run then fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
runs=${2:-20000}
shift $(( $# >= 2 ? 2 : $# ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(datafiles save_reload converters filter_run test_setup filter_settings
                                     diagram_file expressions lumetra_args)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings="$build/fuzz-findings"
mkdir -p "$findings"

# Data-file seeds: the start of each demo file (whole files are too long for quick mutation)
# and small synthetic files of every format.
data="$work/data"
mkdir -p "$data"
for f in "$root"/samples/*; do
    case "$f" in *.xml|*.XML|*.ini|*.md) continue ;; esac
    [ -f "$f" ] && head -c 65536 "$f" > "$data/$(basename "$f")"
done
if [ -x "$build/apps/lumetra/lumetra" ]; then
    for format in disp spartan aline-pci aline-isa; do
        "$build/apps/lumetra/lumetra" synth --format "$format" --hits 40 --channels 4 --seed 7 "$data/synth-$format" >/dev/null
    done
fi

seeds() {  # seeds TARGET DIR
    local dir=$2
    case "$1" in
    datafiles|save_reload|converters) cp "$data"/* "$dir"/ ;;
    filter_run)  # the first byte chooses treatment and options
        for f in "$data"/*; do
            for o in 00 05 0a 1e 21; do { printf "\\x$o"; cat "$f"; } > "$dir/$o-$(basename "$f")"; done
        done ;;
    test_setup)
        printf '[VLTWIN]\nVltWin=1\n' > "$dir/minimal.ini"
        printf '[VLTWIN]\nVltWin=1\n[Test]\nTestLabel=Vessel\nTestTH=45\nHoldsView=1\n[Holds]\n0=h1|10|0|600|120|\n1=h2|12,5|700.25|300|60|\n[Event]\nMPT=200\nLockout=1000\n[Parametric]\nDivisorSys=2.5\nOffsetSys=-1\nDivisorReal=0.1\nOffsetReal=3\n[Monpac]\nEvalTH=40\nHiAmpLev=60\nMP_HstLastHits4=0.7\n[LocDyn]\nLDExponent=3.5\nClass1=9\n' > "$dir/full.ini" ;;
    filter_settings)
        cat > "$dir/filter.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<AE_Lumetra_Sarnel>
  <FilterSettings Date="01.01.2026" Name="Vessel" TreatmentMethod="2" IncludeFilter="1" MPT="" LOCK="" Forward="2000" Back="1000" DeleteTDP="true" EOT_Type="false" ADepFlag="true" BDepFlag="false" CDepFlag="false" DDepFlag="true"/>
  <WindowA><FltMinMax_A Parameter="Amplitude" MinVal="40" MaxVal="80"/><FltMinMax_A Parameter="Counts" MinVal="2" MaxVal="100"/></WindowA>
  <WindowB><FltMinMax_B Parameter="Duration" MinVal="0" MaxVal="1e4"/></WindowB>
  <WindowD><FltDepend_D ParameterY="Amplitude" Token="&gt;" ConstA="2" ParameterX="Counts" ConstB="10"/></WindowD>
  <WinExpressions><Record Expession="A&amp;B|D"/><Record Expession="(A|B)&amp;D"/></WinExpressions>
</AE_Lumetra_Sarnel>
XML
        ;;
    diagram_file)
        cp "$root"/samples/*.xml "$dir"/
        printf '<?xml version="1.0"?>\n<AE_Lumetra_Veltis><DiagramSystem Name="S" PlotNumX="2" PlotNumY="2"><Page Name="P"><Diagram><grType>1</grType><pl>0</pl><pr>2</pr><xPar>1</xPar><yPar>256</yPar><XBinNum>50</XBinNum></Diagram></Page></DiagramSystem></AE_Lumetra_Veltis>\n' > "$dir/small.xml" ;;
    expressions) for e in 'A' 'A&B|C' '(A|B)&(C|D)' '((A))&D' 'A|'; do printf '%s' "$e" > "$dir/$(echo "$e" | md5sum | cut -c1-8)"; done ;;
    lumetra_args)
        i=0
        for args in 'info d.dta' 'info p.ald' 'list s.dtt --csv' 'list d.dta --frame 1:0:100,256:0:100 --events --setup t.ini' \
                    'stats d.dta --frame Time:0:50,Amplitude:0:100 --table all --channels 1-4' \
                    'save p.ald q.ald --delete 1:0:10,256:0:100' 'save s.dtt s.dtt' 'filter f.xml d.dta e.dta --no-report' \
                    'filter f.xml s.dtt --yes --no-report' 'convert spartan s.dtt c.dta' 'convert aline p.ald c.dta --gain 40' \
                    'synth --format disp --hits 30 x.dta' 'info i.aln' 'save i.aln j.aln'; do
            printf '%s' "$args" | tr ' ' '\n' > "$dir/args$i"; i=$((i + 1))
        done ;;
    esac
}

status=0
for t in "${targets[@]}"; do
    corpus="$work/corpus-$t"
    mkdir -p "$corpus"
    seeds "$t" "$corpus"
    case "$t" in datafiles|save_reload|converters|filter_run) max=65536 ;; diagram_file|filter_settings) max=16384 ;; *) max=4096 ;; esac
    log="$work/$t.log"
    if "$build/fuzz/fuzz_$t" -runs="$runs" -max_len="$max" -timeout=20 -rss_limit_mb=4096 \
        -artifact_prefix="$findings/$t-" -print_final_stats=1 "$corpus" > "$log" 2>&1; then
        execs=$(awk '/stat::number_of_executed_units/ { print $2 }' "$log")
        done=$(awk '/DONE/ { sub(/.*DONE */, ""); print; exit }' "$log")
        echo "fuzz_$t: $execs inputs, no finding; $done"
    else
        echo "fuzz_$t: FINDING (input kept in $findings)"
        cat "$log"
        status=1
    fi
done
exit $status
