#pragma once
// The settings file names its sections after the windows, panels and lists
// as they were first named. The code names them by their roles now; the
// sections stay, so that the settings of every earlier version still apply.
// This is the one place where a name of the code meets its section.

namespace kalmeto::settings_section {

// Windows: their placement (Width, Height, Top, Left, WS).
inline constexpr const char* kMainWindow = "MainForm";
inline constexpr const char* kDiagramWindow = "ResumeForm";
inline constexpr const char* kCostSummaryWindow = "FormRashod";
inline constexpr const char* kProductWindow = "FormProduct";
inline constexpr const char* kAnalysisWindow = "FormAnalysis";
inline constexpr const char* kPlanWindow = "FormPlan";
inline constexpr const char* kScenariosWindow = "FormScenarios";

// Collapsible panels: whether each is open, in section "<name>_Button".
inline constexpr const char* kCalendarPanel = "PDano";
inline constexpr const char* kProductPanel = "Panel2";
inline constexpr const char* kNotesPanel = "Panel4";
inline constexpr const char* kResultsPanel = "HPFunc";
inline constexpr const char* kProfitPanel = "HPPribyl";
inline constexpr const char* kAuxProductsPanel = "Panel1";  // of the product window

// The recent projects list (maxcount, count, 0, 1, ...).
inline constexpr const char* kRecentProjects = "mlFile";

}  // namespace kalmeto::settings_section
