#pragma once
// Settings and shared view switches of the analysis program. The stored part lives under
// kVeltisSettingsKey; the rest lasts for one run.
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

namespace ae {

class SettingsStore;

inline constexpr const char* kVeltisSettingsKey = "Software\\Quorvel\\AELumetra\\Veltis";
inline constexpr int kChannelCount = 128;

// A time range of the zoom stack, whole seconds.
struct ZoomRange {
    std::int32_t from = 0;
    std::int32_t to = 0;
    bool operator==(const ZoomRange&) const = default;
};

class AOptions {
public:
    AOptions();

    std::int32_t pageRows = 4;
    std::int32_t pageCols = 5;
    bool eventView = false;            // EventsView
    bool shadowHits = false;           // SecondAsShadow
    bool showTimeMarks = true;         // ShowTimeMark
    bool showDeleted = false;          // ShowDeleted
    bool writeProtocol = false;        // WriteReport
    bool showParamData = true;         // ShowParamData
    bool showGrid = false;             // ShowGrid
    std::string lastDiagramsFile;      // LastUsedDiagramConfig
    std::string diagramsFile;          // the diagram system in use
    bool saveConfig = true;            // SaveConfig
    std::int32_t startUpGraph = 2;     // StartUpGraph: 0 built-in, 1 "VLT-WIN.XML", 2 last used
    std::int32_t lastUsedGraphNo = 1;  // LastUsedGraphNo, only with StartUpGraph 1
    std::int32_t colorScheme = 3;      // ColorScheme 0..3
    std::int32_t language = 0;         // ProgramLanguage: 0 English, 1 Russian
    std::int32_t pointSize = 2;        // PointSize 1..10; change with SetPointSize
    std::int32_t halfPointSize = 2;
    std::int32_t viewType = 1;         // ViewType: 0 channels, 1 amount, 2 dependences
    bool toolBarVisible = true;        // ToolBarVisible
    std::int32_t toolBarAlign = 1;     // ToolBarAlign: 1 top, 2 bottom, 3 left, 4 right
    std::int32_t prnWidth = 100;       // PrnWidth, mm
    std::int32_t prnHeight = 50;       // PrnHeight, mm
    std::int32_t prnDPI = 200;         // PrnDPI
    bool chanPanVisible = true;        // ChanPanVisible
    std::bitset<kChannelCount> checkedChan;  // CheckedChan; bit 0 is channel 1, all set by default
    std::string channelsText;          // checked channels as ranges, see BuildChannelsText
    bool zoomOff = true;               // zoom mode is off
    bool timeAxisFromFile = true;      // time axes span the data file
    bool timeWindowOn = false;         // hits outside [timeFrom, timeTo] are not drawn
    std::int32_t timeFrom = 0;
    std::int32_t timeTo = 0;
    std::vector<ZoomRange> zoomStack;  // last element is the top

    // Reads every stored value (LastUsedGraphNo only with StartUpGraph 1); missing or
    // unreadable values give the defaults above.
    void ReadOptions(const SettingsStore& store, const std::string& keyPath = kVeltisSettingsKey);
    // With saveConfig, writes the stored values in their fixed order; SaveConfig always.
    void WriteOptions(SettingsStore& store, const std::string& keyPath = kVeltisSettingsKey) const;

    void SetPointSize(std::int32_t n);
    // Time window off, zoom stack emptied.
    void ResetZoom();
    void PushZoom(ZoomRange range) { zoomStack.push_back(range); }
    // Removes the top range; false when the stack was empty.
    bool PopZoom();
    bool ZoomEmpty() const { return zoomStack.empty(); }
    const ZoomRange& ZoomTop() const { return zoomStack.back(); }

    // Channels 1..128.
    bool ChannelChecked(int channel) const;
    void SetChannelChecked(int channel, bool checked);
    // Fills channelsText with the checked channels as ranges, e.g. "1-4,7,9-12"; returns it.
    const std::string& BuildChannelsText();
};

// CheckedChan text: 128 characters, first is channel 128, last channel 1, "0" unchecked.
std::string EncodeCheckedChan(const std::bitset<kChannelCount>& channels);
// Characters missing from a short text leave their channels checked.
std::bitset<kChannelCount> DecodeCheckedChan(const std::string& text);

}  // namespace ae
