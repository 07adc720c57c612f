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

} // namespace

TBrenkaTableInfo::TBrenkaTableInfo(const std::string& aTablename, const std::string& aFieldName,
                                   const std::string& aGeneratorName)
    : FTablename(Normalised(aTablename)), FGeneratorName(Normalised(aGeneratorName)), FFieldName(Normalised(aFieldName))
{
}

} // namespace brenka
