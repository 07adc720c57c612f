// A reader of the compiled code the server keeps for a trigger. It follows
// the layout the server's own parser expects, verb by verb, for the verbs a
// trigger of SQL source compiles to; every other verb stops the reading.

#include "db/TriggerCode.h"

#include <charconv>
#include <cstddef>
#include <limits>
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

struct NotUnderstood {
    std::string what;
};

// What an expression is, as far as assignments care.
struct Value {
    enum class Shape { Other, Generator, NewField };
    Shape shape = Shape::Other;
    // Generator: the use it stands for, and the NEW field it falls back from
    // (COALESCE(NEW.k, ...), IIF(..., NEW.k)); empty when it is the call
    // itself.
    std::size_t use = 0;
    std::string fallbackOf;
    // NewField: its name.
    std::string field;
    // The generator calls inside, under arithmetic, casts or functions.
    std::vector<std::size_t> wrapped;
};

// A data type as the code describes it; only what the reader needs.
struct DataType {
    std::uint8_t code = 0;
    int scale = 0;
    std::size_t length = 0; // text literals
};

std::optional<std::int64_t> ScaledWhole(std::int64_t value, int scale)
{
    for (; scale > 0; --scale) {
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
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    if (point != std::string_view::npos && text.find_first_not_of('0', point + 1) != std::string_view::npos)
        return std::nullopt;
    std::string_view digits = whole;
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
        return std::nullopt;
    return value;
}

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> code) : code_(code) {}

    TriggerCode Read()
    {
        TriggerCode result;
        try {
            const std::uint8_t version = Byte();
            if (version != blr_version4 && version != blr_version5)
                Fail("version " + std::to_string(version));
            Statement();
            if (Byte() != blr_eoc)
                Fail("code after the trigger's statement");
            if (pos_ != code_.size())
                Fail("bytes after the end of the code");
            result.understood = true;
            result.uses = std::move(uses_);
        } catch (const NotUnderstood& stop) {
            result.problem = stop.what;
        }
        return result;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw NotUnderstood{what + " at offset " + std::to_string(verbAt_)};
    }

    std::uint8_t Byte()
    {
        if (pos_ >= code_.size())
            throw NotUnderstood{"the code ends early"};
        return code_[pos_++];
    }

    std::uint8_t Peek() const
    {
        if (pos_ >= code_.size())
            throw NotUnderstood{"the code ends early"};
        return code_[pos_];
    }

    std::uint16_t Word()
    {
        const std::uint16_t low = Byte();
        return static_cast<std::uint16_t>(low | (Byte() << 8));
    }

    std::string_view Bytes(std::size_t count)
    {
        if (count > code_.size() - pos_)
            throw NotUnderstood{"the code ends early"};
        const std::string_view bytes(reinterpret_cast<const char*>(code_.data() + pos_), count);
        pos_ += count;
        return bytes;
    }

    // A name: its length in one byte, then its bytes.
    std::string Name() { return std::string(Bytes(Byte())); }

    std::int64_t Integer(std::size_t size)
    {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value |= static_cast<std::uint64_t>(Byte()) << (8 * i);
        // Sign-extend from the literal's width.
        const unsigned shift = static_cast<unsigned>(64 - 8 * size);
        return static_cast<std::int64_t>(value << shift) >> shift;
    }

    // Nesting is counted on every verb, statement or expression.
    struct Nested {
        explicit Nested(Reader& reader) : reader_(reader)
        {
            if (++reader_.depth_ > kMaxDepth)
                throw NotUnderstood{"code nested too deeply"};
        }
        ~Nested() { --reader_.depth_; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;
        Reader& reader_;
    };

    std::uint8_t Verb()
    {
        verbAt_ = pos_;
        return Byte();
    }

    void OptionalMarks()
    {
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
        DataType type;
        type.code = Byte();
        switch (type.code) {
        case blr_short:
        case blr_long:
        case blr_quad:
        case blr_int64:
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
            return Type();
        default:
            Fail("data type " + std::to_string(type.code));
        }
        return type;
    }

    // A literal; its value when it is a whole number.
    std::optional<std::int64_t> Literal()
    {
        const DataType type = Type();
        switch (type.code) {
        case blr_short:
            return ScaledWhole(Integer(2), type.scale);
        case blr_long:
            return ScaledWhole(Integer(4), type.scale);
        case blr_int64:
            return ScaledWhole(Integer(8), type.scale);
        case blr_double:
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
            Bytes(type.length);
            return std::nullopt;
        case blr_bool:
            Bytes(1);
            return std::nullopt;
        default:
            Fail("literal of type " + std::to_string(type.code));
        }
    }

    // The value goes nowhere that matters: the calls in it stay reads.
    void Discard(const Value&) {}

    // The value is taken into another by arithmetic, a cast or a function:
    // its calls are wrapped in the result.
    static void Absorb(Value& into, const Value& from)
    {
        if (from.shape == Value::Shape::Generator)
            into.wrapped.push_back(from.use);
        into.wrapped.insert(into.wrapped.end(), from.wrapped.begin(), from.wrapped.end());
    }

    Value Transform(std::size_t operands)
    {
        Value result;
        for (std::size_t i = 0; i < operands; ++i)
            Absorb(result, Expression());
        return result;
    }

    Value Ignore(std::size_t operands)
    {
        for (std::size_t i = 0; i < operands; ++i)
            Discard(Expression());
        return {};
    }

    static bool IsExactWhole(const DataType& type)
    {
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

    Value GeneratorCall(bool nextValue)
    {
        GeneratorUse use;
        use.generator = Name();
        if (nextValue) {
            use.step = GeneratorUse::Step::GeneratorIncrement;
        } else if (Peek() == blr_literal) {
            Verb();
            const std::optional<std::int64_t> step = Literal();
            use.step = step ? GeneratorUse::Step::Constant : GeneratorUse::Step::NotConstant;
            use.stepValue = step.value_or(0);
        } else {
            Discard(Expression());
        }
        uses_.push_back(std::move(use));
        Value value;
        value.shape = Value::Shape::Generator;
        value.use = uses_.size() - 1;
        return value;
    }

    // COALESCE(NEW.k, generator) falls back to the generator; anything else
    // around a generator wraps it.
    Value Coalesce()
    {
        const std::uint8_t count = Byte();
        std::vector<Value> values;
        for (std::uint8_t i = 0; i < count; ++i)
            values.push_back(Expression());
        if (count == 2 && values[0].shape == Value::Shape::NewField && values[1].shape == Value::Shape::Generator &&
            values[1].fallbackOf.empty() && values[1].wrapped.empty()) {
            Value value = values[1];
            value.fallbackOf = values[0].field;
            return value;
        }
        Value result;
        for (const Value& value : values)
            Absorb(result, value);
        return result;
    }

    // IIF(condition, generator, NEW.k) or IIF(condition, NEW.k, generator).
    Value ValueIf()
    {
        Discard(Expression());
        const Value first = Expression();
        const Value second = Expression();
        const auto bareCall = [](const Value& v) {
            return v.shape == Value::Shape::Generator && v.fallbackOf.empty() && v.wrapped.empty();
        };
        for (const auto& [call, field] : {std::pair{&first, &second}, std::pair{&second, &first}}) {
            if (bareCall(*call) && field->shape == Value::Shape::NewField) {
                Value value = *call;
                value.fallbackOf = field->field;
                return value;
            }
        }
        Value result;
        Absorb(result, first);
        Absorb(result, second);
        return result;
    }

    Value Cast()
    {
        const DataType type = Type();
        Value inner = Expression();
        // The compiler casts COALESCE and IIF to the field's type; a cast
        // to a whole-number type there keeps the fallback's meaning.
        if (inner.shape == Value::Shape::Generator && !inner.fallbackOf.empty() && IsExactWhole(type))
            return inner;
        Value result;
        Absorb(result, inner);
        return result;
    }

    Value Field()
    {
        const std::uint8_t context = Byte();
        std::string name = Name();
        Value value;
        if (context == kNewContext) {
            value.shape = Value::Shape::NewField;
            value.field = std::move(name);
        }
        return value;
    }

    void Arguments(std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            Discard(Expression());
    }

    Value Expression()
    {
        const Nested nested(*this);
        const std::uint8_t verb = Verb();
        switch (verb) {
        case blr_literal:
            Literal();
            return {};
        case blr_field:
            return Field();
        case blr_fid:
            Byte();
            Word();
            return {};
        case blr_parameter:
            Byte();
            Word();
            return {};
        case blr_parameter2:
            Byte();
            Word();
            Word();
            return {};
        case blr_parameter3:
            Byte();
            Word();
            Word();
            Word();
            return {};
        case blr_variable:
            Word();
            return {};
        case blr_dbkey:
        case blr_record_version:
        case blr_record_version2:
        case blr_current_timestamp2:
        case blr_current_time2:
        case blr_local_timestamp:
        case blr_local_time:
            Byte();
            return {};
        case blr_null:
        case blr_user_name:
        case blr_current_date:
        case blr_current_timestamp:
        case blr_current_time:
        case blr_current_role:
            return {};
        case blr_gen_id:
            return GeneratorCall(false);
        case blr_gen_id2:
            return GeneratorCall(true);
        case blr_add:
        case blr_subtract:
        case blr_multiply:
        case blr_divide:
        case blr_concatenate:
            return Transform(2);
        case blr_negate:
        case blr_upcase:
        case blr_lowcase:
            return Transform(1);
        case blr_substring:
            return Transform(3);
        case blr_cast:
            return Cast();
        case blr_coalesce:
            return Coalesce();
        case blr_value_if:
            return ValueIf();
        case blr_extract:
            Byte();
            return Transform(1);
        case blr_strlen:
            Byte();
            return Transform(1);
        case blr_trim: {
            Byte();
            const std::uint8_t what = Byte();
            if (what == blr_trim_characters)
                Discard(Expression());
            else if (what != blr_trim_spaces)
                Fail("trim of " + std::to_string(what));
            return Transform(1);
        }
        case blr_function:
        case blr_sys_function:
        case blr_subfunc: {
            Name();
            Value result = Transform(Byte());
            return result;
        }
        case blr_function2: {
            Name();
            Name();
            return Transform(Byte());
        }
        case blr_decode: {
            Value result = Transform(1);
            const std::uint8_t conditions = Byte();
            Arguments(conditions);
            const std::uint8_t values = Byte();
            for (std::uint8_t i = 0; i < values; ++i)
                Absorb(result, Expression());
            return result;
        }
        case blr_eql:
        case blr_neq:
        case blr_gtr:
        case blr_geq:
        case blr_lss:
        case blr_leq:
        case blr_equiv:
        case blr_containing:
        case blr_starting:
        case blr_like:
        case blr_matching:
        case blr_and:
        case blr_or:
            return Ignore(2);
        case blr_between:
        case blr_ansi_like:
        case blr_matching2:
        case blr_substring_similar:
            return Ignore(3);
        case blr_not:
        case blr_missing:
        case blr_internal_info:
        case blr_bool_as_value:
            return Ignore(1);
        case blr_similar: {
            Ignore(2);
            if (Byte() != 0)
                Discard(Expression());
            return {};
        }
        case blr_any:
        case blr_unique:
        case blr_exists:
        case blr_ansi_any:
        case blr_ansi_all:
        case blr_count:
            Selection();
            return {};
        case blr_average:
        case blr_maximum:
        case blr_minimum:
        case blr_total:
        case blr_from:
            Selection();
            return Ignore(1);
        case blr_via:
            Selection();
            return Ignore(2);
        case blr_stmt_expr:
            Statement();
            return Ignore(1);
        case blr_agg_count:
            return {};
        case blr_agg_max:
        case blr_agg_min:
        case blr_agg_total:
        case blr_agg_average:
        case blr_agg_count2:
        case blr_agg_count_distinct:
        case blr_agg_total_distinct:
        case blr_agg_average_distinct:
            return Ignore(1);
        case blr_agg_list:
        case blr_agg_list_distinct:
            return Ignore(2);
        default:
            Fail("expression verb " + std::to_string(verb));
        }
    }

    // A record selection: blr_rse, blr_singular or blr_scrollable first.
    void Selection()
    {
        const Nested nested(*this);
        const std::uint8_t verb = Verb();
        switch (verb) {
        case blr_rse:
        case blr_rs_stream:
            SelectionBody();
            return;
        case blr_singular:
        case blr_scrollable:
            Selection();
            return;
        default:
            Fail("record selection verb " + std::to_string(verb));
        }
    }

    void SelectionBody()
    {
        const std::uint8_t streams = Byte();
        for (std::uint8_t i = 0; i < streams; ++i)
            RecordSource();
        for (;;) {
            const std::uint8_t clause = Verb();
            switch (clause) {
            case blr_end:
                return;
            case blr_boolean:
            case blr_first:
            case blr_skip:
                Discard(Expression());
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
        const std::uint8_t count = Byte();
        for (std::uint8_t i = 0; i < count; ++i) {
            if (kind == blr_sort) {
                std::uint8_t order = Byte();
                if (order == blr_nullsfirst || order == blr_nullslast)
                    order = Byte();
                if (order != blr_ascending && order != blr_descending)
                    Fail("sort order " + std::to_string(order));
            }
            Discard(Expression());
        }
    }

    void RecordSource()
    {
        const Nested nested(*this);
        const std::uint8_t verb = Verb();
        switch (verb) {
        case blr_relation:
            Name();
            Byte();
            return;
        case blr_relation2:
            Name();
            Name();
            Byte();
            return;
        case blr_rid:
            Word();
            Byte();
            return;
        case blr_rid2:
            Word();
            Name();
            Byte();
            return;
        case blr_rse:
        case blr_rs_stream:
            SelectionBody();
            return;
        case blr_singular:
        case blr_scrollable:
            Selection();
            return;
        case blr_aggregate: {
            Byte();
            Selection();
            if (Byte() != blr_group_by)
                Fail("aggregate without its grouping");
            Arguments(Byte());
            Map();
            return;
        }
        case blr_union: {
            Byte();
            const std::uint8_t count = Byte();
            for (std::uint8_t i = 0; i < count; ++i) {
                Selection();
                Map();
            }
            return;
        }
        default:
            Fail("record source verb " + std::to_string(verb));
        }
    }

    void Map()
    {
        if (Byte() != blr_map)
            Fail("a map expected");
        const std::uint16_t count = Word();
        for (std::uint16_t i = 0; i < count; ++i) {
            Word();
            Discard(Expression());
        }
    }

    // An error condition of a handler or of EXCEPTION.
    void Condition()
    {
        const std::uint8_t type = Byte();
        switch (type) {
        case blr_gds_code:
        case blr_exception:
        case blr_sql_state:
            Name();
            return;
        case blr_exception_msg:
            Name();
            Discard(Expression());
            return;
        case blr_exception_params: {
            Name();
            Arguments(Word());
            return;
        }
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

    void Assignment()
    {
        const Value source = Expression();
        const Value target = Expression();
        if (target.shape != Value::Shape::NewField)
            return;
        const auto assign = [&](std::size_t use, GeneratorUse::Kind kind) {
            uses_[use].kind = kind;
            uses_[use].field = target.field;
        };
        if (source.shape == Value::Shape::Generator)
            assign(source.use, source.fallbackOf.empty() || source.fallbackOf == target.field
                                   ? GeneratorUse::Kind::Assigned
                                   : GeneratorUse::Kind::Wrapped);
        for (const std::size_t use : source.wrapped)
            assign(use, GeneratorUse::Kind::Wrapped);
    }

    void StatementsToEnd()
    {
        while (Peek() != blr_end)
            Statement();
        Byte();
    }

    void Statement()
    {
        const Nested nested(*this);
        const std::uint8_t verb = Verb();
        switch (verb) {
        case blr_assignment:
            Assignment();
            return;
        case blr_begin:
            StatementsToEnd();
            return;
        case blr_block:
            Statement();
            StatementsToEnd();
            return;
        case blr_error_handler: {
            const std::uint16_t count = Word();
            for (std::uint16_t i = 0; i < count; ++i)
                Condition();
            Statement();
            return;
        }
        case blr_dcl_variable:
            Word();
            Type();
            return;
        case blr_init_variable:
            Word();
            return;
        case blr_if:
            Discard(Expression());
            Statement();
            if (Peek() == blr_end)
                Byte();
            else
                Statement();
            return;
        case blr_label:
            Byte();
            Statement();
            return;
        case blr_leave:
        case blr_continue_loop:
            Byte();
            return;
        case blr_loop:
        case blr_handler:
            Statement();
            return;
        case blr_for:
            OptionalMarks();
            if (Peek() == blr_stall)
                Statement();
            Selection();
            Statement();
            return;
        case blr_store:
        case blr_store2:
            RecordSource();
            Statement();
            if (verb == blr_store2)
                Statement();
            return;
        case blr_modify:
        case blr_modify2:
            Byte();
            Byte();
            OptionalMarks();
            Statement();
            if (verb == blr_modify2)
                Statement();
            return;
        case blr_erase:
            Byte();
            OptionalMarks();
            return;
        case blr_post:
        case blr_exec_sql:
            Discard(Expression());
            return;
        case blr_post_arg:
            Ignore(2);
            return;
        case blr_abort:
            Condition();
            return;
        case blr_exec_proc:
        case blr_exec_proc2:
            Name();
            if (verb == blr_exec_proc2)
                Name();
            Arguments(Word());
            Arguments(Word());
            return;
        case blr_start_savepoint:
        case blr_end_savepoint:
        case blr_stall:
            return;
        case blr_user_savepoint:
            Byte();
            Name();
            return;
        case blr_auto_trans:
            Byte();
            Statement();
            return;
        default:
            Fail("statement verb " + std::to_string(verb));
        }
    }

    std::span<const std::uint8_t> code_;
    std::size_t pos_ = 0;
    std::size_t verbAt_ = 0;
    int depth_ = 0;
    std::vector<GeneratorUse> uses_;
};

} // namespace

TriggerCode ReadTriggerCode(std::span<const std::uint8_t> blr)
{
    return Reader(blr).Read();
}

} // namespace brenka
