/*
 * Holds the program's options, loads and saves them under one key path of a SettingsStore, and
 * converts the set of checked channels to text. ReadOptions and WriteOptions use the same value
 * names, so a name must be changed in both. Channels are numbered 1 to 128 and stored as bits 0 to
 * 127.
 */
#include "shell/AOptions.h"

#include "shell/SettingsStore.h"

#include <algorithm>

namespace ae {

AOptions::AOptions() {
    // A bitset starts with all bits clear, so without this no channel would be checked.
    checkedChan.set();
    SetPointSize(pointSize);
}

void AOptions::ReadOptions(const SettingsStore& store, const std::string& keyPath) {
    // The field's present value is passed as the default for a missing entry.
    auto readBool = [&](const char* name, bool& field) { field = store.ReadBool(keyPath, name, field); };
    auto readInt = [&](const char* name, std::int32_t& field) {
        field = store.ReadInteger(keyPath, name, field);
    };
    readBool("EventsView", eventView);
    readBool("SecondAsShadow", shadowHits);
    readBool("ShowTimeMark", showTimeMarks);
    readBool("ShowDeleted", showDeleted);
    readBool("WriteReport", writeProtocol);
    readBool("ShowParamData", showParamData);
    readBool("ShowGrid", showGrid);
    lastDiagramsFile = store.ReadString(keyPath, "LastUsedDiagramConfig", lastDiagramsFile);
    readBool("SaveConfig", saveConfig);
    readInt("StartUpGraph", startUpGraph);
    // Depends on the StartUpGraph value just read, so that line has to stay first. WriteOptions
    // applies the same condition.
    if (startUpGraph == 1) readInt("LastUsedGraphNo", lastUsedGraphNo);
    readInt("ColorScheme", colorScheme);
    readInt("ProgramLanguage", language);
    std::int32_t size = pointSize;
    readInt("PointSize", size);
    // Goes through the setter so that halfPointSize follows the loaded size.
    SetPointSize(size);
    readInt("ViewType", viewType);
    readBool("ToolBarVisible", toolBarVisible);
    readInt("ToolBarAlign", toolBarAlign);
    readInt("PrnWidth", prnWidth);
    readInt("PrnHeight", prnHeight);
    readInt("PrnDPI", prnDPI);
    readBool("ChanPanVisible", chanPanVisible);
    // With no stored text the present selection is kept.
    if (auto text = store.ReadText(keyPath, "CheckedChan")) checkedChan = DecodeCheckedChan(*text);
}

void AOptions::WriteOptions(SettingsStore& store, const std::string& keyPath) const {
    if (saveConfig) {
        store.WriteBool(keyPath, "ShowTimeMark", showTimeMarks);
        store.WriteBool(keyPath, "ShowDeleted", showDeleted);
        store.WriteBool(keyPath, "WriteReport", writeProtocol);
        store.WriteBool(keyPath, "ShowParamData", showParamData);
        store.WriteInteger(keyPath, "StartUpGraph", startUpGraph);
        store.WriteBool(keyPath, "ShowGrid", showGrid);
        if (startUpGraph == 1) store.WriteInteger(keyPath, "LastUsedGraphNo", lastUsedGraphNo);
        store.WriteInteger(keyPath, "ColorScheme", colorScheme);
        store.WriteInteger(keyPath, "ProgramLanguage", language);
        store.WriteInteger(keyPath, "PointSize", pointSize);
        store.WriteInteger(keyPath, "ViewType", viewType);
        store.WriteBool(keyPath, "ChanPanVisible", chanPanVisible);
        store.WriteBool(keyPath, "ToolBarVisible", toolBarVisible);
        store.WriteInteger(keyPath, "ToolBarAlign", toolBarAlign);
        store.WriteInteger(keyPath, "PrnHeight", prnHeight);
        store.WriteInteger(keyPath, "PrnWidth", prnWidth);
        store.WriteInteger(keyPath, "PrnDPI", prnDPI);
        store.WriteString(keyPath, "LastUsedDiagramConfig", lastDiagramsFile);
        store.WriteBool(keyPath, "EventsView", eventView);
        store.WriteBool(keyPath, "SecondAsShadow", shadowHits);
        store.WriteString(keyPath, "CheckedChan", EncodeCheckedChan(checkedChan));
    }
    // Written even when saving is off, so that switching it off is itself remembered; the other
    // entries then keep their stored values.
    store.WriteBool(keyPath, "SaveConfig", saveConfig);
}

void AOptions::SetPointSize(std::int32_t n) {
    pointSize = n;
    // Integer division: 7 gives 3, while sizes below 3 are taken unchanged, so size 1 does not
    // become 0.
    halfPointSize = n >= 3 ? n / 2 : n;
}

void AOptions::ResetZoom() {
    timeWindowOn = false;
    zoomStack.clear();
}

// Returns false on an empty stack; timeWindowOn is left as it is.
bool AOptions::PopZoom() {
    if (zoomStack.empty()) return false;
    zoomStack.pop_back();
    return true;
}

bool AOptions::ChannelChecked(int channel) const {
    return channel >= 1 && channel <= kChannelCount && checkedChan.test(static_cast<std::size_t>(channel - 1));
}

void AOptions::SetChannelChecked(int channel, bool checked) {
    if (channel >= 1 && channel <= kChannelCount) checkedChan.set(static_cast<std::size_t>(channel - 1), checked);
}

// Channels 1, 2, 3, 5, 127 and 128 give "1-3,5,127-128". A run's first channel is written when it
// opens, and its last one when the next unchecked channel is met, unless the run has a single
// channel.
const std::string& AOptions::BuildChannelsText() {
    std::string text;
    bool outside = true;
    int runStart = 0;
    for (int c = 1; c <= kChannelCount; ++c) {
        const bool checked = ChannelChecked(c);
        if (checked && outside) {
            if (!text.empty()) text += ',';
            text += std::to_string(c);
            outside = false;
            runStart = c;
        } else if (checked && c == kChannelCount) {
            // A run reaching channel 128 has no unchecked channel after it to close it. If 128
            // stands alone, the branch above has already written it.
            text += "-128";
        } else if (!checked && !outside) {
            if (ChannelChecked(c - 1) && c - 1 != runStart) text += "-" + std::to_string(c - 1);
            outside = true;
        }
    }
    // The result refers to the member, so the next call changes it.
    channelsText = text;
    return channelsText;
}

// Writes channel 128 first and channel 1 last: with only channel 1 unchecked, the text is 127 ones
// followed by a zero.
std::string EncodeCheckedChan(const std::bitset<kChannelCount>& channels) {
    std::string text(kChannelCount, '1');
    for (int i = 0; i < kChannelCount; ++i)
        if (!channels.test(static_cast<std::size_t>(i))) text[static_cast<std::size_t>(kChannelCount - 1 - i)] = '0';
    return text;
}

// Reads from channel 128 downwards and clears a channel only on '0'. Text that is too short leaves
// the remaining channels checked, so "0" unchecks channel 128 alone, and characters past the 128th
// are ignored.
std::bitset<kChannelCount> DecodeCheckedChan(const std::string& text) {
    std::bitset<kChannelCount> channels;
    channels.set();
    const std::size_t n = std::min<std::size_t>(text.size(), kChannelCount);
    for (std::size_t k = 0; k < n; ++k)
        if (text[k] == '0') channels.reset(kChannelCount - 1 - k);
    return channels;
}

}  // namespace ae
