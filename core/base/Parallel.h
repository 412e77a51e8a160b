#pragma once
// Work that runs beside the caller on a thread of its own. A task owns what
// it is given or reads what nobody changes until its future is waited for;
// the caller takes the result (or the exception the task threw) from the
// future. A future left unwaited waits for its task when it goes, so nothing
// a task reads may go before the futures do.
#include <future>
#include <system_error>
#include <type_traits>
#include <utility>

namespace kalmeto {

// Starts the task on a thread of its own; when no thread can be made, the
// task runs in the caller when its result is asked for.
template <typename Task>
std::future<std::invoke_result_t<Task>> StartBeside(Task task) {
    try {
        return std::async(std::launch::async, task);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, std::move(task));
    }
}

}  // namespace kalmeto
