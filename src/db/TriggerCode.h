#pragma once
// What a trigger's compiled code (its BLR) does with generators: which ones
// it calls, with which step, and which NEW field each value is assigned to.
// The reader is pure (bytes in, uses out) and knows a fixed set of verbs; on
// any other it stops and says the code was not understood, rather than guess
// what the rest means.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brenka {

struct GeneratorUse {
    enum class Kind {
        // NEW.field = GEN_ID(g, n) or NEXT VALUE FOR g, directly, or as the
        // fallback of COALESCE(NEW.field, ...) or IIF(..., NEW.field).
        Assigned,
        // Assigned to NEW.field with arithmetic, a cast or a function around
        // the generator's value.
        Wrapped,
        // Called, but its value goes to no NEW field (a variable, a
        // condition, another table).
        Read,
    };
    enum class Step {
        Constant,           // GEN_ID(g, n) with n a whole-number literal
        GeneratorIncrement, // NEXT VALUE FOR g: the generator's own increment
        NotConstant,        // GEN_ID(g, expression)
    };

    std::string generator; // as the code names it, as the catalog stores it
    Kind kind = Kind::Read;
    std::string field; // the NEW field, for Assigned and Wrapped
    Step step = Step::NotConstant;
    std::int64_t stepValue = 0; // for Constant

    bool operator==(const GeneratorUse&) const = default;
};

struct TriggerCode {
    bool understood = false;
    // When not understood: what stopped the reading, and where.
    std::string problem;
    // Every generator call, in the order the code holds them.
    std::vector<GeneratorUse> uses;
};

// Reads a trigger's compiled code (RDB$TRIGGER_BLR).
TriggerCode ReadTriggerCode(std::span<const std::uint8_t> blr);

} // namespace brenka
