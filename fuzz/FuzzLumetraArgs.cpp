// Arbitrary argument vectors for the lumetra command line (one argument a line), run
// in-process in a scratch folder holding a small file of every format, a filter settings
// file and a test setup: each run ends with status 0, or 1 and a message, and never reaches
// outside the folder.
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Lumetra.h"
#include "datafiles/Synth.h"

namespace {

namespace fs = std::filesystem;
using namespace ae;

std::vector<std::uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The folder's files as every run finds them.
const std::map<std::string, std::vector<std::uint8_t>>& Fixtures() {
    static const auto files = [] {
        std::map<std::string, std::vector<std::uint8_t>> f;
        const std::pair<const char*, SynthFormat> data[] = {{"d.dta", SynthFormat::kDisp},
                                                            {"s.dtt", SynthFormat::kSpartan},
                                                            {"p.ald", SynthFormat::kAlinePci},
                                                            {"i.aln", SynthFormat::kAlineIsa}};
        for (const auto& [name, format] : data) {
            const std::string path = fuzz::ScratchFile(name);
            WriteSynthFile({format, 60, 4, 5}, path);
            f[name] = Bytes(path);
        }
        const std::string filter =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AE_Lumetra_Sarnel><FilterSettings Name=\"F\" "
            "TreatmentMethod=\"0\" IncludeFilter=\"0\"/><WindowA><FltMinMax_A Parameter=\"Amplitude\" "
            "MinVal=\"40\" MaxVal=\"80\"/></WindowA><WinExpressions><Record Expession=\"A\"/></WinExpressions>"
            "</AE_Lumetra_Sarnel>\n";
        const std::string setup = "[VLTWIN]\nVltWin=1\n[Holds]\n0=h|10|0|600|120|\n[Parametric]\nDivisorSys=0\n";
        f["f.xml"].assign(filter.begin(), filter.end());
        f["t.ini"].assign(setup.begin(), setup.end());
        return f;
    }();
    return files;
}

void ResetFolder() {
    const auto& fixtures = Fixtures();
    for (const auto& e : fs::directory_iterator(fuzz::Scratch())) {
        if (!fixtures.count(e.path().filename().string())) fs::remove_all(e.path());
    }
    for (const auto& [name, bytes] : fixtures) fuzz::WriteScratch(name, bytes.data(), bytes.size());
}

// Arguments that keep a run inside the folder and short: no paths, no long numbers.
bool Acceptable(const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 16) return false;
    for (const std::string& a : args) {
        if (a.size() > 60 || a.find('/') != std::string::npos || a.find("..") != std::string::npos) return false;
        std::size_t digits = 0;
        for (char c : a) {
            digits = std::isdigit(static_cast<unsigned char>(c)) ? digits + 1 : 0;
            if (digits > 4) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\n' || c == '\0') args.emplace_back();
        else args.back() += c;
    }
    if (!Acceptable(args)) return 0;
    ResetFolder();
    if (::chdir(fuzz::Scratch().c_str()) != 0) std::abort();
    std::ostringstream out, err;
    const int status = cli::RunLumetra(args, out, err);
    if (status != 0 && status != 1) fuzz::Finding("an exit status other than 0 and 1");
    if (status == 1 && err.str().empty()) fuzz::Finding("a failure without a message");
    return 0;
}
