#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <utility>

namespace Verrin {

// The command table: command name ("type", matched exactly) to its
// operation, priority and runner. Built once; never changed.
template <typename Runner, typename Handler>
class RequestFuncs {
public:
    struct Entry {
        Handler operation;
        int priority = 0;
        Runner* runner = nullptr;
    };

    // When a name occurs twice, the first entry stays.
    RequestFuncs(std::initializer_list<std::pair<std::string, Entry>> entries)
        : entries_(entries.begin(), entries.end()) {}
    virtual ~RequestFuncs() = default;

    // Null when the table has no such command.
    const Entry* Find(const std::string& name) const {
        const auto it = entries_.find(name);
        return it == entries_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, Entry> entries_;
};

}  // namespace Verrin
