#pragma once
// A ControlSite of the UI tests: parameters held in memory, every call that changes
// something logged ("begin 3", "set 3 50", "end 3", "state 3 on"), and the change
// delegates called when the test says a parameter changed.

#include "ui/ControlSite.h"

#include <map>
#include <string>
#include <vector>

namespace kvtest {

class RecordingControlSite : public Zorvanta::ControlSite {
public:
    struct Parameter {
        long value = 0;
        bool state = false;
        Zorvanta::ParameterInfoType info;
    };

    // A parameter of range lo..hi with its default and current value.
    void Define(int id, long lo, long hi, long def, long value)
    {
        Parameter& p = params[id];
        p.info.kind = 1;
        p.info.minimum = lo;
        p.info.maximum = hi;
        p.info.defaultValue = def;
        p.value = value;
    }

    long GetParameter(int id) override { return params[id].value; }
    void SetParameter(int id, long value) override
    {
        params[id].value = value;
        log.push_back("set " + std::to_string(id) + " " + std::to_string(value));
    }
    void GetParameterInfo(int id, Zorvanta::ParameterInfoType* info) override { *info = params[id].info; }
    bool GetState(int id) override { return params[id].state; }
    void SetState(int id, bool on) override
    {
        params[id].state = on;
        log.push_back("state " + std::to_string(id) + (on ? " on" : " off"));
    }
    void SetParameterBegin(int id) override { log.push_back("begin " + std::to_string(id)); }
    void SetParameterEnd(int id) override { log.push_back("end " + std::to_string(id)); }
    void OnParamAdd(int id, Zorvanta::Delegate* d) override { listeners[id].push_back(d); }
    void OnParamRemove(int id, Zorvanta::Delegate* d) override
    {
        auto& v = listeners[id];
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (it->get() == d || (*it)->equals_to(*d)) {
                v.erase(it);
                return;
            }
        }
    }

    // Calls the change delegates of id.
    void Changed(int id)
    {
        auto copy = listeners[id];
        for (auto& d : copy)
            (*d)();
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    std::map<int, Parameter> params;
    std::map<int, std::vector<Zorvanta::Ref<Zorvanta::Delegate>>> listeners;
    std::vector<std::string> log;
};

} // namespace kvtest
