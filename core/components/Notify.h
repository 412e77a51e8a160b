#pragma once
// Events of the models. A NotifyEvent is a handler slot the owner assigns (the
// toolkit's published events); a Notifier is the change notification a view
// subscribes to, with any number of listeners.
#include <functional>
#include <map>

namespace kalmeto {

using NotifyEvent = std::function<void()>;

inline void Fire(const NotifyEvent& event) {
    if (event) event();
}

class Notifier {
public:
    using Listener = std::function<void()>;

    int Connect(Listener listener) {
        const int id = nextId_++;
        listeners_.emplace(id, std::move(listener));
        return id;
    }
    void Disconnect(int id) { listeners_.erase(id); }
    void Notify() const {
        // A listener may connect or disconnect others: iterate over a copy.
        const auto copy = listeners_;
        for (const auto& [id, listener] : copy) listener();
    }

private:
    std::map<int, Listener> listeners_;
    int nextId_ = 1;
};

}  // namespace kalmeto
