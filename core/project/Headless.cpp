#include "project/Headless.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <streambuf>
#include <string_view>
#include <vector>

#include "base/Numbers.h"
#include "model/Figures.h"
#include "base/Translation.h"
#include "mainwindow/FreedesktopRegistry.h"
#include "mainwindow/MainWindow.h"
#include "ports/ConsoleDialogs.h"
#include "project/Lifecycle.h"
#include "project/PlanJson.h"
#include "project/ProjectFile.h"
#include "project/Report.h"
#include "project/ReportDocument.h"
#include "project/Workbook.h"
#include "base/ProgramPaths.h"
#include "windows/CategoryChooser.h"
#include "windows/ProductWindow.h"
#include "windows/CostSummaryWindow.h"
#include "windows/DiagramWindow.h"
#include "project/ProgramModels.h"

namespace kalmeto {

std::string UsageText() {
    return Tr("CommandLine",
              "Использование: kalmeto [ФАЙЛ.biz]\n"
              "       kalmeto --report ФАЙЛ [--format json|text|csv|pdf|xlsx] [--output ВЫХОД]\n"
              "                            [--decimal-separator , | .] [--target-profit СУММА]\n"
              "                            [--plan ПЛАН.json]\n"
              "       kalmeto --convert ВХОД ВЫХОД [--plan ПЛАН.json]\n"
              "       kalmeto --register-file-type\n"
              "  --report     экономическая картина проекта (по умолчанию текстом)\n"
              "  --format     json, text, csv; pdf (отчёт для печати) и xlsx (таблица Excel) — только с --output\n"
              "  --output     записать отчёт в файл ВЫХОД (по умолчанию — на стандартный вывод)\n"
              "  --target-profit  желаемая чистая прибыль за год для анализа (больше нуля)\n"
              "  --plan       допущения плана денежных потоков из файла JSON вместо сохранённых в проекте\n"
              "  --convert    сохранить проект как файл текущей версии\n"
              "  --register-file-type  открывать файлы .biz этой программой (без вопросов)\n"
              "  --language ru|en  язык программы: русский или английский (без него — язык системы)\n"
              "  --help       эта справка\n"
              "  --version    версия программы\n"
              "  --           конец параметров: дальше имена файлов, даже начинающиеся с «-»\n"
              "Коды завершения: 0 готово, 1 ошибка в аргументах, 2 файл не открыт, 3 файл не записан.\n");
}

std::string WindowArgumentsError(const std::vector<std::string>& args) {
    for (const auto& a : args) {
        if (a == "--") break;  // file names follow
        if (!a.empty() && a[0] == '-') return Tr("CommandLine", "непонятный аргумент: ") + a;
    }
    return {};
}

bool DisplayNamed() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

std::string NoDisplayText() {
    return Tr("CommandLine",
              "kalmeto: окно программы не открыть: нет дисплея (не задан DISPLAY или X-сервер недоступен).\n"
              "Без окна работают --report и --convert; подробнее: kalmeto --help\n");
}

// Only looks for a command word and checks nothing else: "a.biz --report" counts as headless too,
// and Parse then refuses it with a message.
bool IsHeadlessCommand(const std::vector<std::string>& args) {
    for (const auto& a : args) {
        if (a == "--") break;  // what follows is a file name
        if (a == "--report" || a == "--convert" || a == "--register-file-type") return true;
    }
    return false;
}

namespace {

struct Command {
    enum Kind { Report, Convert } kind = Report;
    std::string input, output;
    bool outputGiven = false;
    std::string format = "text";
    std::string separator;  // empty: the locale's
    std::optional<Extended> targetProfit;
    std::string planFile;  // empty: the project's own plan settings
    bool planGiven = false;
};

// An amount of money as typed on the command line: digits with at most one
// "." or "," between or after them, nothing else. The number readers take
// any text, so the check is made here.
bool ReadAmount(const std::string& text, Extended& value, std::string& error) {
    // Another option where the amount should be means the amount was left out. This comes before
    // the test for a single "-", which would match as well and blame the sign.
    if (text.rfind("--", 0) == 0) {
        error = "--target-profit: нет значения";
        return false;
    }
    if (!text.empty() && text[0] == '-') {
        error = "--target-profit: прибыль должна быть больше нуля";
        return false;
    }
    // "12,5" passes; "1.000,5" stops at its second separator and "1 000" at the blank. A lone ","
    // gets through the loop, which is why a digit is asked for afterwards.
    bool digit = false, separator = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if ((c == '.' || c == ',') && !separator) {
            separator = true;
        } else {
            error = "--target-profit: не сумма: " + text;
            return false;
        }
    }
    if (!digit) {
        error = "--target-profit: не сумма: " + text;
        return false;
    }
    Currency amount;
    // Digits alone do not bound the size: a number beyond the money range shows itself here as an
    // ArithmeticError.
    try {
        amount = ReadMoney(text);
    } catch (const ArithmeticError&) {
        error = "--target-profit: слишком большая сумма";
        return false;
    }
    // Tested after conversion, so "0", "0,00" and an amount too small to leave a single unit are
    // all refused.
    if (amount.Units() <= 0) {
        error = "--target-profit: прибыль должна быть больше нуля";
        return false;
    }
    value = amount.ToExtended();
    return true;
}

bool Parse(const std::vector<std::string>& args, Command& cmd, std::string& error) {
    bool haveCommand = false;
    // "--" ends the options: a file name after it may begin with "-".
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
            continue;
        }
        auto value = [&](std::string& into) {
            if (!optionsEnded && i + 1 < args.size() && args[i + 1] == "--") {
                optionsEnded = true;
                ++i;
            }
            if (i + 1 >= args.size()) {
                error = a + ": нет значения";
                return false;
            }
            into = args[++i];
            return true;
        };
        if (optionsEnded) {
            error = "непонятный аргумент: " + a;
            return false;
        }
        if (a == "--report" || a == "--convert") {
            if (haveCommand) {
                error = "можно только одну команду";
                return false;
            }
            haveCommand = true;
            cmd.kind = a == "--report" ? Command::Report : Command::Convert;
            if (!value(cmd.input)) return false;
            if (cmd.kind == Command::Convert && !value(cmd.output)) return false;
        } else if (a == "--format") {
            if (!value(cmd.format)) return false;
            if (cmd.format != "json" && cmd.format != "text" && cmd.format != "csv" && cmd.format != "pdf" &&
                cmd.format != "xlsx") {
                error = "--format: json, text, csv, pdf или xlsx";
                return false;
            }
        } else if (a == "--output") {
            if (!value(cmd.output)) return false;
            if (cmd.output.empty()) {
                error = "пустое имя файла";
                return false;
            }
            cmd.outputGiven = true;
        } else if (a == "--target-profit") {
            std::string text;
            if (!value(text)) return false;
            Extended amount = 0;
            if (!ReadAmount(text, amount, error)) return false;
            cmd.targetProfit = amount;
        } else if (a == "--plan") {
            if (!value(cmd.planFile)) return false;
            if (cmd.planFile.empty()) {
                error = "пустое имя файла";
                return false;
            }
            cmd.planGiven = true;
        } else if (a == "--decimal-separator") {
            if (!value(cmd.separator)) return false;
            if (cmd.separator != "," && cmd.separator != ".") {
                error = "--decimal-separator: запятая или точка";
                return false;
            }
        } else {
            error = "непонятный аргумент: " + a;
            return false;
        }
    }
    if (!haveCommand) {
        error = "нет команды";
        return false;
    }
    if (cmd.input.empty() || (cmd.kind == Command::Convert && cmd.output.empty())) {
        error = "пустое имя файла";
        return false;
    }
    if (cmd.kind == Command::Convert && cmd.outputGiven) {
        error = "--convert не принимает --output";
        return false;
    }
    if (cmd.kind == Command::Report && (cmd.format == "pdf" || cmd.format == "xlsx") && !cmd.outputGiven) {
        error = "--format " + cmd.format + " требует --output";
        return false;
    }
    if (cmd.kind == Command::Convert && (cmd.format != "text" || !cmd.separator.empty() || cmd.targetProfit)) {
        error = "--convert не принимает --format, --decimal-separator и --target-profit";
        return false;
    }
    return true;
}

// A stream's bytes handed on in pieces of up to 64 KiB.
class PieceBuffer : public std::streambuf {
public:
    // put is kept by reference and must outlive the buffer. 1 << 16 is 65536 bytes.
    explicit PieceBuffer(const PutPiece& put) : put_(put), buffer_(1 << 16) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }

protected:
    // Called when the buffer is full: its bytes are handed on first, then c opens the emptied
    // buffer. With eof for c there is nothing to store, and not_eof still reports success.
    int overflow(int c) override {
        if (!Hand()) return traits_type::eof();
        if (c != traits_type::eof()) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        // A piece larger than the buffer goes on as it is.
        if (n > epptr() - pptr()) {
            // The waiting bytes go first to keep the order. With 60000 waiting, a piece of 10000
            // exceeds the 5536 left, so two pieces are handed on: 60000, then 10000. Returning 0
            // marks the stream as failed.
            if (!Hand() || !put_(std::string_view(s, static_cast<std::size_t>(n)))) return 0;
            return n;
        }
        std::copy(s, s + n, pptr());
        pbump(static_cast<int>(n));
        return n;
    }
    int sync() override { return Hand() ? 0 : -1; }

private:
    // Hands on what is waiting. The count is taken before setp, which moves the write position
    // back to the start but leaves the bytes in place. They count as gone even if put_ fails, and
    // an empty buffer succeeds without a call.
    bool Hand() {
        const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return n == 0 || put_(std::string_view(buffer_.data(), n));
    }
    const PutPiece& put_;
    std::vector<char> buffer_;
};

// The report on standard output: 0 when all of it got there, else 3 with a
// line on standard error (a full disk, /dev/full, a closed pipe), with the
// system's reason when the last write gave one.
int FlushedOrSaid(std::ostream& out, std::ostream& err) {
    // Cleared so that an older error is not given as the reason. A write that failed earlier stays
    // in the stream's state and is still caught below, then perhaps without a reason.
    errno = 0;
    out.flush();
    if (out) return 0;
    // Copied before printing, which may itself change errno.
    const int why = errno;
    err << "стандартный вывод: отчёт не записан" << (why ? ": " + SystemErrorText(why) : std::string()) << "\n";
    return 3;
}

// Whether the file at path begins as a project file does (a damaged project
// is still somebody's project). Only a regular file is looked at: opening a
// pipe or a device could wait or take its data.
bool ReadsAsProject(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    std::uint8_t head[kProjectHeadSize] = {};
    ssize_t got = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        do got = ::pread(fd, head, sizeof head, 0);
        while (got < 0 && errno == EINTR);
    }
    ::close(fd);
    return got == static_cast<ssize_t>(sizeof head) && LooksLikeProjectImage(head, sizeof head);
}

// A report is never written over a project: not over the one it is made of
// (by whatever path, through links or another hard link) and not over any
// other file that reads as a project. False with the reason in error.
bool OutputSpareProjects(const Command& cmd, std::string& error) {
    struct stat in {}, out {};
    if (::stat(cmd.input.c_str(), &in) == 0 && ::stat(cmd.output.c_str(), &out) == 0 && in.st_dev == out.st_dev &&
        in.st_ino == out.st_ino) {
        error = "--output " + cmd.output + " — это сам проект " + cmd.input + ": отчёт не записан поверх него";
        return false;
    }
    if (ReadsAsProject(cmd.output)) {
        error = "--output " + cmd.output + " — файл проекта: отчёт не записан поверх него (проект сохраняет --convert)";
        return false;
    }
    return true;
}

}  // namespace

namespace {

// The report reads the project into its model as the open reads it (the
// same checks and warnings), and is made from the model and its figures:
// no window takes part.
int RunReport(const Command& cmd, const std::optional<PlanSettings>& plan, const FinancingSettings& financing,
              const PlanFileExtras& extras, std::ostream& out, std::ostream& err, const ReportWriters& writers) {
    ConsoleDialogs dialogs(err);
    ProjectModel model;
    try {
        FileBytes content;
        FileProblem problem;
        if (!ReadWholeFile(cmd.input, content, nullptr, kMaxProjectFileSize, &problem)) {
            Warn(dialogs, problem.kind == FileProblem::Missing ? CannotOpenWarning(cmd.input, false)
                                                               : UnreadableFileWarning(cmd.input, problem, false));
            return 2;
        }
        if (content.empty()) {
            // A report of it would pass off an empty project as the file.
            err << cmd.input << " — файл пуст.\n";
            return 2;
        }
        const ImageCheck check = ReadProjectModel(content.data(), content.size(), cmd.input, model);
        for (const std::string& warning : check.Warnings) Warn(dialogs, warning);
        if (!check.Accepted) return 2;
    } catch (const std::exception& e) {
        err << cmd.input << ": " << e.what() << "\n";
        return 2;
    }
    // Given settings replace the project's own.
    if (plan) {
        model.Plan = plan;
        model.Financing = financing;
    }
    if (extras.ScenariosGiven) model.Scenarios = extras.Scenarios;
    if (extras.RiskGiven) model.Risk = extras.Risk;
    ReportSource source;
    source.File = cmd.input;
    source.FormatVersion = model.Version;
    source.ProjectName = ProjectNameOf(cmd.input);
    source.TargetProfit = cmd.targetProfit;

    try {
        const ProjectFigures figures = EvaluateProject(model);
        if (cmd.format != "pdf" && cmd.format != "xlsx") {
            // Written as it is read: the pages go out one by one.
            auto stream = [&](std::ostream& to) {
                const auto writer = ReportWriter(cmd.format, to);
                StreamReport(model, figures, source, *writer);
            };
            if (!cmd.outputGiven) {
                stream(out);
                return FlushedOrSaid(out, err);
            }
            // Into a temporary file that replaces the target once all of it is there.
            std::string why;
            const bool written = WriteFileAtomicallyAsMade(cmd.output, [&](const PutPiece& put) {
                PieceBuffer buffer(put);
                std::ostream file(&buffer);
                stream(file);
                file.flush();
            }, &why);
            if (!written) {
                err << cmd.output << ": файл не записан: " << why << "\n";
                return 3;
            }
            return 0;
        }
        if (cmd.format == "pdf" && writers.Author) source.Author = writers.Author();
        // The PDF keeps the pages' rows as it prints them, packed; the workbook
        // takes them as the picture keeps them.
        const ReportPicture picture =
            cmd.format == "pdf" ? CollectPrintedReport(model, figures, source) : CollectReport(model, figures, source);
        std::string why;
        bool written = false;
        if (cmd.format == "xlsx") {
            written = WriteReportWorkbook(picture, cmd.output, why);
        } else if (writers.Pdf) {
            written = writers.Pdf(picture, cmd.output, why);
        } else {
            why = "PDF здесь не пишется";
        }
        if (!written) {
            err << cmd.output << ": файл не записан: " << why << "\n";
            return 3;
        }
        return 0;
    } catch (const std::exception& e) {
        err << cmd.input << ": отчёт не составлен: " << e.what() << "\n";
        return 3;
    }
}

}  // namespace

int RunHeadlessCommand(const std::vector<std::string>& args, const ReportWriters& writers) {
    return RunHeadlessCommand(args, std::cout, std::cerr, writers);
}

int RunHeadlessCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                       const ReportWriters& writers) {
    if (args.size() == 1 && args[0] == "--register-file-type") return RunRegisterFileTypeCommand(out, err);
    Command cmd;
    std::string error;
    if (!Parse(args, cmd, error)) {
        err << "kalmeto: " << error << "\n" << UsageText();
        return 1;
    }
    if (cmd.kind == Command::Report && cmd.outputGiven && !OutputSpareProjects(cmd, error)) {
        err << "kalmeto: " << error << "\n";
        return 1;
    }
    if (!cmd.separator.empty()) SetDecimalSeparator(cmd.separator);
    // The plan's settings are read before the project: a mistake in them
    // is told at once.
    std::optional<PlanSettings> plan;
    FinancingSettings financing;
    PlanFileExtras extras;
    if (cmd.planGiven) {
        // No plan's settings come near a megabyte: a larger file is no such file.
        std::string text, why;
        if (!ReadWholeFile(cmd.planFile, text, &why, std::uint64_t{1} << 20)) {
            err << "kalmeto: " << cmd.planFile << ": файл не прочитан: " << why << "\n";
            return 1;
        }
        PlanSettings settings;
        if (!ReadPlanJson(text, settings, extras, why) || !ReadPlanJson(text, settings, financing, why)) {
            err << "kalmeto: " << cmd.planFile << ": " << why << "\n";
            return 1;
        }
        plan = std::move(settings);
    }

    if (cmd.kind == Command::Report) return RunReport(cmd, plan, financing, extras, out, err, writers);

    ConsoleDialogs dialogs(err);
    auto models = std::make_unique<ProgramModels>(dialogs);
    TProjectLifecycle& life = models->life;
    life.CommandLine = true;
    try {
        // Opened as the first command-line argument is: no new project before it.
        models->form.FormActivate({cmd.input});
    } catch (const std::exception& e) {
        err << cmd.input << ": " << e.what() << "\n";
        return 2;
    }
    switch (life.LastOpen()) {
        case TProjectLifecycle::OpenResult::Opened: break;
        case TProjectLifecycle::OpenResult::Empty:
            // The windows would start a new project under this name; a report
            // or a conversion of it would pass off an empty project as the file.
            err << cmd.input << " — файл пуст.\n";
            return 2;
        default: return 2;  // its warning is on standard error already
    }
    // Given settings replace the project's own in the file written.
    if (plan) {
        models->form.ProjectPlan = plan;
        models->form.ProjectFinancing = financing;
    }
    if (extras.ScenariosGiven) models->form.ProjectScenarios = extras.Scenarios;
    if (extras.RiskGiven) models->form.ProjectRisk = extras.Risk;

    models->form.SetFileName(cmd.output);
    bool written = false;
    try {
        written = life.WriteProjectFile();
    } catch (const std::exception& e) {
        err << cmd.output << ": " << e.what() << "\n";
        return 3;
    }
    if (!written) {
        err << cmd.output << ": файл не записан: " << life.LastWriteError() << "\n";
        return 3;
    }
    return 0;
}

}  // namespace kalmeto
