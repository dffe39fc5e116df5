#include "CliSelection.h"

#include "Lumetra.h"
#include "datafiles/LMDataSet.h"
#include "selection/EventScan.h"
#include "selection/FrameArgs.h"
#include "selection/TCommonData.h"
#include "shell/LangText.h"
#include "shell/ScriptedPrompt.h"

namespace ae::cli {

ATestSetup LoadSetupForCommand(const std::string& path) {
    ATestSetup setup;
    if (path.empty()) return setup;
    ScriptedPrompt prompt;
    if (!setup.Load(path, &prompt))
        throw CliError(prompt.shown.empty() ? LangText("StrUnknINI") : prompt.shown.front().text);
    return setup;
}

void SelectForCommand(TCommonData& cd, LMDataSet& dataSet, const ATestSetup& setup,
                      const SelectionArgs& args) {
    cd.SetDataSet(&dataSet);
    cd.view.eventView = args.events;
    cd.view.shadowHits = args.shadows;
    cd.view.eventWindow = EventWindow::FromMicroseconds(setup.mpt, setup.lockout);
    try {
        if (!args.channels.empty()) cd.view.checkedChannels = ParseChannelList(args.channels);
        AddFrameArgs(cd, args.frames);
    } catch (const EFrameArg& e) {
        throw CliError(e.what());
    } catch (const ELMData& e) {
        throw CliError(TimeOrderMessage(e));
    }
}

}  // namespace ae::cli
