#pragma once
// What a scan run needs of its front end (the window, the command line, a
// test): the typed settings, the labels that name them, the adjust choice and
// the result list. Every read gives the current value; nothing is cached.

#include <cstddef>
#include <string>

namespace brenka {

class IScanFrontEnd {
public:
    virtual ~IScanFrontEnd() = default;

    // The settings as typed (UTF-8), untrimmed.
    virtual std::string DatabaseLocation() const = 0;
    virtual std::string UserName() const = 0;
    virtual std::string Password() const = 0;

    // The captions of the labels that name the three settings.
    virtual std::string PathCaption() const = 0;
    virtual std::string UserNameCaption() const = 0;
    virtual std::string PasswordCaption() const = 0;

    // Whether lagging generators are to be set; read before each table.
    virtual bool AdjustGenerators() const = 0;

    // Removes every result row.
    virtual void ClearResults() = 0;
    // Appends a result row: the table name, then the generator name, the
    // highest key and the generator's value, both numbers in decimal.
    virtual void AddResultRow(const std::string& tableName, const std::string& generatorName,
                              const std::string& maxValue, const std::string& genValue) = 0;

    // Told after each table's check; `checked` of `total` are done.
    virtual void TableChecked(std::size_t /*checked*/, std::size_t /*total*/) {}
};

} // namespace brenka
