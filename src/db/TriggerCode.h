#pragma once
// What a trigger's compiled code (its BLR) does: its statements, as far as
// assignments and the conditions around them go, and every generator call
// with its step and the NEW field its value may reach. The reader is pure
// (bytes in, code out) and knows a fixed set of verbs; on any other it stops
// and says what it did not understand and where, rather than guess what the
// rest means.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brenka {

struct GeneratorUse {
    enum class Kind {
        // NEW.field = GEN_ID(g, n) or NEXT VALUE FOR g, directly, through a
        // variable, or as the fallback of COALESCE(NEW.field, ...) or
        // IIF(..., NEW.field).
        Assigned,
        // Assigned to NEW.field with arithmetic, a cast or a function around
        // the generator's value.
        Wrapped,
        // Called, but its value goes to no NEW field (a condition, another
        // table).
        Read,
    };
    enum class Step {
        Constant,           // GEN_ID(g, n) with n a whole-number literal
        GeneratorIncrement, // NEXT VALUE FOR g: the generator's own increment
        NotConstant,        // GEN_ID(g, expression)
    };

    std::string generator; // as the code names it, as the catalog stores it
    Kind kind = Kind::Read;
    std::string field; // the NEW field, for Assigned and Wrapped (the last one met)
    Step step = Step::NotConstant;
    std::int64_t stepValue = 0; // for Constant
    // Every NEW field its value may reach, directly or wrapped, in the order
    // met.
    std::vector<std::string> fields;

    bool operator==(const GeneratorUse&) const = default;
};

// An expression, kept only as far as the flow of values into NEW fields and
// the conditions around it need; everything else is Other.
struct CodeValue {
    enum class Op {
        Other,     // anything else; its generator calls are read or wrapped
        Null,      // NULL
        Number,    // a whole-number literal: number
        NewField,  // NEW.name
        Variable,  // a local variable: index
        Generator, // a generator call: index into TriggerCode::uses
        Coalesce,  // COALESCE(operands...)
        ValueIf,   // IIF(operands[0], operands[1], operands[2])
        WholeCast, // CAST(operands[0] AS an exact whole-number type)
        IsNull,    // operands[0] IS NULL
        Equal,     // operands[0] = operands[1]
        And,
        Or,
        Not,
        Inserting, // the trigger runs for an insert
        Updating,
        Deleting,
        TriggerAction, // which action fired the trigger, before it is compared
    };
    Op op = Op::Other;
    std::int64_t number = 0;
    std::string name;
    std::size_t index = 0;
    std::vector<CodeValue> operands;

    bool operator==(const CodeValue&) const = default;
};

struct CodeStatement {
    enum class Op {
        Nothing,    // no effect on NEW fields or variables
        Assign,     // target = value (target: NewField, Variable or Other)
        Block,      // body, in order
        If,         // value is the condition; body[0] then, body[1] else
        Once,       // body runs exactly once: a singular select from
                    // RDB$DATABASE without any condition
        AtMostOnce, // body runs once or not at all: any other singular select
        Loop,       // body runs any number of times
        Handled,    // body[0] may stop anywhere with an error that body[1] handles
        Label,      // body[0], whose LEAVE index ends it
        Leave,      // ends the enclosing label of this index
        Abort,      // the statement fails: the insert does not happen
    };
    Op op = Op::Nothing;
    CodeValue value;
    CodeValue target;
    std::size_t index = 0;
    std::vector<CodeStatement> body;

    bool operator==(const CodeStatement&) const = default;
};

struct TriggerCode {
    bool understood = false;
    // When not understood: what stopped the reading, and the offset of the
    // verb (or the byte) where it stopped.
    std::string problem;
    std::size_t problemOffset = 0;
    // Every generator call, in the order the code holds them.
    std::vector<GeneratorUse> uses;
    // The trigger's statement.
    CodeStatement body;
};

// Reads a trigger's compiled code (RDB$TRIGGER_BLR).
TriggerCode ReadTriggerCode(std::span<const std::uint8_t> blr);

} // namespace brenka
