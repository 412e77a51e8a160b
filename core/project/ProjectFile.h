#pragma once
// The ".biz" project image: its byte layout in versions 1 to 3, the checks
// made before a file is accepted, and the version 3 writer.
//
// An image is first parsed whole into a ProjectImage, a plain value; only an
// image that passes every check (the four of the format and the consistency
// of everything inside it) is handed to the windows, so a damaged file never
// leaves the open project half replaced.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Numbers.h"
#include "base/StringConstant.h"
#include "economics/Financing.h"
#include "economics/Plan.h"
#include "economics/Scenarios.h"
#include "model/Project.h"

namespace kalmeto {

class Dialogs;
class OpenProgress;
class TMainWindow;

constexpr int kShiftPage = 7;               // absent from version 1 files
constexpr std::size_t kMinImageSize = 462;
constexpr int kCostTableColumns = 5;        // "Цена" ... "Субкатегория"
constexpr int kAuxTableColumns = 4;         // "Наименование продукции" ... "Стоимость"
constexpr std::uint16_t kDiagramBlockLength = 20;
// After its 20 bytes the diagram block may hold tagged parts: a 16-bit tag
// (not 0), a 16-bit length and that many bytes. A tag of 0 ends them (the
// rest of the block is padding); a reader skips the tags it does not know.
constexpr std::uint16_t kPlanPartTag = 1;
constexpr std::uint16_t kFinancingPartTag = 2;
constexpr std::size_t kPartHead = 4;
// Limits no real project comes near; they keep the memory an image costs and
// the time the window takes to show it bounded. Larger files are refused
// before they are read; an image beyond a row or notes limit is refused
// before anything of it reaches the window, and a project beyond them is not
// saved (it could not be opened again).
constexpr std::uint64_t kMaxProjectFileSize = std::uint64_t{512} * 1024 * 1024;
// kMaxTableRows (base/StringConstant.h): per cost page, and the auxiliary products.
constexpr std::size_t kMaxNotesLines = 100000;   // as stored: long lines count as their pieces

struct ProjectHeader {
    std::uint16_t Year = 0;
    std::uint16_t WorkingDays = 0;
    std::uint8_t ShiftsPerDay = 0;
    Currency HoursPerShift;
    Currency Batch;
    Currency Price;
    std::uint8_t BatchPeriod = 0;   // 0 "в год" ... 6 "в р. час"
    bool AutoWorkingDays = false;
    friend bool operator==(const ProjectHeader& a, const ProjectHeader& b) {
        return a.Year == b.Year && a.WorkingDays == b.WorkingDays && a.ShiftsPerDay == b.ShiftsPerDay &&
               a.HoursPerShift == b.HoursPerShift && a.Batch == b.Batch && a.Price == b.Price &&
               a.BatchPeriod == b.BatchPeriod && a.AutoWorkingDays == b.AutoWorkingDays;
    }
};

struct DiagramSettings {
    std::uint16_t RotationAngle = 0;
    std::uint8_t SortOrder = 0;     // 0 "по затратам", 1 "по алфавиту"
};

// The plan settings as a tagged part's content, and back: false for content
// of another length or with a value out of its range.
std::vector<std::uint8_t> PlanPartContent(const PlanSettings& settings);
bool ReadPlanPart(const std::uint8_t* data, std::size_t size, PlanSettings& settings);
// The financing likewise: false for content that does not end where its
// loans do or with a value out of its range.
std::vector<std::uint8_t> FinancingPartContent(const FinancingSettings& settings);
bool ReadFinancingPart(const std::uint8_t* data, std::size_t size, FinancingSettings& settings);

// The data cells of a grid as they travel in a cell block: one kind per
// column and the texts the grid shows after loading (UTF-8).
struct CellBlock {
    std::vector<std::uint8_t> Kinds;
    std::vector<std::vector<std::string>> Rows;  // Rows[row][column]
    int ColCount() const { return static_cast<int>(Kinds.size()); }
    int RowCount() const { return static_cast<int>(Rows.size()); }
};

// One cost page as the page store holds it.
struct PageRecord {
    bool Present = true;            // false only for the shift page of a version 1 file
    std::vector<std::uint8_t> Bytes;  // the record exactly as stored
    // Read from the bytes by the parser:
    Currency UnforeseenPercent;
    bool UnforeseenEnabled = false;
    std::int32_t RowCount = 0;
};

struct ProjectImage {
    std::uint8_t Version = 3;
    ProjectHeader Header;
    std::string CurrencyName;       // UTF-8
    std::string ProductName;        // UTF-8
    DiagramSettings Diagram;
    // The tagged parts of the diagram block: the plan's settings (none: the
    // project has no plan), and the parts of other tags exactly as read,
    // written back after the plan.
    std::optional<PlanSettings> Plan;
    // The financing of the plan (its defaults: none, and no part written).
    FinancingSettings Financing;
    // The scenarios and the ranges of the risk simulation (none of either:
    // no part for them).
    std::vector<Scenario> Scenarios;
    std::optional<RiskSettings> Risk;
    std::vector<std::uint8_t> OtherParts;
    std::array<PageRecord, kPageCount> Pages;
    std::vector<std::uint8_t> AuxBlock;  // the auxiliary products' cell block, exactly as stored
    std::int32_t AuxRowCount = 0;
    std::vector<std::string> Notes;      // UTF-8 lines
};

// How many first bytes tell a project file: its signature and version byte.
constexpr std::size_t kProjectHeadSize = 5;
// Whether data begins as a project image of a known version does (nothing
// else of it is checked: a damaged project still counts).
bool LooksLikeProjectImage(const std::uint8_t* data, std::size_t size);

// The warnings of the checks, file name inserted.
std::string NotProgramFileWarning(const std::string& fileName);
std::string WrongVersionWarning(const std::string& fileName);
std::string OldVersionWarning();
std::string DamagedFileWarning(const std::string& fileName);
std::string FileBufferWarning();   // "Не удаётся создать файловый буфер"
// An image beyond the row or notes limits, on opening and on saving.
std::string BeyondLimitsWarning(const std::string& fileName);

struct ImageCheck {
    bool Accepted = false;
    // In the order they are shown; the version 1 notice may precede a refusal.
    std::vector<std::string> Warnings;
};

// Parses and checks the whole image. On refusal out is left as it was.
ImageCheck ParseProjectImage(const std::uint8_t* data, std::size_t size, const std::string& fileName,
                             ProjectImage& out);
// The same; besides(page, record) is called with each page record found
// sound, at once and on the thread that checked it (a large record is checked
// on a thread of its own), also when the image is refused afterwards.
using RecordWork = std::function<void(int page, const PageRecord& record)>;
ImageCheck ParseProjectImage(const std::uint8_t* data, std::size_t size, const std::string& fileName,
                             ProjectImage& out, const RecordWork& besides);
inline ImageCheck ParseProjectImage(const std::vector<std::uint8_t>& bytes, const std::string& fileName,
                                    ProjectImage& out) {
    return ParseProjectImage(bytes.data(), bytes.size(), fileName, out);
}

// An image beyond the row or notes limits cut down to them, for a recovery
// copy of such a project to come back as far as the program can hold it:
// each table's first kMaxTableRows rows, the first kMaxNotesLines notes lines,
// every value as stored. Empty when the image is within the limits or not
// sound apart from its counts.
std::vector<std::uint8_t> CutImageToLimits(const std::uint8_t* data, std::size_t size);

// Checks one cell block at data[0..size): its stated length must lie within
// size, and its columns and values must fill exactly that length. Returns the
// block's length (0 when it is not sound); rows gets its row count.
std::size_t CheckCellBlock(const std::uint8_t* data, std::size_t size, int columns, std::int32_t& rows);
// Decodes a sound cell block into texts as the grid shows them after loading.
bool DecodeCellBlock(const std::uint8_t* data, std::size_t size, CellBlock& out);

// The writers. Texts are cut to 255 bytes after conversion to Windows-1251.
// A money column's text is read as money (ReadMoney may throw ArithmeticError).
std::vector<std::uint8_t> BuildCellBlock(const CellBlock& block);
std::vector<std::uint8_t> BuildPageRecord(Currency unforeseenPercent, bool unforeseenEnabled,
                                          const CellBlock& table);
// The record of an empty page: one empty row, unforeseen costs off at the given percentage.
std::vector<std::uint8_t> EmptyPageRecord(Currency unforeseenPercent = {});
CellBlock EmptyCostTable();
CellBlock EmptyAuxTable();
// The version 3 image. A page without bytes is written as an empty page; an
// empty aux block as an empty auxiliary table.
std::vector<std::uint8_t> BuildProjectImage(const ProjectImage& image);
// The same with the page records taken from elsewhere (the page store), so
// that large records are copied once, straight into the image; a null entry
// takes image.Pages[i].Bytes.
using PageSources = std::array<const std::vector<std::uint8_t>*, kPageCount>;
std::vector<std::uint8_t> BuildProjectImage(const ProjectImage& image, const PageSources& pages);

// A version 3 image in three parts, so that its page records need not be
// copied into it: the bytes before the first record, the records (each
// written behind its length when joined), and the bytes after them (the
// auxiliary products and the notes). Joined they are exactly the image
// BuildProjectImage makes; parts are equal when their joined images are.
using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;
struct ImageParts {
    std::vector<std::uint8_t> Head;
    std::array<SharedBytes, kPageCount> Pages;  // none null once built
    std::vector<std::uint8_t> Tail;
    bool Empty() const { return Head.empty(); }
    std::size_t Size() const;
    std::vector<std::uint8_t> Join() const;
    // The joined image appended to out.
    void AppendTo(std::string& out) const;
    // The joined image handed on in pieces, in order, without joining it;
    // stops when put returns false.
    void ForEachPiece(const std::function<bool(std::string_view)>& put) const;
};
bool operator==(const ImageParts& a, const ImageParts& b);
inline bool operator!=(const ImageParts& a, const ImageParts& b) { return !(a == b); }
// The parts of BuildProjectImage(image, ...) with these records; an empty or
// null record is written as an empty page.
ImageParts BuildProjectImageParts(const ProjectImage& image, const std::array<SharedBytes, kPageCount>& pages);

// Whether the image stays within kMaxTableRows and kMaxNotesLines, so that
// it can be opened again.
bool ImageWithinLimits(const ProjectImage& image, const PageSources& pages);

// The project model of an accepted image (its records are shared, not
// copied again), and the image of a model: pages and by-products left as
// read go back byte for byte, changed ones are written as the windows write
// them. The image of a model throws ArithmeticError for a batch or price
// beyond money.
ProjectModel ModelOfImage(ProjectImage&& image);
// One page of the model from its record (percentage, switch, cell block),
// the record kept as read; by-products from their cell block likewise.
CostPage CostPageOfRecord(SharedBytes record);
std::vector<ByProductLine> ByProductsOfBlock(const std::vector<std::uint8_t>& block);
ProjectImage ImageOfModel(const ProjectModel& model, std::array<SharedBytes, kPageCount>& pages);
// Parses, checks and reads the whole image into out (left as it was on refusal).
ImageCheck ReadProjectModel(const std::uint8_t* data, std::size_t size, const std::string& fileName,
                            ProjectModel& out);
std::vector<std::uint8_t> BuildProjectImage(const ProjectModel& model);

// Over the main window: WriteProjectImage builds the open project's image
// (empty on failure, with the buffer warning shown);
// ReadProjectImage checks the image in the document buffer and, when it is
// accepted, makes it the open project; version gets the image's version
// byte. The loading flag is the caller's; progress (if any) hears of each
// page as it is read.
std::vector<std::uint8_t> WriteProjectImage(TMainWindow& form);
// The same, its warnings naming fileName (the file it is going to).
std::vector<std::uint8_t> WriteProjectImage(TMainWindow& form, const std::string& fileName);
// The same in parts, the page records shared with the page store (empty
// parts on failure), for a save that writes them as they are.
ImageParts WriteProjectParts(TMainWindow& form, const std::string& fileName);
// A notes line as stored: pieces of at most 255 bytes (Windows-1251), each
// long line split after its last blank within the limit, or at the limit
// when it has none, so that every character comes back.
std::vector<std::string> NotesPieces(const std::string& cp1251Line);
// The image of the project as the page store holds it, the shown page
// stored by the caller; throws ArithmeticError for a header value beyond
// money and std::bad_alloc, and shows nothing.
std::vector<std::uint8_t> StoredProjectImage(TMainWindow& form);
// The same in parts, the page records shared with the page store.
ImageParts StoredProjectParts(TMainWindow& form);
bool ReadProjectImage(TMainWindow& form, const std::string& fileName, int* version = nullptr,
                      OpenProgress* progress = nullptr);
// The same with the image at data[0..size) (the document buffer is left alone).
bool ReadProjectImage(TMainWindow& form, const std::uint8_t* data, std::size_t size, const std::string& fileName,
                      int* version = nullptr, OpenProgress* progress = nullptr);
// What the open tells of its steps: reading a page, then filling the table
// of the page shown.
std::string ReadingPageText(int page);
std::string FillingTableText(int page);

}  // namespace kalmeto
