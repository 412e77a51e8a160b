/*
 * Turns the JSON text of a plan's settings into PlanSettings and, by overload, into scenarios and
 * risk or into financing terms. Reader first parses the whole text into a tree of Value; the
 * functions after it look keys up in that tree, refuse unknown or repeated ones, check kinds and
 * convert numbers through Percent. The finished settings then go through the Check functions for
 * their ranges. Results are built in local objects and handed to the caller only after the last
 * check, so a refused text leaves the caller's settings as they were. A refusal returns false,
 * with the key and the broken rule, or the place where the JSON broke off, in error.
 */
#include "project/PlanJson.h"

#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kalmeto {

namespace {

// A JSON value, as far as the settings need to tell one kind from another.
struct Value {
    // Bool says only that true or false stood there; which of the two is not kept, since no
    // setting takes a Boolean.
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    double number = 0;
    std::string text;
    std::vector<Value> items;
    // A vector of pairs rather than a map, so that the order of the file and any repeated key
    // survive parsing. The callers need the repeats to be able to refuse them.
    std::vector<std::pair<std::string, Value>> members;
};

// A strict reader of RFC 8259 JSON.
class Reader {
public:
    // Only a view is kept: the text must outlive the reader. The parsed values own copies of their
    // strings and do not depend on it.
    explicit Reader(std::string_view text) : s_(text) {}

    // One value with blanks around it must fill the whole text: "{} x" parses the object and is
    // then refused at the x. Call it once per reader, as the position is not reset.
    bool Document(Value& v) {
        Blank();
        if (!Parse(v, 0)) return false;
        Blank();
        if (pos_ != s_.size()) return Fail();
        return true;
    }
    // Where the text stopped being JSON: line and character, from 1.
    std::string Where() const {
        int line = 1, column = 1;
        for (std::size_t i = 0; i < failed_ && i < s_.size(); ++i) {
            if (s_[i] == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(s_[i]) & 0xC0) != 0x80) {
                ++column;
            }
        }
        return "строка " + FormatWholeNumber(line) + ", знак " + FormatWholeNumber(column);
    }

private:
    // Bounds the recursion of Parse, so that a long run of opening brackets ends in an error and
    // not in an exhausted stack. The outermost value has depth 0, so values down to depth 64 are
    // read and one at 65 is refused.
    static constexpr int kDepth = 64;

    // Notes the current position for Where, so pos_ has to stand at the offending place when this
    // is called.
    bool Fail() {
        failed_ = pos_;
        return false;
    }
    void Blank() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }
    bool Word(std::string_view w) {
        // substr cuts the piece short near the end of the text, so "tru" simply compares unequal.
        // It needs pos_ no greater than the size, which holds because the reader steps past a
        // character only after finding it there. Letters glued on, as in "truex", are refused by
        // the caller, which expects a comma, a bracket or the end.
        if (s_.substr(pos_, w.size()) != w) return Fail();
        pos_ += w.size();
        return true;
    }
    // The first character alone decides the kind of value, so no branch ever has to back up and
    // try another. The caller has already skipped the blanks; an empty remainder is an error.
    bool Parse(Value& v, int depth) {
        if (depth > kDepth || pos_ >= s_.size()) return Fail();
        const char c = s_[pos_];
        if (c == '{') return ParseObject(v, depth);
        if (c == '[') return ParseArray(v, depth);
        if (c == '"') {
            v.kind = Value::String;
            return ParseString(v.text);
        }
        if (c == 't') { v.kind = Value::Bool; return Word("true"); }
        if (c == 'f') { v.kind = Value::Bool; return Word("false"); }
        if (c == 'n') { v.kind = Value::Null; return Word("null"); }
        if (c == '-' || (c >= '0' && c <= '9')) return ParseNumber(v);
        return Fail();
    }
    bool ParseObject(Value& v, int depth) {
        v.kind = Value::Object;
        ++pos_;
        Blank();
        // The empty object is handled ahead of the loop, because the loop demands a key each time
        // round. That is also what refuses a trailing comma: in {"a":1,} the brace stands where a
        // quote must be.
        if (pos_ < s_.size() && s_[pos_] == '}') {
            ++pos_;
            return true;
        }
        for (;;) {
            Blank();
            std::string key;
            if (pos_ >= s_.size() || s_[pos_] != '"' || !ParseString(key)) return Fail();
            Blank();
            if (pos_ >= s_.size() || s_[pos_] != ':') return Fail();
            ++pos_;
            Blank();
            Value item;
            if (!Parse(item, depth + 1)) return false;
            // Repeated keys are appended like the others; refusing them is left to the code that
            // knows the key's full path for the message.
            v.members.emplace_back(std::move(key), std::move(item));
            Blank();
            if (pos_ < s_.size() && s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < s_.size() && s_[pos_] == '}') {
                ++pos_;
                return true;
            }
            return Fail();
        }
    }
    bool ParseArray(Value& v, int depth) {
        v.kind = Value::Array;
        ++pos_;
        Blank();
        // As with objects, only an empty array may close here. After a comma the loop calls Parse,
        // which refuses a closing bracket, so [1,] is an error.
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            Blank();
            Value item;
            if (!Parse(item, depth + 1)) return false;
            v.items.push_back(std::move(item));
            Blank();
            if (pos_ < s_.size() && s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < s_.size() && s_[pos_] == ']') {
                ++pos_;
                return true;
            }
            return Fail();
        }
    }
    // Writes a code point as one to four UTF-8 bytes: the lead byte carries the length and the top
    // bits, each later byte six bits more. For 0x416 the lead is 0xC0 | 0x10 = 0xD0 and the second
    // byte 0x80 | 0x16 = 0x96. Surrogates must be joined or refused before the call, as they are
    // not checked here.
    static void AppendUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    bool Hex4(unsigned& cp) {
        // Checks the room for all four digits at once, so the loop can read without testing the
        // end each time.
        if (pos_ + 4 > s_.size()) return Fail();
        cp = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = s_[pos_++];
            cp <<= 4;
            if (h >= '0' && h <= '9') cp |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f') cp |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') cp |= static_cast<unsigned>(h - 'A' + 10);
            else return Fail();
        }
        return true;
    }
    // Entered with pos_ on the opening quote; on success it stands just after the closing one. The
    // decoded text is appended to out, so the caller passes an empty string.
    bool ParseString(std::string& out) {
        ++pos_;  // the opening quote
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            if (c == '"') {
                ++pos_;
                return true;
            }
            // Raw control characters, a line break among them, must be written as escapes in JSON.
            // The cast matters where char is signed: without it the bytes of non-ASCII UTF-8 text
            // would be negative and be refused here too.
            if (static_cast<unsigned char>(c) < 0x20) return Fail();
            if (c != '\\') {
                out += c;
                ++pos_;
                continue;
            }
            if (++pos_ >= s_.size()) return Fail();
            const char e = s_[pos_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned cp = 0;
                    if (!Hex4(cp)) return false;
                    if (cp >= 0xD800 && cp < 0xDC00) {
                        unsigned low = 0;
                        if (s_.substr(pos_, 2) != "\\u") return Fail();
                        pos_ += 2;
                        if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return Fail();
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        return Fail();
                    }
                    AppendUtf8(out, cp);
                    break;
                }
                // The escape letter has been consumed already; stepping back makes the error point
                // at it and not at the character after it.
                default: --pos_; return Fail();
            }
        }
        return Fail();
    }
    bool ParseNumber(Value& v) {
        const std::size_t start = pos_;
        if (s_[pos_] == '-') ++pos_;
        auto digits = [&] {
            const std::size_t from = pos_;
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
            return pos_ > from;
        };
        // A leading zero must stand alone. In "01" the number ends after the 0, and the 1 is then
        // refused by the caller, which expects a comma, a bracket or the end.
        if (pos_ < s_.size() && s_[pos_] == '0') {
            ++pos_;
        } else if (!digits()) {
            return Fail();
        }
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            // A point needs at least one digit after it, and so does an exponent below: "1." and
            // "1e" are refused here even though many number parsers would take them.
            if (!digits()) return Fail();
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            if (!digits()) return Fail();
        }
        // from_chars reads the C locale's form whatever the process locale is.
        const auto r = std::from_chars(s_.data() + start, s_.data() + pos_, v.number);
        if (r.ec == std::errc::result_out_of_range) {
            v.number = s_[start] == '-' ? -HUGE_VAL : HUGE_VAL;
        } else if (r.ec != std::errc() || r.ptr != s_.data() + pos_) {
            pos_ = start;
            return Fail();
        }
        v.kind = Value::Number;
        return true;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    std::size_t failed_ = 0;
};

// A number as a percentage in money; one beyond money is kept as a value far
// out of every range, so that the range check names it.
Currency Percent(double x) {
    // The comparison is negated so that a NaN would fail it too, along with infinities and
    // anything from 1e12 up. The sign is kept, so a huge negative number still reads as too low
    // and a huge positive one as too high.
    if (!(std::fabs(x) < 1e12)) return Currency::FromUnits(x < 0 ? -(std::int64_t{1} << 60) : std::int64_t{1} << 60);
    return RoundMoney(static_cast<Extended>(x));
}

const char* const kNumberRule = "нужно число";
const char* const kListRule = "нужно число или массив чисел";

}  // namespace

namespace {

// Returns false in every case, so that a caller can set the message and leave in one statement.
bool Fail(std::string& error, const std::string& key, const std::string& rule) {
    error = key + ": " + rule;
    return false;
}

// The members of an object, each key known and given once.
bool Members(const Value& v, const std::string& key, std::initializer_list<const char*> known,
             std::map<std::string, const Value*>& given, std::string& error) {
    // On success, given points into v instead of copying, so v must stay alive and unchanged while
    // the map is used. The key is the path so far: within "risk.ranges" an unknown name x is
    // reported as "risk.ranges.x". Whether a required key is present, and of what kind its value
    // is, is left to the caller.
    if (v.kind != Value::Object) return Fail(error, key, "нужен объект");
    for (const auto& [name, value] : v.members) {
        bool ok = false;
        for (const char* k : known) ok = ok || name == k;
        const std::string at = key + "." + name;
        if (!ok) return Fail(error, at, "неизвестный ключ");
        if (!given.emplace(name, &value).second) return Fail(error, at, "ключ повторяется");
    }
    return true;
}

// nullptr means that the key is absent. A key given as null is present, with the kind Null, so it
// is refused by the kind checks and does not count as left out.
const Value* Member(const std::map<std::string, const Value*>& given, const char* key) {
    const auto it = given.find(key);
    return it == given.end() ? nullptr : it->second;
}

// A whole number within [low, high].
bool WholeNumber(const Value* v, const std::string& key, double low, double high, double& out, std::string& error) {
    // The caller makes sure v is not null. The range is tested as "not inside", which refuses NaN
    // as well as infinities, and it comes before any conversion to an integer type: the callers
    // cast out straight away.
    if (v->kind != Value::Number || !(v->number >= low && v->number <= high) || std::trunc(v->number) != v->number)
        return Fail(error, key,
                    "нужно целое число от " + FormatWholeNumber(static_cast<Int64>(low)) + " до " +
                        FormatWholeNumber(static_cast<Int64>(high)));
    out = v->number;
    return true;
}

bool ReadScenarioList(const Value& v, std::vector<Scenario>& out, std::string& error) {
    if (v.kind != Value::Array) return Fail(error, "scenarios", "нужен массив сценариев");
    // The count is checked before any item is read, so an overlong list is refused for its length
    // and not for a mistake in one of its items.
    if (v.items.size() > static_cast<std::size_t>(kMaxScenarios))
        return Fail(error, "scenarios", "не больше " + FormatWholeNumber(kMaxScenarios) + " сценариев");
    std::vector<Scenario> list;
    for (std::size_t i = 0; i < v.items.size(); ++i) {
        const std::string key = "scenarios[" + FormatWholeNumber(static_cast<Int64>(i)) + "]";
        std::map<std::string, const Value*> given;
        if (!Members(v.items[i], key, {"name", "changes", "discount_rate"}, given, error)) return false;
        Scenario s;
        const Value* name = Member(given, "name");
        if (!name) return Fail(error, key + ".name", "обязательный ключ");
        if (name->kind != Value::String) return Fail(error, key + ".name", "нужна строка");
        s.Name = name->text;
        if (const Value* changes = Member(given, "changes")) {
            std::map<std::string, const Value*> factors;
            if (!Members(*changes, key + ".changes",
                         {"price", "batch", "unit_costs", "fixed_costs", "investments"}, factors, error))
                return false;
            // The position f in kSensitivityFactors is also the index in Changes. The names listed
            // for Members above must be the ones FactorKey returns: a factor missing there would
            // be refused as unknown, and a name no factor has would be accepted and ignored. A
            // factor the file leaves out keeps the Scenario's initial value.
            for (std::size_t f = 0; f < kSensitivityFactors.size(); ++f) {
                const char* factor = FactorKey(kSensitivityFactors[f]);
                const Value* c = Member(factors, factor);
                if (!c) continue;
                if (c->kind != Value::Number) return Fail(error, key + ".changes." + factor, kNumberRule);
                s.Changes[f] = Percent(c->number);
            }
        }
        if (const Value* d = Member(given, "discount_rate")) {
            if (d->kind != Value::Number) return Fail(error, key + ".discount_rate", kNumberRule);
            // The flag records that the scenario brings its own rate, so that a given rate of 0
            // can be told from none at all.
            s.OwnDiscountRate = true;
            s.DiscountRate = Percent(d->number);
        }
        list.push_back(std::move(s));
    }
    // Run on the whole list after the loop, so it sees the scenarios together. Values Percent has
    // pushed far out of range are left for this check as well.
    const PlanSettingsProblem problem = CheckScenarios(list);
    if (problem.Exists()) return Fail(error, problem.Key, problem.Rule);
    out = std::move(list);
    return true;
}

bool ReadRisk(const Value& v, RiskSettings& out, std::string& error) {
    std::map<std::string, const Value*> given;
    if (!Members(v, "risk", {"runs", "seed", "ranges"}, given, error)) return false;
    // Starts from the defaults of RiskSettings; runs, seed and each range replace them only where
    // the file gives them.
    RiskSettings r;
    double number = 0;
    if (const Value* runs = Member(given, "runs")) {
        if (!WholeNumber(runs, "risk.runs", kMinRuns, kMaxRuns, number, error)) return false;
        r.Runs = static_cast<int>(number);
    }
    if (const Value* seed = Member(given, "seed")) {
        if (!WholeNumber(seed, "risk.seed", 0, static_cast<double>(kMaxSeed), number, error)) return false;
        r.Seed = static_cast<std::uint64_t>(number);
    }
    if (const Value* ranges = Member(given, "ranges")) {
        std::map<std::string, const Value*> factors;
        if (!Members(*ranges, "risk.ranges", {"price", "batch", "unit_costs", "fixed_costs", "investments"}, factors,
                     error))
            return false;
        for (std::size_t f = 0; f < kSensitivityFactors.size(); ++f) {
            const char* factor = FactorKey(kSensitivityFactors[f]);
            const Value* range = Member(factors, factor);
            if (!range) continue;
            const std::string key = std::string("risk.ranges.") + factor;
            // Exactly three numbers in the order minimum, most likely, maximum, as in [-10, 0,
            // 10]. Only their count and kind are tested here; the values go to CheckRiskSettings
            // below.
            if (range->kind != Value::Array || range->items.size() != 3)
                return Fail(error, key, "нужен массив из трех чисел: минимум, наиболее вероятное, максимум");
            for (const Value& item : range->items)
                if (item.kind != Value::Number)
                    return Fail(error, key, "нужен массив из трех чисел: минимум, наиболее вероятное, максимум");
            r.Ranges[f] = {Percent(range->items[0].number), Percent(range->items[1].number),
                           Percent(range->items[2].number)};
        }
    }
    const PlanSettingsProblem problem = CheckRiskSettings(r);
    if (problem.Exists()) return Fail(error, problem.Key, problem.Rule);
    out = r;
    return true;
}

}  // namespace

bool ReadPlanJson(std::string_view text, PlanSettings& settings, std::string& error) {
    // Scenarios and risk are still read and checked, then dropped: a mistake in them makes this
    // overload fail too.
    PlanFileExtras extras;
    return ReadPlanJson(text, settings, extras, error);
}

bool ReadPlanJson(std::string_view text, PlanSettings& settings, PlanFileExtras& extras, std::string& error) {
    Value doc;
    Reader reader(text);
    if (!reader.Document(doc)) {
        error = "не JSON (" + reader.Where() + ")";
        return false;
    }
    if (doc.kind != Value::Object) {
        error = "нужен объект JSON с допущениями плана";
        return false;
    }
    // The keys own_funds, dscr_threshold and loans are only recognised here; their values are not
    // looked at. The overload with FinancingSettings reads them, and since it calls this reader
    // first, they must stay in the list. A new key has to be added here as well as read below.
    static const char* const kKeys[] = {"horizon_years",    "step",              "discount_rate",
                                        "volume",           "seasonality",       "price_growth",
                                        "unit_cost_growth", "fixed_cost_growth", "investment_schedule",
                                        "residual_percent", "scenarios",         "risk",
                                        "own_funds",        "dscr_threshold",    "loans"};
    // Holds pointers into doc, which therefore stays unchanged to the end of the function.
    std::map<std::string, const Value*> given;
    for (const auto& [key, value] : doc.members) {
        bool known = false;
        for (const char* k : kKeys) known = known || key == k;
        if (!known) {
            error = key + ": неизвестный ключ";
            return false;
        }
        if (!given.emplace(key, &value).second) {
            error = key + ": ключ повторяется";
            return false;
        }
    }
    auto find = [&given](const char* key) -> const Value* {
        const auto it = given.find(key);
        return it == given.end() ? nullptr : it->second;
    };

    PlanSettings s;
    // The horizon comes first because it decides the length of the lists: WithHorizon has to run
    // before anything is written into them, and n is taken from its result. Without the key the
    // default horizon stands.
    if (const Value* v = find("horizon_years")) {
        if (v->kind != Value::Number) {
            error = std::string("horizon_years: ") + kNumberRule;
            return false;
        }
        if (!(v->number >= kPlanMinYears && v->number <= kPlanMaxYears) || std::trunc(v->number) != v->number) {
            // The limits 1 and 30 are spelled out in this text, while the test uses kPlanMinYears
            // and kPlanMaxYears; change them together.
            error = "horizon_years: целое число лет от 1 до 30";
            return false;
        }
        s = WithHorizon(s, static_cast<int>(v->number));
    }
    if (const Value* v = find("step")) {
        if (v->kind != Value::String || (v->text != "year" && v->text != "month")) {
            error = "step: нужна строка \"year\" или \"month\"";
            return false;
        }
        s.Step = v->text == "month" ? PlanStep::Month : PlanStep::Year;
    }
    auto scalar = [&](const char* key, Currency& into, bool required) {
        const Value* v = find(key);
        // A missing optional key is a success that leaves the default in place; a missing required
        // one is an error.
        if (!v) {
            if (required) error = std::string(key) + ": обязательный ключ";
            return !required;
        }
        if (v->kind != Value::Number) {
            error = std::string(key) + ": " + kNumberRule;
            return false;
        }
        into = Percent(v->number);
        return true;
    };
    // A scalar fills the list at the length it has for the horizon (the
    // settings hold every list at that length already).
    auto list = [&](const char* key, Currency* into, std::size_t length) {
        const Value* v = find(key);
        if (!v) return true;
        if (v->kind == Value::Number) {
            for (std::size_t i = 0; i < length; ++i) into[i] = Percent(v->number);
            return true;
        }
        if (v->kind != Value::Array) {
            error = std::string(key) + ": " + kListRule;
            return false;
        }
        // Every item is checked for its kind, and then the count, before the first value is
        // written. The count must match exactly, since into points at storage for just length
        // values.
        for (const Value& item : v->items) {
            if (item.kind != Value::Number) {
                error = std::string(key) + ": " + kListRule;
                return false;
            }
        }
        if (v->items.size() != length) {
            error = std::string(key) + ": нужно значений: " + FormatWholeNumber(static_cast<Int64>(length));
            return false;
        }
        for (std::size_t i = 0; i < length; ++i) into[i] = Percent(v->items[i].number);
        return true;
    };
    const auto n = static_cast<std::size_t>(s.HorizonYears);
    // The first failure ends the reading, so this order decides which of several mistakes is
    // reported. The growth lists have one value fewer than the years: a horizon of 5 takes 5
    // volumes, 4 growth values and always 12 seasonality values. At a horizon of 1 the growth
    // lists are empty, so a single number fills nothing and only an empty array passes.
    if (!scalar("discount_rate", s.DiscountRate, true)) return false;
    if (!list("volume", s.Volume.data(), n)) return false;
    if (!list("seasonality", s.Seasonality.data(), 12)) return false;
    if (!list("price_growth", s.PriceGrowth.data(), n - 1)) return false;
    if (!list("unit_cost_growth", s.UnitCostGrowth.data(), n - 1)) return false;
    if (!list("fixed_cost_growth", s.FixedCostGrowth.data(), n - 1)) return false;
    if (!list("investment_schedule", s.Schedule.data(), n)) return false;
    if (!scalar("residual_percent", s.ResidualPercent, false)) return false;
    const PlanSettingsProblem problem = CheckPlanSettings(s);
    if (problem.Exists()) {
        error = problem.Key + ": " + problem.Rule;
        return false;
    }
    // The flags in the extras tell a key that was given, even as an empty list of scenarios, from
    // one left out.
    PlanFileExtras more;
    if (const Value* v = find("scenarios")) {
        if (!ReadScenarioList(*v, more.Scenarios, error)) return false;
        more.ScenariosGiven = true;
    }
    if (const Value* v = find("risk")) {
        if (!ReadRisk(*v, more.Risk, error)) return false;
        more.RiskGiven = true;
    }
    // Both results are handed over only here, after the last check that can fail.
    settings = std::move(s);
    extras = std::move(more);
    return true;
}

namespace {

// A whole number as the loans count months and years; one that is not whole
// or far beyond every range reads as -1, which every rule refuses.
int Whole(double x) { return std::trunc(x) == x && std::fabs(x) < 1e6 ? static_cast<int>(x) : -1; }

// Fills loan in place and may leave it half filled on failure; the caller passes an element of its
// own local list and drops that list. The key is the loan's path, such as "loans[0]", and starts
// each message. Ranges are not checked here.
bool ReadLoan(const Value& v, const std::string& key, Loan& loan, std::string& error) {
    if (v.kind != Value::Object) {
        error = key + ": нужен объект с условиями кредита";
        return false;
    }
    static const char* const kLoanKeys[] = {"name", "amount", "rate", "term_months", "grace_months",
                                            "kind", "payments_per_year", "start_year"};
    std::map<std::string, const Value*> given;
    for (const auto& [name, value] : v.members) {
        bool known = false;
        for (const char* k : kLoanKeys) known = known || name == k;
        if (!known) {
            error = key + "." + name + ": неизвестный ключ";
            return false;
        }
        if (!given.emplace(name, &value).second) {
            error = key + "." + name + ": ключ повторяется";
            return false;
        }
    }
    auto number = [&](const char* name, bool required, double& into) {
        const auto it = given.find(name);
        if (it == given.end()) {
            if (required) error = key + "." + name + ": обязательный ключ";
            return !required;
        }
        if (it->second->kind != Value::Number) {
            error = key + "." + name + ": " + kNumberRule;
            return false;
        }
        into = it->second->number;
        return true;
    };
    auto text = [&](const char* name, std::string& into, const char* rule) {
        const auto it = given.find(name);
        if (it == given.end()) return true;
        if (it->second->kind != Value::String) {
            error = key + "." + name + ": " + rule;
            return false;
        }
        into = it->second->text;
        return true;
    };
    // The initial values are what an optional key means when left out: no grace period, 12
    // payments a year, a start in year 1 and an annuity. Amount, rate and term are required.
    double amount = 0, rate = 0, term = 0, grace = 0, perYear = 12, year = 1;
    std::string kind = "annuity";
    // The chain stops at the first mistake, so error keeps the message of that one and is not
    // overwritten by a later key.
    if (!text("name", loan.Name, "нужна строка") || !number("amount", true, amount) ||
        !number("rate", true, rate) || !number("term_months", true, term) || !number("grace_months", false, grace) ||
        !text("kind", kind, "нужна строка \"annuity\" или \"equal_principal\"") ||
        !number("payments_per_year", false, perYear) || !number("start_year", false, year))
        return false;
    if (kind != "annuity" && kind != "equal_principal") {
        error = key + ".kind: нужна строка \"annuity\" или \"equal_principal\"";
        return false;
    }
    // Percent does nothing specific to percentages, it converts a number to money, so it serves
    // the amount as well as the rate.
    loan.Amount = Percent(amount);
    loan.Rate = Percent(rate);
    // A term of 12.5 becomes -1 here and is not reported yet; the refusal comes from
    // CheckFinancingSettings after all loans are read.
    loan.TermMonths = Whole(term);
    loan.GraceMonths = Whole(grace);
    loan.Kind = kind == "annuity" ? LoanKind::Annuity : LoanKind::EqualPrincipal;
    loan.PaymentsPerYear = Whole(perYear);
    loan.StartYear = Whole(year);
    return true;
}

}  // namespace

bool ReadPlanJson(std::string_view text, PlanSettings& settings, FinancingSettings& financing, std::string& error) {
    PlanSettings plan;
    // This first pass also proves that the text is one JSON object with known keys, each given
    // once. The loop below relies on that: it tests neither for repeats nor for unknown keys and
    // passes over those that belong to the plan.
    if (!ReadPlanJson(text, plan, error)) return false;
    Value doc;
    Reader reader(text);
    reader.Document(doc);  // read once already
    FinancingSettings f;
    for (const auto& [key, value] : doc.members) {
        if (key == "own_funds" || key == "dscr_threshold") {
            if (value.kind != Value::Number) {
                error = key + ": " + kNumberRule;
                return false;
            }
            if (key == "own_funds") {
                // Tells own funds given as 0 from own funds not given.
                f.OwnFundsGiven = true;
                f.OwnFunds = Percent(value.number);
            } else {
                f.DscrThreshold = Percent(value.number);
            }
        } else if (key == "loans") {
            if (value.kind != Value::Array) {
                error = "loans: нужен массив кредитов";
                return false;
            }
            if (value.items.size() > static_cast<std::size_t>(kMaxLoans)) {
                error = "loans: не больше " + FormatWholeNumber(kMaxLoans) + " кредитов";
                return false;
            }
            // Sized once, after the limit was checked, so that each loan is read straight into its
            // place and the references stay valid.
            f.Loans.resize(value.items.size());
            for (std::size_t i = 0; i < value.items.size(); ++i)
                if (!ReadLoan(value.items[i], "loans[" + FormatWholeNumber(static_cast<Int64>(i)) + "]", f.Loans[i],
                              error))
                    return false;
        }
    }
    // Needs the horizon of the plan just read, which is why the financing can only be judged after
    // the plan. Nothing reaches the caller before this check passes, so a bad loan also holds back
    // a good plan.
    const FinancingProblem problem = CheckFinancingSettings(f, plan.HorizonYears);
    if (problem.Exists()) {
        error = problem.Key + ": " + problem.Rule;
        return false;
    }
    settings = std::move(plan);
    financing = std::move(f);
    return true;
}

}  // namespace kalmeto
