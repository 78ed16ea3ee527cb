#pragma once

// Minimal check reporting for the test host, which also runs as a Windows
// program under Wine, where no test framework is at hand. Each failure is
// printed with its group and place; the exit code says whether any failed.

#include <cstdio>
#include <string>

namespace vst_host {

class Report {
public:
    void beginGroup(const char* name)
    {
        group_ = name;
        groupFailures_ = 0;
    }
    void endGroup()
    {
        std::printf("%-12s %s\n", group_, groupFailures_ == 0 ? "ok" : "FAILED");
        std::fflush(stdout);
    }
    bool check(bool ok, const char* what, const char* file, int line, const std::string& detail = std::string())
    {
        if (!ok) {
            ++failures_;
            ++groupFailures_;
            std::printf("FAIL [%s] %s:%d: %s%s%s\n", group_, file, line, what, detail.empty() ? "" : " -- ",
                        detail.c_str());
        }
        return ok;
    }
    int failures() const { return failures_; }

private:
    const char* group_ = "";
    int failures_ = 0;
    int groupFailures_ = 0;
};

}  // namespace vst_host

#define HOST_CHECK(report, cond) (report).check((cond), #cond, __FILE__, __LINE__)
#define HOST_CHECK_MSG(report, cond, detail) (report).check((cond), #cond, __FILE__, __LINE__, (detail))
