#pragma once

#include "TestSupport.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

namespace Testing {

// Waits for what no event announces. Only a fault lets the time run out, which makes the result false.
inline bool Eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

// The threads that the process has gained since this object was made, as the system lists them.
class CNewThreads {
public:
    CNewThreads()
    {
        // A sanitizer starts a thread of its own together with the program's first.
        std::thread([] {}).join();
        known = Folders();
    }

    // Each thread's folder under /proc.
    std::set<std::string> Folders() const
    {
        std::set<std::string> folders;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
            if (!known.contains(entry.path())) {
                folders.insert(entry.path());
            }
        }
        return folders;
    }

    // The system lists a thread for a moment after it has been joined.
    bool SettleAt(std::size_t count) const
    {
        return Eventually([&] { return Folders().size() == count; });
    }

    // Whether they all come to rest: blocked, and not given the processor even once during a whole interval.
    bool FallAsleep(std::chrono::milliseconds interval = std::chrono::milliseconds(1)) const
    {
        return Eventually([&] {
            const std::string before = activity();
            std::this_thread::sleep_for(interval);
            return before.find("(running)") == std::string::npos && activity() == before;
        });
    }

private:
    std::set<std::string> known;

    // The threads' states and their counts of context switches.
    std::string activity() const
    {
        std::string result;
        for (const std::string& folder : Folders()) {
            std::ifstream status(folder + "/status");
            for (std::string line; std::getline(status, line);) {
                result += line.starts_with("State:") || line.find("ctxt_switches") != std::string::npos ? line : "";
            }
        }
        return result;
    }
};

// Makes the system refuse new threads for a scope, by asking for stacks larger than the address space.
class CThreadsRefused {
public:
    CThreadsRefused()
    {
        pthread_getattr_default_np(&usual);
        pthread_attr_t impossible;
        pthread_attr_init(&impossible);
        pthread_attr_setstacksize(&impossible, std::size_t{1} << 60);
        pthread_setattr_default_np(&impossible);
        pthread_attr_destroy(&impossible);
    }
    CThreadsRefused(const CThreadsRefused&) = delete;
    ~CThreadsRefused()
    {
        pthread_setattr_default_np(&usual);
        pthread_attr_destroy(&usual);
    }

private:
    pthread_attr_t usual;
};

} // namespace Testing
