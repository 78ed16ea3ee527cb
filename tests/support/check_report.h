#pragma once

// Check reporting for the test programs that also run as Windows programs
// under Wine, where no test framework is at hand: the test host and the
// validators. Each failure is printed with its check and place; each check
// ends with one line; the exit code says whether any failed.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace check_report {

class Report {
public:
    void begin(const char* check)
    {
        check_ = check;
        checkFailures_ = 0;
        figures_.clear();
    }
    // What the check measured, for its closing line.
    void figures(const std::string& text) { figures_ = text; }
    // The check's closing line: "NAME ok" or "NAME FAILED", with its figures.
    void end()
    {
        std::printf("%-16s %s%s%s\n", check_, checkFailures_ == 0 ? "ok" : "FAILED", figures_.empty() ? "" : "  ",
                    figures_.c_str());
        std::fflush(stdout);
    }
    bool check(bool ok, const char* what, const char* file, int line, const std::string& detail = std::string())
    {
        if (!ok)
            fail(std::string(what) + " (" + file + ":" + std::to_string(line) + ")" +
                 (detail.empty() ? std::string() : " -- " + detail));
        return ok;
    }
    void fail(const std::string& what)
    {
        ++failures_;
        ++checkFailures_;
        std::printf("FAIL [%s] %s\n", check_, what.c_str());
        std::fflush(stdout);
    }
    int failures() const { return failures_; }
    const char* current() const { return check_; }

private:
    const char* check_ = "";
    std::string figures_;
    int failures_ = 0;
    int checkFailures_ = 0;
};

// The program's one report.
inline Report& report()
{
    static Report instance;
    return instance;
}

struct NamedCheck {
    const char* name;
    std::function<void()> run;
};

// Runs the named checks (all when none is named), in their order, and
// answers the exit code: 0 all passed, 1 one failed, 2 an unknown name.
inline int runChecks(const std::vector<NamedCheck>& all, const std::vector<std::string>& named)
{
    for (const std::string& n : named) {
        bool known = false;
        for (const NamedCheck& c : all)
            known = known || n == c.name;
        if (!known) {
            std::fprintf(stderr, "unknown check %s\n", n.c_str());
            return 2;
        }
    }
    for (const NamedCheck& c : all) {
        bool wanted = named.empty();
        for (const std::string& n : named)
            wanted = wanted || n == c.name;
        if (!wanted)
            continue;
        report().begin(c.name);
        c.run();
        report().end();
    }
    std::printf("%d failed check(s)\n", report().failures());
    return report().failures() ? 1 : 0;
}

}  // namespace check_report

#define REPORT_CHECK(cond) ::check_report::report().check(static_cast<bool>(cond), #cond, __FILE__, __LINE__)
#define REPORT_CHECK_MSG(cond, detail) \
    ::check_report::report().check(static_cast<bool>(cond), #cond, __FILE__, __LINE__, (detail))
