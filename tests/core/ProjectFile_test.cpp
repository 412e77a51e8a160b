/*
 * Checks the project file reader and writer against images assembled byte by byte by a small
 * builder that shares no layout code with them. A spec struct describes an image; Image() turns it
 * into bytes and patches the total size in last, so a test can change one field and keep the rest
 * consistent. Most tests parse such an image and compare fields, or write the result back and
 * compare bytes. Damaged images must be refused with a given warning or leave the caller's image
 * alone. Money values are integers in ten-thousandths, so 125000 is 12.5.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "base/Cp1251.h"
#include "project/ProjectFile.h"

namespace kalmeto {
namespace {

using Buf = std::vector<std::uint8_t>;

// Little-endian bytes written by hand, independent of the program's writer.
struct B {
    Buf v;
    B& u8(unsigned x) { v.push_back(static_cast<std::uint8_t>(x)); return *this; }
    // Low byte first, built on u8: 130 becomes 82 00 in hexadecimal. Bits above the sixteenth are
    // dropped.
    B& u16(unsigned x) { return u8(x & 0xFF).u8((x >> 8) & 0xFF); }
    // The value comes in as a signed 64-bit number and is shifted as unsigned, so negative values
    // get their two's complement bytes: -1 is written as FF FF FF FF.
    B& i32(std::int64_t x) { for (int i = 0; i < 4; ++i) u8(static_cast<unsigned>((static_cast<std::uint64_t>(x) >> (8 * i)) & 0xFF)); return *this; }
    B& i64(std::int64_t x) { for (int i = 0; i < 8; ++i) u8(static_cast<unsigned>((static_cast<std::uint64_t>(x) >> (8 * i)) & 0xFF)); return *this; }
    B& zeros(std::size_t n) { v.insert(v.end(), n, 0); return *this; }
    // A stored string is one length byte followed by Windows-1251 bytes, so "руб." takes 1 + 4
    // bytes although its UTF-8 form is longer. The text must be at most 255 bytes after
    // conversion: a longer one would have its length cut to a byte while all of its characters are
    // still appended.
    B& str(const std::string& utf8) {
        const std::string raw = Utf8ToCp1251(utf8);
        u8(static_cast<unsigned>(raw.size()));
        v.insert(v.end(), raw.begin(), raw.end());
        return *this;
    }
    B& raw(const Buf& b) { v.insert(v.end(), b.begin(), b.end()); return *this; }
};

// A cell: empty, a text, or a 64-bit value (money units or a whole number).
using Cell = std::variant<std::monostate, std::string, std::int64_t>;

// Builds a cell block column by column: a 12-byte head (own length, columns, rows), then for each
// column its kind and, for each group of eight rows, a mask byte and the values of the filled
// cells. A text column holding "a" and an empty cell gives 00, 01, 01, 'a'. Every row must have at
// least as many cells as there are kinds. The kinds are not compared with the cells, so a test can
// put a text into a column of another kind.
Buf Block(const std::vector<std::uint8_t>& kinds, const std::vector<std::vector<Cell>>& rows) {
    B b;
    // The length is a placeholder here because it is known only once the columns are written.
    b.i32(0).i32(static_cast<std::int64_t>(kinds.size())).i32(static_cast<std::int64_t>(rows.size()));
    for (std::size_t c = 0; c < kinds.size(); ++c) {
        b.u8(kinds[c]);
        for (std::size_t g = 0; g < rows.size(); g += 8) {
            unsigned mask = 0;
            // Values are gathered apart because the mask stands before them but is complete only
            // after the whole group has been looked at.
            B values;
            for (std::size_t r = g; r < rows.size() && r < g + 8; ++r) {
                const Cell& cell = rows[r][c];
                // Bit 0 stands for the first row of the group. An empty cell leaves its bit clear
                // and writes no bytes at all.
                if (std::holds_alternative<std::string>(cell)) { mask |= 1u << (r - g); values.str(std::get<std::string>(cell)); }
                if (std::holds_alternative<std::int64_t>(cell)) { mask |= 1u << (r - g); values.i64(std::get<std::int64_t>(cell)); }
            }
            b.u8(mask).raw(values.v);
        }
    }
    const auto n = b.v.size();
    // The length counts the whole block, including these four bytes. The block of NumberedPage(3)
    // is 12 bytes of head, 5 × 2 of kinds and masks and 24 of values, so 46.
    for (int i = 0; i < 4; ++i) b.v[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
    return b.v;
}

// In these layouts the columns marked 7 take the 64-bit values and those marked 0 take strings:
// price and cost on a cost page, the second column in the auxiliary table.
const std::vector<std::uint8_t> kCostKinds = {7, 0, 7, 0, 0};
const std::vector<std::uint8_t> kAuxKinds = {0, 7, 0, 0};
const Cell E{};

// A page record is 8 bytes of percentage, one flag byte and then the cell block. The block
// therefore starts at offset 9, which the tests below use whenever they cut it out or patch it.
Buf Page(std::int64_t percentUnits, bool enabled, const std::vector<std::vector<Cell>>& rows) {
    return B().i64(percentUnits).u8(enabled ? 1 : 0).raw(Block(kCostKinds, rows)).v;
}
// One row with five empty cells, not a table without rows: the row count is 1 and each column has
// a zero mask byte.
Buf EmptyPage() { return Page(0, false, {{E, E, E, E, E}}); }

// Page p gets one row: price p+1, quantity "p", cost (p+1)*2, category "Кp", subcategory "Sp".
Buf NumberedPage(int p) {
    // The percentage equals p and the flag is set on odd pages, so a record that ends up on the
    // wrong page shows in several fields. Page 3 gets 30000 units, that is 3 %, and the flag on.
    return Page(10000 * p, p % 2 == 1,
                {{std::int64_t{10000 * (p + 1)}, std::to_string(p), std::int64_t{20000 * (p + 1)},
                  "К" + std::to_string(p), "S" + std::to_string(p)}});
}

struct ImageSpec {
    int version = 3;
    // The length of the diagram block without its own two bytes. The settings take the first 20;
    // anything above that is tagged parts or padding.
    std::uint16_t diagramLength = 20;
    Buf blockParts;  // the tagged parts after the diagram settings (diagramLength counts them)
    std::vector<Buf> pages;  // 11 (10 for version 1)
    Buf aux = Block(kAuxKinds, {{std::string("Отруби"), std::int64_t{25000}, std::string("2"), E}});
    std::vector<std::string> notes = {"первая", "вторая"};
    unsigned batchPeriod = 4;
    // Added to the size stored in the image, so that -1 makes an otherwise sound image claim to be
    // one byte shorter than it is.
    int sizeDelta = 0;
};

// Lays out the whole file: signature, version, size, header, two strings, the diagram block for
// version 3, the page records with their lengths, the auxiliary block and the notes. The spec is
// not validated, since many tests need contradictory values, but a version 3 spec without parts
// needs a diagramLength of at least 3, or the subtraction below wraps around.
Buf Image(const ImageSpec& s) {
    B b;
    // The signature is itself a length-prefixed string, 3 and "BIZ". The version follows at offset
    // 4 and the size at offsets 5 to 8, left at zero until the end.
    b.u8(3).u8('B').u8('I').u8('Z').u8(static_cast<unsigned>(s.version)).i32(0);
    if (s.version == 1) {
        // Version 1 keeps the working days as a money value, here 247.5, and has no field for
        // shifts. This header is 48 bytes long, and the days start 8 bytes into it.
        b.u16(2023).zeros(6).i64(2475000).i64(80000).i64(1500000).i64(455000).u8(s.batchPeriod).u8(0).zeros(6);
    } else {
        // Later versions hold the days and the shifts as small integers, which makes the header 40
        // bytes. The three values after the padding are 8 hours, a batch of 150 and a price of
        // 45.5.
        b.u16(2024).u16(247).u8(2).zeros(3).i64(80000).i64(1500000).i64(455000).u8(s.batchPeriod).u8(1).zeros(6);
    }
    b.str("руб.").str("Хлеб пшеничный");
    if (s.version == 3) {
        b.u16(s.diagramLength).u16(135).u8(1);
        if (s.blockParts.empty()) {
            // The angle and the sort order have used 3 bytes, so the rest of the stated length is
            // filled up with zeros.
            b.zeros(s.diagramLength - 3u);
        } else {
            // 3 bytes of settings and 17 zeros make the fixed 20, after which the parts begin.
            // They are written in full even if diagramLength is too small for them, which is how a
            // part is made to run past the block.
            b.zeros(17).raw(s.blockParts);
            if (s.diagramLength > 20 + s.blockParts.size()) b.zeros(s.diagramLength - 20 - s.blockParts.size());
        }
    }
    for (const Buf& page : s.pages) b.i32(static_cast<std::int64_t>(page.size())).raw(page);
    b.raw(s.aux);
    // No count of notes is stored. The reader takes lines until the image ends, so whatever
    // follows the auxiliary block is read as notes.
    for (const auto& line : s.notes) b.str(line);
    const auto n = b.v.size() + static_cast<std::size_t>(s.sizeDelta);
    // Done last because the size covers everything above. The field starts at offset 5, after the
    // four signature bytes and the version.
    for (int i = 0; i < 4; ++i) b.v[5 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
    return b.v;
}

// A sound image description of the given version. Version 1 had no shift page, so its list has ten
// records, and in it the pages after the gap sit one index lower than their page number.
ImageSpec Spec(int version) {
    ImageSpec s;
    s.version = version;
    for (int p = 0; p < kPageCount; ++p)
        if (!(version == 1 && p == kShiftPage)) s.pages.push_back(NumberedPage(p));
    return s;
}

// Numbers are shown with the comma of a Russian locale.
class ProjectFileTest : public ::testing::Test {
protected:
    // The separator is global to the program, so the old one is saved here and put back in
    // TearDown; otherwise later tests in the same run would see the comma.
    void SetUp() override { saved_ = DecimalSeparator(); SetDecimalSeparator(","); }
    void TearDown() override { SetDecimalSeparator(saved_); }
private:
    std::string saved_;
};

// Decodes a block into the texts of its cells. A failed decode is recorded as a test failure but
// does not stop the caller, which then compares whatever rows are there.
std::vector<std::vector<std::string>> Texts(const Buf& block) {
    CellBlock decoded;
    EXPECT_TRUE(DecodeCellBlock(block.data(), block.size(), decoded));
    return decoded.Rows;
}

// Follows each value of Image() to the field it must land in. The year, days and shifts all
// differ, so fields read in the wrong order do not go unnoticed.
TEST_F(ProjectFileTest, ReadsVersionThree) {
    ProjectImage image;
    const ImageCheck check = ParseProjectImage(Image(Spec(3)), "/p/plan.biz", image);
    ASSERT_TRUE(check.Accepted);
    EXPECT_TRUE(check.Warnings.empty());
    EXPECT_EQ(image.Version, 3);
    EXPECT_EQ(image.Header.Year, 2024);
    EXPECT_EQ(image.Header.WorkingDays, 247);
    EXPECT_EQ(image.Header.ShiftsPerDay, 2);
    EXPECT_EQ(image.Header.HoursPerShift.Units(), 80000);
    EXPECT_EQ(image.Header.Batch.Units(), 1500000);
    EXPECT_EQ(image.Header.Price.Units(), 455000);
    EXPECT_EQ(image.Header.BatchPeriod, 4);
    EXPECT_TRUE(image.Header.AutoWorkingDays);
    EXPECT_EQ(image.CurrencyName, "руб.");
    EXPECT_EQ(image.ProductName, "Хлеб пшеничный");
    EXPECT_EQ(image.Diagram.RotationAngle, 135);
    EXPECT_EQ(image.Diagram.SortOrder, 1);
    for (int p = 0; p < kPageCount; ++p) {
        const PageRecord& page = image.Pages[static_cast<std::size_t>(p)];
        EXPECT_TRUE(page.Present);
        EXPECT_EQ(page.Bytes, NumberedPage(p)) << p;  // kept exactly as read
        EXPECT_EQ(page.UnforeseenPercent.Units(), 10000 * p);
        EXPECT_EQ(page.UnforeseenEnabled, p % 2 == 1);
        EXPECT_EQ(page.RowCount, 1);
    }
    // The first 9 bytes are the percentage and the flag, so the block begins after them. For page
    // 2 the price is 30000 units and shows as "3", the cost is 60000 and shows as "6".
    EXPECT_EQ(Texts(Buf(image.Pages[2].Bytes.begin() + 9, image.Pages[2].Bytes.end())),
              (std::vector<std::vector<std::string>>{{"3", "2", "6", "К2", "S2"}}));
    EXPECT_EQ(Texts(image.AuxBlock), (std::vector<std::vector<std::string>>{{"Отруби", "2,5", "2", ""}}));
    EXPECT_EQ(image.Notes, (std::vector<std::string>{"первая", "вторая"}));
}

// A version 2 file goes from the product name straight to the page records. If the reader expected
// a diagram block here, it would take the first record's length for it, so the last page is
// compared as well.
TEST_F(ProjectFileTest, ReadsVersionTwoWithoutDiagram) {
    ProjectImage image;
    ASSERT_TRUE(ParseProjectImage(Image(Spec(2)), "f", image).Accepted);
    EXPECT_EQ(image.Version, 2);
    EXPECT_EQ(image.Diagram.RotationAngle, 0);
    EXPECT_EQ(image.Diagram.SortOrder, 0);
    EXPECT_EQ(image.Pages[10].Bytes, NumberedPage(10));
}

TEST_F(ProjectFileTest, LongerDiagramBlockIsSkipped) {
    ImageSpec s = Spec(3);
    // Ten zero bytes beyond the settings must be passed over by means of the stated length. A
    // reader that assumed 20 bytes would start the first page record ten bytes too early.
    s.diagramLength = 30;
    ProjectImage image;
    ASSERT_TRUE(ParseProjectImage(Image(s), "f", image).Accepted);
    EXPECT_EQ(image.Diagram.RotationAngle, 135);
    EXPECT_EQ(image.Pages[0].Bytes, NumberedPage(0));
}

// The plan of one year as a tagged part, byte by byte: tag 1, length 130,
// one year by months, then money: discount 12.5, volume 80, the twelve months
// (60 and 140 in turn), no growth rates, the share 100 and the residual 5.
Buf OneYearPlanPart() {
    B b;
    // The length 130 is 1 + 1 for the years and the step, 8 + 8 for the discount and the volume,
    // 96 for the months and 8 + 8 for the share and the residual. With the tag and the length
    // itself the part takes 134 bytes, the figure behind the offsets patched further down.
    b.u16(1).u16(130).u8(1).u8(1).i64(125000).i64(800000);
    for (int m = 0; m < 12; ++m) b.i64(m % 2 ? 1400000 : 600000);
    b.i64(1000000).i64(50000);
    return b.v;
}

// The same plan as settings. The investment share of 100 is not set here, so the comparison with
// the parsed plan also fixes that the defaults for one year supply it.
PlanSettings OneYearPlan() {
    PlanSettings s = WithHorizon(PlanSettings(), 1);
    s.Step = PlanStep::Month;
    s.DiscountRate = Currency::FromUnits(125000);
    s.Volume = {Currency::FromUnits(800000)};
    for (int m = 0; m < 12; ++m) s.Seasonality[static_cast<std::size_t>(m)] = Currency::FromUnits(m % 2 ? 1400000 : 600000);
    s.ResidualPercent = Currency::FromUnits(50000);
    return s;
}

TEST_F(ProjectFileTest, ThePlanIsATaggedPartOfTheDiagramBlock) {
    ImageSpec s = Spec(3);
    // A part of a later version before it, then padding.
    const Buf later = B().u16(7).u16(3).u8('a').u8('b').u8('c').v;
    // The unknown part comes first on purpose: the reader has to step over it by its length to
    // find the plan. Here the block is 20 + 7 + 134 bytes and 6 of padding, 167 together.
    s.blockParts = B().raw(later).raw(OneYearPlanPart()).v;
    s.diagramLength = static_cast<std::uint16_t>(20 + s.blockParts.size() + 6);
    ProjectImage image;
    ASSERT_TRUE(ParseProjectImage(Image(s), "f", image).Accepted);
    ASSERT_TRUE(image.Plan);
    EXPECT_EQ(*image.Plan, OneYearPlan());
    // An unknown part is kept raw with its tag and length, all 7 bytes, so that saving does not
    // lose it.
    EXPECT_EQ(image.OtherParts, later);
    EXPECT_EQ(image.Diagram.RotationAngle, 135);
    EXPECT_EQ(image.Pages[0].Bytes, NumberedPage(0));

    // Written back: the plan first, then the part it does not know, no padding.
    ImageSpec again = s;
    again.blockParts = B().raw(OneYearPlanPart()).raw(later).v;
    again.diagramLength = static_cast<std::uint16_t>(20 + again.blockParts.size());
    // Whole images are compared, so the block length and the total size must have shrunk with the
    // padding, too.
    EXPECT_EQ(BuildProjectImage(image), Image(again));

    // Without a plan the block is the 20 bytes it always was.
    image.Plan.reset();
    image.OtherParts.clear();
    EXPECT_EQ(BuildProjectImage(image), Image(Spec(3)));
}

// The lists in a plan grow with its years, so the part's length differs in each round. One year is
// the case without growth rates and 30 is the longest plan accepted, since 31 is refused in the
// next test. The growth values of -99 % and 1000 % are far apart, and the fixed cost growth
// differs from year to year, so swapped lists or entries show up.
TEST_F(ProjectFileTest, PlansOfEveryShapeComeBack) {
    for (int years : {1, 2, 17, 30}) {
        PlanSettings plan = WithHorizon(PlanSettings(), years);
        plan.Step = years % 2 ? PlanStep::Month : PlanStep::Year;
        for (std::size_t y = 0; y < plan.Volume.size(); ++y) plan.Volume[y] = Currency::FromUnits(static_cast<std::int64_t>(y) * 12345);
        for (std::size_t y = 0; y < plan.PriceGrowth.size(); ++y) {
            plan.PriceGrowth[y] = Currency::FromUnits(-990000);
            plan.UnitCostGrowth[y] = Currency::FromUnits(10000000);
            plan.FixedCostGrowth[y] = Currency::FromUnits(static_cast<std::int64_t>(y));
        }
        ProjectImage image;
        ASSERT_TRUE(ParseProjectImage(Image(Spec(3)), "f", image).Accepted);
        image.Plan = plan;
        const Buf bytes = BuildProjectImage(image);
        ProjectImage back;
        ASSERT_TRUE(ParseProjectImage(bytes, "f", back).Accepted) << years;
        EXPECT_EQ(back.Plan, image.Plan) << years;
        // Writing what was just read must give the same bytes. This also catches a value that is
        // lost both in writing and in reading back and would look equal otherwise.
        EXPECT_EQ(BuildProjectImage(back), bytes) << years;
    }
}

TEST_F(ProjectFileTest, ABlockWhosePartsRunPastItIsRefused) {
    const Buf plan = OneYearPlanPart();
    // The stated length is passed apart from the parts, because several cases need the two to
    // disagree. Image() writes the parts in full either way.
    auto withParts = [](Buf parts, std::size_t length) {
        ImageSpec s = Spec(3);
        s.blockParts = std::move(parts);
        s.diagramLength = static_cast<std::uint16_t>(20 + length);
        return Image(s);
    };
    // Offsets count from the part's tag: 4 is the number of years, 5 the step, 6 to 13 the
    // discount and 14 to 21 the volume. Setting byte 21 to 0x80 sets the sign bit of the volume
    // and makes it negative.
    auto changed = [&plan](std::size_t at, std::uint8_t byte) { Buf b = plan; b[at] = byte; return b; };
    Buf tooLong = plan;
    tooLong[2] = 131;  // one byte more than the plan and the block hold
    // The part's length as stated, with a plan of one year that is one byte longer.
    Buf longerContent = B().raw(tooLong).u8(0).v;
    struct Case { const char* name; Buf bytes; };
    const std::vector<Case> cases = {
        {"part past the block", withParts(plan, plan.size() - 1)},
        {"part's head cut short", withParts(B().u16(7).u8(1).v, 3)},
        {"a byte that is no padding", withParts(B().u8(9).v, 1)},
        {"plan of another length", withParts(longerContent, longerContent.size())},
        {"plan of 0 years", withParts(changed(4, 0), plan.size())},
        {"plan of 31 years", withParts(changed(4, 31), plan.size())},
        {"step 2", withParts(changed(5, 2), plan.size())},
        {"volume out of its range", withParts(changed(21, 0x80), plan.size())},
        {"two plans", withParts(B().raw(plan).raw(plan).v, 2 * plan.size())},
    };
    for (const Case& c : cases) {
        ProjectImage image;
        // A value put in beforehand shows whether a refused file has left the caller's image
        // alone. A reader that filled fields as it went would replace it before reaching the
        // damage.
        image.ProductName = "untouched";
        const ImageCheck check = ParseProjectImage(c.bytes, "/d.biz", image);
        EXPECT_FALSE(check.Accepted) << c.name;
        EXPECT_EQ(check.Warnings, std::vector<std::string>{"/d.biz\r\n — файл повреждён!"}) << c.name;
        EXPECT_EQ(image.ProductName, "untouched") << c.name;
    }
    // Shares that do not add up yet are the plan's concern, not a damage.
    ProjectImage image;
    // Offset 119 is the second byte of the investment share: 6 bytes up to the discount, then 14
    // values of 8 bytes, then one more. It turns 0x0F4240 into 0x0F1040, so the share falls from
    // 100 to 98.72. The file still opens, and CheckPlanSettings reports the sum.
    EXPECT_TRUE(ParseProjectImage(withParts(changed(4 + 2 + 8 * 14 + 1, 0x10), plan.size()), "f", image).Accepted);
    ASSERT_TRUE(image.Plan);
    EXPECT_EQ(CheckPlanSettings(*image.Plan).Key, "investment_schedule");
}

// The financing as a tagged part, byte by byte: tag 2, own funds of 1500
// given, a threshold of 1.25 and two loans: "Банк" 10000 at 12.5 % for 36
// months with 6 of grace, an annuity paid monthly from year 1, and an unnamed
// 2000 at 0 % for 24 months by equal parts once a year from year 2.
Buf FinancingPart() {
    B b;
    b.u16(2).u16(0);
    b.u8(1).i64(15000000).i64(12500).u8(2);
    b.str("Банк").i64(100000000).i64(125000).u16(36).u16(6).u8(0).u8(12).u8(1);
    b.str("").i64(20000000).i64(0).u16(24).u16(0).u8(1).u8(1).u8(2);
    // The length leaves out the tag and the length field, 4 bytes together. Here it is 18 for the
    // settings and the count, 28 for the named loan and 24 for the unnamed one, so 70.
    const std::size_t length = b.v.size() - 4;
    b.v[2] = static_cast<std::uint8_t>(length);
    b.v[3] = static_cast<std::uint8_t>(length >> 8);
    return b.v;
}

// The settings FinancingPart() stands for. Fields that are not set, such as the kind, payments and
// first year of the bank loan, rely on the defaults being an annuity, 12 payments and year 1;
// changing a default in Loan breaks the comparison.
FinancingSettings TwoLoans() {
    FinancingSettings s;
    s.OwnFundsGiven = true;
    s.OwnFunds = Currency::FromUnits(15000000);
    s.DscrThreshold = Currency::FromUnits(12500);
    Loan bank;
    bank.Name = "Банк";
    bank.Amount = Currency::FromUnits(100000000);
    bank.Rate = Currency::FromUnits(125000);
    bank.TermMonths = 36;
    bank.GraceMonths = 6;
    Loan other;
    other.Amount = Currency::FromUnits(20000000);
    other.TermMonths = 24;
    other.Kind = LoanKind::EqualPrincipal;
    other.PaymentsPerYear = 1;
    other.StartYear = 2;
    s.Loans = {bank, other};
    return s;
}

TEST_F(ProjectFileTest, TheFinancingIsATaggedPartAfterThePlan) {
    ImageSpec s = Spec(3);
    s.blockParts = B().raw(OneYearPlanPart()).raw(FinancingPart()).v;
    s.diagramLength = static_cast<std::uint16_t>(20 + s.blockParts.size());
    ProjectImage image;
    ASSERT_TRUE(ParseProjectImage(Image(s), "f", image).Accepted);
    ASSERT_TRUE(image.Plan);
    EXPECT_EQ(image.Financing, TwoLoans());
    // The bytes agree only if the writer puts the plan before the financing, in the order of the
    // block above.
    EXPECT_EQ(BuildProjectImage(image), Image(s));

    // Settings at their defaults write no part: the block is as before.
    image.Financing = FinancingSettings();
    // The plan has to go as well, because it would keep a part in the block and the image would
    // not match the plain one.
    image.Plan.reset();
    EXPECT_EQ(BuildProjectImage(image), Image(Spec(3)));
    // A threshold alone is kept.
    image.Financing.DscrThreshold = Currency::FromUnits(15000);
    // One field that differs from its default is enough for the part to be written. Otherwise a
    // threshold set without loans or own funds would be lost on saving.
    ProjectImage back;
    ASSERT_TRUE(ParseProjectImage(BuildProjectImage(image), "f", back).Accepted);
    EXPECT_EQ(back.Financing, image.Financing);
    EXPECT_FALSE(back.Plan);
}

TEST_F(ProjectFileTest, AFinancingPartOutOfItsRulesIsRefused) {
    const Buf part = FinancingPart();
    // Here the block length fits the part exactly, so a refusal comes from the content of the part
    // and not from its place in the block.
    auto withPart = [](const Buf& p) {
        ImageSpec s = Spec(3);
        s.blockParts = p;
        s.diagramLength = static_cast<std::uint16_t>(20 + p.size());
        return Image(s);
    };
    auto changed = [&part](std::size_t at, std::uint8_t byte) {
        Buf b = part;
        b[at] = byte;
        return b;
    };
    Buf longer = part;
    longer.push_back(0);
    // The length of 70 becomes 71 and still fits into its low byte, so no carry is needed. Part
    // and block agree with each other, and only the loans end a byte too early.
    ++longer[2];
    Buf shorter = part;
    shorter.pop_back();
    --shorter[2];
    // Offsets: 4 flags, 5 own funds, 13 threshold, 21 count, 22 the first name.
    const std::size_t firstLoan = 22 + 1 + 4;  // after its name
    const struct {
        const char* name;
        Buf bytes;
    } cases[] = {
        {"a byte more", longer},
        {"a byte less", shorter},
        {"flags 2", changed(4, 2)},
        {"own funds below 0", changed(12, 0x80)},
        {"21 loans", changed(21, 21)},
        {"amount 0", [&] { Buf b = part; for (int i = 0; i < 8; ++i) b[firstLoan + i] = 0; return b; }()},
        {"term 0", changed(firstLoan + 16, 0)},
        {"grace as long as the term", changed(firstLoan + 18, 36)},
        {"kind 2", changed(firstLoan + 20, 2)},
        {"6 payments a year", changed(firstLoan + 21, 6)},
        {"year 0", changed(firstLoan + 22, 0)},
        {"two parts", B().raw(part).raw(part).v},
    };
    for (const auto& c : cases) {
        ProjectImage image;
        image.ProductName = "untouched";
        const ImageCheck check = ParseProjectImage(withPart(c.bytes), "/d.biz", image);
        EXPECT_FALSE(check.Accepted) << c.name;
        EXPECT_EQ(image.ProductName, "untouched") << c.name;
    }
    // A loan after the plan's horizon is the plan's concern, not a damage.
    ProjectImage image;
    // There is no plan in this image, yet a loan starting in year 30 is read without complaint.
    // The reader checks a field against its own range and leaves comparisons between parts to
    // others.
    EXPECT_TRUE(ParseProjectImage(withPart(changed(firstLoan + 22, 30)), "f", image).Accepted);
}

// One scenario "Хуже" (price −10 %, investments +25 %, its own rate 20 %)
// and the ranges of the price (−5, 0, 5), 2000 runs, seed 9, as tag 3 byte
// by byte.
Buf ScenarioPartBytes() {
    B b;
    // The summands follow the layout: scenario count, name length, name, five changes, rate flag,
    // rate, ranges flag, five ranges of three values, runs and seed. Together they are 188, and
    // the part is 192 bytes with its head.
    b.u16(3).u16(1 + 1 + 4 + 40 + 1 + 8 + 1 + 120 + 4 + 8).u8(1).u8(4);
    // Written as raw bytes instead of through str(), so the expected encoding does not depend on
    // the conversion function.
    for (std::uint8_t c : {0xD5, 0xF3, 0xE6, 0xE5}) b.u8(c);  // "Хуже" in Windows-1251
    b.i64(-100000).i64(0).i64(0).i64(0).i64(250000).u8(1).i64(200000);
    b.u8(1).i64(-50000).i64(0).i64(50000);
    // The remaining four ranges, each with a lowest, a most likely and a highest value of 0. A
    // range of this form counts as not varying.
    for (int i = 0; i < 12; ++i) b.i64(0);
    b.i32(2000).i64(9);
    return b.v;
}

TEST_F(ProjectFileTest, ScenariosAndRangesAreATaggedPart) {
    ImageSpec s = Spec(3);
    s.blockParts = B().raw(OneYearPlanPart()).raw(ScenarioPartBytes()).v;
    s.diagramLength = static_cast<std::uint16_t>(20 + s.blockParts.size());
    ProjectImage image;
    ASSERT_TRUE(ParseProjectImage(Image(s), "f", image).Accepted);
    ASSERT_EQ(image.Scenarios.size(), 1u);
    const Scenario& worse = image.Scenarios[0];
    EXPECT_EQ(worse.Name, "Хуже");
    EXPECT_EQ(worse.Changes[0], Currency::FromUnits(-100000));
    EXPECT_EQ(worse.Changes[4], Currency::FromUnits(250000));
    EXPECT_TRUE(worse.OwnDiscountRate);
    EXPECT_EQ(worse.DiscountRate, Currency::FromUnits(200000));
    ASSERT_TRUE(image.Risk);
    EXPECT_EQ(image.Risk->Runs, 2000);
    EXPECT_EQ(image.Risk->Seed, 9u);
    EXPECT_EQ(image.Risk->Ranges[0].Max, Currency::FromUnits(50000));
    EXPECT_FALSE(image.Risk->Ranges[1].Varies());
    // Equal bytes show that the part comes after the plan and that the untouched ranges are
    // written out as zeros instead of being left out.
    EXPECT_EQ(BuildProjectImage(image), Image(s));

    // Ranges alone, then nothing: no part at all, the block as it always was.
    image.Scenarios.clear();
    image.Plan.reset();
    ProjectImage back;
    ASSERT_TRUE(ParseProjectImage(BuildProjectImage(image), "f", back).Accepted);
    // The part is written with a scenario count of 0 when only the ranges are left, and reading it
    // back must not invent a scenario.
    EXPECT_TRUE(back.Scenarios.empty());
    EXPECT_EQ(back.Risk, image.Risk);
    image.Risk.reset();
    EXPECT_EQ(BuildProjectImage(image), Image(Spec(3)));

    // Damaged: nothing of it is taken, the file is refused.
    const Buf good = ScenarioPartBytes();
    auto with = [](Buf part) {
        ImageSpec d = Spec(3);
        d.blockParts = std::move(part);
        d.diagramLength = static_cast<std::uint16_t>(20 + d.blockParts.size());
        return Image(d);
    };
    // Offsets in the part: 4 is the scenario count, 5 the name length, 10 the first change, 50 the
    // rate flag, 60 the first range and 180 the number of runs. Byte 17 is the top byte of the
    // first change, so 0x7F there makes it enormous. Clearing byte 181 turns 2000, 0x07D0, into
    // 0xD0.
    auto changed = [&good](std::size_t at, std::uint8_t byte) { Buf b = good; b[at] = byte; return b; };
    struct Case { const char* name; Buf bytes; };
    const std::vector<Case> cases = {
        {"eleven scenarios", with(changed(4, 11))},
        {"a name past the part", with(changed(5, 200))},
        {"a change out of its range", with(changed(10 + 7, 0x7F))},
        {"a flag that is neither", with(changed(50, 2))},
        {"ranges in the wrong order", with(changed(60 + 8 + 2, 0x10))},  // most likely 104.8576 %
        {"too few runs", with(changed(60 + 120 + 1, 0))},  // 208
        {"a byte more", with(B().u16(3).u16(static_cast<std::uint16_t>(good.size() - 3)).raw(Buf(good.begin() + 4, good.end())).u8(0).v)},
        {"two parts", with(B().raw(good).raw(good).v)},
    };
    for (const Case& c : cases) {
        ProjectImage damaged;
        EXPECT_FALSE(ParseProjectImage(c.bytes, "/d.biz", damaged).Accepted) << c.name;
    }
}

TEST_F(ProjectFileTest, ReadsVersionOneWithItsNoticeAndTenPages) {
    ProjectImage image;
    const ImageCheck check = ParseProjectImage(Image(Spec(1)), "/old.biz", image);
    ASSERT_TRUE(check.Accepted);
    ASSERT_EQ(check.Warnings.size(), 1u);
    EXPECT_EQ(check.Warnings[0],
              "Этот файл был создан в предыдущей версии программы. При сохранении файла в данной программе, "
              "он будет недоступен для предыдущих версий программы \"Kalmeto\"!");
    EXPECT_EQ(image.Version, 1);
    EXPECT_EQ(image.Header.Year, 2023);
    EXPECT_EQ(image.Header.WorkingDays, 248);  // 247.5 to even
    // Version 1 stores no shifts, so the reader has to supply 1 by itself.
    EXPECT_EQ(image.Header.ShiftsPerDay, 1);
    EXPECT_EQ(image.Header.HoursPerShift.Units(), 80000);
    EXPECT_EQ(image.Header.Batch.Units(), 1500000);
    EXPECT_EQ(image.Header.Price.Units(), 455000);
    EXPECT_FALSE(image.Header.AutoWorkingDays);
    EXPECT_FALSE(image.Pages[kShiftPage].Present);
    EXPECT_TRUE(image.Pages[kShiftPage].Bytes.empty());
    EXPECT_EQ(image.Pages[6].Bytes, NumberedPage(6));
    EXPECT_EQ(image.Pages[8].Bytes, NumberedPage(8));   // records 7..9 are pages 8..10
    EXPECT_EQ(image.Pages[10].Bytes, NumberedPage(10));

    // Written again as version 3: eleven records, the shift page empty.
    ProjectImage again;
    // The writer takes no notice of the version read and produces version 3. The page that was
    // absent must get a record, because without it the later records would each move down by one
    // page.
    ASSERT_TRUE(ParseProjectImage(BuildProjectImage(image), "f", again).Accepted);
    EXPECT_EQ(again.Version, 3);
    EXPECT_TRUE(again.Pages[kShiftPage].Present);
    EXPECT_EQ(again.Pages[kShiftPage].Bytes, EmptyPage());
    EXPECT_EQ(again.Pages[8].Bytes, NumberedPage(8));
    EXPECT_EQ(again.Header, image.Header);
}

TEST_F(ProjectFileTest, OldWorkingDaysRoundHalvesToEven) {
    struct Case { std::int64_t units; unsigned days; };
    for (const Case c : {Case{2475000, 248}, Case{2465000, 246}, Case{2465001, 247}, Case{2474999, 247},
                         Case{655360000, 0}, Case{-15000, 0xFFFE}}) {
        ImageSpec s = Spec(1);
        Buf bytes = Image(s);
        // The days are patched straight into the finished image, at offset 17: 9 bytes before the
        // header, then the year and six zeros. The size does not change, so the size field stays
        // right.
        for (int i = 0; i < 8; ++i) bytes[9 + 8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(c.units) >> (8 * i));
        ProjectImage image;
        ASSERT_TRUE(ParseProjectImage(bytes, "f", image).Accepted);
        EXPECT_EQ(image.Header.WorkingDays, c.days) << c.units;
    }
}

// Every case breaks one or more checks, and the warning shows which of them spoke first: minimum
// size and signature, then version, then the stored size. The order matters to the user, who is
// told of a wrong version even if the length is wrong as well.
TEST_F(ProjectFileTest, TheFourChecksInOrder) {
    const std::string nf = "Файл /x.biz\r\nне является файлом программы или повреждён!";
    const std::string damaged = "/x.biz\r\n — файл повреждён!";
    auto withVersion = [](Buf b, std::uint8_t v) { b[4] = v; return b; };
    Buf good = Image(Spec(3));
    Buf lower = good;
    // The signature is compared with its case, so "biz" is as foreign as any other text.
    lower[1] = 'b'; lower[2] = 'i'; lower[3] = 'z';
    Buf shortByOne = Image([] { auto s = Spec(3); s.sizeDelta = -1; return s; }());
    // The notice about the old version is given before the size is compared, so this file brings
    // two warnings, the notice first.
    Buf v1ShortByOne = Image([] { auto s = Spec(1); s.sizeDelta = -1; return s; }());
    // 462 bytes pass the size test: the next check (the version) speaks.
    Buf size462(good.begin(), good.begin() + 462);
    // Cutting the image has also made its size field wrong. That the version warning is expected
    // and not the one about damage proves the version is checked earlier.
    size462[4] = 9;
    Buf size461(good.begin(), good.begin() + 461);

    struct Case { const char* name; Buf bytes; std::vector<std::string> warnings; };
    const std::vector<Case> cases = {
        {"461 bytes", size461, {nf}},
        {"462 bytes", size462, {"Неправильная версия файла\r\n/x.biz"}},
        {"lower-case signature", lower, {nf}},
        {"version 0", withVersion(good, 0), {"Неправильная версия файла\r\n/x.biz"}},
        {"version 4", withVersion(good, 4), {"Неправильная версия файла\r\n/x.biz"}},
        {"size field one less", shortByOne, {damaged}},
        {"version 1, size one less", v1ShortByOne, {OldVersionWarning(), damaged}},
        {"empty", {}, {nf}},
    };
    for (const Case& c : cases) {
        ProjectImage image;
        image.ProductName = "untouched";
        const ImageCheck check = ParseProjectImage(c.bytes, "/x.biz", image);
        EXPECT_FALSE(check.Accepted) << c.name;
        EXPECT_EQ(check.Warnings, c.warnings) << c.name;
        EXPECT_EQ(image.ProductName, "untouched") << c.name;
    }
}

TEST_F(ProjectFileTest, InconsistentInsidesAreRefusedAsDamaged) {
    auto withPage = [](int p, Buf page) { ImageSpec s = Spec(3); s.pages[static_cast<std::size_t>(p)] = std::move(page); return Image(s); };
    // Overwrites a 32-bit field in place. The number of bytes stays the same, so the lengths
    // around the field remain right and just the one value is wrong.
    auto patched = [](Buf b, std::size_t at, std::int64_t value) {
        for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
        return b;
    };
    // This record is 55 bytes: 9 in front and a block of 46. The cases below state 55, 45 and 47
    // for the block in turn; the last of them really has the extra byte, which no value uses.
    const Buf page = NumberedPage(3);
    // Offsets inside a page record: 9 block length, 13 columns, 17 rows.
    Buf blockTooLong = patched(page, 9, static_cast<std::int64_t>(page.size()));       // runs past its record
    Buf blockTooShortForValues = patched(page, 9, static_cast<std::int64_t>(page.size() - 9 - 1));
    Buf trailing = page;                      // the block's length says more than its values fill
    trailing.push_back(0);
    trailing = patched(trailing, 9, static_cast<std::int64_t>(trailing.size() - 9));
    Buf negativeRows = patched(page, 17, -1);
    Buf negativeCols = patched(page, 13, -5);
    // The count is far beyond the bytes at hand. It has to be refused by comparing it with the
    // block, before memory for that many rows is asked for.
    Buf hugeRows = patched(page, 17, 0x7FFFFFFF);
    Buf manyRows = patched(page, 17, 9);      // a second mask byte per column would be needed
    // These blocks are well formed in themselves. They are refused for the number of columns,
    // which must be five on a cost page and four in the auxiliary table.
    Buf fourColumns = B().i64(0).u8(0).raw(Block({7, 0, 7, 0}, {{E, E, E, E}})).v;
    Buf sixColumns = B().i64(0).u8(0).raw(Block({7, 0, 7, 0, 0, 0}, {{E, E, E, E, E, E}})).v;
    // 13 bytes hold the percentage, the flag and a block length, but not the column and row counts
    // that complete the block's head.
    Buf tooShortRecord = B().i64(0).u8(0).i32(12).v;

    ImageSpec fiveAux = Spec(3);
    fiveAux.aux = Block({0, 7, 0, 0, 0}, {{E, E, E, E, E}});
    ImageSpec auxCut = Spec(3);
    auxCut.aux = patched(auxCut.aux, 0, 2000);
    // With the notes gone the auxiliary block is the last thing in the image, so its claimed 2000
    // bytes run past the end.
    auxCut.notes.clear();
    ImageSpec period7 = Spec(3);
    period7.batchPeriod = 7;
    ImageSpec shortDiagram = Spec(3);
    shortDiagram.diagramLength = 10;

    Buf pageLengthPastEnd = Image(Spec(3));
    Buf pageLengthZero = Image(Spec(3));
    Buf pageLengthNegative = Image(Spec(3));
    {
        // The first record's length field lies after the header part.
        const std::size_t at = 9 + 40 + 1 + 4 + 1 + 14 + 2 + 20;
        pageLengthPastEnd = patched(pageLengthPastEnd, at, 1 << 20);
        pageLengthZero = patched(pageLengthZero, at, 0);
        pageLengthNegative = patched(pageLengthNegative, at, -40);
    }
    Buf cutNote = Image(Spec(3));
    cutNote.push_back(5);  // a note of 5 bytes with none following
    // The size is brought up to date so that the image passes the size check and fails in the
    // notes.
    cutNote = patched(cutNote, 5, static_cast<std::int64_t>(cutNote.size()));

    struct Case { const char* name; Buf bytes; };
    const std::vector<Case> cases = {
        {"block past its record", withPage(3, blockTooLong)},
        {"block shorter than its values", withPage(3, blockTooShortForValues)},
        {"values end before the block", withPage(3, trailing)},
        {"negative row count", withPage(3, negativeRows)},
        {"negative column count", withPage(3, negativeCols)},
        {"huge row count", withPage(3, hugeRows)},
        {"more rows than bytes", withPage(3, manyRows)},
        {"page block with four columns", withPage(5, fourColumns)},
        {"page block with six columns", withPage(5, sixColumns)},
        {"record too short", withPage(0, tooShortRecord)},
        {"aux block with five columns", Image(fiveAux)},
        {"aux block past the image", Image(auxCut)},
        {"batch period 7", Image(period7)},
        {"diagram block shorter than its settings", Image(shortDiagram)},
        {"page length past the end", pageLengthPastEnd},
        {"page length 0", pageLengthZero},
        {"page length negative", pageLengthNegative},
        {"note cut short", cutNote},
    };
    for (const Case& c : cases) {
        ProjectImage image;
        image.ProductName = "untouched";
        const ImageCheck check = ParseProjectImage(c.bytes, "/d.biz", image);
        EXPECT_FALSE(check.Accepted) << c.name;
        EXPECT_EQ(check.Warnings, std::vector<std::string>{"/d.biz\r\n — файл повреждён!"}) << c.name;
        EXPECT_EQ(image.ProductName, "untouched") << c.name;
    }
}

// The cells are given as texts and the writer turns them by column kind: "1,5" and "2.25" both
// become money, so comma and point are accepted alike, while the "2" in the second column stays a
// string.
TEST_F(ProjectFileTest, CellBlockBytes) {
    CellBlock table = EmptyCostTable();
    table.Rows = {{"1,5", "2", "3", "Мука", "в/с"}, {"", "", "", "", ""}, {"2.25", "", "", "Соль", ""}};
    const Buf block = BuildCellBlock(table);
    // The category column: kind 0, mask 0x05, two short strings.
    const Buf expected = Block(kCostKinds, {{std::int64_t{15000}, std::string("2"), std::int64_t{30000}, std::string("Мука"), std::string("в/с")},
                                            {E, E, E, E, E},
                                            {std::int64_t{22500}, E, E, std::string("Соль"), E}});
    EXPECT_EQ(block, expected);
    // Nine rows take two mask bytes per column: 12 + 5 * (1 + 2).
    CellBlock nine = EmptyCostTable();
    nine.Rows.assign(9, std::vector<std::string>(5));
    EXPECT_EQ(BuildCellBlock(nine).size(), 12u + 5u * 3u);
    // The ninth row is the first one of the second group, so it must set bit 0 of the second mask
    // and leave the first mask at zero. A column without values takes 3 bytes here, hence the 12 +
    // 3 before the second column.
    nine.Rows[8][1] = "x";
    const Buf b9 = BuildCellBlock(nine);
    EXPECT_EQ(b9[12 + 3 + 1], 0x00);  // the second column's first mask: rows 1 to 8
    EXPECT_EQ(b9[12 + 3 + 2], 0x01);  // its second mask: row 9
}

// Sends one image with awkward content through writer and reader. A string of 300 bytes behaves
// differently by place: a product name or a cell is cut to 255, while a notes line goes on in a
// further line.
TEST_F(ProjectFileTest, RoundTripThroughTheWriter) {
    const std::string longText(300, 'x');
    const std::string longCyrillic = std::string(150, 'a') + std::string(160, 'b');
    ProjectImage image;
    // Batch and price, 123.4567 and 9.9999, use all four decimal places, so rounding on the way
    // would show.
    image.Header = {2024, 250, 3, Currency::FromUnits(75000), Currency::FromUnits(1234567), Currency::FromUnits(99999), 6, false};
    image.CurrencyName = "€ евро";   // the euro sign is in Windows-1251
    image.ProductName = longText;
    image.Diagram = {359, 1};
    for (int p = 0; p < kPageCount; ++p) {
        CellBlock t = EmptyCostTable();
        t.Rows.clear();
        // Page p gets p + 1 rows, so each page has its own row count, and page 8 and those after
        // it need a second mask byte per column.
        for (int r = 0; r <= p; ++r)
            t.Rows.push_back({std::to_string(r + 1) + ",25", std::to_string(p), "", r == 1 ? "" : "Кат" + std::to_string(r), "Суб"});
        if (p == 4) t.Rows[0][3] = longText;
        image.Pages[static_cast<std::size_t>(p)].Bytes = BuildPageRecord(Currency::FromUnits(p * 5000), p % 3 == 0, t);
    }
    CellBlock aux = EmptyAuxTable();
    aux.Rows = {{"Отруби", "1,5", "10", "15"}, {"Мешки ✓", "", "", ""}};
    image.AuxBlock = BuildCellBlock(aux);
    image.Notes = {"строка 1", "", longText};

    const Buf bytes = BuildProjectImage(image);
    EXPECT_EQ(bytes[4], 3);
    ProjectImage back;
    const ImageCheck check = ParseProjectImage(bytes, "f", back);
    ASSERT_TRUE(check.Accepted);
    EXPECT_EQ(back.Header, image.Header);
    EXPECT_EQ(back.CurrencyName, "€ евро");
    EXPECT_EQ(back.ProductName, std::string(255, 'x'));
    EXPECT_EQ(back.Diagram.RotationAngle, 359);
    EXPECT_EQ(back.Diagram.SortOrder, 1);
    for (int p = 0; p < kPageCount; ++p) {
        const PageRecord& page = back.Pages[static_cast<std::size_t>(p)];
        EXPECT_EQ(page.Bytes, image.Pages[static_cast<std::size_t>(p)].Bytes);
        EXPECT_EQ(page.UnforeseenPercent.Units(), p * 5000);
        EXPECT_EQ(page.UnforeseenEnabled, p % 3 == 0);
        EXPECT_EQ(page.RowCount, p + 1);
    }
    const auto rows4 = Texts(Buf(back.Pages[4].Bytes.begin() + 9, back.Pages[4].Bytes.end()));
    ASSERT_EQ(rows4.size(), 5u);
    EXPECT_EQ(rows4[0], (std::vector<std::string>{"1,25", "4", "", std::string(255, 'x'), "Суб"}));
    EXPECT_EQ(rows4[1][3], "");
    // The check mark has no place in Windows-1251 and comes back as a question mark; the rest of
    // the text survives.
    EXPECT_EQ(Texts(back.AuxBlock), (std::vector<std::vector<std::string>>{{"Отруби", "1,5", "10", "15"}, {"Мешки ?", "", "", ""}}));
    EXPECT_EQ(back.Notes, (std::vector<std::string>{"строка 1", "", std::string(255, 'x'), std::string(45, 'x')}));

    // An empty memo ends the file with the auxiliary block.
    image.Notes.clear();
    const Buf noNotes = BuildProjectImage(image);
    ASSERT_GE(noNotes.size(), image.AuxBlock.size());
    // Comparing the tail of the file with the block proves that nothing is written after it, not
    // even an empty line, when there are no notes.
    EXPECT_TRUE(std::equal(image.AuxBlock.begin(), image.AuxBlock.end(), noNotes.end() - static_cast<std::ptrdiff_t>(image.AuxBlock.size())));
    EXPECT_TRUE(ParseProjectImage(noNotes, "f", back).Accepted);
    EXPECT_TRUE(back.Notes.empty());
}

// What the program can write, it reads: costs beyond what the windows can
// add up are the windows' concern, not a damaged file.
// A notes line longer than a stored string is written as several lines, each
// ending after its last blank within 255 bytes (at 255 bytes without one):
// put together they are the line.
TEST_F(ProjectFileTest, LongNotesLinesAreSplitSoThatEveryCharacterComesBack) {
    const std::string a254(254, 'a'), a255(255, 'a');
    struct Case { const char* name; std::string line; std::vector<std::string> stored; };
    const std::vector<Case> cases = {
        {"255 bytes stay one line", a255, {a255}},
        {"no blank: cut at the limit", a255 + "bc", {a255, "bc"}},
        {"after the last blank", "слово " + std::string(249, 'b') + " конец", {"слово ", std::string(249, 'b') + " конец"}},
        {"a blank as the 255th byte", a254 + " bc", {a254 + " ", "bc"}},
        {"a blank just past the limit", a255 + " bc", {a255, " bc"}},
        {"three pieces", a255 + a255 + "c", {a255, a255, "c"}},
        {"blanks only", std::string(300, ' '), {std::string(255, ' '), std::string(45, ' ')}},
    };
    for (const Case& c : cases) {
        ProjectImage image;
        // The lines before and after show that splitting one line neither swallows nor moves its
        // neighbours.
        image.Notes = {"до", c.line, "после"};
        ProjectImage back;
        ASSERT_TRUE(ParseProjectImage(BuildProjectImage(image), "f", back).Accepted) << c.name;
        std::vector<std::string> expected = {"до"};
        expected.insert(expected.end(), c.stored.begin(), c.stored.end());
        expected.push_back("после");
        EXPECT_EQ(back.Notes, expected) << c.name;
    }
}

// Counts beyond what the program keeps refuse the file before anything of it
// is kept: a file padded with zero bytes is not millions of empty notes.
TEST_F(ProjectFileTest, RowsAndNotesBeyondTheLimitsAreRefused) {
    ProjectImage image;
    image.Notes.assign(kMaxNotesLines, "");
    ProjectImage back;
    // Exactly the limit must still pass; one line more must not. The tables below are tested the
    // same way, so a comparison that is off by one fails on one side or the other.
    ASSERT_TRUE(ParseProjectImage(BuildProjectImage(image), "f", back).Accepted);
    EXPECT_EQ(back.Notes.size(), kMaxNotesLines);
    image.Notes.push_back("");
    ImageCheck check = ParseProjectImage(BuildProjectImage(image), "f", back);
    EXPECT_FALSE(check.Accepted);
    EXPECT_EQ(check.Warnings, std::vector<std::string>{BeyondLimitsWarning("f")});
    EXPECT_EQ(back.Notes.size(), kMaxNotesLines);  // left as it was
    // The same limit can be asked of the image in memory. The two answers have to agree, or the
    // program could save a file it then refuses to open.
    EXPECT_FALSE(ImageWithinLimits(image, PageSources{}));

    image.Notes.clear();
    CellBlock table = EmptyCostTable();
    table.Rows.assign(kMaxTableRows, std::vector<std::string>(kCostTableColumns));
    image.Pages[5].Bytes = BuildPageRecord(Currency(), false, table);
    EXPECT_TRUE(ImageWithinLimits(image, PageSources{}));
    EXPECT_TRUE(ParseProjectImage(BuildProjectImage(image), "f", back).Accepted);
    table.Rows.emplace_back(kCostTableColumns);
    image.Pages[5].Bytes = BuildPageRecord(Currency(), false, table);
    EXPECT_FALSE(ImageWithinLimits(image, PageSources{}));
    EXPECT_FALSE(ParseProjectImage(BuildProjectImage(image), "f", back).Accepted);

    // The page goes back to empty so that the auxiliary table alone decides the results that
    // follow.
    image.Pages[5].Bytes.clear();
    CellBlock aux = EmptyAuxTable();
    aux.Rows.assign(kMaxTableRows, std::vector<std::string>(kAuxTableColumns));
    image.AuxBlock = BuildCellBlock(aux);
    EXPECT_TRUE(ImageWithinLimits(image, PageSources{}));
    EXPECT_TRUE(ParseProjectImage(BuildProjectImage(image), "f", back).Accepted);
    aux.Rows.emplace_back(kAuxTableColumns);
    image.AuxBlock = BuildCellBlock(aux);
    EXPECT_FALSE(ImageWithinLimits(image, PageSources{}));
    EXPECT_FALSE(ParseProjectImage(BuildProjectImage(image), "f", back).Accepted);
}

// An image beyond the limits cut down to them: each table's first rows and
// the first notes lines as they were, the rest of the image byte for byte;
// an image within the limits or damaged is not cut.
TEST_F(ProjectFileTest, AnImageBeyondTheLimitsIsCutToThem) {
    // Fills the first column in every third row and the last column in every fifth, so the masks
    // change from group to group. Rows cut or shifted by a wrong count then decode to different
    // texts.
    auto table = [](int rows, int columns, std::vector<std::uint8_t> kinds) {
        CellBlock t;
        t.Kinds = std::move(kinds);
        for (int r = 0; r < rows; ++r) {
            std::vector<std::string> row(static_cast<std::size_t>(columns));
            if (r % 3 == 0) row[0] = std::to_string(r % 1000);
            if (r % 5 == 1) row[static_cast<std::size_t>(columns) - 1] = "строка " + std::to_string(r);
            t.Rows.push_back(std::move(row));
        }
        return t;
    };
    auto decoded = [](const std::uint8_t* block, std::size_t size) {
        CellBlock cells;
        EXPECT_TRUE(DecodeCellBlock(block, size, cells));
        return cells.Rows;
    };
    ProjectImage within;
    within.Notes = {"заметка"};
    within.Pages[2].Bytes = BuildPageRecord(Currency::FromUnits(50000), true, table(1000, kCostTableColumns, {7, 0, 7, 0, 0}));
    // This byte lies inside the record, whose length counts it, but outside the block. The reader
    // allows it here, whereas a spare byte inside a block is damage.
    within.Pages[2].Bytes.push_back(0xAB);  // bytes after a record's block stay
    const std::vector<std::uint8_t> sound = BuildProjectImage(within);
    EXPECT_TRUE(CutImageToLimits(sound.data(), sound.size()).empty());
    std::vector<std::uint8_t> damaged = sound;
    // Three bytes are gone but the size field is unchanged, so the image no longer agrees with
    // itself. The empty result stands for "not cut", as it does for the sound image.
    damaged.resize(damaged.size() - 3);
    EXPECT_TRUE(CutImageToLimits(damaged.data(), damaged.size()).empty());

    struct Case {
        const char* name;
        int page;      // -1: the auxiliary products
        bool notes;
    };
    // The page number chooses the cost page that is made too long. The two cases with notes set
    // have a page from 0 up as well, so both the table and the notes are over their limits there.
    for (const Case& c : {Case{"a cost page", 2, false}, Case{"the auxiliary products", -1, false},
                          Case{"the notes", 0, true}, Case{"all of them", 10, true}}) {
        SCOPED_TRACE(c.name);
        ProjectImage beyond = within;
        CellBlock big;
        if (c.page >= 0) {
            big = table(kMaxTableRows + 13, kCostTableColumns, {7, 0, 7, 0, 0});
            beyond.Pages[static_cast<std::size_t>(c.page)].Bytes = BuildPageRecord(Currency(), false, big);
            beyond.Pages[static_cast<std::size_t>(c.page)].Bytes.push_back(0xCD);
        }
        if (c.page < 0) {
            big = table(kMaxTableRows + 1, kAuxTableColumns, {0, 7, 0, 0});
            beyond.AuxBlock = BuildCellBlock(big);
        }
        if (c.notes) beyond.Notes.assign(kMaxNotesLines + 2, "n");
        const std::vector<std::uint8_t> bytes = BuildProjectImage(beyond);
        const std::vector<std::uint8_t> cut = CutImageToLimits(bytes.data(), bytes.size());
        ProjectImage back;
        // The cut image must open without help, which requires the record length, the block length
        // and the total size all to have been lowered with the rows taken out.
        ASSERT_TRUE(ParseProjectImage(cut, "f", back).Accepted);
        for (int p = 0; p < kPageCount; ++p) {
            const auto& record = back.Pages[static_cast<std::size_t>(p)].Bytes;
            if (p != c.page) {
                const auto& before = beyond.Pages[static_cast<std::size_t>(p)].Bytes;
                // A page left without bytes is written as an empty record, so that is what comes
                // back and what the cut must keep.
                EXPECT_EQ(record, before.empty() ? EmptyPageRecord() : before) << p;
                continue;
            }
            EXPECT_EQ(back.Pages[static_cast<std::size_t>(p)].RowCount, kMaxTableRows);
            auto rows = big.Rows;
            rows.resize(kMaxTableRows);
            // The decoder receives the extra byte at the end as well and goes by the block's own
            // length.
            EXPECT_TRUE(decoded(record.data() + 9, record.size() - 9) == rows);
            EXPECT_EQ(record.back(), 0xCD);
        }
        if (c.page < 0) {
            EXPECT_EQ(back.AuxRowCount, kMaxTableRows);
            auto rows = big.Rows;
            rows.resize(kMaxTableRows);
            EXPECT_TRUE(decoded(back.AuxBlock.data(), back.AuxBlock.size()) == rows);
        } else {
            EXPECT_EQ(back.AuxBlock, BuildCellBlock(EmptyAuxTable()));
        }
        EXPECT_EQ(back.Notes.size(), c.notes ? kMaxNotesLines : 1u);
    }
}

// Records of a quarter megabyte and more are checked side by side; the
// image is refused for the first record in the file that fails, as when
// they were checked one after the other.
TEST_F(ProjectFileTest, LargeRecordsAreJudgedInTheOrderOfTheFile) {
    // A row takes roughly 24 bytes, so 20000 rows give well over the quarter megabyte that the
    // assertion below demands. If a record were smaller, the test would no longer reach the case
    // it is meant for.
    auto large = [](int rows) {
        std::vector<std::vector<Cell>> cells;
        for (int r = 0; r < rows; ++r)
            cells.push_back({std::int64_t{10000 * (r % 7)}, std::string("шт"), E, "Категория " + std::to_string(r % 40), E});
        return Page(10000, true, cells);
    };
    const Buf sound = large(20000);
    ASSERT_GE(sound.size(), std::size_t{256} << 10);
    const Buf beyond = large(kMaxTableRows + 1);
    Buf damaged = sound;  // the block runs past its record
    const auto length = static_cast<std::uint32_t>(damaged.size());
    // The block claims the size of the whole record, 9 bytes more than there are behind its start.
    for (int i = 0; i < 4; ++i) damaged[9 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
    auto image = [&](std::vector<std::pair<int, const Buf*>> pages, bool cutAfter = false) {
        ImageSpec s = Spec(3);
        for (int p = 0; p < kPageCount; ++p) s.pages[static_cast<std::size_t>(p)] = sound;
        for (auto [p, bytes] : pages) s.pages[static_cast<std::size_t>(p)] = *bytes;
        Buf b = Image(s);
        if (cutAfter) {
            // The image ends inside the last record: its length does not hold.
            b.resize(b.size() - s.aux.size() - 20);
            for (int i = 0; i < 4; ++i) b[5 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(b.size() >> (8 * i));
        }
        return b;
    };
    const std::string damagedText = DamagedFileWarning("/d.biz"), beyondText = BeyondLimitsWarning("/d.biz");
    struct Case { const char* name; Buf bytes; std::string warning; };
    const std::vector<Case> cases = {
        {"every record sound", image({}), ""},
        {"beyond the limits before a damaged record", image({{2, &beyond}, {6, &damaged}}), beyondText},
        {"a damaged record before one beyond the limits", image({{2, &damaged}, {6, &beyond}}), damagedText},
        {"beyond the limits before a length that does not hold", image({{3, &beyond}}, true), beyondText},
        {"a length that does not hold after sound records", image({}, true), damagedText},
    };
    for (const Case& c : cases) {
        ProjectImage read;
        const ImageCheck check = ParseProjectImage(c.bytes, "/d.biz", read);
        EXPECT_EQ(check.Accepted, c.warning.empty()) << c.name;
        EXPECT_EQ(check.Warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning})
            << c.name;
        if (!check.Accepted) continue;
        // After an accepted read, all pages are compared, so a record checked in parallel with
        // others must still end up complete with its own row count, percentage and flag.
        for (const PageRecord& page : read.Pages) {
            EXPECT_EQ(page.Bytes, sound) << c.name;
            EXPECT_EQ(page.RowCount, 20000) << c.name;
            EXPECT_EQ(page.UnforeseenPercent, Currency::FromUnits(10000)) << c.name;
            EXPECT_TRUE(page.UnforeseenEnabled) << c.name;
        }
    }
}

TEST_F(ProjectFileTest, CostsBeyondTheMoneyRangeAreSound) {
    ImageSpec s = Spec(3);
    // The cost column is of kind 0 here and holds twenty nines, more than a 64-bit number can
    // take. The reader must keep it as text and not reject the file because it cannot be
    // converted.
    s.pages[4] = B().i64(0).u8(0).raw(Block({7, 0, 0, 0, 0}, {{E, E, std::string("99999999999999999999"), E, E}})).v;
    // The two costs fit singly, but their sum overflows. Reading must therefore neither add up the
    // costs nor apply the percentage to them as a condition for accepting the file.
    s.pages[5] = Page(INT64_MAX, true, {{E, E, std::int64_t{INT64_MAX}, E, E}, {E, E, std::int64_t{INT64_MAX}, E, E}});
    ProjectImage image;
    EXPECT_TRUE(ParseProjectImage(Image(s), "f", image).Accepted);
}

TEST_F(ProjectFileTest, ZeroRowBlocksAreSound) {
    ImageSpec s = Spec(3);
    // Without rows there are no mask bytes, so the block is its head and one kind per column: 12 +
    // 5 bytes, or 12 + 4 for the auxiliary table. The reader must report 0 rows and not put in a
    // blank one.
    s.pages[2] = Page(0, false, {});
    s.aux = Block(kAuxKinds, {});
    ProjectImage image;
    ASSERT_TRUE(ParseProjectImage(Image(s), "f", image).Accepted);
    EXPECT_EQ(image.Pages[2].RowCount, 0);
    EXPECT_EQ(image.AuxRowCount, 0);
}

}  // namespace
}  // namespace kalmeto
