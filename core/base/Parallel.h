#pragma once
// Work that runs beside the caller on threads of their own. A task owns what
// it is given or reads what nobody changes until its future is waited for;
// the caller takes the result (or the exception the task threw) from the
// future. A future left unwaited waits for its task when it goes, so nothing
// a task reads may go before the futures do.
#include <algorithm>
#include <array>
#include <cstddef>
#include <exception>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

namespace kalmeto {

// Starts the task on a thread of its own; when no thread can be made, the
// task runs in the caller when its result is asked for.
template <typename Task>
std::future<std::invoke_result_t<Task&>> StartBeside(Task task) {
    // Kept where both ways reach it: a task that only moves is not lost
    // when its thread cannot be made.
    const auto kept = std::make_shared<Task>(std::move(task));
    try {
        return std::async(std::launch::async, [kept] { return (*kept)(); });
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, [kept] { return (*kept)(); });
    }
}

// At most this many parts of one piece of work run at once, and no more
// than the machine has cores.
constexpr std::size_t kMaxParts = 8;
inline std::size_t MostParts() {
    static const std::size_t most = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMaxParts);
    return most;
}

// The size of the parts [0, count) is cut into: each of at least minPart
// items (a multiple of step), at most MostParts() of them; count when the
// work stays in one part.
inline std::size_t PartSize(std::size_t count, std::size_t minPart, std::size_t step = 1) {
    const std::size_t parts = std::min(MostParts(), std::max<std::size_t>(1, count / std::max<std::size_t>(1, minPart)));
    if (parts <= 1) return std::max<std::size_t>(1, count);
    const std::size_t each = (count + parts - 1) / parts;
    return (each + step - 1) / step * step;
}

// Calls part(begin, end) for the consecutive parts of [0, count) PartSize
// gives, the first in the caller and the others beside it at the same time
// (in the caller, one after the other, when they cannot be started). Returns
// once every part has ended; then the first exception a part threw, in the
// order of the parts, is thrown again. Each part must touch only its items.
template <typename Part>
void ForEachPart(std::size_t count, std::size_t minPart, std::size_t step, Part&& part) {
    const std::size_t each = PartSize(count, minPart, step);
    if (each >= count) {
        if (count > 0) part(std::size_t{0}, count);
        return;
    }
    std::array<std::exception_ptr, kMaxParts + 1> failed{};
    std::array<std::future<void>, kMaxParts + 1> besides{};
    std::size_t n = 0;
    for (std::size_t begin = each; begin < count && n < kMaxParts; begin += each, ++n) {
        const std::size_t end = begin + each < count ? begin + each : count;
        try {
            besides[n] = StartBeside([&part, begin, end] { part(begin, end); });
        } catch (...) {
            try {
                part(begin, end);
            } catch (...) {
                failed[n + 1] = std::current_exception();
            }
        }
    }
    try {
        part(std::size_t{0}, each);
    } catch (...) {
        failed[0] = std::current_exception();
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!besides[i].valid()) continue;
        try {
            besides[i].get();
        } catch (...) {
            failed[i + 1] = std::current_exception();
        }
    }
    for (const std::exception_ptr& e : failed)
        if (e) std::rethrow_exception(e);
}

}  // namespace kalmeto
