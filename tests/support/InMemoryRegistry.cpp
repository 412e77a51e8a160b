/*
 * Keeps default values in a map under normalised names, with one key open at a time; an empty
 * open_ means none. OpenKey must succeed before ReadDefault or WriteDefault. Set, Has and Get
 * bypass Check, so a test can prepare and inspect keys while failures are switched on.
 */
#include "InMemoryRegistry.h"

namespace kalmeto::test {

// Only A to Z are folded; other bytes must match exactly.
std::string InMemoryRegistry::Norm(const std::string& key) {
    std::string r = key;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

void InMemoryRegistry::Check(const std::string& key) const {
    if (FailAll) throw RegistryError("access denied");
    if (!FailKey.empty() && Norm(key) == Norm(FailKey)) throw RegistryError("access denied: " + key);
}

void InMemoryRegistry::Set(const std::string& key, const std::string& value) { keys_[Norm(key)] = value; }

bool InMemoryRegistry::Has(const std::string& key) const { return keys_.count(Norm(key)) != 0; }

std::string InMemoryRegistry::Get(const std::string& key) const {
    const auto it = keys_.find(Norm(key));
    return it == keys_.end() ? std::string() : it->second;
}

bool InMemoryRegistry::KeyExists(const std::string& key) {
    Check(key);
    return Has(key);
}

void InMemoryRegistry::OpenKey(const std::string& key) {
    // Closing first means a failed open leaves no key open.
    CloseKey();
    Check(key);
    if (!Has(key)) {
        if (FailWrites) throw RegistryError("cannot create " + key);
        // Creates the key with an empty value, which Writes does not log.
        keys_[Norm(key)];
    }
    open_ = key;
}

std::string InMemoryRegistry::ReadDefault() {
    if (open_.empty()) throw RegistryError("no key is open");
    // Checked again, since a test may switch failures on after opening.
    Check(open_);
    return Get(open_);
}

void InMemoryRegistry::WriteDefault(const std::string& value) {
    if (open_.empty()) throw RegistryError("no key is open");
    Check(open_);
    // Thrown before the map and the log change, so Writes holds only writes that succeeded.
    if (FailWrites) throw RegistryError("cannot write " + open_);
    keys_[Norm(open_)] = value;
    Writes.push_back(open_ + "=" + value);
}

void InMemoryRegistry::CloseKey() { open_.clear(); }

}  // namespace kalmeto::test
