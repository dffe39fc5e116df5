#pragma once
// The filter as the main window holds it: texts as typed and the choices. The window fills
// it, the filter settings file stores it, the command line loads it; AFilter is built from it.
#include <array>
#include <string>
#include <vector>

namespace ae {

enum FilterTreatment : int {
    kTreatHits = 0,          // "As Hits"
    kTreatEvents = 1,        // "As First Hits (Events)"
    kTreatInterference = 2,  // "As Mechanical Interferences"
};

inline constexpr int kMinMaxColumns = 3;    // parameter, minimum, maximum
inline constexpr int kEquationColumns = 5;  // Y, token, a, X, b
inline constexpr int kExpressionScopes = 4;

using FilterGrid = std::vector<std::vector<std::string>>;  // data rows of cells

struct FilterForm {
    FilterForm();

    std::string name = "New filter";
    std::string source;
    std::string destination;
    int filterType = 0;  // 0 "Included", 1 "Excluded"
    int treatment = kTreatHits;
    std::string mpt, lock, forward, back;  // microseconds as typed
    bool deleteParametric = false;
    bool deleteTR = false;
    bool smartEndOfTime = false;
    std::array<FilterGrid, 3> minMax;  // windows A, B, C
    FilterGrid equation;               // window D
    std::array<bool, 4> joinAnd{};     // A, B, C, D
    std::array<std::string, kExpressionScopes> expressions;

    // A changed treatment acts as the user's choice does: the fields of the other
    // treatments are cleared.
    void SetTreatment(int t);
    // Every grid back to one empty data row, every expression empty.
    void ClearWindows();
};

// One empty data row of the given width.
FilterGrid EmptyGrid(int columns);

}  // namespace ae
