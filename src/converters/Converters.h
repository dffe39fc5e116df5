#pragma once
// The two DiSP converters: A-Line PCI → DiSP and Spartan 3000 → DiSP. Each run streams its
// source record by record into a temporary file beside the destination and renames it over
// the destination only once the whole file is written; on failure nothing is left behind.
#include <string>

#include "converters/DispWriter.h"
#include "shell/UserPrompt.h"

namespace ae {

enum class ConverterKind { ALine, Spartan };

// Product texts written in the product definition of each converter's output.
inline constexpr const char* kALineProductText = "DiSP (r) Location Version\r\nVersion E1.30\r\n";
inline constexpr const char* kSpartanProductText = "Locan AT\r\nVersion 1.06\r\n";

// The five fields as typed (gain, threshold, PDT, HDT, HLT) as whole numbers; a field that
// is not a number throws EDError.
AcquisitionParams ParseAcquisitionParams(const std::string& gain, const std::string& threshold,
                                         const std::string& pdt, const std::string& hdt,
                                         const std::string& hlt);

// File extension from the last dot of the file name on ("" without a dot).
std::string FileExtension(const std::string& path);

// Checks the two paths; throws EDError with the language text of the first failing test.
void ValidateConverterPaths(ConverterKind kind, const std::string& source,
                            const std::string& dest);

// Full runs: parameter check, path validation, conversion. Progress gets the records read
// out of the record count (may be null). Failures throw EDError with a ready text.
void ConvertALineToDisp(const AcquisitionParams& params, const std::string& source,
                        const std::string& dest, Progress* progress);
// The same with the hit features worked out on the given number of worker threads (0: all on
// the calling thread); the output does not depend on it.
void ConvertALineToDisp(const AcquisitionParams& params, const std::string& source,
                        const std::string& dest, Progress* progress, unsigned workers);
void ConvertSpartanToDisp(const AcquisitionParams& params, const std::string& source,
                          const std::string& dest, Progress* progress);
void RunConverter(ConverterKind kind, const AcquisitionParams& params, const std::string& source,
                  const std::string& dest, Progress* progress);

}  // namespace ae
