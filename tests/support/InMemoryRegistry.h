#pragma once
// A registry in memory for the tests: keys compare without regard to case,
// every write is logged in order, and failures can be switched on to play a
// registry without access rights.
#include <map>
#include <string>
#include <vector>

#include "ports/Registry.h"

namespace kalmeto::test {

class InMemoryRegistry : public Registry {
public:
    // Puts a key with its default value (the test's starting state).
    void Set(const std::string& key, const std::string& value);
    bool Has(const std::string& key) const;
    std::string Get(const std::string& key) const;
    std::size_t KeyCount() const { return keys_.size(); }

    // "key=value" for every WriteDefault, in order.
    std::vector<std::string> Writes;

    // Every operation fails (an unreadable registry).
    bool FailAll = false;
    // Opening a key that does not exist yet, and every write, fail (a
    // read-only registry).
    bool FailWrites = false;
    // Any operation on this key fails ("" for none).
    std::string FailKey;

    bool KeyExists(const std::string& key) override;
    void OpenKey(const std::string& key) override;
    std::string ReadDefault() override;
    void WriteDefault(const std::string& value) override;
    void CloseKey() override;

    const std::string& OpenKeyName() const { return open_; }

private:
    static std::string Norm(const std::string& key);
    void Check(const std::string& key) const;
    std::map<std::string, std::string> keys_;
    std::string open_;
};

}  // namespace kalmeto::test
