#pragma once

// A percentage on stderr, only when stderr is a terminal and not --quiet.

#include <chrono>
#include <cstdint>
#include <string>

namespace velmora_cli {

class Progress {
public:
    Progress(std::string label, std::int64_t total, bool quiet);
    ~Progress();
    void update(std::int64_t done);

private:
    std::string label_;
    std::int64_t total_;
    bool enabled_;
    int lastPercent_ = -1;
    std::chrono::steady_clock::time_point lastShown_;
};

}  // namespace velmora_cli
