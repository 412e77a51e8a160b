#pragma once
// Sets a flag for the lifetime of a scope and puts back what it was, also
// when the scope is left by a throw.

namespace kalmeto {

class FlagScope {
public:
    explicit FlagScope(bool& flag, bool value = true) : flag_(flag), saved_(flag) { flag_ = value; }
    ~FlagScope() { flag_ = saved_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool saved_;
};

}  // namespace kalmeto
