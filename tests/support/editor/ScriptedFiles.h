#pragma once
// A file chooser of the editors answering from a script (an empty answer cancels) that
// keeps what it was asked.
//
// Thread roles: the test's thread.
#include "editor/UcmView.h"

#include <deque>
#include <string>
#include <vector>

namespace kvtest {

struct ScriptedFiles : Zorvanta::UcmFileChooser {
    struct Request {
        bool open;
        std::string title, extension, defaultName;
    };
    std::deque<std::string> answers;
    std::vector<Request> asked;
    bool Choose(void*, bool open, const char* title, const char* extension, const char* defaultName,
        Zorvanta::String& path) override
    {
        asked.push_back({open, title, extension, defaultName ? defaultName : ""});
        path = answers.empty() ? "" : answers.front().c_str();
        if (!answers.empty())
            answers.pop_front();
        return !path.IsEmpty();
    }
};

} // namespace kvtest
