// The catalog statement of a scan and the reading of its rows.

#include "scan/ScanCatalog.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <cstdint>
#include <map>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "db/Query.h"
#include "db/TriggerCode.h"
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
    kIdentity = 4,  // TABLENAME, FIELDNAME, GENERATOR, INDEXED: an identity column; its type
    kTrigger = 5,   // TABLENAME, TRIGGER_*, KEY_COLUMNS, FIELDNAME (the one key column), CODE: a
                    // trigger of a table with a trigger that names a generator; its key's type
};

// The statement's columns, in order; every kind of row has them all.
constexpr const char* kColumns[] = {"KIND",        "TABLENAME", "FIELDNAME",     "GENERATORNAME",     "FIELD_TYPE",
                                    "FIELD_SCALE", "GENERATOR", "SKIPPED_TABLE", "SKIPPED_GENERATOR", "REASON"};
// The columns the discovery of pairs adds.
constexpr const char* kDiscoveryColumns[] = {
    "TRIGGER_NAME", "TRIGGER_TYPE", "TRIGGER_INACTIVE", "TRIGGER_SEQUENCE", "NAMES_GENERATOR",
    "KEY_COLUMNS",  "CODE",         "CODE_LENGTH",      "GEN_INCREMENT",    "INDEXED"};

// The trigger code that comes with the catalog's rows: every row's buffer
// holds room for it, and the client fetches fewer rows at a time the wider
// a row is. Longer code is read apart, as a blob.
constexpr int kInlineCode = 1024;

std::vector<std::string_view> Columns(bool discover)
{
    std::vector<std::string_view> columns(std::begin(kColumns), std::end(kColumns));
    if (discover)
        columns.insert(columns.end(), std::begin(kDiscoveryColumns), std::end(kDiscoveryColumns));
    return columns;
}

using Given = std::map<std::string_view, std::string>;

// One arm of the statement: a select of every column, by name, from what
// the arm gives (NULL for the rest), then its FROM and WHERE lines.
void AddArm(std::vector<std::string>& lines, bool discover, Kind kind, const Given& given,
            std::initializer_list<std::string> from)
{
    const std::vector<std::string_view> columns = Columns(discover);
    for (const auto& [name, expression] : given)
        if (std::find(columns.begin(), columns.end(), name) == columns.end())
            throw std::logic_error("catalog column " + std::string(name) + " given to a statement without it");
    if (!lines.empty() && lines.back() != "from (")
        lines.push_back("union all");
    lines.push_back("select");
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const auto value = given.find(columns[i]);
        const std::string expression = columns[i] == "KIND"   ? std::to_string(static_cast<std::int64_t>(kind))
                                       : value != given.end() ? value->second
                                                              : std::string("null");
        lines.push_back(expression + " " + std::string(columns[i]) + (i + 1 < columns.size() ? "," : ""));
    }
    lines.insert(lines.end(), from);
}

// The triggers the discovery reads: every trigger that names a generator,
// as RDB$DEPENDENCIES records it (the code decides what it does with it);
// and the active before-insert triggers of a table that has one such
// trigger or an identity column, since any of them may assign the key.
// Whether the trigger of the alias names a generator.
std::string NamesGenerator(const std::string& alias)
{
    return "exists (select 1 from rdb$dependencies D where D.rdb$dependent_name = " + alias +
           ".rdb$trigger_name and D.rdb$dependent_type = 2 and D.rdb$depended_on_type = 14)";
}

std::string TriggerCandidates()
{
    std::string beforeInsert;
    for (std::int64_t type = 1; type < 128; ++type)
        if (RunsBeforeInsert(type))
            beforeInsert += (beforeInsert.empty() ? "" : ", ") + std::to_string(type);
    const auto names = NamesGenerator;
    return "coalesce(T.rdb$system_flag, 0) = 0 and T.rdb$relation_name is not null and (" + names("T") +
           " or coalesce(T.rdb$trigger_inactive, 0) = 0 and T.rdb$trigger_type in (" + beforeInsert +
           ") and (exists (select 1 from rdb$triggers NT where NT.rdb$relation_name = T.rdb$relation_name "
           "and coalesce(NT.rdb$system_flag, 0) = 0 and " +
           names("NT") +
           ") or exists (select 1 from rdb$relation_fields IRF where IRF.rdb$relation_name = T.rdb$relation_name "
           "and IRF.rdb$generator_name is not null)))";
}

// The product table's tables, joined as the table list has always been read,
// with each key column's type beside it. The catalog's name is compared as
// bytes (the character set NONE): the product table's names may hold any
// bytes, and the server would otherwise convert them to the catalog's UTF-8
// and fail the whole statement on one that is none. Each of the two further joins meets
// at most one row, so the rows are those of the table list's own query.
void AddListedTables(std::vector<std::string>& lines, bool discover)
{
    AddArm(lines, discover, kListed,
           {{"TABLENAME", "I1.rdb$relation_name"},
            {"FIELDNAME", "S1.rdb$field_name"},
            {"GENERATORNAME", "st.GENERATORNAME"},
            {"FIELD_TYPE", "F.rdb$field_type"},
            {"FIELD_SCALE", "F.rdb$field_scale"}},
           {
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
void AddKeyTypes(std::vector<std::string>& lines, bool everyPrimaryKey, bool discover)
{
    AddArm(lines, discover, kKeyType,
           {{"TABLENAME", "RF.rdb$relation_name"},
            {"FIELDNAME", "RF.rdb$field_name"},
            {"FIELD_TYPE", "F.rdb$field_type"},
            {"FIELD_SCALE", "F.rdb$field_scale"}},
           {
               "from rdb$relation_fields RF",
               "join rdb$fields F on F.rdb$field_name=RF.rdb$field_source",
               "where",
           });
    if (everyPrimaryKey)
        lines.insert(lines.end(),
                     {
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

void AddGenerators(std::vector<std::string>& lines, bool discover)
{
    Given given{{"GENERATOR", "trim(trailing from G.rdb$generator_name)"}};
    if (discover)
        given["GEN_INCREMENT"] = "G.rdb$generator_increment";
    AddArm(lines, discover, kGenerator, given, {"from rdb$generators G"});
}

// The same comparisons as the listed tables' join and conditions, with NULL
// taken as what that join makes of it (no match). Names are compared as
// bytes, as there, and no text of the product table meets a text in another
// character set: the server would convert it and fail the whole statement on
// a byte that is no UTF-8.
void AddSkippedTables(std::vector<std::string>& lines, bool discover)
{
    AddArm(lines, discover, kSkipped,
           {{"SKIPPED_TABLE", "st.TABLENAME"},
            {"SKIPPED_GENERATOR", "st.GENERATORNAME"},
            {"REASON", "case "
                       "when st.ENABLED is distinct from 'Y' then 'disabled' "
                       "when st.GENERATORNAME is null or st.GENERATORNAME = '' then 'no generator name' "
                       "when not exists (select 1 from rdb$relations R "
                       "where cast(R.rdb$relation_name as varchar(93) character set none) = st.TABLENAME) "
                       "then 'no table of that name' "
                       "else 'no primary key' "
                       "end"}},
           {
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

// Identity columns, with whether an ascending index on the column leads
// with it (the highest value is read through it).
void AddIdentities(std::vector<std::string>& lines)
{
    AddArm(lines, true, kIdentity,
           {{"TABLENAME", "RF.rdb$relation_name"},
            {"FIELDNAME", "RF.rdb$field_name"},
            {"FIELD_TYPE", "F.rdb$field_type"},
            {"FIELD_SCALE", "F.rdb$field_scale"},
            {"GENERATOR", "trim(trailing from RF.rdb$generator_name)"},
            {"INDEXED", "case when exists (select 1 from rdb$indices XI join rdb$index_segments XS "
                        "on XS.rdb$index_name = XI.rdb$index_name where XI.rdb$relation_name = "
                        "RF.rdb$relation_name and XS.rdb$field_name = RF.rdb$field_name and "
                        "XS.rdb$field_position = 0 and coalesce(XI.rdb$index_type, 0) = 0 and "
                        "coalesce(XI.rdb$index_inactive, 0) = 0) then 1 else 0 end"}},
           {
               "from rdb$relation_fields RF",
               "join rdb$fields F on F.rdb$field_name=RF.rdb$field_source",
               "where RF.rdb$generator_name is not null",
           });
}

// The triggers of the tables whose triggers name a generator, with their
// table's primary key (its one column and that column's type, when it has
// one) and their code when it is short enough to come with the row.
void AddTriggers(std::vector<std::string>& lines)
{
    const std::string width = std::to_string(kInlineCode);
    AddArm(lines, true, kTrigger,
           {{"TABLENAME", "T.rdb$relation_name"},
            {"FIELDNAME", "PK.KEYCOL"},
            {"FIELD_TYPE", "F.rdb$field_type"},
            {"FIELD_SCALE", "F.rdb$field_scale"},
            {"TRIGGER_NAME", "trim(trailing from T.rdb$trigger_name)"},
            {"TRIGGER_TYPE", "T.rdb$trigger_type"},
            {"TRIGGER_INACTIVE", "T.rdb$trigger_inactive"},
            {"TRIGGER_SEQUENCE", "T.rdb$trigger_sequence"},
            {"NAMES_GENERATOR", "case when " + NamesGenerator("T") + " then 1 else 0 end"},
            {"KEY_COLUMNS", "coalesce(PK.N, 0)"},
            {"CODE", "case when octet_length(T.rdb$trigger_blr) <= " + width +
                         " then cast(T.rdb$trigger_blr as varchar(" + width + ") character set octets) end"},
            {"CODE_LENGTH", "octet_length(T.rdb$trigger_blr)"}},
           {
               "from rdb$triggers T",
               "left join (select C.rdb$relation_name REL, count(*) N, max(S.rdb$field_name) KEYCOL",
               "from rdb$relation_constraints C join rdb$index_segments S on S.rdb$index_name = C.rdb$index_name",
               "where C.rdb$constraint_type = 'PRIMARY KEY' group by C.rdb$relation_name) PK",
               "on PK.REL = T.rdb$relation_name",
               "left join rdb$relation_fields RF on RF.rdb$relation_name = T.rdb$relation_name and "
               "RF.rdb$field_name = PK.KEYCOL and PK.N = 1",
               "left join rdb$fields F on F.rdb$field_name = RF.rdb$field_source",
               "where " + TriggerCandidates(),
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
    std::vector<std::string> lines = {"select"};
    const std::vector<std::string_view> columns = Columns(parts.discover);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::string column(columns[i]);
        const bool trimmed = column == "TABLENAME" || column == "FIELDNAME";
        lines.push_back((trimmed ? "trim(trailing from CAT." + column + ") " + column : "CAT." + column) +
                        (i + 1 < columns.size() ? "," : ""));
    }
    lines.push_back("from (");
    if (parts.listedTables)
        AddListedTables(lines, parts.discover);
    AddKeyTypes(lines, !parts.listedTables, parts.discover);
    AddGenerators(lines, parts.discover);
    if (parts.skippedTables)
        AddSkippedTables(lines, parts.discover);
    if (parts.discover) {
        AddIdentities(lines);
        AddTriggers(lines);
    }
    lines.insert(lines.end(), {") CAT", "order by", "CAT.KIND,", "CAT.TABLENAME,", "CAT.FIELDNAME,",
                               "CAT.SKIPPED_TABLE,", "CAT.SKIPPED_GENERATOR"});
    if (parts.discover)
        lines.back() += ", CAT.TRIGGER_NAME, CAT.GENERATOR";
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
    // The discovery's columns, when the statement has them.
    std::map<std::string, unsigned> more;
    if (query.FieldCount() > reason + 1)
        for (const char* column : kDiscoveryColumns)
            more[column] = query.FieldIndex(column);
    const auto integer = [&](const char* column) { return query.FieldAsInt64(more.at(column)).value_or(0); };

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
            if (!more.empty())
                catalog.discovery.increments[query.FieldAsString(generator)] = integer("GEN_INCREMENT");
            break;
        case kSkipped:
            catalog.skipped.push_back({query.FieldAsString(skippedTable),
                                       query.FieldAsString(skippedGenerator),
                                       query.FieldAsString(reason),
                                       {}});
            break;
        case kIdentity:
            catalog.discovery.identities.push_back({query.FieldAsString(table), query.FieldAsString(field),
                                                    query.FieldAsString(generator), integer("INDEXED") != 0});
            addKeyType(catalog);
            break;
        case kTrigger: {
            TriggerCandidate trigger;
            trigger.name = query.FieldAsString(more.at("TRIGGER_NAME"));
            trigger.table = query.FieldAsString(table);
            trigger.type = integer("TRIGGER_TYPE");
            trigger.inactive = integer("TRIGGER_INACTIVE") != 0;
            trigger.sequence = integer("TRIGGER_SEQUENCE");
            trigger.namesGenerator = integer("NAMES_GENERATOR") != 0;
            trigger.keyColumns = integer("KEY_COLUMNS");
            if (trigger.keyColumns == 1) {
                trigger.key = query.FieldAsString(field);
                addKeyType(catalog);
            }
            trigger.code = query.FieldAsBytes(more.at("CODE"));
            if (!trigger.code && integer("CODE_LENGTH") == 0)
                trigger.code.emplace(); // no code at all, which is not understood
            catalog.discovery.triggers.push_back(std::move(trigger));
            break;
        }
        default:
            break;
        }
        query.Next();
    }
    query.Close();
    return catalog;
}

bool NeedsFollowUp(const DiscoveryCatalog& discovery)
{
    return std::any_of(discovery.triggers.begin(), discovery.triggers.end(), [](const TriggerCandidate& trigger) {
        if (!trigger.code)
            return true;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(trigger.code->data());
        return trigger.namesGenerator && !ReadTriggerCode(std::span(bytes, trigger.code->size())).understood;
    });
}

std::vector<std::string> FollowUpQuery()
{
    return {
        "select 1 KIND, trim(trailing from T.rdb$trigger_name) TRIGGER_NAME, T.rdb$trigger_blr CODE, null GENERATOR",
        "from rdb$triggers T",
        "where " + TriggerCandidates(),
        "and octet_length(T.rdb$trigger_blr) > " + std::to_string(kInlineCode),
        "union all",
        "select 2, trim(trailing from T.rdb$trigger_name), null, trim(trailing from D.rdb$depended_on_name)",
        "from rdb$triggers T join rdb$dependencies D on D.rdb$dependent_name = T.rdb$trigger_name",
        "and D.rdb$dependent_type = 2 and D.rdb$depended_on_type = 14",
        "where " + TriggerCandidates(),
    };
}

void ReadFollowUp(Query& query, DiscoveryCatalog& discovery)
{
    std::map<std::string, std::string> codes;
    std::map<std::string, std::vector<std::string>> generators;
    for (query.Open(); !query.Eof(); query.Next()) {
        const std::string name = query.FieldAsString(1);
        if (query.FieldAsInt64(0).value_or(0) == 1)
            codes[name] = query.FieldAsBytes(2).value_or(std::string());
        else
            generators[name].push_back(query.FieldAsString(3));
    }
    query.Close();
    // A trigger changed since the catalog's rows were read is left with no
    // code, which is not understood.
    for (TriggerCandidate& trigger : discovery.triggers) {
        if (!trigger.code)
            trigger.code = codes[trigger.name];
        trigger.generators = generators[trigger.name];
    }
}

} // namespace brenka
