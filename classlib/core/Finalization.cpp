#include "core/Finalization.h"

#include <vector>

namespace finalization {
namespace {
std::vector<std::function<void()>>& Steps() {
    static std::vector<std::function<void()>> steps;
    return steps;
}
}  // namespace

void Add(std::function<void()> step) { Steps().push_back(std::move(step)); }

void RunAll() {
    auto& steps = Steps();
    while (!steps.empty()) {
        auto step = std::move(steps.back());
        steps.pop_back();
        try {
            step();
        } catch (...) {
            // shutting down: nobody is left to report to
        }
    }
}
}  // namespace finalization
