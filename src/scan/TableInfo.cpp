#include "scan/TableInfo.h"

#include "misc/AsciiText.h"
#include "scan/NameText.h"

namespace brenka {

namespace {

// Upper-casing comes first, so a trimmed name never regains a blank.
std::string Normalised(const std::string& name)
{
    return TrimControl(AsciiUpperCase(name));
}

std::string WithoutTrailingBlanks(const std::string& name)
{
    return name.substr(0, name.find_last_not_of(' ') + 1);
}

} // namespace

TBrenkaTableInfo::TBrenkaTableInfo(const std::string& aTablename, const std::string& aFieldName,
                                   const std::string& aGeneratorName)
    : FTablename(Normalised(aTablename)), FGeneratorName(Normalised(aGeneratorName)),
      FFieldName(Normalised(aFieldName)), storedTablename_(FTablename), storedFieldName_(FFieldName),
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

} // namespace brenka
