/*
 * Builds the analysis document a selection command works on and turns what goes wrong on the way
 * into CliErrors. The setup goes in first, then the data file, then the view options and channels,
 * and last the frames, because AddFrameArgs is handed the document's view. CheckChannelList uses
 * the same parser while the command line is still being read, so a bad list is refused before a
 * file is opened.
 */
#include "CliSelection.h"

#include <filesystem>
#include <ostream>
#include <sstream>

#include "Lumetra.h"
#include "analysis/AAnalysisDoc.h"
#include "datafiles/LMDataSet.h"
#include "selection/EventScan.h"
#include "selection/FrameArgs.h"
#include "selection/TCommonData.h"
#include "shell/LangText.h"
#include "shell/ScriptedPrompt.h"

namespace ae::cli {

ATestSetup LoadSetupForCommand(const std::string& path, std::ostream& err) {
    ATestSetup setup;
    if (path.empty()) return setup;
    std::error_code ec;
    // With the error_code overload a path that cannot be examined counts as missing instead of
    // throwing a filesystem_error.
    if (!std::filesystem::exists(path, ec)) throw CliError(LangFormat("StrSetupFileMissing", path));
    ScriptedPrompt prompt;
    if (!setup.Load(path, &prompt))
        throw CliError(prompt.shown.empty() ? LangText("StrUnknINI") : prompt.shown.front().text);
    // Parametric values are divided by both.
    if (setup.divV == 0 || setup.divP == 0) err << LangFormat("StrSetupDivisorZero", path) << '\n';
    return setup;
}

ATestSetup LoadSetupForCommand(const std::string& path) {
    std::ostringstream ignored;
    return LoadSetupForCommand(path, ignored);
}

// Follows CLI11's rule for validators: an empty result accepts the value, other text is the error.
std::string CheckChannelList(const std::string& text) {
    try {
        (void)ParseChannelList(text);
    } catch (const EFrameArg& e) {
        return e.what();
    }
    return {};
}

void OpenForCommand(AAnalysisDoc& doc, const std::string& file, const std::string& setupPath,
                    std::ostream& err, const SelectionArgs& args) {
    doc.Setup() = LoadSetupForCommand(setupPath, err);
    LoadForCommand(doc.DataSet(), file, err);
    ApplySelectionArgs(doc, args);
}

void ApplySelectionArgs(AAnalysisDoc& doc, const SelectionArgs& args) {
    AOptions& o = doc.Options();
    o.eventView = args.events;
    o.shadowHits = args.shadows;
    try {
        if (!args.channels.empty()) {
            const ChannelMask m = ParseChannelList(args.channels);
            // Every channel is set on or off, so "1-4,7" also unchecks 5, 6 and 8 upwards.
            for (int c = 1; c <= kChannelCount; ++c) o.SetChannelChecked(c, m.Has(c));
        }
        AddFrameArgs(doc.Selection(), doc.View(), args.frames);
    } catch (const EFrameArg& e) {
        throw CliError(e.what());
    } catch (const ELMData& e) {
        throw CliError(TimeOrderMessage(e));
    }
}

}  // namespace ae::cli
