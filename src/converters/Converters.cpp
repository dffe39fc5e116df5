/*
 * Turns typed acquisition fields and file paths into checked input, then picks the conversion to
 * run. ParseAcquisitionParams only proves that the texts are whole numbers; their ranges are
 * tested later by CheckAcquisitionParams. Path checks stop at the first failure, so their order
 * decides which message the user sees. Failures of these checks leave as EDError.
 */
#include "converters/Converters.h"

#include <charconv>
#include <filesystem>

#include "shell/LangText.h"

namespace ae {

namespace fs = std::filesystem;

namespace {

// Outer spaces and tabs are ignored, but the rest must be one number: " +23 " gives 23, while
// "12.5", an empty field, a lone "+" and a value too large for long all throw.
long ParseField(const std::string& text) {
    std::size_t b = text.find_first_not_of(" \t");
    std::size_t e = text.find_last_not_of(" \t");
    long value = 0;
    if (b != std::string::npos) {
        const char* first = text.data() + b;
        const char* last = text.data() + e + 1;
        // std::from_chars does not accept a leading plus sign, so it is skipped here.
        if (*first == '+') ++first;
        const auto [ptr, ec] = std::from_chars(first, last, value);
        if (ec == std::errc() && ptr == last && first != last) return value;
    }
    throw EDError(LangFormat("StrNotInteger", text));
}

// Folds only a to z, so the result does not depend on the locale; the accepted entries must be
// upper case with their dot.
bool SameExtension(const std::string& ext, std::initializer_list<const char*> accepted) {
    std::string upper = ext;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    for (const char* a : accepted) {
        if (upper == a) return true;
    }
    return false;
}

}  // namespace

AcquisitionParams ParseAcquisitionParams(const std::string& gain, const std::string& threshold,
                                         const std::string& pdt, const std::string& hdt,
                                         const std::string& hlt) {
    AcquisitionParams p;
    p.gain = ParseField(gain);
    p.threshold = ParseField(threshold);
    p.pdt = ParseField(pdt);
    p.hdt = ParseField(hdt);
    p.hlt = ParseField(hlt);
    return p;
}

std::string FileExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // A dot before the file name belongs to a folder: in "run.1/data" the dot is at 3 and the name
    // starts at 6, so the result is empty.
    if (dot == std::string::npos || dot < nameStart) return {};
    return path.substr(dot);
}

void ValidateConverterPaths(ConverterKind kind, const std::string& source,
                            const std::string& dest) {
    if (source.empty()) throw EDError(LangText("SrcMustExist"));
    if (dest.empty()) throw EDError(LangText("DstMustExist"));
    // With an error code the filesystem calls do not throw; a source that cannot be queried counts
    // as missing.
    std::error_code ec;
    const fs::path src(source), dst(dest);
    if (!fs::exists(src, ec) || fs::is_directory(src, ec)) throw EDError(LangText("SrcNoExist"));
    if (source == dest) throw EDError(LangText("SrcDstHasEqualNames"));
    // Two spellings of one file (a link, "./", another case on a case-blind disk) would
    // replace the source with its own conversion.
    if (fs::exists(dst, ec) && fs::equivalent(src, dst, ec)) {
        throw EDError(LangText("SrcDstHasEqualNames"));
    }
    const bool sourceOk = kind == ConverterKind::ALine
                              ? SameExtension(FileExtension(source), {".ALN", ".ALD"})
                              : SameExtension(FileExtension(source), {".DTA", ".DTT"});
    if (!sourceOk) throw EDError(LangText("SrcMustHaveSpecExt"));
    if (!SameExtension(FileExtension(dest), {".DTA"})) throw EDError(LangText("DstMustHaveSpecExt"));
}

void RunConverter(ConverterKind kind, const AcquisitionParams& params, const std::string& source,
                  const std::string& dest, Progress* progress) {
    if (kind == ConverterKind::ALine) {
        ConvertALineToDisp(params, source, dest, progress);
    } else {
        ConvertSpartanToDisp(params, source, dest, progress);
    }
}

}  // namespace ae
