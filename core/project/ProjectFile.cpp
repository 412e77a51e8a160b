/*
 * Turns the bytes of a project file into a ProjectImage and then a ProjectModel, and back again.
 * ParseProjectImage checks the head, the page records, the by-product table and the notes in file
 * order, and hands out an image only when the whole of it holds. Tables stay raw cell blocks in
 * the image and become lines when ModelOfImage runs. For writing, ImageFrame converts what stands
 * around the pages, and the pages are then joined in or kept as shared pieces. Numbers are
 * little-endian and text is Windows-1251 in the file, UTF-8 in memory.
 */
#include "project/ProjectFile.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <utility>

#include "base/CellBlock.h"
#include "base/Cp1251.h"
#include "base/Parallel.h"
#include "base/VMathStream.h"
#include "project/ScenarioPart.h"

namespace kalmeto {

std::string NotProgramFileWarning(const std::string& fileName) {
    return "Файл " + fileName + "\r\nне является файлом программы или повреждён!";
}
std::string WrongVersionWarning(const std::string& fileName) {
    return "Неправильная версия файла\r\n" + fileName;
}
std::string OldVersionWarning() {
    return "Этот файл был создан в предыдущей версии программы. При сохранении файла в данной "
           "программе, он будет недоступен для предыдущих версий программы \"Kalmeto\"!";
}
std::string DamagedFileWarning(const std::string& fileName) {
    return fileName + "\r\n — файл повреждён!";
}
std::string FileBufferWarning() { return "Не удаётся создать файловый буфер"; }
std::string BeyondLimitsWarning(const std::string& fileName) {
    return "Файл " + fileName + "\r\nвыходит за пределы программы: в таблице не более " + FormatWholeNumber(kMaxTableRows) +
           " строк, в заметках не более " + FormatWholeNumber(static_cast<long long>(kMaxNotesLines)) + " строк.";
}

// Cuts a note into pieces of at most 255 bytes, the most a short string's length byte can state.
// The line has to be in Windows-1251 already, where a cut cannot split a character. With 300 bytes
// and the last early blank at index 200 the pieces are 201 and 99 bytes long; with no blank they
// are 255 and 45.
std::vector<std::string> NotesPieces(const std::string& line) {
    std::vector<std::string> pieces;
    std::size_t at = 0;
    while (line.size() - at > 255) {
        // The blank stays at the end of its piece: the pieces put together
        // are the line.
        const std::size_t blank = line.rfind(' ', at + 254);
        // The search for a blank may run back into the piece already cut. Without the test against
        // at, the blank that ended that piece would be found again and the loop would stop
        // advancing.
        const std::size_t end = blank != std::string::npos && blank >= at ? blank + 1 : at + 255;
        pieces.push_back(line.substr(at, end - at));
        at = end;
    }
    // The rest is 1 to 255 bytes long, or empty for an empty line, so a blank note still yields
    // one piece and keeps its place.
    pieces.push_back(line.substr(at));
    return pieces;
}

namespace {

// Appends the money units as eight bytes, the lowest first. The units go through an unsigned type
// so that negative amounts shift by plain bits. An amount of 1.5 is 15000 units, or 0x3A98, and is
// written as 98 3A and six zero bytes.
void PutMoney(std::vector<std::uint8_t>& out, Currency value) {
    const auto units = static_cast<std::uint64_t>(value.Units());
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(units >> (8 * i)));
}

// Two single bytes, then the money values: one discount rate, N volumes, 12 months, three growth
// lists of N - 1, N shares and one residual, which makes 5N + 11. For five years that is 36 values
// and 290 bytes.
std::size_t PlanPartLength(int years) { return 2 + 8 * (5 * static_cast<std::size_t>(years) + 11); }

}  // namespace

// Years N and the step (one byte each), then as money: the discount rate,
// the volume of years 1..N, the twelve months' seasonality, the growth of the
// price, of the per-unit costs and of the fixed costs for years 2..N, the
// investment shares of years 1..N and the residual value.
std::vector<std::uint8_t> PlanPartContent(const PlanSettings& s) {
    std::vector<std::uint8_t> out;
    out.reserve(PlanPartLength(s.HorizonYears));
    out.push_back(static_cast<std::uint8_t>(s.HorizonYears));
    out.push_back(static_cast<std::uint8_t>(s.Step));
    PutMoney(out, s.DiscountRate);
    // The lists go out without counts. The reader works their lengths out from the years, so
    // Volume and Schedule need N entries and the growth lists N - 1; otherwise values land in the
    // wrong fields or the size no longer matches.
    for (Currency v : s.Volume) PutMoney(out, v);
    for (Currency v : s.Seasonality) PutMoney(out, v);
    for (const auto* list : {&s.PriceGrowth, &s.UnitCostGrowth, &s.FixedCostGrowth, &s.Schedule})
        for (Currency v : *list) PutMoney(out, v);
    PutMoney(out, s.ResidualPercent);
    return out;
}

// Fills a local copy and hands it over only at the end, so out is unchanged when the part is
// refused. The size has to match the stated years exactly, which is also what lets the reads below
// go without bounds checks.
bool ReadPlanPart(const std::uint8_t* data, std::size_t size, PlanSettings& out) {
    if (size < 2) return false;
    const int years = data[0];
    if (years < kPlanMinYears || years > kPlanMaxYears || size != PlanPartLength(years)) return false;
    PlanSettings s;
    s.HorizonYears = years;
    s.Step = static_cast<PlanStep>(data[1]);
    std::size_t at = 2;
    // Each call takes the next eight bytes and moves on, so the order of the calls below is the
    // file format and must follow PlanPartContent.
    auto money = [&]() {
        std::uint64_t units = 0;
        for (std::size_t i = 0; i < 8; ++i) units |= static_cast<std::uint64_t>(data[at + i]) << (8 * i);
        at += 8;
        return Currency::FromUnits(static_cast<std::int64_t>(units));
    };
    auto list = [&](std::vector<Currency>& into, int count) {
        into.resize(static_cast<std::size_t>(count));
        for (Currency& v : into) v = money();
    };
    s.DiscountRate = money();
    list(s.Volume, years);
    for (Currency& v : s.Seasonality) v = money();
    list(s.PriceGrowth, years - 1);
    list(s.UnitCostGrowth, years - 1);
    list(s.FixedCostGrowth, years - 1);
    list(s.Schedule, years);
    s.ResidualPercent = money();
    // The totals may be off while the user edits them: the plan says so.
    if (CheckPlanSettings(s, false).Exists()) return false;
    out = std::move(s);
    return true;
}

namespace {

// An image begins with these four bytes, the version byte at 4 and the 32-bit size of the whole
// image at 5 to 8; the project header starts at 9.
constexpr std::uint8_t kSignature[4] = {3, 'B', 'I', 'Z'};
constexpr std::size_t kVersionOffset = 4;
constexpr std::size_t kSizeOffset = 5;
constexpr std::size_t kHeaderOffset = 9;
// The fields take 34 bytes (2 + 2 + 1 + 3 unused + three money values of 8 + 1 + 1) and six bytes
// of padding make up the 40.
constexpr std::size_t kHeaderSize = 40;
// Version 1 has four money values, and its fields end after 42 bytes; the rest up to 48 is
// skipped.
constexpr std::size_t kOldHeaderSize = 48;
// The batch period is an index, so 0 to 6 are accepted.
constexpr int kBatchPeriods = 7;

// A bounded little-endian reader over the image: every read says whether
// the bytes were there, nothing is read past the limit.
class Cursor {
public:
    Cursor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t Position() const { return pos_; }
    // Cannot wrap around: pos_ starts at 0 and each move is checked so that it stays at or below
    // size_.
    std::size_t Remaining() const { return size_ - pos_; }
    bool Skip(std::size_t n) {
        // Compared with what is left rather than with pos_ + n, which could overflow for a huge n.
        if (n > Remaining()) return false;
        pos_ += n;
        return true;
    }
    // Takes a position from the start of the data, not from the current one. The end itself is
    // allowed and leaves nothing to read.
    bool Seek(std::size_t p) {
        if (p > size_) return false;
        pos_ = p;
        return true;
    }
    // Puts the number together byte by byte, so neither the machine's byte order nor the alignment
    // of the data matters: 34 12 reads as 0x1234. When too few bytes are left, the value and the
    // position stay as they were.
    template <typename T>
    bool Read(T& value) {
        if (sizeof(T) > Remaining()) return false;
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<std::uint64_t>(data_[pos_ + i]) << (8 * i);
        pos_ += sizeof(T);
        value = static_cast<T>(v);
        return true;
    }
    bool ReadMoney(Currency& value) {
        std::int64_t units = 0;
        if (!Read(units)) return false;
        value = Currency::FromUnits(units);
        return true;
    }
    bool ReadBool(bool& value) {
        std::uint8_t b = 0;
        if (!Read(b)) return false;
        value = b != 0;
        return true;
    }
    // A short string, converted to UTF-8; false when it does not fit.
    bool ReadString(std::string& utf8) {
        // The length counts Windows-1251 bytes, so the UTF-8 result can be longer than 255. If the
        // text is cut short, the length byte has been consumed all the same; callers give up on
        // false and do not read on.
        std::uint8_t length = 0;
        if (!Read(length)) return false;
        if (length > Remaining()) return false;
        utf8 = Cp1251ToUtf8(std::string_view(reinterpret_cast<const char*>(data_ + pos_), length));
        pos_ += length;
        return true;
    }
    const std::uint8_t* Here() const { return data_ + pos_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Money units / 10000 rounded to the nearest whole number, halves to even.
std::int64_t RoundUnitsToWhole(std::int64_t units) {
    // Division drops the fraction towards zero, so the remainder carries the sign of the units and
    // each sign needs its own test. 2505000 gives 250 with 5000 left and stays at the even 250;
    // 2515000 goes from 251 to 252; -15000 goes from -1 to -2.
    std::int64_t q = units / 10000;
    const std::int64_t r = units % 10000;
    if (r > 5000 || (r == 5000 && (q & 1))) ++q;
    else if (r < -5000 || (r == -5000 && (q & 1))) --q;
    return q;
}

}  // namespace

// Flags (1: the own funds are given), the own funds and the DSCR threshold
// as money, the number of loans, then each loan: its name as a short string,
// the amount and the rate as money, the term and the grace in months (16
// bits each), the kind, the payments a year and the year it is received.
std::vector<std::uint8_t> FinancingPartContent(const FinancingSettings& s) {
    std::vector<std::uint8_t> out;
    out.push_back(s.OwnFundsGiven ? 1 : 0);
    // Written as zero when not given, whatever the field holds, because ReadFinancingPart refuses
    // an amount that stands beside a cleared flag.
    PutMoney(out, s.OwnFundsGiven ? s.OwnFunds : Currency());
    PutMoney(out, s.DscrThreshold);
    // The count has one byte, and the reader accepts no more than kMaxLoans.
    out.push_back(static_cast<std::uint8_t>(s.Loans.size()));
    for (const Loan& l : s.Loans) {
        std::string name = Utf8ToCp1251(l.Name);
        // Cut after the conversion, where one character is one byte, so that the length byte can
        // state it and no character is split.
        if (name.size() > 255) name.resize(255);
        out.push_back(static_cast<std::uint8_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        PutMoney(out, l.Amount);
        PutMoney(out, l.Rate);
        // Sixteen bits with the low byte first: 300 months become 2C 01.
        for (int months : {l.TermMonths, l.GraceMonths}) {
            out.push_back(static_cast<std::uint8_t>(months & 0xFF));
            out.push_back(static_cast<std::uint8_t>((months >> 8) & 0xFF));
        }
        out.push_back(static_cast<std::uint8_t>(l.Kind));
        out.push_back(static_cast<std::uint8_t>(l.PaymentsPerYear));
        out.push_back(static_cast<std::uint8_t>(l.StartYear));
    }
    return out;
}

// Reads what FinancingPartContent writes. The loans are gathered in a local copy, so a refusal at
// the last of them still leaves out alone, and bytes left over after the last loan refuse the part
// too.
bool ReadFinancingPart(const std::uint8_t* data, std::size_t size, FinancingSettings& out) {
    Cursor in(data, size);
    FinancingSettings s;
    std::uint8_t flags = 0, count = 0;
    // The order of the tests matters: the flags and the count are each compared only after their
    // read succeeded. Flag values above 1 are refused rather than ignored.
    if (!in.Read(flags) || flags > 1 || !in.ReadMoney(s.OwnFunds) || !in.ReadMoney(s.DscrThreshold) ||
        !in.Read(count) || count > kMaxLoans)
        return false;
    s.OwnFundsGiven = flags == 1;
    if (!s.OwnFundsGiven && s.OwnFunds.Units() != 0) return false;
    s.Loans.resize(count);
    for (Loan& l : s.Loans) {
        std::uint16_t term = 0, grace = 0;
        std::uint8_t kind = 0, perYear = 0, year = 0;
        if (!in.ReadString(l.Name) || !in.ReadMoney(l.Amount) || !in.ReadMoney(l.Rate) || !in.Read(term) ||
            !in.Read(grace) || !in.Read(kind) || !in.Read(perYear) || !in.Read(year))
            return false;
        l.TermMonths = term;
        l.GraceMonths = grace;
        l.Kind = static_cast<LoanKind>(kind);
        l.PaymentsPerYear = perYear;
        l.StartYear = year;
    }
    // The loans' years are checked against the plan's horizon where the
    // plan is made: the horizon may change after them.
    if (in.Remaining() != 0 || CheckFinancingSettings(s, 0).Exists()) return false;
    out = std::move(s);
    return true;
}

namespace {

// The tagged parts after the diagram settings, within the block.
bool ParseBlockParts(const std::uint8_t* data, std::size_t size, ProjectImage& image) {
    // Walks a row of parts, each a 16-bit tag, a 16-bit length and that many bytes of content. A
    // part whose content does not hold refuses the whole block, and so does a second part with one
    // of the three known tags.
    Cursor in(data, size);
    image.Plan.reset();
    image.Financing = FinancingSettings();
    // Financing is a plain value and an empty scenario list is possible, so neither can show that
    // its part was already read; these flags do. For the plan the optional itself tells.
    bool financing = false;
    image.Scenarios.clear();
    image.Risk.reset();
    image.OtherParts.clear();
    bool scenarios = false;
    while (in.Remaining() > 0) {
        std::uint16_t tag = 0, length = 0;
        if (in.Remaining() == 1) return *in.Here() == 0;  // a byte of padding, or a part cut short
        in.Read(tag);
        if (tag == 0) return true;  // padding to the end of the block
        // Checked before the content is touched, so the part readers get a length that lies within
        // the block.
        if (!in.Read(length) || length > in.Remaining()) return false;
        if (tag == kPlanPartTag) {
            PlanSettings plan;
            if (image.Plan || !ReadPlanPart(in.Here(), length, plan)) return false;
            image.Plan = std::move(plan);
        } else if (tag == kFinancingPartTag) {
            if (financing || !ReadFinancingPart(in.Here(), length, image.Financing)) return false;
            financing = true;
        } else if (tag == kScenarioPartTag) {
            if (scenarios || !ReadScenarioPart(in.Here(), length, image.Scenarios, image.Risk)) return false;
            scenarios = true;
        } else {
            // Steps back over the tag and the length, so that an unknown part is kept with its
            // head and ImageFrame can write it back byte for byte.
            const std::uint8_t* part = in.Here() - kPartHead;
            image.OtherParts.insert(image.OtherParts.end(), part, part + kPartHead + length);
        }
        // The part readers work from a pointer and do not move this cursor, so it is moved here
        // for known and unknown parts alike.
        in.Skip(length);
    }
    return true;
}

// Reads the header part (project header, names, diagram block) at the cursor.
bool ParseHeaderPart(Cursor& in, std::uint8_t version, ProjectImage& image) {
    // Fills the header fields, the two names and the diagram block, and leaves the cursor at the
    // first page record. On false the image may be half filled, which is why callers parse into a
    // local one.
    ProjectHeader& h = image.Header;
    const std::size_t start = in.Position();
    if (version == 1) {
        Currency workingDays;
        std::uint8_t period = 0;
        bool ok = in.Read(h.Year) && in.Skip(6) && in.ReadMoney(workingDays) && in.ReadMoney(h.HoursPerShift) &&
                  in.ReadMoney(h.Batch) && in.ReadMoney(h.Price) && in.Read(period) && in.ReadBool(h.AutoWorkingDays) &&
                  in.Seek(start + kOldHeaderSize);
        if (!ok) return false;
        // Version 1 keeps the working days as money, so 250.5 days, stored as 2505000 units,
        // become 250.
        h.WorkingDays = static_cast<std::uint16_t>(RoundUnitsToWhole(workingDays.Units()));
        // A version 1 header has no number of shifts, so one a day is assumed.
        h.ShiftsPerDay = 1;
        h.BatchPeriod = period;
    } else {
        bool ok = in.Read(h.Year) && in.Read(h.WorkingDays) && in.Read(h.ShiftsPerDay) && in.Skip(3) &&
                  in.ReadMoney(h.HoursPerShift) && in.ReadMoney(h.Batch) && in.ReadMoney(h.Price) &&
                  in.Read(h.BatchPeriod) && in.ReadBool(h.AutoWorkingDays) && in.Seek(start + kHeaderSize);
        if (!ok) return false;
    }
    // Refused here so that the period can serve as an index later on.
    if (h.BatchPeriod >= kBatchPeriods) return false;
    if (!in.ReadString(image.CurrencyName) || !in.ReadString(image.ProductName)) return false;
    image.Diagram = DiagramSettings{};
    // Versions 1 and 2 have no diagram block: their images keep the default diagram settings and
    // carry no tagged parts.
    if (version == 3) {
        std::uint16_t length = 0;
        if (!in.Read(length)) return false;
        const std::size_t blockStart = in.Position();
        // A shorter block would overlap what follows it.
        if (length < kDiagramBlockLength) return false;
        if (!in.Read(image.Diagram.RotationAngle) || !in.Read(image.Diagram.SortOrder)) return false;
        // Goes back to the start and over the stated length, so the cursor ends behind the block
        // however much of it was read. Skip fails when the block would run past the end of the
        // file.
        if (!in.Seek(blockStart) || !in.Skip(length)) return false;
        // The cursor is at the end of the block, so the parts begin length - kDiagramBlockLength
        // bytes before it. A block 50 bytes longer than the fixed settings has 50 bytes of parts.
        if (!ParseBlockParts(in.Here() - (length - kDiagramBlockLength), length - kDiagramBlockLength, image))
            return false;
    }
    return true;
}

}  // namespace

// Returns the length of the sound cell block at the start of the data, or 0 when there is none;
// rows is set only on success. The data may go on after the block, so callers pass all that
// remains and use the result to find what follows. A negative column count accepts any number of
// columns.
std::size_t CheckCellBlock(const std::uint8_t* data, std::size_t size, int columns, std::int32_t& rows) {
    CellBlockHead head;
    if (!ReadCellBlockHead(data, size, head)) return 0;
    if (columns >= 0 && head.cols != columns) return 0;
    // Kept between calls to spare an allocation for each block. It has to be per thread, because
    // large page records are checked on several threads at once.
    thread_local std::vector<CellColumn> walked;
    // The values must fill the block exactly.
    if (WalkCellBlock(data, head, walked, [](std::int32_t, std::uint8_t stored) { return stored; }) !=
        static_cast<std::size_t>(head.length))
        return 0;
    rows = head.rows;
    return static_cast<std::size_t>(head.length);
}

// Turns a block into rows of text cells. The walk checks the whole block and finds where each
// column starts; the values are then read column by column into rows prepared beforehand. When the
// block is not sound, out is left alone.
bool DecodeCellBlock(const std::uint8_t* data, std::size_t size, CellBlock& out) {
    CellBlockHead head;
    if (!ReadCellBlockHead(data, size, head)) return false;
    std::vector<CellColumn> columns;
    if (WalkCellBlock(data, head, columns, [](std::int32_t, std::uint8_t stored) { return stored; }) !=
        static_cast<std::size_t>(head.length))
        return false;
    const std::size_t cols = static_cast<std::size_t>(head.cols);
    CellBlock block;
    block.Kinds.assign(cols, 0);
    block.Rows.assign(static_cast<std::size_t>(head.rows), std::vector<std::string>(cols));
    for (std::size_t c = 0; c < cols; ++c) {
        const std::uint8_t kind = columns[c].kind;
        block.Kinds[c] = kind;
        CellColumnCursor cursor(data, columns[c]);
        for (auto& row : block.Rows) {
            const std::uint8_t* const value = cursor.Next();
            // A null value marks an empty cell, which stays an empty string. A text of length zero
            // would look the same afterwards.
            if (!value) continue;
            std::string& cell = row[c];
            if (kind == ckText) {
                cell = Cp1251ToUtf8(std::string_view(reinterpret_cast<const char*>(value + 1), value[0]));
            } else if (kind == ckReal) {
                Real80 real;
                std::memcpy(real.bytes.data(), value, real.bytes.size());
                cell = FormatReal(real.ToLongDouble());
            } else {
                const std::int64_t number = CellBlockInt64(value);
                // Kinds other than text, real and money are shown as whole numbers.
                cell = kind == ckMoney ? FormatMoney(Currency::FromUnits(number)) : FormatWholeNumber(number);
            }
        }
    }
    out = std::move(block);
    return true;
}

namespace {

// A page record this large is checked and copied on a thread of its own.
constexpr std::size_t kCheckBesideFrom = std::size_t{256} << 10;

// A page record: percentage, check box, then the cost table's block. The
// record may hold bytes after the block; they are kept as read.
bool CheckPageRecord(const std::uint8_t* data, std::size_t size, PageRecord& page) {
    // Notes the row count but does not copy the bytes; the caller compares the count with the
    // limit first.
    Cursor in(data, size);
    if (!in.ReadMoney(page.UnforeseenPercent) || !in.ReadBool(page.UnforeseenEnabled)) return false;
    std::int32_t rows = 0;
    const std::size_t length = CheckCellBlock(in.Here(), in.Remaining(), kCostTableColumns, rows);
    if (length == 0) return false;
    page.RowCount = rows;
    return true;
}

}  // namespace

// A quick look at the head alone: true does not mean that the image will parse. The size is tested
// first so that the signature and the version byte are there to read.
bool LooksLikeProjectImage(const std::uint8_t* data, std::size_t size) {
    return size >= kProjectHeadSize && std::memcmp(data, kSignature, sizeof kSignature) == 0 &&
           data[kVersionOffset] >= 1 && data[kVersionOffset] <= 3;
}

ImageCheck ParseProjectImage(const std::uint8_t* data, std::size_t size, const std::string& fileName,
                             ProjectImage& out) {
    return ParseProjectImage(data, size, fileName, out, nullptr);
}

// Checks the image from front to back and assigns out only once everything holds. Warnings may be
// present on an accepted image too, as for version 1. The besides callback, when given, runs for
// each page found sound, possibly on several threads at once and before it is known whether the
// image as a whole is accepted.
ImageCheck ParseProjectImage(const std::uint8_t* data, std::size_t size, const std::string& fileName,
                             ProjectImage& out, const RecordWork& besides) {
    ImageCheck result;
    auto refuse = [&](std::string warning) {
        result.Warnings.push_back(std::move(warning));
        result.Accepted = false;
        return result;
    };
    if (size < kMinImageSize) return refuse(NotProgramFileWarning(fileName));
    if (std::memcmp(data, kSignature, sizeof kSignature) != 0) return refuse(NotProgramFileWarning(fileName));
    const std::uint8_t version = data[kVersionOffset];
    if (version < 1 || version > 3) return refuse(WrongVersionWarning(fileName));
    if (version == 1) result.Warnings.push_back(OldVersionWarning());
    Cursor in(data, size);
    in.Seek(kSizeOffset);
    std::uint32_t statedSize = 0;
    in.Read(statedSize);
    // The head states the size of the whole image, so a file cut short or with something added is
    // refused before any record is looked at.
    if (statedSize != size) return refuse(DamagedFileWarning(fileName));

    ProjectImage image;
    image.Version = version;
    if (!ParseHeaderPart(in, version, image)) return refuse(DamagedFileWarning(fileName));
    // Where the records are: each stands behind its length. The records
    // before the first length that does not hold are checked and copied side
    // by side, a large one on a thread of its own; the first record that
    // fails (in the order of the file) tells why the image is refused.
    std::array<const std::uint8_t*, kPageCount> records{};
    std::array<std::size_t, kPageCount> lengths{};
    int readable = kPageCount;
    for (int p = 0; p < kPageCount; ++p) {
        // Version 1 files have no record for this page. Its pointer stays null, which makes the
        // loops below pass over it.
        if (version == 1 && p == kShiftPage) {
            image.Pages[static_cast<std::size_t>(p)].Present = false;
            continue;
        }
        std::int32_t length = 0;
        // The length is signed: the lower bound also turns away negative values before the cast to
        // an unsigned size could make them huge.
        if (!in.Read(length) || length < static_cast<std::int32_t>(kPageRecordHead + kCellBlockHead) ||
            static_cast<std::size_t>(length) > in.Remaining()) {
            readable = p;
            break;
        }
        records[static_cast<std::size_t>(p)] = in.Here();
        lengths[static_cast<std::size_t>(p)] = static_cast<std::size_t>(length);
        in.Skip(static_cast<std::size_t>(length));
    }
    enum class Verdict { Sound, Damaged, BeyondLimits };
    // Runs on this thread or on another one, and writes to nothing but its own page, so the pages
    // need no lock between them. The row limit is tested before the bytes are copied, so an
    // oversized table costs no memory.
    auto take = [&records, &lengths, &besides](PageRecord& page, std::size_t p) {
        if (!CheckPageRecord(records[p], lengths[p], page)) return Verdict::Damaged;
        if (page.RowCount > kMaxTableRows) return Verdict::BeyondLimits;
        page.Bytes.assign(records[p], records[p] + lengths[p]);
        if (besides) besides(static_cast<int>(p), page);
        return Verdict::Sound;
    };
    // Declared after the image, the arrays and take, which the started checks refer to, so the
    // futures are destroyed before them when a refusal returns early and later checks may still be
    // running.
    std::array<std::future<Verdict>, kPageCount> checks;
    for (int p = 0; p < readable; ++p) {
        const auto i = static_cast<std::size_t>(p);
        // The large records are started first; the loop below then checks the small ones on this
        // thread in the meantime.
        if (records[i] && lengths[i] >= kCheckBesideFrom)
            checks[i] = StartBeside([&take, &image, i] { return take(image.Pages[i], i); });
    }
    for (int p = 0; p < readable; ++p) {
        const auto i = static_cast<std::size_t>(p);
        if (!records[i]) continue;
        // Waits for a check that was started, or makes it now. Going by page number keeps the
        // warning the same whichever thread finishes first.
        const Verdict verdict = checks[i].valid() ? checks[i].get() : take(image.Pages[i], i);
        if (verdict == Verdict::Damaged) return refuse(DamagedFileWarning(fileName));
        if (verdict == Verdict::BeyondLimits) return refuse(BeyondLimitsWarning(fileName));
    }
    // Comes after the loop so that a fault in an earlier record is reported ahead of the
    // unreadable length.
    if (readable < kPageCount) return refuse(DamagedFileWarning(fileName));
    // The by-product table has no length in front of it. Its own head tells how long it is, and
    // the notes begin right behind it.
    const std::size_t auxLength = CheckCellBlock(in.Here(), in.Remaining(), kAuxTableColumns, image.AuxRowCount);
    if (auxLength == 0) return refuse(DamagedFileWarning(fileName));
    if (image.AuxRowCount > kMaxTableRows) return refuse(BeyondLimitsWarning(fileName));
    image.AuxBlock.assign(in.Here(), in.Here() + auxLength);
    in.Skip(auxLength);
    while (in.Remaining() > 0) {
        // Counted before the line is kept: a file padded with zero bytes
        // would otherwise be millions of empty lines in memory.
        if (image.Notes.size() == kMaxNotesLines) return refuse(BeyondLimitsWarning(fileName));
        std::string line;
        // A note cut short means the end of the file is not what was written.
        if (!in.ReadString(line)) return refuse(DamagedFileWarning(fileName));
        image.Notes.push_back(std::move(line));
    }
    out = std::move(image);
    result.Accepted = true;
    return result;
}

namespace {

// Overwrites four bytes that are already in the vector; it does not make room for them.
void PutInt32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The sound cell block at data[0..size) with its first `keep` rows alone,
// appended to out; false when the block is not sound. length gets the
// block's length, cut whether it had more rows.
bool AppendCutCellBlock(const std::uint8_t* data, std::size_t size, int columns, std::int32_t keep,
                        std::vector<std::uint8_t>& out, std::size_t& length, bool& cut) {
    CellBlockHead head;
    std::vector<CellColumn> walked;
    if (!ReadCellBlockHead(data, size, head) || head.cols != columns ||
        WalkCellBlock(data, head, walked, [](std::int32_t, std::uint8_t stored) { return stored; }) !=
            static_cast<std::size_t>(head.length))
        return false;
    length = static_cast<std::size_t>(head.length);
    cut = head.rows > keep;
    // A block with fewer rows than the limit is copied with all its rows.
    keep = std::min(keep, head.rows);
    const std::size_t start = out.size();
    // The block's length and column count are copied and the row count is set behind them. The
    // length is still the old one here; it is put right after the last column.
    out.insert(out.end(), data, data + 8);
    out.resize(out.size() + 4);
    PutInt32(out, start + 8, static_cast<std::uint32_t>(keep));
    for (const CellColumn& column : walked) {
        out.push_back(column.stored);
        const std::size_t valueSize = CellValueSize(column.kind);
        std::size_t at = column.at;
        for (std::int32_t group = 0; group < keep; group += 8) {
            const unsigned inGroup = static_cast<unsigned>(std::min<std::int32_t>(8, keep - group));
            // Each group of up to eight rows has a byte with one bit per filled cell, then the
            // values. When 10 rows are kept, the second group covers two rows, so its byte is
            // masked with 3: 1011 becomes 0011, and two values are copied.
            const unsigned bits = data[at++] & ((1u << inGroup) - 1);
            out.push_back(static_cast<std::uint8_t>(bits));
            // The values of the group's rows in their order: those kept come first.
            for (unsigned b = bits; b != 0; b &= b - 1) {
                // The loop drops the lowest set bit each time and so runs once per filled cell. A
                // text takes its length byte and its characters, other kinds a fixed size. Values
                // of dropped rows need no skipping, because the next column starts from its own
                // position.
                const std::size_t n = column.kind == ckText ? 1 + static_cast<std::size_t>(data[at]) : valueSize;
                out.insert(out.end(), data + at, data + at + n);
                at += n;
            }
        }
    }
    PutInt32(out, start, static_cast<std::uint32_t>(out.size() - start));
    return true;
}

}  // namespace

// Returns a copy of the image with its tables and notes cut to the program's limits, in the same
// version as the source. An empty result means either that the image is not sound or that there
// was nothing to cut, so callers cannot tell the two apart from it.
std::vector<std::uint8_t> CutImageToLimits(const std::uint8_t* data, std::size_t size) {
    if (size < kMinImageSize || std::memcmp(data, kSignature, sizeof kSignature) != 0) return {};
    const std::uint8_t version = data[kVersionOffset];
    if (version < 1 || version > 3) return {};
    Cursor in(data, size);
    in.Seek(kSizeOffset);
    std::uint32_t statedSize = 0;
    in.Read(statedSize);
    ProjectImage header;
    if (statedSize != size || !ParseHeaderPart(in, version, header)) return {};
    // Everything before the first page record goes over unchanged, including the old size, which
    // is replaced at the end.
    std::vector<std::uint8_t> out(data, in.Here());
    bool cut = false;
    for (int p = 0; p < kPageCount; ++p) {
        if (version == 1 && p == kShiftPage) continue;
        std::int32_t length = 0;
        if (!in.Read(length) || length < static_cast<std::int32_t>(kPageRecordHead + kCellBlockHead) ||
            static_cast<std::size_t>(length) > in.Remaining())
            return {};
        const std::uint8_t* record = in.Here();
        in.Skip(static_cast<std::size_t>(length));
        // Room for the record's length, filled in once the cut table has been written and the
        // length is known.
        const std::size_t lengthAt = out.size();
        out.resize(out.size() + 4);
        out.insert(out.end(), record, record + kPageRecordHead);
        std::size_t blockLength = 0;
        bool pageCut = false;
        const std::size_t room = static_cast<std::size_t>(length) - kPageRecordHead;
        if (!AppendCutCellBlock(record + kPageRecordHead, room, kCostTableColumns, kMaxTableRows, out, blockLength,
                                pageCut))
            return {};
        // What the record holds after its block stays.
        out.insert(out.end(), record + kPageRecordHead + blockLength, record + length);
        cut = cut || pageCut;
        // The length counts the record alone, hence the 4 bytes of the length field itself are
        // taken off.
        PutInt32(out, lengthAt, static_cast<std::uint32_t>(out.size() - lengthAt - 4));
    }
    std::size_t auxLength = 0;
    bool auxCut = false;
    if (!AppendCutCellBlock(in.Here(), in.Remaining(), kAuxTableColumns, kMaxTableRows, out, auxLength, auxCut))
        return {};
    cut = cut || auxCut;
    in.Skip(auxLength);
    for (std::size_t lines = 0; in.Remaining() > 0; ++lines) {
        const std::uint8_t* line = in.Here();
        std::uint8_t length = 0;
        if (!in.Read(length) || !in.Skip(length)) return {};
        // Tested once a further line has been read: exactly kMaxNotesLines lines count as uncut,
        // and the next one ends the copy.
        if (lines == kMaxNotesLines) {
            cut = true;
            break;
        }
        out.insert(out.end(), line, in.Here());
    }
    if (!cut) return {};
    // ParseProjectImage compares this number with the real size, so the shortened image would be
    // refused without it.
    PutInt32(out, kSizeOffset, static_cast<std::uint32_t>(out.size()));
    return out;
}

// Writes a table as length, column count and row count, then column by column a kind byte and
// groups of eight rows. A group is a byte of flags followed by the filled cells' values. With rows
// 0, 2 and 9 of ten filled, the flag bytes are 5 and 2.
std::vector<std::uint8_t> BuildCellBlock(const CellBlock& block) {
    TMathStream s;
    const int cols = block.ColCount();
    const int rows = block.RowCount();
    // Holds the place of the block's length, written at the end.
    s.WriteInt32(0);
    s.WriteInt32(cols);
    s.WriteInt32(rows);
    for (int c = 0; c < cols; ++c) {
        const std::uint8_t kind = block.Kinds[static_cast<std::size_t>(c)];
        s.WriteByte(kind);
        std::size_t maskAt = 0;
        std::uint8_t mask = 0;
        for (int r = 0; r < rows; ++r) {
            if (r % 8 == 0) {
                // The flags stand before the values but are known only after them, so their place
                // is remembered and a zero byte written for now.
                maskAt = s.Position();
                mask = 0;
                s.WriteByte(0);
            }
            const auto& row = block.Rows[static_cast<std::size_t>(r)];
            const std::string empty;
            // A row with fewer cells than the table has columns counts as empty in the rest.
            const std::string& text = static_cast<std::size_t>(c) < row.size() ? row[static_cast<std::size_t>(c)] : empty;
            if (!text.empty()) {
                mask = static_cast<std::uint8_t>(mask | (1u << (r % 8)));
                // The text is written in the form its column's kind asks for: 0 as a short string,
                // 6 as an 80-bit real, 7 as money, and other kinds as a 64-bit whole number.
                if (kind == 0) {
                    s.WriteString(text);
                } else if (kind == 6) {
                    s.WriteReal(Real80::FromLongDouble(ReadRealNumber(text)));
                } else if (kind == 7) {
                    s.WriteMoney(ReadMoney(text));
                } else {
                    s.WriteInt64(ReadWholeNumber(text));
                }
            }
            // A group ends at its eighth row or at the last row of the table, whichever comes
            // first; its flags then go to the place kept for them.
            if (r % 8 == 7 || r == rows - 1) s.WriteValueAt(&mask, vcBool, maskAt);
        }
    }
    s.WriteInt32At(static_cast<std::int32_t>(s.Size()), 0);
    return s.Bytes();
}

CellBlock EmptyCostTable() {
    // The columns are price, quantity, cost, category and subcategory, with price and cost as
    // money (7) and the others as text (0). One blank row is there because the table shows at
    // least one.
    CellBlock table;
    table.Kinds = {7, 0, 7, 0, 0};
    table.Rows.assign(1, std::vector<std::string>(kCostTableColumns));
    return table;
}

CellBlock EmptyAuxTable() {
    // The columns are name, price, quantity and cost; the price alone is money.
    CellBlock table;
    table.Kinds = {0, 7, 0, 0};
    table.Rows.assign(1, std::vector<std::string>(kAuxTableColumns));
    return table;
}

// Eight bytes of percentage, one byte for the switch, then the table's block: the layout that
// CheckPageRecord and CostPageOfRecord read.
std::vector<std::uint8_t> BuildPageRecord(Currency unforeseenPercent, bool unforeseenEnabled, const CellBlock& table) {
    TMathStream s;
    s.WriteMoney(unforeseenPercent);
    s.WriteBool(unforeseenEnabled);
    const auto block = BuildCellBlock(table);
    s.Write(block.data(), block.size());
    return s.Bytes();
}

std::vector<std::uint8_t> EmptyPageRecord(Currency unforeseenPercent) {
    return BuildPageRecord(unforeseenPercent, false, EmptyCostTable());
}

// Tells whether an image can be written and read back within the limits. It takes just the row
// counts from the blocks' heads and decodes no table, so it is cheap; bytes too short to hold a
// head count as no rows.
bool ImageWithinLimits(const ProjectImage& image, const PageSources& sources) {
    for (int p = 0; p < kPageCount; ++p) {
        // The same choice as in BuildProjectImage, so that the pages tested are the pages written:
        // a given source goes before the image's own bytes.
        const auto* bytes = sources[static_cast<std::size_t>(p)] ? sources[static_cast<std::size_t>(p)]
                                                                 : &image.Pages[static_cast<std::size_t>(p)].Bytes;
        std::int32_t rows = 0;
        if (bytes->size() >= kPageRecordHead + kCellBlockHead) {
            // The row count is the third 32-bit number of the block, after its length and its
            // column count.
            Cursor in(bytes->data() + kPageRecordHead + 8, 4);
            in.Read(rows);
        }
        if (rows > kMaxTableRows) return false;
    }
    std::int32_t auxRows = 0;
    if (image.AuxBlock.size() >= kCellBlockHead) {
        Cursor in(image.AuxBlock.data() + 8, 4);
        in.Read(auxRows);
    }
    if (auxRows > kMaxTableRows) return false;
    if (image.Notes.size() > kMaxNotesLines) return false;
    // Long notes are split when written, so the lines are counted as they will be in the file: 600
    // bytes without a blank become pieces of 255, 255 and 90 and count as three.
    std::size_t lines = 0;
    for (const std::string& line : image.Notes) {
        // A UTF-8 line of at most 255 bytes is never longer in Windows-1251.
        lines += line.size() <= 255 ? 1 : NotesPieces(Utf8ToCp1251(line)).size();
        if (lines > kMaxNotesLines) return false;
    }
    return true;
}

std::vector<std::uint8_t> BuildProjectImage(const ProjectImage& image) {
    return BuildProjectImage(image, PageSources{});
}

namespace {

// What an image holds besides its page records, converted for writing.
struct ImageFrame {
    // A reference only: the image has to outlive the frame.
    const ProjectImage& image;
    std::string currency, product;
    std::vector<std::string> notes;
    std::vector<std::uint8_t> emptyAux;
    // Points to the image's block or to emptyAux in this very object, so a copied frame would
    // point into the one it was copied from.
    const std::vector<std::uint8_t>* aux = nullptr;
    std::vector<std::uint8_t> parts;  // the tagged parts of the diagram block

    explicit ImageFrame(const ProjectImage& im) : image(im) {
        // Parts are written only for what the project has. Without a plan, financing, scenarios,
        // risk or kept parts, the diagram block holds its fixed settings alone.
        if (image.Plan) {
            const std::vector<std::uint8_t> plan = PlanPartContent(*image.Plan);
            Put(parts, kPlanPartTag, 2);
            Put(parts, plan.size(), 2);
            parts.insert(parts.end(), plan.begin(), plan.end());
        }
        if (!image.Financing.IsDefault()) {
            const std::vector<std::uint8_t> financing = FinancingPartContent(image.Financing);
            Put(parts, kFinancingPartTag, 2);
            Put(parts, financing.size(), 2);
            parts.insert(parts.end(), financing.begin(), financing.end());
        }
        if (!image.Scenarios.empty() || image.Risk) {
            const std::vector<std::uint8_t> part = ScenarioPartContent(image.Scenarios, image.Risk);
            Put(parts, kScenarioPartTag, 2);
            Put(parts, part.size(), 2);
            parts.insert(parts.end(), part.begin(), part.end());
        }
        // Parts of later versions go along while the block's length can hold them.
        if (kDiagramBlockLength + parts.size() + image.OtherParts.size() <= 0xFFFF)
            parts.insert(parts.end(), image.OtherParts.begin(), image.OtherParts.end());
        // ParseProjectImage refuses an image without this table, so a blank one stands in when the
        // image has none.
        if (image.AuxBlock.empty()) emptyAux = BuildCellBlock(EmptyAuxTable());
        aux = image.AuxBlock.empty() ? &emptyAux : &image.AuxBlock;
        // The texts are converted once, up front, because the size of the whole image goes into
        // the head and has to be known before anything is written.
        currency = Utf8ToCp1251(image.CurrencyName);
        product = Utf8ToCp1251(image.ProductName);
        notes.reserve(image.Notes.size());
        for (const std::string& line : image.Notes) {
            std::string converted = Utf8ToCp1251(line);
            if (converted.size() <= 255) {
                notes.push_back(std::move(converted));
                continue;
            }
            for (std::string& piece : NotesPieces(converted)) notes.push_back(std::move(piece));
        }
    }

    // Used both for adding up the sizes and for writing the strings, so that the two agree when a
    // name is longer than 255 bytes.
    static std::size_t ShortLength(const std::string& s) { return s.size() > 255 ? std::size_t{255} : s.size(); }
    // Has to match what WriteHead appends, byte for byte. A currency of 3 bytes and a product name
    // of 5 give 9 + 40 + 4 + 6 + 2 = 61 bytes before the content of the diagram block.
    std::size_t HeadSize() const {
        return kHeaderOffset + kHeaderSize + 1 + ShortLength(currency) + 1 + ShortLength(product) + 2 +
               kDiagramBlockLength + parts.size();
    }
    std::size_t TailSize() const {
        std::size_t size = aux->size();
        for (const std::string& line : notes) size += 1 + ShortLength(line);
        return size;
    }
    static void Put(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t bytes) {
        for (std::size_t i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    static void PutShort(std::vector<std::uint8_t>& out, const std::string& s) {
        const std::size_t n = ShortLength(s);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    }
    // Everything before the first page record; size: the whole image's.
    void WriteHead(std::vector<std::uint8_t>& out, std::size_t size) const {
        out.insert(out.end(), kSignature, kSignature + sizeof kSignature);
        // Images are written as version 3 whatever version they were read from.
        out.push_back(3);
        Put(out, size, 4);
        const ProjectHeader& h = image.Header;
        Put(out, h.Year, 2);
        Put(out, h.WorkingDays, 2);
        Put(out, h.ShiftsPerDay, 1);
        Put(out, 0, 3);
        Put(out, static_cast<std::uint64_t>(h.HoursPerShift.Units()), 8);
        Put(out, static_cast<std::uint64_t>(h.Batch.Units()), 8);
        Put(out, static_cast<std::uint64_t>(h.Price.Units()), 8);
        Put(out, h.BatchPeriod, 1);
        Put(out, h.AutoWorkingDays ? 1 : 0, 1);
        // Fills the header from 34 up to its 40 bytes, which is where the reader looks for the
        // names.
        Put(out, 0, 6);
        PutShort(out, currency);
        PutShort(out, product);
        Put(out, kDiagramBlockLength + parts.size(), 2);
        Put(out, image.Diagram.RotationAngle, 2);
        Put(out, image.Diagram.SortOrder, 1);
        // The angle and the sort order took three bytes of the fixed settings; zeros fill the
        // rest, since the parts are expected right after kDiagramBlockLength bytes.
        out.insert(out.end(), kDiagramBlockLength - 3, 0);
        out.insert(out.end(), parts.begin(), parts.end());
    }
    static void WritePage(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& page) {
        Put(out, page.size(), 4);
        out.insert(out.end(), page.begin(), page.end());
    }
    // Everything after the last page record.
    void WriteTail(std::vector<std::uint8_t>& out) const {
        out.insert(out.end(), aux->begin(), aux->end());
        for (const std::string& line : notes) PutShort(out, line);
    }
};

const SharedBytes& SharedEmptyPage() {
    // Made on first use and then shared, so pages without a record of their own cost one small
    // buffer between them.
    static const SharedBytes empty = std::make_shared<const std::vector<std::uint8_t>>(EmptyPageRecord());
    return empty;
}

}  // namespace

// Builds the whole image in one buffer. A page comes from its source if one is given, else from
// the image, and an empty one is replaced by a blank record. That is also how the page a version 1
// file lacks gets its place in the new file.
std::vector<std::uint8_t> BuildProjectImage(const ProjectImage& image, const PageSources& sources) {
    const std::vector<std::uint8_t> emptyPage = EmptyPageRecord();
    std::array<const std::vector<std::uint8_t>*, kPageCount> pages{};
    for (int p = 0; p < kPageCount; ++p) {
        const auto* bytes = sources[static_cast<std::size_t>(p)] ? sources[static_cast<std::size_t>(p)]
                                                                 : &image.Pages[static_cast<std::size_t>(p)].Bytes;
        pages[static_cast<std::size_t>(p)] = bytes->empty() ? &emptyPage : bytes;
    }
    const ImageFrame frame(image);
    std::size_t size = frame.HeadSize() + frame.TailSize();
    // Each record has four bytes of length in front of it. The sum has to be exact, because it is
    // stored in the head and checked on reading.
    for (const auto* page : pages) size += 4 + page->size();

    std::vector<std::uint8_t> out;
    out.reserve(size);
    frame.WriteHead(out, size);
    for (const auto* page : pages) ImageFrame::WritePage(out, *page);
    frame.WriteTail(out);
    return out;
}

// Gives the same layout as BuildProjectImage but keeps the page records as shared buffers instead
// of copying them; only the head and the tail are built anew. A page that is null or empty becomes
// the shared blank record.
ImageParts BuildProjectImageParts(const ProjectImage& image, const std::array<SharedBytes, kPageCount>& pages) {
    ImageParts parts;
    for (std::size_t p = 0; p < pages.size(); ++p)
        parts.Pages[p] = pages[p] && !pages[p]->empty() ? pages[p] : SharedEmptyPage();
    const ImageFrame frame(image);
    std::size_t size = frame.HeadSize() + frame.TailSize();
    for (const SharedBytes& page : parts.Pages) size += 4 + page->size();
    parts.Head.reserve(frame.HeadSize());
    frame.WriteHead(parts.Head, size);
    parts.Tail.reserve(frame.TailSize());
    frame.WriteTail(parts.Tail);
    return parts;
}

// The size of the joined image, counting the length field of a null page too, as JoinParts writes
// one for it.
std::size_t ImageParts::Size() const {
    std::size_t size = Head.size() + Tail.size();
    for (const SharedBytes& page : Pages) size += 4 + (page ? page->size() : 0);
    return size;
}

namespace {

// Serves byte vectors and strings alike and appends to what out already holds. The lengths in
// front of the pages are not part of ImageParts and are made here.
template <typename Out>
void JoinParts(const ImageParts& parts, Out& out) {
    if (parts.Empty()) return;
    out.reserve(out.size() + parts.Size());
    auto append = [&out](const std::vector<std::uint8_t>& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); };
    append(parts.Head);
    for (const SharedBytes& page : parts.Pages) {
        const std::size_t size = page ? page->size() : 0;
        for (std::size_t i = 0; i < 4; ++i) out.push_back(static_cast<typename Out::value_type>(static_cast<unsigned char>(size >> (8 * i))));
        if (page) append(*page);
    }
    append(parts.Tail);
}

}  // namespace

std::vector<std::uint8_t> ImageParts::Join() const {
    std::vector<std::uint8_t> out;
    JoinParts(*this, out);
    return out;
}

void ImageParts::AppendTo(std::string& out) const { JoinParts(*this, out); }

// Passes the image on in file order without joining it, and stops as soon as put returns false.
// The four length bytes live in a local array, so put has to use or copy what it is given before
// it returns.
void ImageParts::ForEachPiece(const std::function<bool(std::string_view)>& put) const {
    if (Empty()) return;
    auto piece = [&put](const std::vector<std::uint8_t>& bytes) {
        return put(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    };
    if (!piece(Head)) return;
    for (const SharedBytes& page : Pages) {
        const std::size_t size = page ? page->size() : 0;
        char length[4];
        for (std::size_t i = 0; i < 4; ++i) length[i] = static_cast<char>(static_cast<unsigned char>(size >> (8 * i)));
        if (!put(std::string_view(length, 4))) return;
        if (page && !piece(*page)) return;
    }
    piece(Tail);
}

// Compares by content. Pages that share one buffer are equal without a look at their bytes, which
// makes comparing two states of a project cheap when few pages changed. A null page equals only
// another null page, not an empty buffer.
bool operator==(const ImageParts& a, const ImageParts& b) {
    if (a.Head != b.Head || a.Tail != b.Tail) return false;
    for (std::size_t p = 0; p < a.Pages.size(); ++p) {
        const SharedBytes& x = a.Pages[p];
        const SharedBytes& y = b.Pages[p];
        if (x == y) continue;
        if (!x || !y || *x != *y) return false;
    }
    return true;
}

}  // namespace kalmeto

// ---- the project model ------------------------------------------------------------

namespace kalmeto {

namespace {

constexpr std::size_t kRecordHead = 9;  // percentage as money, the switch as a byte

// The cost table's lines straight from its block, each cell as the table
// shows it after loading: money as money, everything else as its text.
std::vector<CostLine> LinesOfBlock(const std::uint8_t* data, std::size_t size, std::array<std::uint8_t, 5>& kinds) {
    // The kinds are set only when the block is sound; otherwise they keep the caller's values and
    // the result is one blank line.
    std::vector<CostLine> lines;
    CellBlockHead head;
    std::vector<CellColumn> columns;
    if (ReadCellBlockHead(data, size, head) && head.cols == kCostTableColumns &&
        WalkCellBlock(data, head, columns, [](std::int32_t, std::uint8_t stored) { return stored; }) ==
            static_cast<std::size_t>(head.length)) {
        lines.resize(static_cast<std::size_t>(head.rows));
        std::string text;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const std::uint8_t kind = columns[c].kind;
            kinds[c] = kind;
            // The column constants count from one, the block's columns from zero.
            const int column = static_cast<int>(c) + 1;
            CellColumnCursor cursor(data, columns[c]);
            for (CostLine& line : lines) {
                const std::uint8_t* const value = cursor.Next();
                if (!value) continue;
                // Price, quantity and cost stored as money are taken over as values, without a
                // detour through text. Stored in another kind, they go through Set as text below.
                if (kind == ckMoney && column <= kCostAmount) {
                    const Currency money = Currency::FromUnits(CellBlockInt64(value));
                    (column == kCostPrice ? line.Price : column == kCostQuantity ? line.Quantity : line.Cost) =
                        MoneyText::Of(money);
                    continue;
                }
                text.clear();
                if (kind == ckText) {
                    AppendCp1251AsUtf8(text, std::string_view(reinterpret_cast<const char*>(value + 1), value[0]));
                } else if (kind == ckReal) {
                    Real80 real;
                    std::memcpy(real.bytes.data(), value, real.bytes.size());
                    text = FormatReal(real.ToLongDouble());
                } else {
                    const std::int64_t number = CellBlockInt64(value);
                    text = kind == ckMoney ? FormatMoney(Currency::FromUnits(number)) : FormatWholeNumber(number);
                }
                if (column == kCostCategory)
                    line.Category = text;
                else if (column == kCostSubcategory)
                    line.Subcategory = text;
                else
                    (column == kCostPrice ? line.Price : column == kCostQuantity ? line.Quantity : line.Cost).Set(text);
            }
        }
    }
    // The table always shows one row.
    if (lines.empty()) lines.resize(1);
    return lines;
}

std::vector<ByProductLine> ByProductLinesOf(const std::vector<std::uint8_t>& bytes) {
    CellBlock block;
    std::vector<ByProductLine> lines;
    // A block that is empty, damaged or of another width is treated as a table without rows, which
    // ends as one blank line.
    if (!bytes.empty() && DecodeCellBlock(bytes.data(), bytes.size(), block) && block.ColCount() == kAuxTableColumns) {
        lines.resize(block.Rows.size());
        for (std::size_t r = 0; r < lines.size(); ++r) {
            auto& cells = block.Rows[r];
            lines[r].Name = std::move(cells[0]);
            lines[r].Price.Set(std::move(cells[1]));
            lines[r].Quantity = std::move(cells[2]);
            lines[r].Cost = std::move(cells[3]);
        }
    }
    if (lines.empty()) lines.resize(1);
    return lines;
}

// The cost table's block as the window writes it: money columns as money,
// or all as text when a price or cost does not read as money.
std::vector<std::uint8_t> RecordOfPage(const CostPage& page) {
    CellBlock table;
    table.Kinds.assign(page.Kinds.begin(), page.Kinds.end());
    table.Rows.reserve(page.Lines.size());
    bool beyond = false;
    for (const CostLine& l : page.Lines) {
        // Matters only where the column is to be written as money; a column that is text already
        // can hold whatever was typed.
        beyond = beyond || (page.Kinds[0] == ckMoney && !l.Price.Fits()) || (page.Kinds[2] == ckMoney && !l.Cost.Fits());
        table.Rows.push_back({l.Price.Text(), l.Quantity.Text(), l.Cost.Text(), l.Category, l.Subcategory});
    }
    // Price and cost turn to text together, even if one single cell of either does not fit, so the
    // typed text is what gets written. The quantity keeps its kind.
    if (beyond) table.Kinds[0] = table.Kinds[2] = 0;
    const Currency percent = page.UnforeseenPercent.Fits() ? page.UnforeseenPercent.Value() : Currency();
    return BuildPageRecord(percent, page.UnforeseenEnabled, table);
}

}  // namespace

std::vector<ByProductLine> ByProductsOfBlock(const std::vector<std::uint8_t>& block) { return ByProductLinesOf(block); }

// Takes a page record apart into percentage, switch and lines, and keeps the record itself as
// Stored. ImageOfModel writes the rows of Stored in preference to Lines, so code that changes the
// lines has to clear Stored for the change to reach the file. A null or too short record gives a
// default page.
CostPage CostPageOfRecord(SharedBytes record) {
    CostPage page;
    if (!record || record->size() < kRecordHead) return page;
    std::uint64_t units = 0;
    for (std::size_t i = 0; i < 8; ++i) units |= static_cast<std::uint64_t>((*record)[i]) << (8 * i);
    page.UnforeseenPercent = MoneyText::Of(Currency::FromUnits(static_cast<std::int64_t>(units)));
    page.UnforeseenEnabled = (*record)[8] != 0;
    page.Lines = LinesOfBlock(record->data() + kRecordHead, record->size() - kRecordHead, page.Kinds);
    page.Stored = std::move(record);
    return page;
}

// Takes the image apart, moving its strings, parts and buffers into the model, so the image is not
// to be used afterwards.
ProjectModel ModelOfImage(ProjectImage&& image) {
    ProjectModel m;
    m.Version = image.Version;
    const ProjectHeader& h = image.Header;
    m.Dates.Year = h.Year;
    // The window counts every day of the year as a working day while the
    // working days follow the calendar, and saves them so.
    m.Dates.WorkingDays = h.AutoWorkingDays ? static_cast<std::uint16_t>(DaysInYear(h.Year)) : h.WorkingDays;
    m.Dates.ShiftsPerDay = h.ShiftsPerDay;
    m.Dates.HoursPerShift = h.HoursPerShift;
    m.Dates.AutoWorkingDays = h.AutoWorkingDays;
    m.Dates.CurrencyName = std::move(image.CurrencyName);
    m.Item.Name = std::move(image.ProductName);
    m.Item.Batch = MoneyText::Of(h.Batch);
    m.Item.BatchPeriod = h.BatchPeriod;
    m.Item.Price = MoneyText::Of(h.Price);
    // Has to come before the block is moved into StoredByProducts below, or there would be nothing
    // left to read the lines from.
    m.Item.ByProducts = ByProductLinesOf(image.AuxBlock);
    if (!image.AuxBlock.empty())
        m.Item.StoredByProducts = std::make_shared<const std::vector<std::uint8_t>>(std::move(image.AuxBlock));
    m.Diagram.RotationAngle = image.Diagram.RotationAngle;
    m.Diagram.SortOrder = image.Diagram.SortOrder;
    m.Plan = std::move(image.Plan);
    m.Financing = std::move(image.Financing);
    m.Scenarios = std::move(image.Scenarios);
    m.Risk = std::move(image.Risk);
    m.OtherParts = std::move(image.OtherParts);
    m.Notes = std::move(image.Notes);
    for (std::size_t p = 0; p < m.Pages.size(); ++p) {
        PageRecord& record = image.Pages[p];
        CostPage& page = m.Pages[p];
        page.Present = record.Present;
        // A page without a record (the shift page of a version 1 file) is
        // written as the table the page before it left.
        if (!record.Present && p > 0) {
            page.Kinds = m.Pages[p - 1].Kinds;
            page.Kinds[0] = page.Kinds[2] = ckMoney;
        }
        // Such a page keeps its default lines and has no Stored record, so it is later written
        // from its lines.
        if (!record.Present || record.Bytes.size() < kRecordHead) continue;
        page = CostPageOfRecord(std::make_shared<const std::vector<std::uint8_t>>(std::move(record.Bytes)));
    }
    return m;
}

// The reverse of ModelOfImage. The page records go into the separate array and image.Pages stays
// empty, so the two have to be handed on together, as BuildProjectImage does.
ProjectImage ImageOfModel(const ProjectModel& m, std::array<SharedBytes, kPageCount>& pages) {
    ProjectImage image;
    image.Header.Year = m.Dates.Year;
    image.Header.WorkingDays = m.Dates.WorkingDays;
    image.Header.ShiftsPerDay = m.Dates.ShiftsPerDay;
    image.Header.HoursPerShift = m.Dates.HoursPerShift;
    image.Header.AutoWorkingDays = m.Dates.AutoWorkingDays;
    // The header has room for the batch and the price as money only, so a text that does not fit
    // stops the writing with an exception before any page is built.
    if (!m.Item.Batch.Fits() || !m.Item.Price.Fits()) throw InvalidOperationError();
    image.Header.Batch = m.Item.Batch.Value();
    image.Header.Price = m.Item.Price.Value();
    // A period outside the list, such as -1 for no choice, is written as 0, since the header has a
    // single unsigned byte for it.
    image.Header.BatchPeriod =
        m.Item.BatchPeriod >= 0 && m.Item.BatchPeriod < kPeriodCount ? static_cast<std::uint8_t>(m.Item.BatchPeriod) : 0;
    image.CurrencyName = m.Dates.CurrencyName;
    image.ProductName = m.Item.Name;
    image.Diagram.RotationAngle = m.Diagram.RotationAngle;
    image.Diagram.SortOrder = m.Diagram.SortOrder;
    image.Plan = m.Plan;
    image.Financing = m.Financing;
    image.Scenarios = m.Scenarios;
    image.Risk = m.Risk;
    image.OtherParts = m.OtherParts;
    image.Notes = m.Notes;
    // The block as it was read goes first, so untouched by-products return to the file byte for
    // byte. Changed ones need StoredByProducts cleared to be written.
    if (m.Item.StoredByProducts) {
        image.AuxBlock = *m.Item.StoredByProducts;
    } else {
        CellBlock aux;
        aux.Kinds = {0, 7, 0, 0};
        for (const ByProductLine& l : m.Item.ByProducts) {
            // One price that does not fit as money makes the whole column text, because a column
            // has a single kind.
            if (!l.Price.Fits()) aux.Kinds[1] = 0;
            aux.Rows.push_back({l.Name, l.Price.Text(), l.Quantity, l.Cost});
        }
        image.AuxBlock = BuildCellBlock(aux);
    }
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const CostPage& page = m.Pages[p];
        const Currency percent = page.UnforeseenPercent.Fits() ? page.UnforeseenPercent.Value() : Currency();
        if (page.Stored && page.Stored->size() >= kRecordHead) {
            // The rows as read; the head as the page holds it now.
            std::uint8_t head[kRecordHead];
            const auto units = static_cast<std::uint64_t>(percent.Units());
            for (std::size_t i = 0; i < 8; ++i) head[i] = static_cast<std::uint8_t>(units >> (8 * i));
            head[8] = page.UnforeseenEnabled ? 1 : 0;
            // With percentage and switch unchanged, the record is shared as it is and nothing is
            // copied.
            if (std::equal(head, head + kRecordHead, page.Stored->begin())) {
                pages[p] = page.Stored;
                continue;
            }
            // The stored record may be shared with other holders, so its nine head bytes are
            // replaced in a copy and not in place.
            auto bytes = std::make_shared<std::vector<std::uint8_t>>(*page.Stored);
            std::copy(head, head + kRecordHead, bytes->begin());
            pages[p] = std::move(bytes);
            continue;
        }
        pages[p] = std::make_shared<const std::vector<std::uint8_t>>(RecordOfPage(page));
    }
    return image;
}

// Parses and converts in one step. The model is assigned only when the image is accepted; the
// check is returned either way, so the warnings of an accepted old file still reach the caller.
ImageCheck ReadProjectModel(const std::uint8_t* data, std::size_t size, const std::string& fileName,
                            ProjectModel& out) {
    ProjectImage image;
    ImageCheck check = ParseProjectImage(data, size, fileName, image);
    if (check.Accepted) out = ModelOfImage(std::move(image));
    return check;
}

// The array filled by ImageOfModel is passed on beside the image, since the image alone would give
// blank pages.
std::vector<std::uint8_t> BuildProjectImage(const ProjectModel& model) {
    std::array<SharedBytes, kPageCount> pages;
    const ProjectImage image = ImageOfModel(model, pages);
    return BuildProjectImageParts(image, pages).Join();
}

}  // namespace kalmeto
