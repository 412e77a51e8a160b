/*
 * Runs one simulation at a time on a worker thread and hands its result to the thread that polls.
 * Start and the destructor go through Stop, which cancels and joins, so two workers never overlap.
 * The worker touches only its Job; result_ changes in Poll alone, so the previous result stays
 * readable while a new run is going.
 */
#include "windows/RiskRunner.h"

namespace kalmeto {

TRiskRunner::TRiskRunner(Clock clock) : clock_(std::move(clock)) {}

TRiskRunner::~TRiskRunner() { Stop(); }

void TRiskRunner::Stop() {
    if (!job_) return;
    job_->cancel = true;
    // The runs look at the flag between blocks of a few dozen: the wait is short.
    if (job_->worker.joinable()) job_->worker.join();
    // Only after the join: the worker writes into the Job, and destroying a joinable std::thread
    // ends the program.
    job_.reset();
}

void TRiskRunner::Start(const EconomicInputs& inputs, const std::optional<PlanSettings>& plan,
                        const RiskSettings& settings, int threads, const std::optional<FinancingSettings>& loans) {
    Stop();
    auto job = std::make_unique<Job>();
    job->runs = settings.Runs;
    // The address stays valid when the unique_ptr is moved into job_ below. The settings are
    // captured by copy, so the caller may change its own.
    Job* j = job.get();
    job->worker = std::thread([j, inputs, plan, settings, threads, loans] {
        RiskControl control;
        control.Cancel = &j->cancel;
        control.Done = &j->done;
        control.Threads = threads;
        j->result = Simulate(inputs, plan ? &*plan : nullptr, settings, control, loans ? &*loans : nullptr);
        // Released last, so that the acquire in Poll also sees the finished result.
        j->finished.store(true, std::memory_order_release);
    });
    job_ = std::move(job);
    started_ = clock_();
}

void TRiskRunner::Cancel() { Stop(); }

bool TRiskRunner::Poll() {
    if (!job_ || !job_->finished.load(std::memory_order_acquire)) return false;
    job_->worker.join();
    result_ = std::move(job_->result);
    hasResult_ = true;
    job_.reset();
    return true;
}

bool TRiskRunner::ProgressShown() const { return job_ && clock_() - started_ > kProgressDelay; }

int TRiskRunner::ProgressPercent() const {
    if (!job_ || job_->runs <= 0) return 0;
    // Widened before the multiplication, which could overflow an int: 300 of 1200 runs give 30000
    // / 1200 = 25.
    return static_cast<int>(static_cast<long long>(job_->done.load()) * 100 / job_->runs);
}

}  // namespace kalmeto
