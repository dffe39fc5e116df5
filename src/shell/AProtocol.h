#pragma once
// Protocol of user actions of the analysis program: date and time, a tab, a message.
// The timing log of plot drawing (TPerfLogger).
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace ae {

class UserPrompt;

inline constexpr const char* kProtocolFileName = "_Protocol.txt";

class AProtocol {
public:
    std::string filePath;             // set when the file is written
    std::string lastLine;
    std::vector<std::string> lines;   // oldest first

    // Adds "<date time>\t<message>" stamped with the current time.
    void AddLine(const std::string& message);
    // The same with a given time (tests).
    void AddLineAt(std::time_t when, const std::string& message);

    // Writes every line, each ended by a line break, to folder + "_Protocol.txt" (folder
    // ends with a separator; the program folder by default), replacing an earlier file.
    // On failure tells the user "StrErrSaving" + path + "'." (caption "StrErrorP") and
    // returns false; the earlier file is then left as it was.
    bool WriteProtocolFile(UserPrompt& prompt, const std::string& folder = {});
};

// Short date and long time of the user's locale (the C library's "%x %X").
std::string ProtocolTimeText(std::time_t when);

// Times a block: the line is added to the timing log (and stderr) when the entry ends.
class TPerfLogger {
public:
    explicit TPerfLogger(std::string name, std::int32_t pointCount = 0);
    ~TPerfLogger();
    TPerfLogger(const TPerfLogger&) = delete;
    TPerfLogger& operator=(const TPerfLogger&) = delete;

    std::string name;
    std::int64_t startCounter = 0;    // nanoseconds of the steady clock
    std::int32_t pointCount = 0;
};

// "[hh:nn:ss.zzz] name(25) | Время: %8.3f мс" and, with pointCount > 0, " | Точек: N".
std::string PerfLogLine(const std::string& timeOfDay, const std::string& name, double elapsedMs,
                        std::int32_t pointCount);
// Every line logged in this run, oldest first.
const std::vector<std::string>& PerfLog();
// Stops echoing timing lines to stderr (tests, the command line).
void SetPerfLogEcho(bool on);

}  // namespace ae
