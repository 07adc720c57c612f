// The trigger code reader on code the server itself compiled from trigger
// sources, and on code cut short or changed by hand.

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "db/TriggerCode.h"
#include "support/TempDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace brenka {
namespace {

using test::TempDatabase;
using Kind = GeneratorUse::Kind;
using Step = GeneratorUse::Step;

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Every trigger's compiled code, by trigger name.
std::map<std::string, std::vector<std::uint8_t>> TriggerCodes(const TempDatabase& db)
{
    Connection connection;
    Transaction transaction(connection);
    db.Open(connection);
    transaction.StartTransaction();
    Query q(connection, transaction);
    q.SQL = {"select trim(rdb$trigger_name), cast(rdb$trigger_blr as varchar(8000) character set octets)",
             "from rdb$triggers where coalesce(rdb$system_flag, 0) = 0"};
    std::map<std::string, std::vector<std::uint8_t>> codes;
    for (q.Open(); !q.Eof(); q.Next())
        codes[q.FieldAsString(0)] = Bytes(q.FieldAsString(1));
    q.Close();
    transaction.Commit();
    return codes;
}

GeneratorUse Use(std::string generator, Kind kind, std::string field, Step step, std::int64_t value = 0)
{
    return {std::move(generator), kind, std::move(field), step, value};
}

struct Case {
    std::string name;
    std::string body; // the trigger's body, after AS
    std::vector<GeneratorUse> uses;
};

void CheckCases(unsigned dialect, const std::string& keyType, const std::vector<Case>& cases)
{
    TempDatabase db(dialect);
    std::vector<std::string> schema = {
        "create table T (ID " + keyType + " not null primary key, X integer, V varchar(10))",
        "create generator G1",
        "create generator G2",
        "create sequence S3",
        "create exception E1 'negative'",
    };
    int position = 0;
    for (const Case& c : cases)
        schema.push_back("create trigger " + c.name + " for T active before insert or update position " +
                         std::to_string(position++) + " as " + c.body);
    db.Execute(schema);

    const auto codes = TriggerCodes(db);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + ": " + c.body);
        const TriggerCode code = ReadTriggerCode(codes.at(c.name));
        EXPECT_TRUE(code.understood) << code.problem;
        EXPECT_EQ(code.uses, c.uses);
    }
}

const Case kCommon[] = {
    {"DIRECT", "begin NEW.ID = GEN_ID(G1, 1); end", {Use("G1", Kind::Assigned, "ID", Step::Constant, 1)}},
    {"IF_NULL",
     "begin if (NEW.ID is null) then NEW.ID = GEN_ID(G1, 1); end",
     {Use("G1", Kind::Assigned, "ID", Step::Constant, 1)}},
    {"IF_NULL_OR_ZERO",
     "begin if (NEW.ID is null or NEW.ID = 0) then begin NEW.ID = GEN_ID(G1, 10); end else NEW.X = 1; end",
     {Use("G1", Kind::Assigned, "ID", Step::Constant, 10)}},
    {"WHEN_INSERTING",
     "begin if (inserting and NEW.ID is null) then NEW.ID = gen_id(G1, 1); end",
     {Use("G1", Kind::Assigned, "ID", Step::Constant, 1)}},
    {"WITH_COALESCE",
     "begin NEW.ID = coalesce(NEW.ID, GEN_ID(G1, 1)); end",
     {Use("G1", Kind::Assigned, "ID", Step::Constant, 1)}},
    {"WITH_IIF",
     "begin NEW.ID = iif(NEW.ID is null, GEN_ID(G1, 1), NEW.ID); end",
     {Use("G1", Kind::Assigned, "ID", Step::Constant, 1)}},
    {"SELECT_INTO",
     "begin select GEN_ID(G1, 1) from RDB$DATABASE into NEW.ID; end",
     {Use("G1", Kind::Assigned, "ID", Step::Constant, 1)}},
    {"NEXT_VALUE",
     "begin NEW.ID = next value for S3; end",
     {Use("S3", Kind::Assigned, "ID", Step::GeneratorIncrement)}},
    {"VARIABLE_STEP",
     "declare variable S integer = 1; begin NEW.ID = GEN_ID(G1, S); end",
     {Use("G1", Kind::Assigned, "ID", Step::NotConstant)}},
    {"ZERO_STEP", "begin NEW.ID = GEN_ID(G1, 0); end", {Use("G1", Kind::Assigned, "ID", Step::Constant, 0)}},
    {"NEGATIVE_STEP", "begin NEW.ID = GEN_ID(G1, -1); end", {Use("G1", Kind::Assigned, "ID", Step::Constant, -1)}},
    {"BIG_STEP",
     "begin NEW.ID = GEN_ID(G1, 5000000000); end",
     {Use("G1", Kind::Assigned, "ID", Step::Constant, 5000000000)}},
    {"ARITHMETIC", "begin NEW.ID = GEN_ID(G1, 1) + 1; end", {Use("G1", Kind::Wrapped, "ID", Step::Constant, 1)}},
    {"CAST_AROUND",
     "begin NEW.ID = cast(GEN_ID(G1, 1) as integer); end",
     {Use("G1", Kind::Wrapped, "ID", Step::Constant, 1)}},
    {"OTHER_COLUMN",
     "begin NEW.X = GEN_ID(G2, 1); if (OLD.ID = 3) then NEW.V = 'a'; end",
     {Use("G2", Kind::Assigned, "X", Step::Constant, 1)}},
    {"READ_ONLY",
     "begin if (GEN_ID(G1, 0) < NEW.ID) then NEW.X = 0; end",
     {Use("G1", Kind::Read, "", Step::Constant, 0)}},
    {"THROUGH_VARIABLE",
     "declare variable K integer; begin K = GEN_ID(G1, 1); NEW.ID = K; end",
     {Use("G1", Kind::Read, "", Step::Constant, 1)}},
    {"TWO_GENERATORS",
     "begin NEW.ID = GEN_ID(G1, 1); NEW.X = GEN_ID(G2, 2); end",
     {Use("G1", Kind::Assigned, "ID", Step::Constant, 1), Use("G2", Kind::Assigned, "X", Step::Constant, 2)}},
    {"OTHER_TABLE",
     "begin insert into T (ID, X) values (GEN_ID(G2, 1), 1); end",
     {Use("G2", Kind::Read, "", Step::Constant, 1)}},
    {"NO_GENERATOR", "begin NEW.V = upper(NEW.V) || current_user; end", {}},
    // Common forms without a generator, which the reader must understand
    // to say so.
    {"AUDIT_INSERT",
     "begin if (OLD.X <> NEW.X) then insert into T (ID, X, V) values (OLD.ID, (NEW.X - OLD.X) * 100 / OLD.X, "
     "'now'); end",
     {}},
    {"POSTS_EVENT", "begin post_event 'new_order'; end", {}},
    {"RAISES", "begin if (NEW.ID < 0) then exception E1; end", {}},
    {"WITH_HANDLER",
     "begin NEW.ID = GEN_ID(G1, 1); when any do NEW.X = 0; end",
     {Use("G1", Kind::Assigned, "ID", Step::Constant, 1)}},
    {"FOR_SELECT",
     "declare variable K integer; begin for select ID from T where X > 0 order by ID into :K do "
     "NEW.X = K; end",
     {}},
    {"WITH_CASE", "begin NEW.V = case NEW.X when 1 then 'a' else 'b' end; end", {}},
    {"SUBSELECT", "begin NEW.X = (select max(ID) from T) + 1; end", {}},
    {"GROUPED", "begin NEW.X = (select count(*) from (select X from T group by X)); end", {}},
};

TEST(TriggerCodeTest, ServerCompiledCodeInDialect1)
{
    CheckCases(1, "integer", std::vector<Case>(std::begin(kCommon), std::end(kCommon)));
}

TEST(TriggerCodeTest, ServerCompiledCodeInDialect3)
{
    std::vector<Case> cases(std::begin(kCommon), std::end(kCommon));
    cases.push_back({"BIGINT_COALESCE",
                     "begin NEW.ID = coalesce(NEW.ID, next value for S3); end",
                     {Use("S3", Kind::Assigned, "ID", Step::GeneratorIncrement)}});
    CheckCases(3, "bigint", cases);
}

TEST(TriggerCodeTest, DoubleKeyOfDialect1)
{
    CheckCases(1, "numeric(15,0)",
               {{"WITH_COALESCE",
                 "begin NEW.ID = coalesce(NEW.ID, GEN_ID(G1, 1)); end",
                 {Use("G1", Kind::Assigned, "ID", Step::Constant, 1)}},
                {"DIRECT", "begin NEW.ID = GEN_ID(G1, 1); end", {Use("G1", Kind::Assigned, "ID", Step::Constant, 1)}}});
}

TEST(TriggerCodeTest, CodeItDoesNotKnowIsNotUnderstood)
{
    TempDatabase db(1);
    db.Execute({"create table T (ID integer not null primary key)", "create generator G1",
                "create trigger TR for T before insert as begin NEW.ID = GEN_ID(G1, 1); end"});
    const std::vector<std::uint8_t> good = TriggerCodes(db).at("TR");
    ASSERT_TRUE(ReadTriggerCode(good).understood);

    // Every shorter prefix ends early; no byte may be read past the end.
    for (std::size_t size = 0; size < good.size(); ++size) {
        SCOPED_TRACE(size);
        const TriggerCode cut = ReadTriggerCode(std::span(good.data(), size));
        EXPECT_FALSE(cut.understood);
        EXPECT_FALSE(cut.problem.empty());
        EXPECT_TRUE(cut.uses.empty());
    }

    struct Changed {
        std::string what;
        std::vector<std::uint8_t> code;
    };
    std::vector<std::uint8_t> unknownVerb = good;
    unknownVerb[1] = 250; // in place of the outer blr_begin
    std::vector<std::uint8_t> otherVersion = good;
    otherVersion[0] = 6;
    std::vector<std::uint8_t> trailing = good;
    trailing.push_back(0);
    for (const Changed& c :
         {Changed{"unknown verb", unknownVerb}, Changed{"version", otherVersion}, Changed{"trailing byte", trailing}}) {
        SCOPED_TRACE(c.what);
        const TriggerCode code = ReadTriggerCode(c.code);
        EXPECT_FALSE(code.understood);
        EXPECT_THAT(code.problem, ::testing::Not(::testing::IsEmpty()));
        EXPECT_TRUE(code.uses.empty());
    }
}

TEST(TriggerCodeTest, DeepNestingIsRefusedNotFollowed)
{
    // version, then a thousand nested blr_begin, never closed.
    std::vector<std::uint8_t> code(1001, 2);
    code[0] = 4;
    const TriggerCode read = ReadTriggerCode(code);
    EXPECT_FALSE(read.understood);
    EXPECT_THAT(read.problem, ::testing::HasSubstr("nested"));
}

} // namespace
} // namespace brenka
