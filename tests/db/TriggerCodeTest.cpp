// The trigger code reader on code the server itself compiled from trigger
// sources, and on code cut short or changed by hand.

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "db/TriggerCode.h"
#include "support/TempDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ibase.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace brenka {

// Statements and values as text, for failures.
void PrintTo(const CodeValue& value, std::ostream* out)
{
    *out << "v" << static_cast<int>(value.op);
    // The name is printed only when set, so unnamed values stay short.
    if (!value.name.empty())
        *out << ":" << value.name;
    // Only numbers and variables carry a figure after "#". The index is cast to int64 so both arms
    // of the conditional have one type. For example, Variable(3) prints "v<op>#3" and Number(-1)
    // prints "v<op>#-1".
    if (value.op == CodeValue::Op::Number || value.op == CodeValue::Op::Variable)
        *out << "#" << (value.op == CodeValue::Op::Number ? value.number : static_cast<std::int64_t>(value.index));
    // Operands are printed recursively inside parentheses, each followed by a space, so nested
    // values like Or(IsNull(ID), Equal(ID, 0)) keep their tree shape in a failure message.
    if (!value.operands.empty()) {
        *out << "(";
        for (const CodeValue& operand : value.operands) {
            PrintTo(operand, out);
            *out << " ";
        }
        *out << ")";
    }
}

// Prints the form "s<op>#<index>[value -> target]{inner; inner; }". Value and target are printed
// even when they are empty, so two statements that differ only there still print differently.
void PrintTo(const CodeStatement& statement, std::ostream* out)
{
    *out << "s" << static_cast<int>(statement.op) << "#" << statement.index << "[";
    PrintTo(statement.value, out);
    *out << " -> ";
    PrintTo(statement.target, out);
    *out << "]{";
    for (const CodeStatement& inner : statement.body) {
        PrintTo(inner, out);
        *out << "; ";
    }
    *out << "}";
}

namespace {

using test::TempDatabase;
using Kind = GeneratorUse::Kind;
using Step = GeneratorUse::Step;

// Copies each char to one byte unchanged. The octets cast below returns the raw code bytes inside
// a string.
std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Every trigger's compiled code, by trigger name.
std::map<std::string, std::vector<std::uint8_t>> TriggerCodes(const TempDatabase& db)
{
    // Uses its own connection and transaction, committed before returning, so the reading is
    // separate from any connection the caller holds.
    Connection connection;
    Transaction transaction(connection);
    db.Open(connection);
    transaction.StartTransaction();
    Query q(connection, transaction);
    // trim strips the padding of the fixed-width name, so the keys match case names such as
    // "DIRECT". coalesce counts a null system flag as 0, so user triggers whose flag is null are
    // kept and system triggers are dropped. Casting to varchar with octets character set brings
    // the code back as bytes in one field.
    q.SQL = {"select trim(rdb$trigger_name), cast(rdb$trigger_blr as varchar(8000) character set octets)",
             "from rdb$triggers where coalesce(rdb$system_flag, 0) = 0"};
    std::map<std::string, std::vector<std::uint8_t>> codes;
    // Each row replaces any earlier entry with the same name.
    for (q.Open(); !q.Eof(); q.Next())
        codes[q.FieldAsString(0)] = Bytes(q.FieldAsString(1));
    q.Close();
    transaction.Commit();
    return codes;
}

// Builds an expected GeneratorUse. An empty field gives an empty fields list, as for the Read
// cases, while Use("G1", Kind::Assigned, "ID", ...) gives fields {"ID"}. value defaults to 0,
// which is what the non-Constant steps expect.
GeneratorUse Use(std::string generator, Kind kind, std::string field, Step step, std::int64_t value = 0)
{
    std::vector<std::string> fields;
    if (!field.empty())
        fields.push_back(field);
    return {std::move(generator), kind, std::move(field), step, value, std::move(fields)};
}

// name is both the trigger's name in the database and its key in the map TriggerCodes returns.
struct Case {
    std::string name;
    std::string body; // the trigger's body, after AS
    std::vector<GeneratorUse> uses;
};

// Builds one database per call: table T with the given key type, generators G1 and G2, sequence S3
// and exception E1. Every case becomes a trigger on T, and all are created in one Execute. Each
// compiled code is then read and its uses compared in order. codes.at throws if a trigger is
// missing under its case's name.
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
    // Positions count 0, 1, 2 and so on, one per trigger in case order.
    int position = 0;
    for (const Case& c : cases)
        schema.push_back("create trigger " + c.name + " for T active before insert or update position " +
                         std::to_string(position++) + " as " + c.body);
    db.Execute(schema);

    const auto codes = TriggerCodes(db);
    for (const Case& c : cases) {
        // Names the failing case and its source in every message that follows.
        SCOPED_TRACE(c.name + ": " + c.body);
        const TriggerCode code = ReadTriggerCode(codes.at(c.name));
        // The reader's problem text is shown when it gives up.
        EXPECT_TRUE(code.understood) << code.problem;
        EXPECT_EQ(code.uses, c.uses);
    }
}

// The expected kinds as this table sets them. Assigned: the generator's value reaches a NEW field,
// directly or through if, coalesce, iif, select into or a variable. Wrapped: arithmetic or a cast
// lies between the value and the field, as in GEN_ID(G1, 1) + 1. Read, with no field: the value
// lands in a comparison or another statement. A step is Constant when written as a number (0, -1
// and 5000000000 included), NotConstant when it comes from a variable, and GeneratorIncrement for
// next value for.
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
     {Use("G1", Kind::Assigned, "ID", Step::Constant, 1)}},
    {"VARIABLE_WRAPPED",
     "declare variable K integer; begin K = GEN_ID(G1, 1) * 2; NEW.ID = K; end",
     {Use("G1", Kind::Wrapped, "ID", Step::Constant, 1)}},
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
    // Dialect 1 with an integer key.
    CheckCases(1, "integer", std::vector<Case>(std::begin(kCommon), std::end(kCommon)));
}

TEST(TriggerCodeTest, ServerCompiledCodeInDialect3)
{
    // Dialect 3 allows next value for inside coalesce, so that case is added only here, with a
    // bigint key.
    std::vector<Case> cases(std::begin(kCommon), std::end(kCommon));
    cases.push_back({"BIGINT_COALESCE",
                     "begin NEW.ID = coalesce(NEW.ID, next value for S3); end",
                     {Use("S3", Kind::Assigned, "ID", Step::GeneratorIncrement)}});
    CheckCases(3, "bigint", cases);
}

TEST(TriggerCodeTest, DoubleKeyOfDialect1)
{
    // A numeric(15,0) key in dialect 1. Only the two cases that assign to the key are checked
    // here.
    CheckCases(1, "numeric(15,0)",
               {{"WITH_COALESCE",
                 "begin NEW.ID = coalesce(NEW.ID, GEN_ID(G1, 1)); end",
                 {Use("G1", Kind::Assigned, "ID", Step::Constant, 1)}},
                {"DIRECT", "begin NEW.ID = GEN_ID(G1, 1); end", {Use("G1", Kind::Assigned, "ID", Step::Constant, 1)}}});
}

TEST(TriggerCodeTest, CodeItDoesNotKnowIsNotUnderstood)
{
    // A single trigger whose real compiled code is the base for the cut and changed versions
    // below.
    TempDatabase db(1);
    db.Execute({"create table T (ID integer not null primary key)", "create generator G1",
                "create trigger TR for T before insert as begin NEW.ID = GEN_ID(G1, 1); end"});
    const std::vector<std::uint8_t> good = TriggerCodes(db).at("TR");
    // The unchanged code must be understood; otherwise every later failure would mean nothing.
    ASSERT_TRUE(ReadTriggerCode(good).understood);

    // Every shorter prefix ends early, said at its end; no byte may be read
    // past the end.
    for (std::size_t size = 0; size < good.size(); ++size) {
        SCOPED_TRACE(size);
        const TriggerCode cut = ReadTriggerCode(std::span(good.data(), size));
        EXPECT_FALSE(cut.understood);
        EXPECT_EQ(cut.problem, "the code ends early");
        EXPECT_EQ(cut.problemOffset, size);
        EXPECT_TRUE(cut.uses.empty());
    }

    // A changed copy of the good code, with the problem and offset it must produce.
    struct Changed {
        std::string what;
        std::vector<std::uint8_t> code;
        std::string problem;
        std::size_t offset;
    };
    std::vector<std::uint8_t> unknownVerb = good;
    unknownVerb[1] = 250; // in place of the outer blr_begin
    std::vector<std::uint8_t> otherVersion = good;
    // Only the first byte, the version, is changed, so the problem is reported at offset 0.
    otherVersion[0] = 6;
    std::vector<std::uint8_t> trailing = good;
    // One extra byte after the end marker. It is reported at good.size(), the first offset past
    // the real code.
    trailing.push_back(0);
    for (const Changed& c : {Changed{"unknown verb", unknownVerb, "statement verb 250", 1},
                             Changed{"version", otherVersion, "version 6", 0},
                             Changed{"trailing byte", trailing, "bytes after the end of the code", good.size()}}) {
        SCOPED_TRACE(c.what);
        const TriggerCode code = ReadTriggerCode(c.code);
        EXPECT_FALSE(code.understood);
        EXPECT_EQ(code.problem, c.problem);
        EXPECT_EQ(code.problemOffset, c.offset);
        EXPECT_TRUE(code.uses.empty());
    }
}

// Code written byte by byte: each verb's layout, and the statement the reader
// makes of it.
namespace literal {

using Op = CodeValue::Op;
using StatementOp = CodeStatement::Op;

// Wraps the parts between blr_version5 and blr_eoc. For example, Code({AssignGen()}) gives the
// version byte, the assignment bytes and then the end marker.
std::vector<std::uint8_t> Code(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> code{blr_version5};
    for (const auto& part : parts)
        code.insert(code.end(), part.begin(), part.end());
    code.push_back(blr_eoc);
    return code;
}

// A single length byte followed by the characters. Name("ID") gives {2, 'I', 'D'}.
std::vector<std::uint8_t> Name(const std::string& name)
{
    std::vector<std::uint8_t> bytes(name.size() + 1);
    bytes[0] = static_cast<std::uint8_t>(name.size());
    std::copy(name.begin(), name.end(), bytes.begin() + 1);
    return bytes;
}

// Joins the parts in order, with no framing of its own.
std::vector<std::uint8_t> Cat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> bytes;
    for (const auto& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// A literal long: the byte after blr_long is the scale, here 0, then four bytes with the value in
// the lowest. Long(1) therefore reads back as Number(1).
std::vector<std::uint8_t> Long(std::uint8_t value)
{
    return {blr_literal, blr_long, 0, value, 0, 0, 0};
}
// Field ID in context 1. The reader reports it as the NEW field "ID", which Field("ID") expects.
std::vector<std::uint8_t> NewId()
{
    return Cat({{blr_field, 1}, Name("ID")});
}
// gen_id of generator G with a step of 1. The expected value is V(Op::Generator) with no operands,
// so the step does not appear in the statement tree.
std::vector<std::uint8_t> Gen()
{
    return Cat({{blr_gen_id}, Name("G"), Long(1)});
}
// The source value comes before the target, matching Assign(value, target) and AssignGenStatement.
std::vector<std::uint8_t> AssignGen()
{
    return Cat({{blr_assignment}, Gen(), NewId()});
}

// These builders make the statements and values the reader is expected to return. Fields they do
// not set keep their defaults, so operator== compares against empty ones.
CodeValue V(Op op, std::vector<CodeValue> operands = {})
{
    CodeValue value;
    value.op = op;
    value.operands = std::move(operands);
    return value;
}
CodeValue Field(const std::string& name)
{
    CodeValue value = V(Op::NewField);
    value.name = name;
    return value;
}
CodeValue Variable(std::size_t index)
{
    CodeValue value = V(Op::Variable);
    value.index = index;
    return value;
}
CodeValue Number(std::int64_t number)
{
    CodeValue value = V(Op::Number);
    value.number = number;
    return value;
}
CodeStatement S(StatementOp op, std::vector<CodeStatement> body = {})
{
    CodeStatement statement;
    statement.op = op;
    statement.body = std::move(body);
    return statement;
}
CodeStatement Assign(CodeValue value, CodeValue target)
{
    CodeStatement statement = S(StatementOp::Assign);
    statement.value = std::move(value);
    statement.target = std::move(target);
    return statement;
}
CodeStatement AssignGenStatement()
{
    return Assign(V(Op::Generator), Field("ID"));
}
// The body always holds two statements: then and otherwise. Without an else, otherwise is a
// default CodeStatement, as in the "if without else" case, where blr_end stands in the else
// position.
CodeStatement If(CodeValue condition, CodeStatement then, CodeStatement otherwise = {})
{
    CodeStatement statement = S(StatementOp::If, {std::move(then), std::move(otherwise)});
    statement.value = std::move(condition);
    return statement;
}
// Label and Leave carry the label number in index, and it must match between the two.
CodeStatement Indexed(StatementOp op, std::size_t index, std::vector<CodeStatement> body = {})
{
    CodeStatement statement = S(op, std::move(body));
    statement.index = index;
    return statement;
}

// A record selection over one stream: RDB$DATABASE in context 2. Optional clauses such as a
// boolean go before blr_end.
std::vector<std::uint8_t> DatabaseRow(std::vector<std::uint8_t> clauses = {})
{
    return Cat({{blr_rse, 1, blr_relation}, Name("RDB$DATABASE"), {2}, clauses, {blr_end}});
}

} // namespace literal

// Each case is a complete code. The reader must understand it and build exactly the expected body.
// Arithmetic and functions become Other with their operands. exists and a procedure's outputs
// assign an empty value. post_event and a savepoint become Nothing. A singular for over
// RDB$DATABASE is Once, becomes AtMostOnce with a condition, and is Loop without singular.
TEST(TriggerCodeTest, EachVerbsLayoutOnLiteralBytes)
{
    using namespace literal;
    struct VerbCase {
        const char* what;
        std::vector<std::uint8_t> code;
        CodeStatement body;
    };
    const VerbCase cases[] = {
        {"assignment of a generator", Code({AssignGen()}), AssignGenStatement()},
        {"begin ... end", Code({{blr_begin}, AssignGen(), {blr_end}}), S(StatementOp::Block, {AssignGenStatement()})},
        {"if without else", Code({{blr_if, blr_missing}, NewId(), AssignGen(), {blr_end}}),
         If(V(Op::IsNull, {Field("ID")}), AssignGenStatement())},
        {"if with else", Code({{blr_if, blr_missing}, NewId(), AssignGen(), {blr_begin, blr_end}}),
         If(V(Op::IsNull, {Field("ID")}), AssignGenStatement(), S(StatementOp::Block))},
        {"inserting", Code({{blr_if, blr_eql, blr_internal_info}, Long(6), Long(1), AssignGen(), {blr_end}}),
         If(V(Op::Inserting), AssignGenStatement())},
        {"updating", Code({{blr_if, blr_eql, blr_internal_info}, Long(6), Long(2), AssignGen(), {blr_end}}),
         If(V(Op::Updating), AssignGenStatement())},
        {"key or zero",
         Code({{blr_if, blr_or, blr_missing}, NewId(), {blr_eql}, NewId(), Long(0), AssignGen(), {blr_end}}),
         If(V(Op::Or, {V(Op::IsNull, {Field("ID")}), V(Op::Equal, {Field("ID"), Number(0)})}), AssignGenStatement())},
        {"coalesce", Code({{blr_assignment, blr_coalesce, 2}, NewId(), Gen(), NewId()}),
         Assign(V(Op::Coalesce, {Field("ID"), V(Op::Generator)}), Field("ID"))},
        {"iif", Code({{blr_assignment, blr_value_if, blr_missing}, NewId(), Gen(), NewId(), NewId()}),
         Assign(V(Op::ValueIf, {V(Op::IsNull, {Field("ID")}), V(Op::Generator), Field("ID")}), Field("ID"))},
        {"cast to a whole number", Code({{blr_assignment, blr_cast, blr_long, 0}, Gen(), NewId()}),
         Assign(V(Op::WholeCast, {V(Op::Generator)}), Field("ID"))},
        {"arithmetic", Code({{blr_assignment, blr_add}, Gen(), Long(1), NewId()}),
         Assign(V(Op::Other, {V(Op::Generator), Number(1)}), Field("ID"))},
        {"variable",
         Code({{blr_begin, blr_assignment},
               Gen(),
               {blr_variable, 3, 0, blr_assignment, blr_variable, 3, 0},
               NewId(),
               {blr_end}}),
         S(StatementOp::Block, {Assign(V(Op::Generator), Variable(3)), Assign(Variable(3), Field("ID"))})},
        {"select from RDB$DATABASE", Code({{blr_for, blr_singular}, DatabaseRow(), AssignGen()}),
         S(StatementOp::Once, {AssignGenStatement()})},
        {"select with a condition",
         Code({{blr_for, blr_singular}, DatabaseRow(Cat({{blr_boolean}, Long(0)})), AssignGen()}),
         S(StatementOp::AtMostOnce, {AssignGenStatement()})},
        {"for select", Code({{blr_for}, DatabaseRow(), AssignGen()}), S(StatementOp::Loop, {AssignGenStatement()})},
        {"label and leave", Code({{blr_label, 0, blr_begin, blr_leave, 0}, AssignGen(), {blr_end}}),
         Indexed(StatementOp::Label, 0,
                 {S(StatementOp::Block, {Indexed(StatementOp::Leave, 0), AssignGenStatement()})})},
        {"exception", Code({{blr_abort, blr_exception}, Name("E")}), S(StatementOp::Abort)},
        {"function of a byte's count of arguments",
         Code({{blr_assignment, blr_sys_function}, Name("ABS"), {1}, Gen(), NewId()}),
         Assign(V(Op::Other, {V(Op::Generator)}), Field("ID"))},
        {"extract", Code({{blr_assignment, blr_extract, 0}, Gen(), NewId()}),
         Assign(V(Op::Other, {V(Op::Generator)}), Field("ID"))},
        {"exists", Code({{blr_assignment, blr_exists}, DatabaseRow(), NewId()}), Assign({}, Field("ID"))},
        {"post_event", Code({{blr_begin, blr_post}, Gen(), {blr_end}}),
         S(StatementOp::Block, {S(StatementOp::Nothing)})},
        {"savepoint", Code({{blr_begin, blr_user_savepoint, 0}, Name("S"), {blr_end}}),
         S(StatementOp::Block, {S(StatementOp::Nothing)})},
        {"procedure's outputs", Code({{blr_exec_proc}, Name("P"), {0, 0, 1, 0}, NewId()}),
         S(StatementOp::Block, {Assign({}, Field("ID"))})},
        {"error handler",
         Code({{blr_block}, AssignGen(), {blr_error_handler, 1, 0, blr_default_code, blr_begin, blr_end, blr_end}}),
         S(StatementOp::Handled, {AssignGenStatement(), S(StatementOp::Block, {S(StatementOp::Block)})})},
    };
    // ASSERT stops at the first code the reader rejects and shows the problem with its offset. A
    // body mismatch is printed through the PrintTo overloads.
    for (const VerbCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TriggerCode code = ReadTriggerCode(c.code);
        ASSERT_TRUE(code.understood) << code.problem << " at " << code.problemOffset;
        EXPECT_EQ(code.body, c.body);
    }
}

TEST(TriggerCodeTest, DeepNestingIsRefusedNotFollowed)
{
    // version, then a thousand nested blr_begin, never closed.
    std::vector<std::uint8_t> code(1001, 2);
    code[0] = 4;
    const TriggerCode read = ReadTriggerCode(code);
    EXPECT_FALSE(read.understood);
    EXPECT_EQ(read.problem, "code nested too deeply");
    // The 201st blr_begin is where the reading stops.
    EXPECT_EQ(read.problemOffset, 201u);
}

} // namespace
} // namespace brenka
