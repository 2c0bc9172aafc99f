#pragma once
// A host that answers get_interface by name from a table the test fills; a name left
// out answers null. It remembers the names asked, in order.
//
// Thread roles: the test's thread.
#include "base/SoftSynth.h"

#include <map>
#include <string>
#include <vector>

namespace kvtest {

class FakeHost : public IZorvantaHost {
public:
    void Answer(const char* name, void* object) { mAnswers[name] = object; }
    void Leave(const std::string& name) { mLeft = name; }
    void* get_interface(const char* name) override
    {
        asked.emplace_back(name);
        if (name == mLeft)
            return nullptr;
        const auto it = mAnswers.find(name);
        return it == mAnswers.end() ? nullptr : it->second;
    }

    std::vector<std::string> asked;

private:
    std::map<std::string, void*> mAnswers;
    std::string mLeft;
};

} // namespace kvtest
