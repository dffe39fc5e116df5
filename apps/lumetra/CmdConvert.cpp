// lumetra convert aline|spartan SOURCE DEST: an A-Line PCI or Spartan 3000 file into DiSP.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>

#include "Lumetra.h"
#include "converters/Converters.h"

namespace ae::cli {
namespace {

struct ConvertArgs {
    std::string format, source, dest;
    AcquisitionParams params;
};

const CommandRegistration reg{60, [](CLI::App& app, Context&) {
    // CLI11 keeps references to these fields and the callback runs after this lambda has returned,
    // so the shared pointer captured by the callback keeps them alive until then.
    auto a = std::make_shared<ConvertArgs>();
    CLI::App* c = app.add_subcommand("convert", "Convert an A-Line PCI or Spartan 3000 file into DiSP");
    c->add_option("FORMAT", a->format, "source format")
        ->required()
        ->check(CLI::IsMember({"aline", "spartan"}));
    c->add_option("SOURCE", a->source, "source data file")->required();
    c->add_option("DEST", a->dest, "DiSP data file to write (.dta)")->required();
    // The numeric options start from the values AcquisitionParams is built with, and
    // capture_default_str puts those values into the help.
    c->add_option("--gain", a->params.gain, "gain, dB")->capture_default_str();
    c->add_option("--threshold", a->params.threshold, "threshold, dB")->capture_default_str();
    c->add_option("--pdt", a->params.pdt, "peak definition time, us")->capture_default_str();
    c->add_option("--hdt", a->params.hdt, "hit definition time, us")->capture_default_str();
    c->add_option("--hlt", a->params.hlt, "hit lockout time, us")->capture_default_str();
    c->callback([a] {
        // IsMember has already refused other words, so a format that is not "aline" can only be
        // "spartan" here.
        const ConverterKind kind = a->format == "aline" ? ConverterKind::ALine : ConverterKind::Spartan;
        try {
            RunConverter(kind, a->params, a->source, a->dest, nullptr);
        } catch (const EDError& e) {
            // RunLumetra prints this text on stderr and returns 1.
            throw CliError(e.what());
        }
    });
}};

}  // namespace
}  // namespace ae::cli
