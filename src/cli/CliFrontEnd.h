#pragma once
// The scan's front end on a terminal: settings from the command line and the
// environment, rows to a printer, progress on stderr when it is a terminal.

#include <cstddef>
#include <iosfwd>
#include <string>

#include "cli/RowPrinter.h"
#include "cli/SecretText.h"
#include "scan/ScanFrontEnd.h"

namespace brenka::cli {

struct CliSettings {
    std::string location;
    std::string userName;
    SecretText password;
    bool adjust = false;
};

class CliFrontEnd : public IScanFrontEnd {
public:
    // `progress` is null when no progress is to be shown.
    CliFrontEnd(CliSettings settings, RowPrinter& printer, std::ostream* progress);

    std::string DatabaseLocation() const override { return settings_.location; }
    std::string UserName() const override { return settings_.userName; }
    std::string Password() const override { return std::string(settings_.password.View()); }

    // The captions of the window's labels, so that errors read the same.
    std::string PathCaption() const override { return "DB Path"; }
    std::string UserNameCaption() const override { return "Username"; }
    std::string PasswordCaption() const override { return "Password"; }

    bool AdjustGenerators() const override { return settings_.adjust; }

    void ClearResults() override { rowCount_ = 0; }
    void AddResultRow(const std::string& tableName, const std::string& generatorName, const std::string& maxValue,
                      const std::string& genValue) override;
    void TableChecked(std::size_t checked, std::size_t total) override;

    std::size_t RowCount() const noexcept { return rowCount_; }
    // Removes the progress line, if one is shown.
    void ClearProgress();

private:
    CliSettings settings_;
    RowPrinter& printer_;
    std::ostream* progress_;
    bool progressShown_ = false;
    std::size_t rowCount_ = 0;
};

} // namespace brenka::cli
