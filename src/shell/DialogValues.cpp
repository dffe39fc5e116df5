/*
 * Checks and converts dialog input without touching widgets. ParseZoomInput turns two texts into a
 * range or a ready message, and ApplyZoomRange takes such a range into the options; the DPI pair
 * maps radio items both ways.
 */
#include "shell/DialogValues.h"

#include <limits>

#include "shell/LangText.h"
#include "shell/SettingsStore.h"

namespace ae {

ZoomInput ParseZoomInput(const std::string& fromText, const std::string& toText) {
    ZoomInput in;
    const std::string* texts[2] = {&fromText, &toText};
    std::int32_t values[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const auto v = ParseInt32(*texts[i]);
        if (!v) {
            in.badField = i;
            in.message = LangFormat("StrNotInteger", *texts[i]);
            return in;
        }
        if (*v < 0) {
            in.badField = i;
            in.message = LangText("StrZoomNegative");
            return in;
        }
        values[i] = *v;
    }
    if (values[0] > values[1]) {
        in.badField = 0;
        in.message = LangText("StrZoomFromAfterTo");
        return in;
    }
    if (values[0] == values[1]) {
        // [t, t + 1]; at the largest time the range ends there instead.
        if (values[1] == std::numeric_limits<std::int32_t>::max()) --values[0];
        else ++values[1];
    }
    in.ok = true;
    in.range = ZoomRange{values[0], values[1]};
    return in;
}

// Does not check the range; it relies on ParseZoomInput for from < to.
void ApplyZoomRange(AOptions& options, ZoomRange range) {
    options.timeWindowOn = true;
    options.timeFrom = range.from;
    options.timeTo = range.to;
    options.PushZoom(range);
}

// 150 gives item 1, which DpiOfItem turns into 200, so only 100, 200 and 300 survive the way there
// and back.
int DpiItem(int dpi) {
    if (dpi == 100) return 0;
    if (dpi == 300) return 2;
    return 1;
}

int DpiOfItem(int item) {
    if (item == 0) return 100;
    if (item == 2) return 300;
    return 200;
}

}  // namespace ae
