#pragma once
// The risk simulation for a window: it runs on a worker thread while the
// window stays responsive; any change of the project starts it again, which
// cancels the run still going. The window's timer polls it: a result that
// came in is taken over, and the progress is shown once a run has taken
// longer than kProgressDelay.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "economics/Scenarios.h"

namespace kalmeto {

class TRiskRunner {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds kProgressDelay{150};

    explicit TRiskRunner(Clock clock = [] { return std::chrono::steady_clock::now(); });
    ~TRiskRunner();
    TRiskRunner(const TRiskRunner&) = delete;
    TRiskRunner& operator=(const TRiskRunner&) = delete;

    // Starts the simulation of the project as it now is; one still running is
    // cancelled and its result never comes. threads: 0 for one per core;
    // loans: the project's financing with loans, or none.
    void Start(const EconomicInputs& inputs, const std::optional<PlanSettings>& plan, const RiskSettings& settings,
               int threads = 0, const std::optional<FinancingSettings>& loans = std::nullopt);
    void Cancel();

    // For the timer: true when a result has come in since the last call
    // (Result() holds it then).
    bool Poll();
    bool Running() const { return job_ != nullptr; }
    // Running for longer than kProgressDelay.
    bool ProgressShown() const;
    // The share of the runs done, 0..100.
    int ProgressPercent() const;
    const RiskResult& Result() const { return result_; }
    bool HasResult() const { return hasResult_; }

private:
    struct Job {
        std::atomic<bool> cancel{false}, finished{false};
        std::atomic<int> done{0};
        int runs = 0;
        RiskResult result;
        std::thread worker;
    };
    void Stop();

    Clock clock_;
    std::unique_ptr<Job> job_;
    std::chrono::steady_clock::time_point started_{};
    RiskResult result_;
    bool hasResult_ = false;
};

}  // namespace kalmeto
