#pragma once
// A UserPrompt that answers from a script and records what it was shown (tests, batch use).
#include <deque>
#include <string>
#include <vector>

#include "shell/UserPrompt.h"

namespace ae {

class ScriptedPrompt final : public UserPrompt {
public:
    struct Shown {
        std::string caption;
        std::string text;
        PromptIcon icon;
    };

    void Message(const std::string& caption, const std::string& text, PromptIcon icon) override {
        shown.push_back({caption, text, icon});
    }
    bool AskYesNo(const std::string& caption, const std::string& text) override {
        shown.push_back({caption, text, PromptIcon::Question});
        if (yesNo.empty()) return defaultYes;
        const bool a = yesNo.front();
        yesNo.pop_front();
        return a;
    }
    bool AskYesNoWarning(const std::string& caption, const std::string& text) override {
        const bool a = AskYesNo(caption, text);
        shown.back().icon = PromptIcon::Warning;
        return a;
    }
    int Choose(const std::string& caption, const std::vector<std::string>&, int initial) override {
        shown.push_back({caption, {}, PromptIcon::Question});
        if (choices.empty()) return initial;
        const int c = choices.front();
        choices.pop_front();
        return c;
    }

    std::deque<bool> yesNo;   // answers to AskYesNo, in order
    bool defaultYes = false;  // once the script is used up
    std::deque<int> choices;  // answers to Choose (−1: closed without OK)
    std::vector<Shown> shown;
};

class RecordingProgress final : public Progress {
public:
    void Report(std::uint64_t done, std::uint64_t of) override {
        last = done;
        total = of;
        ++calls;
    }
    std::uint64_t last = 0, total = 0;
    int calls = 0;
};

}  // namespace ae
