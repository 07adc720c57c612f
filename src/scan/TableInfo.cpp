/*
 * Builds table descriptors three ways. Every path first runs the plain constructor, which
 * normalises all three names. FromCatalog then overwrites the stored copies with the catalog's
 * names minus trailing blanks, and marks the generator as matched by name. Discovered keeps the
 * three names exactly as given and records their source.
 */
#include "scan/TableInfo.h"

#include "misc/AsciiText.h"
#include "scan/CheckStatements.h"
#include "scan/NameText.h"

namespace brenka {

namespace {

std::string WithoutTrailingBlanks(const std::string& name)
{
    // For an empty or all-blank name, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // result is empty; "CUST  " keeps its first four characters.
    return name.substr(0, name.find_last_not_of(' ') + 1);
}

} // namespace

std::string NormalisedName(const std::string& name)
{
    // Upper-casing comes first, so a trimmed name never regains a blank.
    return TrimControl(AsciiUpperCase(name));
}

std::string RowName(const std::string& stored)
{
    // "CUST" stays CUST; "Widget" normalises to WIDGET, differs, so it is delimited.
    return NormalisedName(stored) == stored ? stored : DelimitedIdentifier(stored);
}

// The stored copies read FTablename, FFieldName and FGeneratorName, which works only because those
// fields are declared first.
TBrenkaTableInfo::TBrenkaTableInfo(const std::string& aTablename, const std::string& aFieldName,
                                   const std::string& aGeneratorName)
    : FTablename(NormalisedName(aTablename)), FGeneratorName(NormalisedName(aGeneratorName)),
      FFieldName(NormalisedName(aFieldName)), storedTablename_(FTablename), storedFieldName_(FFieldName),
      givenGeneratorName_(FGeneratorName)
{
}

TBrenkaTableInfo TBrenkaTableInfo::FromCatalog(const std::string& aTablename, const std::string& aFieldName,
                                               const std::string& aGeneratorName)
{
    TBrenkaTableInfo info(aTablename, aFieldName, aGeneratorName);
    info.storedTablename_ = WithoutTrailingBlanks(aTablename);
    info.storedFieldName_ = WithoutTrailingBlanks(aFieldName);
    info.givenGeneratorName_ = WithoutTrailingBlanks(aGeneratorName);
    info.matchesGenerator_ = true;
    return info;
}

TBrenkaTableInfo TBrenkaTableInfo::Discovered(const std::string& aTablename, const std::string& aFieldName,
                                              const std::string& aGeneratorName, const std::string& aSource)
{
    TBrenkaTableInfo info(aTablename, aFieldName, aGeneratorName);
    info.storedTablename_ = aTablename;
    info.storedFieldName_ = aFieldName;
    info.givenGeneratorName_ = aGeneratorName;
    info.discovered_ = true;
    info.source_ = aSource;
    return info;
}

} // namespace brenka
