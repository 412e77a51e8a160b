// Damaged copies of a real project through the headless commands, in
// process: cut short, bytes flipped, absurd lengths and counts, money at the
// ends of its range. --report never throws and ends with status 0 or 2
// (2 with a warning); an accepted copy converts, and the converted file
// reports the same as the copy, the file name aside.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "TestSupport.h"
#include "base/Numbers.h"
#include "base/ProgramPaths.h"
#include "project/Headless.h"
#include "project/ProjectFile.h"

namespace kalmeto {
namespace {

using Bytes = std::string;

struct Damaged {
    std::string name;
    Bytes bytes;
};

void PutLittleEndian(Bytes& b, std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

Bytes WithSizeField(Bytes b) {
    PutLittleEndian(b, 5, b.size(), 4);
    return b;
}

// The families of damage, each built from the whole file.
using Family = std::function<std::vector<Damaged>(const Bytes&)>;

std::vector<Damaged> Cut(const Bytes& data) {
    std::vector<Damaged> out;
    for (std::size_t n = 0; n < data.size(); n += 13) out.push_back({"cut_" + std::to_string(n), data.substr(0, n)});
    return out;
}
// With the size field made to agree, the insides have to tell.
std::vector<Damaged> CutWithSize(const Bytes& data) {
    std::vector<Damaged> out;
    for (std::size_t n = 462; n < data.size(); n += 5)
        out.push_back({"cutsized_" + std::to_string(n), WithSizeField(data.substr(0, n))});
    return out;
}
std::vector<Damaged> Flipped(const Bytes& data) {
    std::vector<Damaged> out;
    for (std::size_t i = 9; i < data.size(); i += 6) {
        Bytes b = data;
        b[i] = static_cast<char>(b[i] ^ 0xFF);
        out.push_back({"flip_" + std::to_string(i), b});
    }
    return out;
}
// Lengths and counts far beyond the file.
std::vector<Damaged> BigWords(const Bytes& data) {
    std::vector<Damaged> out;
    for (std::size_t i = 9; i + 3 < data.size(); i += 11)
        for (std::uint64_t v : {0x7FFFFFFFull, 0x80000000ull, 0xFFFFFFFFull}) {
            Bytes b = data;
            PutLittleEndian(b, i, v, 4);
            out.push_back({"big" + std::to_string(v) + "_" + std::to_string(i), b});
        }
    return out;
}
// Money and whole numbers at the ends of their range: costs, totals and
// counts the money range cannot hold.
std::vector<Damaged> HugeNumbers(const Bytes& data) {
    std::vector<Damaged> out;
    for (std::size_t i = 9; i + 7 < data.size(); i += 9)
        for (std::uint64_t v : {0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull, 0x0DE0B6B3A7640000ull}) {
            Bytes b = data;
            PutLittleEndian(b, i, v, 8);
            out.push_back({"huge" + std::to_string(v) + "_" + std::to_string(i), b});
        }
    return out;
}

struct Outcome {
    int status = -1;
    std::string out, err;
};

Outcome Exec(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    Outcome r;
    r.status = RunHeadlessCommand(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// The JSON report without its first lines, which name the file.
std::string WithoutFileLines(const std::string& json) {
    std::size_t at = 0;
    for (int line = 0; line < 3 && at != std::string::npos; ++line) {
        at = json.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    return at == std::string::npos ? std::string() : json.substr(at);
}

struct Damage {
    const char* name;
    Family make;
};
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedReport : public ::testing::TestWithParam<Damage> {
protected:
    void SetUp() override {
        saved_ = DecimalSeparator();
        SetDecimalSeparator(",");
    }
    void TearDown() override { SetDecimalSeparator(saved_); }

    test::TempFolder dir{"damaged"};

private:
    std::string saved_;
};

TEST_P(DamagedReport, NeverBreaksAndAnAcceptedCopyConvertsToTheSameReport) {
    Bytes demo;
    ASSERT_TRUE(ReadWholeFile(test::SourcePath("data/Demos/Demo1.biz"), demo));
    const std::vector<Damaged> cases = GetParam().make(demo);
    ASSERT_FALSE(cases.empty());
    int accepted = 0;
    for (const Damaged& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / (c.name + ".biz");
        ASSERT_TRUE(WriteFileAtomically(path, c.bytes));
        Outcome report;
        ASSERT_NO_THROW(report = Exec({"--report", path, "--format", "json"}));
        ASSERT_TRUE(report.status == 0 || report.status == 2) << report.status << "\n" << report.err;
        if (report.status == 2) { EXPECT_NE(report.err, "") << "refused without a warning"; }
        if (c.name == "cut_0") {
            EXPECT_NE(report.err.find("файл пуст"), std::string::npos) << report.err;
        } else if (c.name.rfind("cut_", 0) == 0) {
            EXPECT_EQ(report.status, 2) << "accepted although cut short";
        }
        if (report.status == 0) {
            ++accepted;
            const std::string converted = path + ".v3";
            const Outcome convert = Exec({"--convert", path, converted});
            ASSERT_EQ(convert.status, 0) << convert.err;
            const Outcome again = Exec({"--report", converted, "--format", "json"});
            ASSERT_EQ(again.status, 0) << again.err;
            EXPECT_EQ(WithoutFileLines(again.out), WithoutFileLines(report.out)) << "reopened differently";
            std::remove(converted.c_str());
        }
        std::remove(path.c_str());
    }
    RecordProperty("accepted", accepted);
}

INSTANTIATE_TEST_SUITE_P(Families, DamagedReport,
                         ::testing::Values(Damage{"Cut", Cut}, Damage{"CutWithSize", CutWithSize},
                                           Damage{"Flipped", Flipped}, Damage{"BigWords", BigWords},
                                           Damage{"HugeNumbers", HugeNumbers}),
                         [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace kalmeto
