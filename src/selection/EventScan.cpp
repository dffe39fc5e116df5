/*
 * Builds the warning for hits out of time order, putting the error's time between two language
 * texts.
 */
#include "selection/EventScan.h"

#include <cstdio>

#include "shell/LangText.h"

namespace ae {

std::string TimeOrderMessage(const ELMData& error) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(error.time.Seconds()));
    return LangText("StrFileNoSortedAt") + buf + LangText("StrFileNoSortedAtSec");
}

}  // namespace ae
