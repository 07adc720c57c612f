// Fuzzes the reader of a trigger's compiled code. Whatever the bytes, it
// returns (no crash, no read past the end, no endless nesting) and keeps its
// promises: code that was not understood says why and gives no uses; in
// code that was understood a use whose value goes to no field names none
// and only a constant step has a value; the same bytes read alike twice; and a strict prefix of understood
// code is never understood, since the code must end exactly where it says.

#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzSupport.h"
#include "db/TriggerCode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> code(data, size);
    const brenka::TriggerCode read = brenka::ReadTriggerCode(code);
    if (!read.understood) {
        FUZZ_CHECK(!read.problem.empty());
        FUZZ_CHECK(read.uses.empty());
    } else {
        FUZZ_CHECK(read.problem.empty());
        for (const brenka::GeneratorUse& use : read.uses) {
            if (use.kind == brenka::GeneratorUse::Kind::Read)
                FUZZ_CHECK(use.field.empty());
            if (use.step != brenka::GeneratorUse::Step::Constant)
                FUZZ_CHECK(use.stepValue == 0);
        }
        if (size > 0)
            FUZZ_CHECK(!brenka::ReadTriggerCode(code.first(size - 1)).understood);
    }
    const brenka::TriggerCode again = brenka::ReadTriggerCode(code);
    FUZZ_CHECK(again.understood == read.understood && again.problem == read.problem && again.uses == read.uses);
    return 0;
}
