// A reader of the compiled code the server keeps for a trigger. It follows
// the layout the server's own parser expects, verb by verb, for the verbs a
// trigger of SQL source compiles to; every other verb stops the reading.
// What the statements do with values is kept as CodeStatement and CodeValue;
// what a NEW field holds when the trigger ends is a pass of its own over
// them (scan/KeyFlow).

#include "db/TriggerCode.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include <ibase.h>

namespace brenka {

namespace {

// Deeper nesting than this is refused rather than followed: the reader is
// recursive, and the code comes from a database.
constexpr int kMaxDepth = 200;

// In a trigger's code, context 0 is OLD and context 1 is NEW.
constexpr std::uint8_t kNewContext = 1;

// blr_internal_info's subject that tells which action fired the trigger, and
// the values it gives (INSERTING compiles to a comparison with 1, and so on).
constexpr std::int64_t kTriggerAction = 6;
// These are the values compared with the trigger-action info. Any other value leaves the
// comparison an ordinary Equal.
constexpr std::int64_t kInsertAction = 1;
constexpr std::int64_t kUpdateAction = 2;
constexpr std::int64_t kDeleteAction = 3;

// Thrown by every reading step that meets code it cannot follow. Read catches it and reports it in
// place of a result. The offset is the start of the current verb, or the code's length when the
// bytes run out.
struct NotUnderstood {
    std::string what;
    std::size_t offset;
};

using Op = CodeValue::Op;
using StatementOp = CodeStatement::Op;

// A data type as the code describes it; only what the reader needs.
struct DataType {
    // Type returns the wrapped type for blr_not_nullable, so this is never blr_not_nullable.
    std::uint8_t code = 0;
    // This is the signed scale of the exact numeric types: -2 means the stored integer counts
    // hundredths.
    int scale = 0;
    std::size_t length = 0; // text literals
};

// What a record selection is, as far as how often a FOR's body runs.
struct SelectionShape {
    // Set when blr_singular is found anywhere among the selection verbs above the stream. For then
    // chooses Once or AtMostOnce instead of Loop.
    bool singular = false;
    // One stream, RDB$DATABASE, with no condition, FIRST or SKIP: one row.
    bool databaseRowOnly = false;
};

// Multiplies by 10 for each positive scale step and divides for each negative step only while the
// division is exact. For example, 1500 at scale -2 gives 15, 1505 at scale -2 gives nothing, and 7
// at scale 3 gives 7000.
std::optional<std::int64_t> ScaledWhole(std::int64_t value, int scale)
{
    for (; scale > 0; --scale) {
        // Checked before multiplying, because the signed overflow itself would be undefined
        // behaviour.
        if (value > std::numeric_limits<std::int64_t>::max() / 10 ||
            value < std::numeric_limits<std::int64_t>::min() / 10)
            return std::nullopt;
        value *= 10;
    }
    for (; scale < 0; ++scale) {
        if (value % 10 != 0)
            return std::nullopt;
        value /= 10;
    }
    return value;
}

// A numeric literal written as text: a whole number, with a fraction of
// zeros at most.
std::optional<std::int64_t> WholeNumberText(std::string_view text)
{
    // Only a fraction of zeros is accepted: "12.00" gives 12 and "12.5" gives nothing. With no
    // point, substr(0, npos) keeps the whole text.
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    if (point != std::string_view::npos && text.find_first_not_of('0', point + 1) != std::string_view::npos)
        return std::nullopt;
    std::string_view digits = whole;
    // from_chars accepts a leading minus but not a plus, so a plus is removed here and "+7" reads
    // as 7.
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Rejects an empty whole part ("." or ""), trailing characters (as in "1e3", where from_chars
    // stops after the 1) and values beyond 64 bits.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
        return std::nullopt;
    return value;
}

CodeValue Make(Op op, std::vector<CodeValue> operands = {})
{
    CodeValue value;
    value.op = op;
    value.operands = std::move(operands);
    return value;
}

CodeStatement MakeStatement(StatementOp op, std::vector<CodeStatement> body = {})
{
    CodeStatement statement;
    statement.op = op;
    statement.body = std::move(body);
    return statement;
}

// Whether a value holds nothing that matters to the flow of generators: no
// call, and nothing a condition on the key could use. Such operands of Other
// are dropped.
bool Inert(const CodeValue& value)
{
    // Only an Other with no operands counts as inert. Number, NewField, Variable and Generator
    // leaves are always kept.
    return value.op == Op::Other && value.operands.empty();
}

bool AssignsNewField(const CodeStatement& statement)
{
    // Also searches nested bodies, so an assignment inside an IF or a block is found.
    if (statement.op == CodeStatement::Op::Assign && statement.target.op == Op::NewField)
        return true;
    return std::any_of(statement.body.begin(), statement.body.end(), AssignsNewField);
}

// An expression verb's operands, in order, and the value it makes: the one
// place where a verb whose operands need nothing more is added. Operands:
// b a byte, w a word, n a name, e an expression, c a byte's count of
// expressions, r a record selection.
struct Layout {
    std::uint8_t verb;
    // One letter per operand, read left to right by ByLayout; an empty string means the verb has
    // no operands.
    const char* operands;
    Op op;
};

// Verbs that Expression handles in its own switch are left out of this table, which is consulted
// only after that switch. Most entries make Other. Coalesce, ValueIf, And, Or, Not, IsNull and
// Null keep their own kind for the passes that read the tree.
constexpr Layout kExpressionLayouts[] = {
    {blr_null, "", Op::Null},
    {blr_fid, "bw", Op::Other},
    {blr_parameter, "bw", Op::Other},
    {blr_parameter2, "bww", Op::Other},
    {blr_parameter3, "bwww", Op::Other},
    {blr_dbkey, "b", Op::Other},
    {blr_record_version, "b", Op::Other},
    {blr_record_version2, "b", Op::Other},
    {blr_current_timestamp2, "b", Op::Other},
    {blr_current_time2, "b", Op::Other},
    {blr_local_timestamp, "b", Op::Other},
    {blr_local_time, "b", Op::Other},
    {blr_user_name, "", Op::Other},
    {blr_current_date, "", Op::Other},
    {blr_current_timestamp, "", Op::Other},
    {blr_current_time, "", Op::Other},
    {blr_current_role, "", Op::Other},
    {blr_add, "ee", Op::Other},
    {blr_subtract, "ee", Op::Other},
    {blr_multiply, "ee", Op::Other},
    {blr_divide, "ee", Op::Other},
    {blr_concatenate, "ee", Op::Other},
    {blr_negate, "e", Op::Other},
    {blr_upcase, "e", Op::Other},
    {blr_lowcase, "e", Op::Other},
    {blr_substring, "eee", Op::Other},
    {blr_coalesce, "c", Op::Coalesce},
    {blr_value_if, "eee", Op::ValueIf},
    {blr_extract, "be", Op::Other},
    {blr_strlen, "be", Op::Other},
    {blr_function, "nc", Op::Other},
    {blr_sys_function, "nc", Op::Other},
    {blr_subfunc, "nc", Op::Other},
    {blr_function2, "nnc", Op::Other},
    {blr_and, "ee", Op::And},
    {blr_or, "ee", Op::Or},
    {blr_not, "e", Op::Not},
    {blr_missing, "e", Op::IsNull},
    {blr_neq, "ee", Op::Other},
    {blr_gtr, "ee", Op::Other},
    {blr_geq, "ee", Op::Other},
    {blr_lss, "ee", Op::Other},
    {blr_leq, "ee", Op::Other},
    {blr_equiv, "ee", Op::Other},
    {blr_containing, "ee", Op::Other},
    {blr_starting, "ee", Op::Other},
    {blr_like, "ee", Op::Other},
    {blr_matching, "ee", Op::Other},
    {blr_between, "eee", Op::Other},
    {blr_ansi_like, "eee", Op::Other},
    {blr_matching2, "eee", Op::Other},
    {blr_substring_similar, "eee", Op::Other},
    {blr_bool_as_value, "e", Op::Other},
    {blr_any, "r", Op::Other},
    {blr_unique, "r", Op::Other},
    {blr_exists, "r", Op::Other},
    {blr_ansi_any, "r", Op::Other},
    {blr_ansi_all, "r", Op::Other},
    {blr_count, "r", Op::Other},
    {blr_average, "re", Op::Other},
    {blr_maximum, "re", Op::Other},
    {blr_minimum, "re", Op::Other},
    {blr_total, "re", Op::Other},
    {blr_from, "re", Op::Other},
    {blr_via, "ree", Op::Other},
    {blr_agg_count, "", Op::Other},
    {blr_agg_max, "e", Op::Other},
    {blr_agg_min, "e", Op::Other},
    {blr_agg_total, "e", Op::Other},
    {blr_agg_average, "e", Op::Other},
    {blr_agg_count2, "e", Op::Other},
    {blr_agg_count_distinct, "e", Op::Other},
    {blr_agg_total_distinct, "e", Op::Other},
    {blr_agg_average_distinct, "e", Op::Other},
    {blr_agg_list, "ee", Op::Other},
    {blr_agg_list_distinct, "ee", Op::Other},
};

// The statement verbs that change no NEW field and no variable, in the
// same layouts; what they read is only read.
constexpr Layout kStatementLayouts[] = {
    {blr_post, "e", Op::Other},
    {blr_exec_sql, "e", Op::Other},
    {blr_post_arg, "ee", Op::Other},
    {blr_start_savepoint, "", Op::Other},
    {blr_end_savepoint, "", Op::Other},
    {blr_stall, "", Op::Other},
    {blr_user_savepoint, "bn", Op::Other},
};

// Returns the first entry with the verb, or null. Each caller treats null as a verb it cannot
// read.
template <std::size_t Size> const Layout* FindLayout(const Layout (&layouts)[Size], std::uint8_t verb)
{
    for (const Layout& layout : layouts)
        if (layout.verb == verb)
            return &layout;
    return nullptr;
}

const Layout* ExpressionLayout(std::uint8_t verb)
{
    return FindLayout(kExpressionLayouts, verb);
}

const Layout* StatementLayout(std::uint8_t verb)
{
    return FindLayout(kStatementLayouts, verb);
}

// A generator's value reaching a NEW field, as the assignment's kind tells.
struct Reach {
    // An index into the reader's uses_, the same index that a Generator value carries.
    std::size_t use;
    GeneratorUse::Kind kind;
};

// A single-pass recursive reader. pos_ advances as each verb and operand is consumed. uses_
// collects every generator call in reading order. variables_ records which calls each variable may
// carry, so a call assigned to a NEW field through a variable is still attributed to that field.
class Reader {
public:
    // The span is kept, not copied, so the code must outlive the reader; ReadTriggerCode reads at
    // once.
    explicit Reader(std::span<const std::uint8_t> code) : code_(code) {}

    // Reads the version byte, one statement and blr_eoc, and requires these to use every byte. Any
    // NotUnderstood along the way leaves understood false and fills problem and problemOffset in
    // place of uses and body.
    TriggerCode Read()
    {
        TriggerCode result;
        try {
            const std::uint8_t version = Byte();
            if (version != blr_version4 && version != blr_version5)
                Fail("version " + std::to_string(version));
            CodeStatement body = Statement();
            if (Verb() != blr_eoc)
                Fail("code after the trigger's statement");
            if (pos_ != code_.size()) {
                // Trailing bytes are reported where they begin, not at the eoc verb.
                verbAt_ = pos_;
                Fail("bytes after the end of the code");
            }
            result.understood = true;
            result.uses = std::move(uses_);
            result.body = std::move(body);
        } catch (const NotUnderstood& stop) {
            result.problem = stop.what;
            result.problemOffset = stop.offset;
        }
        return result;
    }

private:
    // Uses the offset of the verb being read, set by Verb, so a bad operand is reported at the
    // start of its verb.
    [[noreturn]] void Fail(const std::string& what) const { throw NotUnderstood{what, verbAt_}; }

    std::uint8_t Byte()
    {
        // Running out of bytes is reported at the code's length, not at a verb.
        if (pos_ >= code_.size())
            throw NotUnderstood{"the code ends early", code_.size()};
        return code_[pos_++];
    }

    std::uint8_t Peek() const
    {
        if (pos_ >= code_.size())
            throw NotUnderstood{"the code ends early", code_.size()};
        return code_[pos_];
    }

    std::uint16_t Word()
    {
        // Little-endian: bytes 0x34 then 0x12 give 0x1234. The low byte is read in its own
        // statement so that the two reads happen in a fixed order.
        const std::uint16_t low = Byte();
        return static_cast<std::uint16_t>(low | (Byte() << 8));
    }

    std::string_view Bytes(std::size_t count)
    {
        // Compared against the remaining count, so the sum pos_ + count can never overflow.
        if (count > code_.size() - pos_)
            throw NotUnderstood{"the code ends early", code_.size()};
        // The view points into the code itself; Name copies it, while Literal only skips or parses
        // it.
        const std::string_view bytes(reinterpret_cast<const char*>(code_.data() + pos_), count);
        pos_ += count;
        return bytes;
    }

    // A name: its length in one byte, then its bytes.
    std::string Name() { return std::string(Bytes(Byte())); }

    // Reads a little-endian literal of the given width and sign-extends it. For a 2-byte literal,
    // bytes 0xFE 0xFF give -2, never 65534.
    std::int64_t Integer(std::size_t size)
    {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value |= static_cast<std::uint64_t>(Byte()) << (8 * i);
        // Sign-extend from the literal's width.
        const unsigned shift = static_cast<unsigned>(64 - 8 * size);
        // Since C++20, a right shift of a negative signed value is arithmetic, which copies the
        // top bit downward.
        return static_cast<std::int64_t>(value << shift) >> shift;
    }

    // Nesting is counted on every verb, statement or expression.
    struct Nested {
        // Every Expression, Statement, Selection and RecordSource holds one of these, so kMaxDepth
        // bounds the recursion whichever path the nesting takes. The destructor undoes the count
        // as a NotUnderstood unwinds.
        explicit Nested(Reader& reader) : reader_(reader)
        {
            if (++reader_.depth_ > kMaxDepth)
                throw NotUnderstood{"code nested too deeply", reader_.pos_};
        }
        ~Nested() { --reader_.depth_; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;
        Reader& reader_;
    };

    std::uint8_t Verb()
    {
        // Records where the verb starts, before reading it, for use by Fail.
        verbAt_ = pos_;
        return Byte();
    }

    void OptionalMarks()
    {
        // blr_marks is followed by a size byte and that many bytes, which are skipped; any size
        // but 1, 2 or 4 stops the reading.
        if (Peek() != blr_marks)
            return;
        Byte();
        const std::uint8_t size = Byte();
        if (size != 1 && size != 2 && size != 4)
            Fail("marks of " + std::to_string(size) + " bytes");
        Bytes(size);
    }

    DataType Type()
    {
        // Returns only what Literal and IsExactWhole need. Every other operand of a type is read
        // and dropped so that pos_ ends after the descriptor.
        DataType type;
        type.code = Byte();
        switch (type.code) {
        case blr_short:
        case blr_long:
        case blr_quad:
        case blr_int64:
            // The scale byte is signed: the cast through int8_t turns 0xFE into -2.
            type.scale = static_cast<std::int8_t>(Byte());
            break;
        case blr_text:
        case blr_varying:
        case blr_cstring:
            type.length = Word();
            break;
        case blr_text2:
        case blr_varying2:
        case blr_cstring2:
            // The extra word of the forms ending in 2 comes before the length and is skipped.
            Word();
            type.length = Word();
            break;
        case blr_blob2:
            Word();
            Word();
            break;
        case blr_float:
        case blr_double:
        case blr_d_float:
        case blr_timestamp:
        case blr_sql_date:
        case blr_sql_time:
        case blr_bool:
            break;
        case blr_domain_name:
        case blr_domain_name2:
        case blr_column_name:
        case blr_column_name2: {
            // A column reference reads two names and a domain reference reads one. The forms
            // ending in 2 add a word after the names.
            const std::uint8_t how = Byte();
            if (how != blr_domain_type_of && how != blr_domain_full)
                Fail("type reference " + std::to_string(how));
            if (type.code == blr_column_name || type.code == blr_column_name2)
                Name();
            Name();
            if (type.code == blr_domain_name2 || type.code == blr_column_name2)
                Word();
            break;
        }
        case blr_not_nullable:
            // A NOT NULL marker wraps another descriptor, which is read and returned in its place.
            return Type();
        default:
            Fail("data type " + std::to_string(type.code));
        }
        return type;
    }

    // A literal; its value when it is a whole number.
    std::optional<std::int64_t> Literal()
    {
        // Reads the type, then the value in the bytes that type takes. Only the exact integer
        // types and double text can give a number.
        const DataType type = Type();
        switch (type.code) {
        case blr_short:
            // A scaled integer is whole only as far as its scale allows: 250 gives 25 at scale -1
            // and nothing at scale -2.
            return ScaledWhole(Integer(2), type.scale);
        case blr_long:
            return ScaledWhole(Integer(4), type.scale);
        case blr_int64:
            return ScaledWhole(Integer(8), type.scale);
        case blr_double:
            // A double literal is stored as text with a word of length before it. It gives a
            // number only when its fraction is all zeros.
            return WholeNumberText(Bytes(Word()));
        case blr_sql_date:
        case blr_sql_time:
            Bytes(4);
            return std::nullopt;
        case blr_timestamp:
            Bytes(8);
            return std::nullopt;
        case blr_text:
        case blr_text2:
            // A text literal is skipped by the length its type gave. Any type not listed here,
            // such as blr_varying, stops the reading.
            Bytes(type.length);
            return std::nullopt;
        case blr_bool:
            Bytes(1);
            return std::nullopt;
        default:
            Fail("literal of type " + std::to_string(type.code));
        }
    }

    static bool IsExactWhole(const DataType& type)
    {
        // Decides whether a CAST keeps an integer value whole, which lets Reaching see through the
        // cast.
        switch (type.code) {
        case blr_short:
        case blr_long:
        case blr_int64:
            return type.scale == 0;
        case blr_double: // NUMERIC(15,0) of a dialect-1 database
            return true;
        default:
            return false;
        }
    }

    // A value of no meaning here, keeping the generator calls inside.
    static CodeValue OtherOf(std::vector<CodeValue> operands)
    {
        // Dropping inert operands lets values free of calls fold away: CURRENT_USER ||
        // CURRENT_ROLE gives an Other with no operands, which is inert again one level up.
        std::erase_if(operands, Inert);
        return Make(Op::Other, std::move(operands));
    }

    CodeValue Operands(Op op, std::size_t count)
    {
        std::vector<CodeValue> operands;
        for (std::size_t i = 0; i < count; ++i)
            operands.push_back(Expression());
        return op == Op::Other ? OtherOf(std::move(operands)) : Make(op, std::move(operands));
    }

    CodeValue GeneratorCall(bool nextValue)
    {
        // Records one GeneratorUse per call. The returned value carries its index so that
        // Assignment can later mark how the call reaches a field.
        GeneratorUse use;
        use.generator = Name();
        // blr_gen_id2 has no step operand, since it steps by the generator's own increment.
        if (nextValue) {
            use.step = GeneratorUse::Step::GeneratorIncrement;
        } else if (Peek() == blr_literal) {
            Verb();
            const std::optional<std::int64_t> step = Literal();
            use.step = step ? GeneratorUse::Step::Constant : GeneratorUse::Step::NotConstant;
            use.stepValue = step.value_or(0);
        } else {
            // A step from an expression: the calls in it are only read.
            Expression();
        }
        // The use is pushed after the step is read, so any call inside the step expression gets a
        // lower index.
        uses_.push_back(std::move(use));
        CodeValue value = Make(Op::Generator);
        value.index = uses_.size() - 1;
        return value;
    }

    CodeValue Cast()
    {
        // Only a cast to an exact whole type keeps its value visible as WholeCast. Any other cast
        // wraps it in Other, so a call inside becomes Wrapped.
        const DataType type = Type();
        CodeValue inner = Expression();
        if (IsExactWhole(type))
            return Make(Op::WholeCast, {std::move(inner)});
        return OtherOf({std::move(inner)});
    }

    CodeValue Field()
    {
        const std::uint8_t context = Byte();
        std::string name = Name();
        // OLD or any context other than NEW gives a default CodeValue, with its name read and
        // dropped.
        if (context != kNewContext)
            return {};
        CodeValue value = Make(Op::NewField);
        value.name = std::move(name);
        return value;
    }

    // blr_internal_info with the trigger's action, compared with a literal:
    // INSERTING, UPDATING or DELETING.
    static std::optional<Op> TriggerActionTest(const CodeValue& left, const CodeValue& right)
    {
        // Both orders match, literal left or right of the info. A number other than the three
        // action values gives nothing, so the comparison stays an Equal.
        for (const auto& [info, literal] : {std::pair{&left, &right}, std::pair{&right, &left}}) {
            if (info->op != Op::TriggerAction || literal->op != Op::Number)
                continue;
            switch (literal->number) {
            case kInsertAction:
                return Op::Inserting;
            case kUpdateAction:
                return Op::Updating;
            case kDeleteAction:
                return Op::Deleting;
            default:
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    CodeValue Equal()
    {
        CodeValue left = Expression();
        CodeValue right = Expression();
        // A recognized action test becomes a leaf Inserting, Updating or Deleting with no
        // operands.
        if (const std::optional<Op> action = TriggerActionTest(left, right))
            return Make(*action);
        return Make(Op::Equal, {std::move(left), std::move(right)});
    }

    CodeValue InternalInfo()
    {
        const CodeValue subject = Expression();
        // Only the trigger-action subject is kept. Any other subject gives a default value, with
        // its operand already consumed.
        if (subject.op == Op::Number && subject.number == kTriggerAction)
            return Make(Op::TriggerAction);
        return {};
    }

    // Reads a verb's operands as its layout says; the value it makes is of
    // the layout's kind, with the expressions read as its operands.
    CodeValue ByLayout(const Layout& layout)
    {
        // Operands that are not expressions are read and dropped. A selection's shape is ignored
        // here, so EXISTS or COUNT over any stream is simply Other.
        std::vector<CodeValue> operands;
        for (const char* item = layout.operands; *item != '\0'; ++item) {
            switch (*item) {
            case 'b':
                Byte();
                break;
            case 'w':
                Word();
                break;
            case 'n':
                Name();
                break;
            case 'e':
                operands.push_back(Expression());
                break;
            case 'c':
                // 'c' reads a count byte, then that many expressions: blr_coalesce with a count of
                // 2 gives two operands.
                for (std::uint8_t i = 0, count = Byte(); i < count; ++i)
                    operands.push_back(Expression());
                break;
            case 'r':
                Selection();
                break;
            default:
                // Reached only if a table entry holds a letter outside b, w, n, e, c and r.
                Fail("a layout of no meaning");
            }
        }
        return layout.op == Op::Other ? OtherOf(std::move(operands)) : Make(layout.op, std::move(operands));
    }

    CodeValue Expression()
    {
        const Nested nested(*this);
        // The switch below handles the verbs that need special parsing, then the layout table is
        // tried. Any other verb stops the reading.
        const std::uint8_t verb = Verb();
        // The verbs whose operands or value need more than their layout.
        switch (verb) {
        case blr_literal: {
            const std::optional<std::int64_t> number = Literal();
            // A literal that is not whole, such as a string or 2.5, gives a default value.
            if (!number)
                return {};
            CodeValue value = Make(Op::Number);
            value.number = *number;
            return value;
        }
        case blr_field:
            return Field();
        case blr_variable: {
            CodeValue value = Make(Op::Variable);
            // The variable keeps its number, which Assignment and Reaching use as the key into
            // variables_.
            value.index = Word();
            return value;
        }
        case blr_gen_id:
            return GeneratorCall(false);
        case blr_gen_id2:
            return GeneratorCall(true);
        case blr_cast:
            return Cast();
        case blr_eql:
            return Equal();
        case blr_internal_info:
            return InternalInfo();
        case blr_trim: {
            Byte();
            // The first byte is skipped. The second says whether an expression of characters comes
            // before the trimmed value.
            const std::uint8_t what = Byte();
            std::vector<CodeValue> operands;
            if (what == blr_trim_characters)
                operands.push_back(Expression());
            else if (what != blr_trim_spaces)
                Fail("trim of " + std::to_string(what));
            operands.push_back(Expression());
            return OtherOf(std::move(operands));
        }
        case blr_decode: {
            std::vector<CodeValue> operands;
            operands.push_back(Expression());
            // DECODE reads the tested value, then a byte count of expressions, then another byte
            // count of expressions.
            for (std::uint8_t i = 0, conditions = Byte(); i < conditions; ++i)
                operands.push_back(Expression());
            for (std::uint8_t i = 0, values = Byte(); i < values; ++i)
                operands.push_back(Expression());
            return OtherOf(std::move(operands));
        }
        case blr_similar: {
            CodeValue value = Operands(Op::Other, 2);
            // A nonzero byte after the two operands means a third expression follows.
            if (Byte() != 0)
                value.operands.push_back(Expression());
            // Passing through OtherOf again drops an inert third operand as well.
            return OtherOf(std::move(value.operands));
        }
        case blr_stmt_expr: {
            // A statement computing the value: what it assigns must stay
            // inside, since the flow over the statements does not see it.
            const std::size_t at = verbAt_;
            // The statement is read, so its calls and variable assignments are still recorded, but
            // it is not kept in the tree. Only the value expression after it is.
            if (AssignsNewField(Statement())) {
                verbAt_ = at;
                Fail("a NEW field assigned inside an expression");
            }
            return Operands(Op::Other, 1);
        }
        default:
            break;
        }
        if (const Layout* layout = ExpressionLayout(verb))
            return ByLayout(*layout);
        Fail("expression verb " + std::to_string(verb));
    }

    // A record selection: blr_rse, blr_singular or blr_scrollable first.
    SelectionShape Selection()
    {
        const Nested nested(*this);
        const std::uint8_t verb = Verb();
        // blr_scrollable passes the inner shape through unchanged. blr_singular sets singular at
        // whatever depth it is found.
        switch (verb) {
        case blr_rse:
        case blr_rs_stream:
            return {false, SelectionBody()};
        case blr_singular: {
            SelectionShape shape = Selection();
            shape.singular = true;
            return shape;
        }
        case blr_scrollable:
            return Selection();
        default:
            Fail("record selection verb " + std::to_string(verb));
        }
    }

    // Whether the selection is RDB$DATABASE alone, without any clause.
    bool SelectionBody()
    {
        const std::uint8_t streams = Byte();
        // This starts true only for exactly one stream. Each stream must be RDB$DATABASE, and any
        // clause before blr_end clears it.
        bool databaseRow = streams == 1;
        for (std::uint8_t i = 0; i < streams; ++i)
            databaseRow = RecordSource() && databaseRow;
        for (;;) {
            const std::uint8_t clause = Verb();
            // Cleared before the switch, so even blr_writelock, which carries no operand, rules
            // out the one-row case.
            if (clause != blr_end)
                databaseRow = false;
            switch (clause) {
            case blr_end:
                return databaseRow;
            case blr_boolean:
            case blr_first:
            case blr_skip:
                Expression();
                break;
            case blr_sort:
            case blr_project:
                Sort(clause);
                break;
            case blr_join_type: {
                const std::uint8_t join = Byte();
                if (join != blr_inner && join != blr_left && join != blr_right && join != blr_full)
                    Fail("join type " + std::to_string(join));
                break;
            }
            case blr_writelock:
                break;
            default:
                Fail("record selection clause " + std::to_string(clause));
            }
        }
    }

    void Sort(std::uint8_t kind)
    {
        // Each blr_sort item is an optional nulls byte, a direction byte and then the key.
        // blr_project items are the key alone.
        const std::uint8_t count = Byte();
        for (std::uint8_t i = 0; i < count; ++i) {
            if (kind == blr_sort) {
                std::uint8_t order = Byte();
                if (order == blr_nullsfirst || order == blr_nullslast)
                    order = Byte();
                if (order != blr_ascending && order != blr_descending)
                    Fail("sort order " + std::to_string(order));
            }
            Expression();
        }
    }

    // A record source; whether it is the table RDB$DATABASE.
    bool RecordSource()
    {
        const Nested nested(*this);
        const std::uint8_t verb = Verb();
        switch (verb) {
        case blr_relation: {
            // The name is compared exactly as it appears in the code. The byte that follows it is
            // skipped.
            const bool database = Name() == "RDB$DATABASE";
            Byte();
            return database;
        }
        case blr_relation2: {
            const bool database = Name() == "RDB$DATABASE";
            Name();
            Byte();
            return database;
        }
        // A relation given by id is never taken as RDB$DATABASE, since only names are compared.
        case blr_rid:
            Word();
            Byte();
            return false;
        case blr_rid2:
            Word();
            Name();
            Byte();
            return false;
        case blr_rse:
        case blr_rs_stream:
            SelectionBody();
            return false;
        case blr_singular:
        case blr_scrollable:
            Selection();
            return false;
        // An aggregate reads a byte, its source selection, blr_group_by with a byte count of
        // expressions, and then its map.
        case blr_aggregate: {
            Byte();
            Selection();
            if (Byte() != blr_group_by)
                Fail("aggregate without its grouping");
            Arguments(Byte());
            Map();
            return false;
        }
        case blr_union: {
            Byte();
            // A union reads a byte, then a count byte of branches, each of which is a selection
            // followed by its map.
            const std::uint8_t count = Byte();
            for (std::uint8_t i = 0; i < count; ++i) {
                Selection();
                Map();
            }
            return false;
        }
        default:
            Fail("record source verb " + std::to_string(verb));
        }
    }

    void Arguments(std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            Expression();
    }

    void Map()
    {
        // A map is blr_map followed by a word count of entries, each a word and an expression.
        if (Byte() != blr_map)
            Fail("a map expected");
        const std::uint16_t count = Word();
        for (std::uint16_t i = 0; i < count; ++i) {
            Word();
            Expression();
        }
    }

    // An error condition of a handler or of EXCEPTION.
    void Condition()
    {
        // Nothing of the condition is kept. Its expressions are still read, so any generator calls
        // inside them are recorded.
        const std::uint8_t type = Byte();
        switch (type) {
        case blr_gds_code:
        case blr_exception:
        case blr_sql_state:
            Name();
            return;
        case blr_exception_msg:
            Name();
            Expression();
            return;
        case blr_exception_params:
            Name();
            Arguments(Word());
            return;
        case blr_sql_code:
            Word();
            return;
        case blr_default_code:
        case blr_raise:
            return;
        default:
            Fail("error condition " + std::to_string(type));
        }
    }

    // The generator calls of a value that reach the field it is assigned
    // to: bare (the call itself, through a variable, or as the fallback of
    // COALESCE or IIF on the field itself) or wrapped in anything else.
    void Reaching(const CodeValue& value, const std::string& field, bool bare, std::vector<Reach>& out) const
    {
        // bare stays true only down the paths listed here; any other enclosing value passes false.
        // For example, GEN_ID(g,1) alone assigned to NEW.ID gives Assigned, while GEN_ID(g,1) + 1
        // gives Wrapped.
        const auto kind = [](bool plain) { return plain ? GeneratorUse::Kind::Assigned : GeneratorUse::Kind::Wrapped; };
        switch (value.op) {
        case Op::Generator:
            out.push_back({value.index, kind(bare)});
            return;
        case Op::Variable:
            // A variable contributes what earlier assignments recorded for it. The carried kinds
            // are kept only where the variable itself is bare.
            if (const auto carried = variables_.find(value.index); carried != variables_.end())
                for (const Reach& reach : carried->second)
                    out.push_back({reach.use, bare ? reach.kind : GeneratorUse::Kind::Wrapped});
            return;
        case Op::Coalesce: {
            // COALESCE(NEW.field, fallback)
            const bool fallback =
                value.operands.size() == 2 && value.operands[0].op == Op::NewField && value.operands[0].name == field;
            for (const CodeValue& operand : value.operands)
                Reaching(operand, field, bare && fallback, out);
            return;
        }
        case Op::ValueIf: {
            // IIF(condition, fallback, NEW.field) or IIF(condition, NEW.field, fallback)
            const auto isField = [&](const CodeValue& v) { return v.op == Op::NewField && v.name == field; };
            const bool fallback =
                value.operands.size() == 3 && (isField(value.operands[1]) || isField(value.operands[2]));
            // The condition, operand 0, is skipped, so calls inside it never reach the field.
            for (std::size_t i = 1; i < value.operands.size(); ++i)
                Reaching(value.operands[i], field, bare && fallback, out);
            return;
        }
        case Op::WholeCast: {
            // The compiler casts COALESCE and IIF to the field's type.
            const CodeValue& inner = value.operands.front();
            // A cast keeps bareness only around COALESCE or IIF. CAST(GEN_ID(g,1) AS INTEGER)
            // alone makes the call Wrapped.
            Reaching(inner, field, bare && (inner.op == Op::Coalesce || inner.op == Op::ValueIf), out);
            return;
        }
        case Op::IsNull:
        case Op::Equal:
        case Op::And:
        case Op::Or:
        case Op::Not:
            return; // a condition's calls are only read
        default:
            for (const CodeValue& operand : value.operands)
                Reaching(operand, field, false, out);
            return;
        }
    }

    CodeStatement Assignment()
    {
        CodeStatement statement = MakeStatement(StatementOp::Assign);
        // blr_assignment stores the value before the target, so the value is read first.
        statement.value = Expression();
        statement.target = Expression();
        const CodeValue& target = statement.target;
        // Each reaching call takes the kind and field of this assignment. A call that reaches
        // several fields keeps the last kind and field, but every field appears in fields.
        if (target.op == Op::NewField) {
            std::vector<Reach> reached;
            Reaching(statement.value, target.name, true, reached);
            for (const Reach& reach : reached) {
                GeneratorUse& use = uses_[reach.use];
                use.kind = reach.kind;
                use.field = target.name;
                if (std::find(use.fields.begin(), use.fields.end(), target.name) == use.fields.end())
                    use.fields.push_back(target.name);
            }
        } else if (target.op == Op::Variable) {
            // What a variable may carry, over the whole code.
            std::vector<Reach> reached;
            // A bare call assigned to a variable is carried as Assigned. It reaches a field as
            // Assigned only if the variable is later used bare.
            Reaching(statement.value, {}, true, reached);
            std::vector<Reach>& carried = variables_[target.index];
            // Appended rather than replaced, so a variable assigned in several places carries
            // every call that any of those assignments gave.
            carried.insert(carried.end(), reached.begin(), reached.end());
        }
        return statement;
    }

    std::vector<CodeStatement> StatementsToEnd()
    {
        std::vector<CodeStatement> statements;
        // Reads until blr_end and consumes it. An empty list is possible, as with blr_begin
        // immediately followed by blr_end.
        while (Peek() != blr_end)
            statements.push_back(Statement());
        Byte();
        return statements;
    }

    // Output values of a procedure: each target is given a value of no
    // meaning here.
    std::vector<CodeStatement> Outputs(std::size_t count)
    {
        // Each output target is kept as assigned, with a default value. No Reaching runs, so no
        // call is marked and variables_ is left unchanged.
        std::vector<CodeStatement> assignments;
        for (std::size_t i = 0; i < count; ++i) {
            CodeStatement assignment = MakeStatement(StatementOp::Assign);
            assignment.target = Expression();
            assignments.push_back(std::move(assignment));
        }
        return assignments;
    }

    CodeStatement For()
    {
        // Marks and a stall statement may come before the selection; the stall is read and
        // dropped.
        OptionalMarks();
        if (Peek() == blr_stall)
            Statement();
        const SelectionShape shape = Selection();
        CodeStatement body = Statement();
        // Not singular gives Loop. Singular over RDB$DATABASE alone gives Once. Any other singular
        // gives AtMostOnce, since the selection may find no row.
        const StatementOp op = !shape.singular         ? StatementOp::Loop
                               : shape.databaseRowOnly ? StatementOp::Once
                                                       : StatementOp::AtMostOnce;
        return MakeStatement(op, {std::move(body)});
    }

    CodeStatement Statement()
    {
        const Nested nested(*this);
        const std::uint8_t verb = Verb();
        switch (verb) {
        case blr_assignment:
            return Assignment();
        case blr_begin:
            return MakeStatement(StatementOp::Block, StatementsToEnd());
        case blr_block: {
            // A block is a body followed by handler statements up to blr_end; with no handlers, it
            // is just the body.
            CodeStatement body = Statement();
            std::vector<CodeStatement> handlers = StatementsToEnd();
            if (handlers.empty())
                return body;
            return MakeStatement(StatementOp::Handled,
                                 {std::move(body), MakeStatement(StatementOp::Block, std::move(handlers))});
        }
        case blr_error_handler: {
            // The handler's conditions are read and dropped; only its statement is kept, inside
            // the handlers of a Handled block.
            const std::uint16_t count = Word();
            for (std::uint16_t i = 0; i < count; ++i)
                Condition();
            return Statement();
        }
        case blr_dcl_variable:
            // A declaration reads its number and type and yields a default statement.
            Word();
            Type();
            return {};
        case blr_init_variable: {
            // Initializing a variable is recorded as assigning Null to it.
            CodeStatement statement = MakeStatement(StatementOp::Assign);
            statement.value = Make(Op::Null);
            statement.target = Make(Op::Variable);
            statement.target.index = Word();
            return statement;
        }
        case blr_if: {
            CodeStatement statement = MakeStatement(StatementOp::If);
            statement.value = Expression();
            statement.body.push_back(Statement());
            // An IF always has two body entries. A missing ELSE, marked by blr_end, becomes a
            // default statement so that the second slot exists.
            if (Peek() == blr_end) {
                Byte();
                statement.body.emplace_back();
            } else {
                statement.body.push_back(Statement());
            }
            return statement;
        }
        case blr_label: {
            CodeStatement statement = MakeStatement(StatementOp::Label);
            // Label and Leave keep the label byte in index, so a LEAVE can be matched with its
            // label. blr_continue_loop is read the same way.
            statement.index = Byte();
            statement.body.push_back(Statement());
            return statement;
        }
        case blr_leave:
        case blr_continue_loop: {
            CodeStatement statement = MakeStatement(StatementOp::Leave);
            statement.index = Byte();
            return statement;
        }
        case blr_loop:
            return MakeStatement(StatementOp::Loop, {Statement()});
        case blr_handler:
            return Statement();
        case blr_for:
            return For();
        case blr_store:
        case blr_store2: {
            // A store reads its target relation and one statement; blr_store2 adds a second
            // statement.
            RecordSource();
            std::vector<CodeStatement> body{Statement()};
            if (verb == blr_store2)
                body.push_back(Statement());
            return MakeStatement(StatementOp::Block, std::move(body));
        }
        case blr_modify:
        case blr_modify2: {
            // Two bytes are skipped before the optional marks and the statement.
            Byte();
            Byte();
            OptionalMarks();
            std::vector<CodeStatement> body{Statement()};
            if (verb == blr_modify2)
                body.push_back(Statement());
            return MakeStatement(StatementOp::Block, std::move(body));
        }
        case blr_erase:
            Byte();
            OptionalMarks();
            return {};
        case blr_abort:
            Condition();
            return MakeStatement(StatementOp::Abort);
        case blr_exec_proc:
        case blr_exec_proc2: {
            Name();
            if (verb == blr_exec_proc2)
                Name();
            // The inputs are a word count of expressions, followed by a word count of output
            // targets.
            Arguments(Word());
            return MakeStatement(StatementOp::Block, Outputs(Word()));
        }
        case blr_auto_trans:
            // One byte is skipped, then the wrapped statement is read.
            Byte();
            return Statement();
        default:
            break;
        }
        if (const Layout* layout = StatementLayout(verb)) {
            // Read for its expressions, so calls inside are recorded, then the statement is
            // dropped.
            ByLayout(*layout);
            return {};
        }
        Fail("statement verb " + std::to_string(verb));
    }

    std::span<const std::uint8_t> code_;
    // The next byte to read; only Byte and Bytes advance it.
    std::size_t pos_ = 0;
    // The start of the verb being read, used by Fail for its offset.
    std::size_t verbAt_ = 0;
    int depth_ = 0;
    // Every generator call in reading order. Generator values index into this list, and Read moves
    // it into the result.
    std::vector<GeneratorUse> uses_;
    // The generator calls each variable may carry.
    std::map<std::size_t, std::vector<Reach>> variables_;
};

} // namespace

TriggerCode ReadTriggerCode(std::span<const std::uint8_t> blr)
{
    // Reads the whole code in one pass. The result's understood flag tells whether every byte was
    // read.
    return Reader(blr).Read();
}

} // namespace brenka
