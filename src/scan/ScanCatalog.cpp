// The catalog statement of a scan and the reading of its rows.

#include "scan/ScanCatalog.h"

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "db/Query.h"
#include "scan/FixedTables.h"

namespace brenka {

namespace {

// What a row of the statement tells; each kind fills only its own columns
// and leaves the others NULL.
enum Kind : std::int64_t {
    kKeyType = 0,   // TABLENAME, FIELDNAME: a key column; FIELD_TYPE, FIELD_SCALE
    kListed = 1,    // TABLENAME, FIELDNAME, GENERATORNAME: a table to check; its key's type
    kGenerator = 2, // GENERATOR: a generator's name
    kSkipped = 3,   // SKIPPED_TABLE, SKIPPED_GENERATOR, REASON: a row that leads to no check
};

std::string KindText(Kind kind)
{
    return std::to_string(static_cast<std::int64_t>(kind));
}

void Append(std::vector<std::string>& lines, std::initializer_list<std::string> more)
{
    lines.insert(lines.end(), more);
}

// The product table's tables, joined as the table list has always been read,
// with each key column's type beside it. The catalog's name is compared as
// bytes (the character set NONE): the product table's names may hold any
// bytes, and the server would otherwise convert them to the catalog's UTF-8
// and fail the whole statement on one that is none. Each of the two further joins meets
// at most one row, so the rows are those of the table list's own query.
void AddListedTables(std::vector<std::string>& lines)
{
    Append(lines,
           {
               "select",
               KindText(kListed) + " KIND,",
               "I1.rdb$relation_name TABLENAME,",
               "S1.rdb$field_name FIELDNAME,",
               "st.GENERATORNAME,",
               "F.rdb$field_type FIELD_TYPE,",
               "F.rdb$field_scale FIELD_SCALE,",
               "null GENERATOR,",
               "null SKIPPED_TABLE,",
               "null SKIPPED_GENERATOR,",
               "null REASON",
               "from rdb$indices I1",
               "join SYNCTABLEID st on cast(I1.rdb$relation_name as varchar(93) character set none)=st.tablename",
               "left join rdb$relation_constraints C on I1.rdb$index_name=C.rdb$index_name",
               "left join rdb$index_segments S1 on I1.rdb$index_name=S1.rdb$index_name",
               "left join rdb$relation_fields RF on RF.rdb$relation_name=I1.rdb$relation_name and "
               "RF.rdb$field_name=S1.rdb$field_name",
               "left join rdb$fields F on F.rdb$field_name=RF.rdb$field_source",
               "where",
               "st.ENABLED='Y' and",
               "st.GENERATORNAME<>''and",
               "st.GENERATORNAME IS NOT NULL and",
               "C.rdb$constraint_type='PRIMARY KEY'",
           });
}

// The fixed tables' key columns and, when asked, every primary-key column of
// the database.
void AddKeyTypes(std::vector<std::string>& lines, bool everyPrimaryKey)
{
    Append(lines, {
                      "select",
                      KindText(kKeyType) + " KIND,",
                      "RF.rdb$relation_name TABLENAME,",
                      "RF.rdb$field_name FIELDNAME,",
                      "null GENERATORNAME,",
                      "F.rdb$field_type FIELD_TYPE,",
                      "F.rdb$field_scale FIELD_SCALE,",
                      "null GENERATOR,",
                      "null SKIPPED_TABLE,",
                      "null SKIPPED_GENERATOR,",
                      "null REASON",
                      "from rdb$relation_fields RF",
                      "join rdb$fields F on F.rdb$field_name=RF.rdb$field_source",
                      "where",
                  });
    if (everyPrimaryKey)
        Append(lines, {
                          "exists (select 1 from rdb$relation_constraints KC",
                          "join rdb$index_segments KS on KS.rdb$index_name=KC.rdb$index_name",
                          "where KC.rdb$constraint_type='PRIMARY KEY' and KC.rdb$relation_name=RF.rdb$relation_name",
                          "and KS.rdb$field_name=RF.rdb$field_name) or",
                      });
    bool first = true;
    for (const FixedTable& fixed : kFixedTables) {
        lines.push_back(std::string(first ? "" : "or ") + "(RF.rdb$relation_name='" + fixed.table +
                        "' and RF.rdb$field_name='" + fixed.field + "')");
        first = false;
    }
}

void AddGenerators(std::vector<std::string>& lines)
{
    Append(lines, {
                      "select",
                      KindText(kGenerator) + " KIND,",
                      "null TABLENAME,",
                      "null FIELDNAME,",
                      "null GENERATORNAME,",
                      "null FIELD_TYPE,",
                      "null FIELD_SCALE,",
                      "trim(trailing from G.rdb$generator_name) GENERATOR,",
                      "null SKIPPED_TABLE,",
                      "null SKIPPED_GENERATOR,",
                      "null REASON",
                      "from rdb$generators G",
                  });
}

// The same comparisons as the listed tables' join and conditions, with NULL
// taken as what that join makes of it (no match). Names are compared as
// bytes, as there, and no text of the product table meets a text in another
// character set: the server would convert it and fail the whole statement on
// a byte that is no UTF-8.
void AddSkippedTables(std::vector<std::string>& lines)
{
    Append(lines, {
                      "select",
                      KindText(kSkipped) + " KIND,",
                      "null TABLENAME,",
                      "null FIELDNAME,",
                      "null GENERATORNAME,",
                      "null FIELD_TYPE,",
                      "null FIELD_SCALE,",
                      "null GENERATOR,",
                      "st.TABLENAME SKIPPED_TABLE,",
                      "st.GENERATORNAME SKIPPED_GENERATOR,",
                      "case",
                      "when st.ENABLED is distinct from 'Y' then 'disabled'",
                      "when st.GENERATORNAME is null or st.GENERATORNAME = '' then 'no generator name'",
                      "when not exists (select 1 from rdb$relations R",
                      "where cast(R.rdb$relation_name as varchar(93) character set none) = st.TABLENAME)",
                      "then 'no table of that name'",
                      "else 'no primary key'",
                      "end REASON",
                      "from SYNCTABLEID st",
                      "where not (",
                      "st.ENABLED is not distinct from 'Y' and",
                      "st.GENERATORNAME is not null and st.GENERATORNAME <> '' and",
                      "exists (select 1 from rdb$indices I1",
                      "join rdb$relation_constraints C on I1.rdb$index_name = C.rdb$index_name",
                      "where cast(I1.rdb$relation_name as varchar(93) character set none) = st.TABLENAME",
                      "and C.rdb$constraint_type = 'PRIMARY KEY'))",
                  });
}

} // namespace

std::vector<std::string> ScanCatalogQuery(CatalogParts parts)
{
    // The rows are sorted on the catalog's own CHAR names, as the table list
    // has always been, and handed out without their trailing blanks, which
    // would only fill the wire. Every kind has columns of its own, so each
    // keeps its own types (a name of the product table is not converted to
    // the catalog's character set) and sorts on its own keys alone.
    std::vector<std::string> lines = {
        "select",
        "CAT.KIND,",
        "trim(trailing from CAT.TABLENAME) TABLENAME,",
        "trim(trailing from CAT.FIELDNAME) FIELDNAME,",
        "CAT.GENERATORNAME,",
        "CAT.FIELD_TYPE,",
        "CAT.FIELD_SCALE,",
        "CAT.GENERATOR,",
        "CAT.SKIPPED_TABLE,",
        "CAT.SKIPPED_GENERATOR,",
        "CAT.REASON",
        "from (",
    };
    if (parts.listedTables) {
        AddListedTables(lines);
        lines.push_back("union all");
    }
    AddKeyTypes(lines, !parts.listedTables);
    lines.push_back("union all");
    AddGenerators(lines);
    if (parts.skippedTables) {
        lines.push_back("union all");
        AddSkippedTables(lines);
    }
    Append(lines, {
                      ") CAT",
                      "order by",
                      "CAT.KIND,",
                      "CAT.TABLENAME,",
                      "CAT.FIELDNAME,",
                      "CAT.SKIPPED_TABLE,",
                      "CAT.SKIPPED_GENERATOR",
                  });
    return lines;
}

ScanCatalog ReadScanCatalog(Query& query)
{
    query.Open();
    const unsigned kind = query.FieldIndex("KIND");
    const unsigned table = query.FieldIndex("TABLENAME");
    const unsigned field = query.FieldIndex("FIELDNAME");
    const unsigned generatorName = query.FieldIndex("GENERATORNAME");
    const unsigned fieldType = query.FieldIndex("FIELD_TYPE");
    const unsigned fieldScale = query.FieldIndex("FIELD_SCALE");
    const unsigned generator = query.FieldIndex("GENERATOR");
    const unsigned skippedTable = query.FieldIndex("SKIPPED_TABLE");
    const unsigned skippedGenerator = query.FieldIndex("SKIPPED_GENERATOR");
    const unsigned reason = query.FieldIndex("REASON");

    // A key column the catalog gives no type for is left out: the server's
    // error on reading it names what is missing.
    const auto addKeyType = [&](ScanCatalog& catalog) {
        const std::optional<std::int64_t> type = query.FieldAsInt64(fieldType);
        if (type)
            catalog.check.keyTypes[{query.FieldAsString(table), query.FieldAsString(field)}] =
                ColumnType{*type, query.FieldAsInt64(fieldScale).value_or(0)};
    };

    ScanCatalog catalog;
    while (!query.Eof()) {
        switch (query.FieldAsInt64(kind).value_or(-1)) {
        case kListed:
            catalog.listed.push_back(
                {query.FieldAsString(table), query.FieldAsString(field), query.FieldAsString(generatorName)});
            addKeyType(catalog);
            break;
        case kKeyType:
            addKeyType(catalog);
            break;
        case kGenerator:
            catalog.check.generators.insert(query.FieldAsString(generator));
            break;
        case kSkipped:
            catalog.skipped.push_back({query.FieldAsString(skippedTable), query.FieldAsString(skippedGenerator),
                                       query.FieldAsString(reason)});
            break;
        default:
            break;
        }
        query.Next();
    }
    query.Close();
    return catalog;
}

} // namespace brenka
