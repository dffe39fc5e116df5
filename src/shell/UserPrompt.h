#pragma once
// What the core asks of the user. Windows answer with dialogs, the command line with flags
// and stdout, tests with a scripted fake.
#include <cstdint>
#include <string>
#include <vector>

namespace ae {

enum class PromptIcon { Information, Warning, Error, Question };

class UserPrompt {
public:
    virtual ~UserPrompt() = default;
    // A message the user acknowledges; caption and text are ready (already looked up).
    virtual void Message(const std::string& caption, const std::string& text, PromptIcon icon) = 0;
    // A Yes/No question; true for Yes.
    virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
    // A Yes/No question whose Yes puts a file at stake: a warning icon where the prompt shows one.
    virtual bool AskYesNoWarning(const std::string& caption, const std::string& text) {
        return AskYesNo(caption, text);
    }
    // A choice among options (radio items); the chosen index, or -1 when the dialog is
    // closed without OK.
    virtual int Choose(const std::string& caption, const std::vector<std::string>& options,
                       int initial) = 0;
};

// Progress of a long run over a file: done out of total (bytes or records).
class Progress {
public:
    virtual ~Progress() = default;
    virtual void Report(std::uint64_t done, std::uint64_t total) = 0;
};

}  // namespace ae
