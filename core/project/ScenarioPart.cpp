/*
 * Packs the scenario list and the optional risk settings into one run of bytes and unpacks it
 * again. Writing appends each value to a growing vector through the Put helpers; reading moves a
 * cursor over the caller's buffer in the same order, so a field added or moved on one side has to
 * change on the other. The reader also checks values as they come and gives up at the first that
 * does not fit.
 */
#include "project/ScenarioPart.h"

#include <string>

#include "base/Cp1251.h"

namespace kalmeto {

namespace {

// The lowest byte goes first: 300 in two bytes is 44, then 1.
void PutBytes(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
void PutMoney(std::vector<std::uint8_t>& out, Currency value) {
    PutBytes(out, static_cast<std::uint64_t>(value.Units()), 8);
}

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Take(std::uint64_t& value, int bytes) {
        // The cursor never passes the size, so this subtraction cannot wrap, and a refused read
        // leaves the cursor where it was.
        if (size_ - at_ < static_cast<std::size_t>(bytes)) return false;
        value = 0;
        for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(data_[at_++]) << (8 * i);
        return true;
    }
    bool Money(Currency& value) {
        std::uint64_t units = 0;
        if (!Take(units, 8)) return false;
        value = Currency::FromUnits(static_cast<std::int64_t>(units));
        return true;
    }
    bool Text(std::string& utf8, std::size_t length) {
        if (size_ - at_ < length) return false;
        // The cursor moves by the stored length, as the UTF-8 text may be longer.
        utf8 = Cp1251ToUtf8(std::string_view(reinterpret_cast<const char*>(data_ + at_), length));
        at_ += length;
        return true;
    }
    bool AtEnd() const { return at_ == size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_, at_ = 0;
};

bool InChangeRange(Currency c) {
    const Extended x = c.ToExtended();
    return x >= kFactorChangeRange.Low && x <= kFactorChangeRange.High;
}

}  // namespace

std::vector<std::uint8_t> ScenarioPartContent(const std::vector<Scenario>& scenarios,
                                              const std::optional<RiskSettings>& risk) {
    std::vector<std::uint8_t> out;
    out.push_back(static_cast<std::uint8_t>(scenarios.size()));
    for (const Scenario& s : scenarios) {
        std::string name = Utf8ToCp1251(s.Name);
        // Cut after the conversion, where a character is one byte, so none is split and the length
        // fits its byte.
        if (name.size() > 255) name.resize(255);
        out.push_back(static_cast<std::uint8_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        for (Currency c : s.Changes) PutMoney(out, c);
        out.push_back(s.OwnDiscountRate ? 1 : 0);
        // A rate that is switched off is stored as zero and its old value is not kept.
        PutMoney(out, s.OwnDiscountRate ? s.DiscountRate : Currency());
    }
    out.push_back(risk ? 1 : 0);
    if (risk) {
        for (const FactorRange& r : risk->Ranges) {
            PutMoney(out, r.Min);
            PutMoney(out, r.Likely);
            PutMoney(out, r.Max);
        }
        PutBytes(out, static_cast<std::uint32_t>(risk->Runs), 4);
        PutBytes(out, risk->Seed, 8);
    }
    return out;
}

bool ReadScenarioPart(const std::uint8_t* data, std::size_t size, std::vector<Scenario>& scenarios,
                      std::optional<RiskSettings>& risk) {
    Bytes in(data, size);
    std::uint64_t count = 0, length = 0, flag = 0;
    if (!in.Take(count, 1) || count > static_cast<std::uint64_t>(kMaxScenarios)) return false;
    std::vector<Scenario> list(static_cast<std::size_t>(count));
    for (Scenario& s : list) {
        if (!in.Take(length, 1) || !in.Text(s.Name, static_cast<std::size_t>(length))) return false;
        for (Currency& c : s.Changes)
            if (!in.Money(c) || !InChangeRange(c)) return false;
        if (!in.Take(flag, 1) || flag > 1 || !in.Money(s.DiscountRate)) return false;
        s.OwnDiscountRate = flag == 1;
        const Extended d = s.DiscountRate.ToExtended();
        // Checked without an own rate too, so the zero stored then must lie within the range.
        if (d < kDiscountRange.Low || d > kDiscountRange.High) return false;
    }
    std::optional<RiskSettings> ranges;
    if (!in.Take(flag, 1) || flag > 1) return false;
    if (flag == 1) {
        RiskSettings r;
        for (FactorRange& f : r.Ranges)
            if (!in.Money(f.Min) || !in.Money(f.Likely) || !in.Money(f.Max)) return false;
        std::uint64_t runs = 0;
        if (!in.Take(runs, 4) || !in.Take(r.Seed, 8)) return false;
        r.Runs = static_cast<int>(static_cast<std::uint32_t>(runs));
        // The unsigned value is compared, since 4294967295 would already be -1 as an int.
        if (runs > static_cast<std::uint64_t>(kMaxRuns) || CheckRiskSettings(r).Exists()) return false;
        ranges = r;
    }
    if (!in.AtEnd()) return false;
    // The caller's values are replaced only here, so a refused part leaves both untouched.
    scenarios = std::move(list);
    risk = std::move(ranges);
    return true;
}

}  // namespace kalmeto
