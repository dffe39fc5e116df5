/*
 * Keeps two in-memory logs. An AProtocol object collects stamped message lines and writes them all
 * to disk on request, while TPerfLogger objects measure their own lifetime and append one line to
 * a log shared by the whole process. The shared log sits behind a mutex and can be echoed to
 * stderr; an AProtocol has no lock of its own.
 */
#include "shell/AProtocol.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>

#include "base/AtomicFile.h"
#include "shell/LangText.h"
#include "shell/UserPrompt.h"

namespace ae {
namespace {

// Uses the variants that fill a caller's struct, since std::localtime returns shared storage and
// TPerfLogger entries can end on several threads at once.
std::tm LocalTime(std::time_t t) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    return local;
}

}  // namespace

std::string ProtocolTimeText(std::time_t when) {
    const std::tm local = LocalTime(when);
    char buf[128];
    const std::size_t n = std::strftime(buf, sizeof buf, "%x %X", &local);
    return std::string(buf, n);
}

void AProtocol::AddLine(const std::string& message) { AddLineAt(std::time(nullptr), message); }

void AProtocol::AddLineAt(std::time_t when, const std::string& message) {
    lastLine = ProtocolTimeText(when) + "\t" + message;
    lines.push_back(lastLine);
}

bool AProtocol::WriteProtocolFile(UserPrompt& prompt, const std::string& folder) {
    std::string dir = folder.empty() ? WritableFolder() : folder;
    if (dir.back() != '/') dir += '/';
    // Set before the write, so after a failure it still names the path that was tried. The lines
    // stay in memory too, and a later call writes the whole protocol again.
    filePath = dir + kProtocolFileName;
    std::string content;
    for (const auto& line : lines) content += line + "\n";
    if (WriteFileAtomically(filePath, content)) return true;
    prompt.Message(LangText("StrErrorP"), LangText("StrErrSaving") + filePath + "'.", PromptIcon::Error);
    return false;
}

namespace {

struct PerfLogState {
    std::mutex mutex;  // the plots of a page end their entries on several threads
    std::vector<std::string> lines;
    bool echo = true;
};

PerfLogState& Perf() {
    static PerfLogState s;
    return s;
}

std::int64_t CounterNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string TimeOfDayText() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::tm local = LocalTime(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(ms));
    return buf;
}

}  // namespace

TPerfLogger::TPerfLogger(std::string entryName, std::int32_t points)
    : name(std::move(entryName)), startCounter(CounterNow()), pointCount(points) {}

TPerfLogger::~TPerfLogger() {
    // The elapsed time is taken first, so that formatting and waiting for the lock are not
    // counted.
    const double ms = static_cast<double>(CounterNow() - startCounter) / 1e6;
    std::string line = PerfLogLine(TimeOfDayText(), name, ms, pointCount);
    PerfLogState& log = Perf();
    const std::lock_guard lock(log.mutex);
    // The echo must come before the push, which moves the line's text away.
    if (log.echo) std::cerr << line << '\n';
    log.lines.push_back(std::move(line));
}

// Pads a name shorter than 25 bytes but does not cut a longer one; the buffer cuts the whole line
// at 511 bytes. A count of 0 or less leaves out the points part.
std::string PerfLogLine(const std::string& timeOfDay, const std::string& name, double elapsedMs,
                        std::int32_t pointCount) {
    char buf[512];
    if (pointCount > 0)
        std::snprintf(buf, sizeof buf, "[%s] %-25s | Время: %8.3f мс | Точек: %d", timeOfDay.c_str(),
                      name.c_str(), elapsedMs, static_cast<int>(pointCount));
    else
        std::snprintf(buf, sizeof buf, "[%s] %-25s | Время: %8.3f мс", timeOfDay.c_str(), name.c_str(),
                      elapsedMs);
    return buf;
}

const std::vector<std::string>& PerfLog() { return Perf().lines; }

void SetPerfLogEcho(bool on) {
    const std::lock_guard lock(Perf().mutex);
    Perf().echo = on;
}

}  // namespace ae
