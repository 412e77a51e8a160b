// The settings file at start and at shutdown: the program's reads of a
// settings file as the end of a run leaves it, and the writes of a shutdown
// in one update.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/IniFile.h"
#include "base/ProgramPaths.h"

namespace kalmeto {
namespace {

// The sections that the shutdown writes and the start reads; both loops use this list, so they
// stay in step.
const char* const kWindows[] = {"MainForm", "ResumeForm", "FormRashod", "FormProduct", "FormAnalysis"};

// Owns a temporary folder for one benchmark. The path names the settings file inside it, so the
// destructor removes the parent of that path.
struct SettingsFolder {
    std::string path;
    SettingsFolder() {
        // mkdtemp replaces the six X's in place, so the pattern must be a writable string and
        // holds the real folder name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "kalmeto-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern + "/Kalmeto.ini";
    }
    ~SettingsFolder() {
        // With an error code the removal reports failure without throwing, which a destructor must
        // not do.
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(path).parent_path(), ec);
    }
};

// Everything a shutdown writes, in one update.
void WriteShutdown(TIniFile& ini) {
    // Named, so that it lives until the function returns and spans all the writes; an unnamed
    // temporary would be gone at the end of this line.
    const TIniUpdate update(ini);
    for (const char* w : kWindows) {
        ini.WriteBool(w, "WS", false);
        ini.WriteInteger(w, "Width", 700);
        ini.WriteInteger(w, "Height", 500);
        ini.WriteInteger(w, "Top", -22222);
        ini.WriteInteger(w, "Left", -22222);
    }
    ini.WriteBool("Diagram", "Rotate", true);
    ini.WriteFloat("Defaults", "dfHours", 10);
    ini.WriteString("Defaults", "dfDZ", "Гривна");
    ini.WriteInteger("Defaults", "dfCBItem", 0);
    ini.WriteInteger("Defaults", "dfSmens", 1);
    ini.WriteFloat("Defaults", "dfRiskProcent", 20);
    ini.WriteInteger("Options", "autoload", 0);
    ini.WriteBool("Options", "showhint", true);
    ini.WriteInteger("mlFile", "maxcount", 30);
    ini.WriteInteger("mlFile", "count", 10);
    // Ten entries with the keys "0" to "9", matching the count written above.
    for (int i = 0; i < 10; ++i) ini.WriteString("mlFile", std::to_string(i), "/home/user/Проекты/Проект " + std::to_string(i) + ".biz");
    for (const char* panel : {"PDano_Button", "Panel2_Button", "Panel4_Button", "HPFunc_Button", "HPPribyl_Button"})
        ini.WriteBool(panel, "active", true);
}

void BM_SettingsReadAtStart(benchmark::State& state) {
    const SettingsFolder folder;
    {
        TIniFile ini(folder.path);
        WriteShutdown(ini);
    }
    for (auto _ : state) {
        // Made anew each round, as a start of the program would, so loading the file is part of
        // the time.
        TIniFile ini(folder.path);
        // Every value read goes into the sum, which keeps the compiler from dropping the reads.
        int sum = 0;
        for (const char* w : kWindows)
            for (const char* key : {"Width", "Height", "Top", "Left", "WS"}) sum += ini.ReadInteger(w, key, 0);
        sum += ini.ReadBool("Diagram", "Rotate", true);
        sum += static_cast<int>(ini.ReadFloat("Defaults", "dfHours", 10));
        sum += static_cast<int>(ini.ReadString("Defaults", "dfDZ", "").size());
        // The section holds maxcount, count and the ten entries, so this makes 12 reads by key.
        for (const auto& key : ini.ReadSection("mlFile")) sum += static_cast<int>(ini.ReadString("mlFile", key, "").size());
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SettingsReadAtStart)->Unit(benchmark::kMicrosecond);

void BM_SettingsWrittenAtShutdown(benchmark::State& state) {
    // Declared before the settings object and so destroyed after it: the folder outlives its user.
    const SettingsFolder folder;
    TIniFile ini(folder.path);
    // From the second round on, the values written equal those the object already holds.
    for (auto _ : state) WriteShutdown(ini);
}
BENCHMARK(BM_SettingsWrittenAtShutdown)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kalmeto
