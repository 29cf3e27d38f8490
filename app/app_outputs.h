#pragma once
// The files a fit writes: checked before the fit starts, written aside and
// renamed into place after it, never lost to a failed or killed run.
#include <string>
#include <vector>

namespace APP {

struct FIT_OUTPUTS {
    std::string folder;
    std::string report;  // FOLDER/DESIGN.fit.rpt
    std::string fitted;  // FOLDER/DESIGN.fit.json
    std::string journal; // --journal FILE, or empty
};

FIT_OUTPUTS fit_outputs(const std::string& design, const std::string& folder, const std::string& journal);

// Makes the folder and checks that every output can be created there (a
// file can be made beside it, and the path is no folder). False with one
// line in `error` naming the first that cannot.
bool prepare_outputs(const FIT_OUTPUTS& outputs, std::string* error);

} // namespace APP
