/*
 * Resets the filter form's texts, both for a new form and when the treatment changes.
 */
#include "filter/FilterForm.h"

namespace ae {

FilterGrid EmptyGrid(int columns) {
    return FilterGrid(1, std::vector<std::string>(static_cast<std::size_t>(columns)));
}

FilterForm::FilterForm() { ClearWindows(); }

void FilterForm::SetTreatment(int t) {
    treatment = t;
    // Choosing kTreatHits passes both tests, so all four time texts are emptied.
    if (t != kTreatEvents) mpt.clear(), lock.clear();
    if (t != kTreatInterference) forward.clear(), back.clear();
}

void FilterForm::ClearWindows() {
    for (auto& g : minMax) g = EmptyGrid(kMinMaxColumns);
    equation = EmptyGrid(kEquationColumns);
    for (auto& e : expressions) e.clear();
}

}  // namespace ae
